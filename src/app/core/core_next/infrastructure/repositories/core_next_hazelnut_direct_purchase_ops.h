#pragma once

#include "core_next/infrastructure/repositories/core_next_hazelnut_repository.h"
#include "domain/repositories/hazelnut_write_requests.h"
#include "infrastructure/repositories/sqlite_hazelnut_direct_purchase_ops.h"

namespace korvala::core_hazelnut_direct_purchase_ops {

// The purchase in one transaction of the core connection: the hazelnut rows through the
// statements the legacy file runs, the payment through the core ledger (kuruş, the producer's
// balance and its own outbox entry) and the cash through the till's expense and drawer rows.
DirectPurchaseResult recordDirectPurchase(CoreNextHazelnutRepository& repository, const DirectPurchaseRequest& request,
                                          const Clock& clock);

// The producer's money side on the core file inside the frame's transaction: advances and debt
// read on it, payments through the core ledger in kuruş, cash through the till's expense rows.
sqlite_hazelnut_direct_purchase_ops::PurchaseLedger coreLedger(CoreNextHazelnutRepository& repository,
                                                               CoreHazelnutWriteFrame& frame, const QString& customerId,
                                                               const Clock& clock);

}  // namespace korvala::core_hazelnut_direct_purchase_ops
