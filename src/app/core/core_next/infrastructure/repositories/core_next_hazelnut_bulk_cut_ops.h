#pragma once

#include "core_next/infrastructure/repositories/core_next_hazelnut_repository.h"
#include "domain/repositories/hazelnut_write_requests.h"

namespace korvala::core_hazelnut_bulk_cut_ops {

// The pooled cut in one transaction of the core connection, opened after the refusals that need
// no row: the hazelnut rows through the legacy statements, the batch's payment through the core
// ledger in kuruş and its cash through the till's expense rows.
BulkPriceCutResult cutBulkEscrowPrice(CoreNextHazelnutRepository& repository, const BulkPriceCutRequest& request,
                                      const Clock& clock);

}  // namespace korvala::core_hazelnut_bulk_cut_ops
