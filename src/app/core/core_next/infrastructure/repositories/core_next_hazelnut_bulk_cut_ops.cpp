/*
 * Runs a pooled escrow price cut for one producer on the core ledger: the request is checked
 * first, then a write frame is opened and the shared cut routine works through the producer's
 * ledger callbacks.
 */
#include "core_next/infrastructure/repositories/core_next_hazelnut_bulk_cut_ops.h"

#include "core_next/infrastructure/repositories/core_next_hazelnut_direct_purchase_ops.h"
#include "infrastructure/repositories/sqlite_hazelnut_bulk_price_cut.h"

namespace korvala::core_hazelnut_bulk_cut_ops {

BulkPriceCutResult cutBulkEscrowPrice(CoreNextHazelnutRepository& repository, const BulkPriceCutRequest& request,
                                      const Clock& clock) {
    sqlite_hazelnut_bulk_price_cut::checkBulkCut(request, true);
    return repository.inCoreWriteFrame([&](CoreHazelnutWriteFrame& frame) {
        // The callbacks refer to this frame, so the ledger must not outlive the lambda.
        sqlite_hazelnut_direct_purchase_ops::PurchaseLedger ledger =
            core_hazelnut_direct_purchase_ops::coreLedger(repository, frame, request.customerId, clock);
        return sqlite_hazelnut_bulk_price_cut::cutBulkEscrowPrice(frame.outbox, request, ledger, clock);
    });
}

}  // namespace korvala::core_hazelnut_bulk_cut_ops
