#pragma once

#include <QString>
#include <optional>

#include "domain/repositories/hazelnut_write_requests.h"
#include "infrastructure/database/db_executor.h"
#include "infrastructure/repositories/sqlite_hazelnut_direct_purchase_ops.h"
#include "platform/timestamp.h"

namespace korvala::sqlite_hazelnut_bulk_price_cut {

// What only the escrow intake asks of a cut on the core file: the advance's own price and
// amount, the creator, and a payment that pays exactly the advance named in the notes.
struct EscrowCutOptions {
    std::optional<QString> createdBy;
    std::optional<double> effectivePriceOverride;
    std::optional<double> totalAmountOverride;
    bool isAdvanceAutoSettlement = false;
};

// Refusals that need no row: kilograms and prices that are no positive number. The intake's
// offsets bring a price of their own and skip the base price check.
void checkCut(const EscrowPriceCutRequest& request, const EscrowCutOptions& options);

// One escrow's cut on the executor of the caller's write frame, the money side through the
// producer's ledger. A stored operation key answers the stored row with nothing written.
HazelnutPriceCutEntity cutEscrowPrice(DbExecutor& db, const EscrowPriceCutRequest& request,
                                      const EscrowCutOptions& options, const sqlite_hazelnut_direct_purchase_ops::LedgerFor& ledgerFor,
                                      const Clock& clock);

// The pooled cut's refusals before anything is read; the core file words the first its own way.
void checkBulkCut(const BulkPriceCutRequest& request, bool core);

// The pooled cut on the executor of the caller's write frame.
BulkPriceCutResult cutBulkEscrowPrice(DbExecutor& db, const BulkPriceCutRequest& request,
                                      sqlite_hazelnut_direct_purchase_ops::PurchaseLedger& ledger, const Clock& clock);

// The escrow with its warehouse's name, or none.
std::optional<CustomerHazelnutEscrowEntity> readEscrow(DbExecutor& db, const QString& escrowId, const Clock& clock);

}  // namespace korvala::sqlite_hazelnut_bulk_price_cut
