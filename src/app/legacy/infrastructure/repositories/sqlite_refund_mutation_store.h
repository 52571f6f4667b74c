#pragma once

#include "domain/services/i_refund_mutation_store.h"
#include "platform/timestamp.h"

namespace korvala {

class DbGateway;
class UuidSource;

// Sale returns on the legacy tables `refunds` and `refund_items`, with the stock put back,
// the sale's refunded amount and refund state, the customer's ledger row and the outbox
// changes, all in one gateway transaction. Card and mixed returns need a terminal reference
// that this store is never given, so they are refused. Gateway, id source and clock must
// outlive the store.
class SqliteRefundMutationStore final : public IRefundMutationStore {
public:
    SqliteRefundMutationStore(DbGateway& db, UuidSource& uuids, const Clock& clock = SystemClock::instance())
        : db_(db), uuids_(uuids), clock_(clock) {}

    QString create(const std::vector<RefundLineRequest>& lines, const QString& reason, const QString& refundMethod,
                   const QString& saleId) override;

private:
    double cashPaidOutBefore(const QString& saleId);
    // Whether `lines` return every quantity of the sale not yet returned.
    bool isWholeRest(const QString& saleId, const std::vector<RefundLineRequest>& lines);

    DbGateway& db_;
    UuidSource& uuids_;
    const Clock& clock_;
};

}  // namespace korvala
