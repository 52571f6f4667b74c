#pragma once

#include <QString>
#include <vector>

#include "core_next/infrastructure/repositories/core_next_hazelnut_repository.h"
#include "domain/repositories/hazelnut_write_requests.h"

namespace korvala::core_hazelnut_advance_ops {

// The advance on the core ledger: a DEBIT entry whose text carries its terms after "META:",
// and for cash the till's expense and drawer rows, in the frame's transaction. Returns the
// advance's id; an operation key already stored returns it with nothing written.
QString recordAdvancePayment(CoreNextHazelnutRepository& repository, CoreHazelnutWriteFrame& frame,
                             const HazelnutAdvanceRequest& request, Timestamp now);

// The producer's open advances, oldest first, read on `db`: the core file itself, or the
// transaction of a write that pays advances back.
std::vector<HazelnutAdvanceSummary> getActiveCustomerAdvances(SqliteConnection& db, const QString& customerId,
                                                              const Clock& clock);

// The delivery as an escrow in one transaction of the core connection; each advance it pays back
// is a cut of the new escrow inside that transaction.
EscrowAdvanceSettlementResult addEscrowWithAdvanceSettlement(CoreNextHazelnutRepository& repository,
                                                             const CustomerHazelnutEscrowEntity& escrow,
                                                             bool offsetAdvances, std::optional<double> marketBasePrice50,
                                                             const Clock& clock);

// The JSON after the first "META:" of a ledger text, without a trailing "[pm:…]" mark; an
// empty object when there is none or it cannot be read.
Json metaOf(const QString& description);

}  // namespace korvala::core_hazelnut_advance_ops
