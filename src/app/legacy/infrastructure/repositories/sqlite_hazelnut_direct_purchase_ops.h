#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "domain/repositories/hazelnut_write_requests.h"
#include "infrastructure/database/db_executor.h"
#include "platform/timestamp.h"

namespace korvala::sqlite_hazelnut_direct_purchase_ops {

// What differs between the databases in a purchase: the producer's advances and debt, and how
// the ledger payment and the cash expense are booked. Everything else is the same statements.
struct PurchaseLedger {
    std::function<std::vector<HazelnutAdvanceSummary>()> openAdvances;
    std::function<std::int64_t()> debtCents;
    // Books the payment under `paymentId`; `metadata` is in key order without the text.
    std::function<void(const QString& paymentId, std::int64_t cents, const QString& description, const Json& metadata,
                       const QString& priceCutId, Timestamp now)>
        writePayment;
    std::function<void(std::int64_t cents, const QString& description, Timestamp now)> writeCash;
    // The kuruş of a stored payment, for answering a retried purchase.
    std::function<std::int64_t(const QString& paymentId)> storedPaymentCents;
    // The core ledger takes the payment text as the metadata's `notes` and refuses a payment of
    // nothing; the legacy one keeps it under `description` and stores it.
    bool core = false;
};

// The ledger of one producer, for writes that learn the producer from a row they read.
using LedgerFor = std::function<PurchaseLedger(const QString& customerId)>;

// The purchase on the executor of the caller's write frame. A stored operation key answers
// the stored purchase with nothing written.
DirectPurchaseResult recordDirectPurchase(DbExecutor& db, const DirectPurchaseRequest& request, PurchaseLedger& ledger,
                                          const Clock& clock);

// The legacy database's ledger for a purchase on `db`.
PurchaseLedger legacyLedger(DbExecutor& db, const QString& customerId, const Clock& clock);

// "AL-" and six digits of the time, the next number up while one is stored already.
QString generatedReceiptNo(DbExecutor& db, Timestamp now);

}  // namespace korvala::sqlite_hazelnut_direct_purchase_ops
