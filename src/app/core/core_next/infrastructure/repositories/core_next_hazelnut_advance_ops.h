#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "core_next/infrastructure/repositories/core_next_hazelnut_repository.h"
#include "domain/repositories/hazelnut_write_requests.h"

namespace korvala::core_hazelnut_advance_ops {

// The advance on the core ledger: a DEBIT entry whose text carries its terms after "META:",
// and for cash the till's expense and drawer rows, in the frame's transaction. Returns the
// advance's id; an operation key already stored returns it with nothing written.
QString recordAdvancePayment(CoreNextHazelnutRepository& repository, CoreHazelnutWriteFrame& frame,
                             const HazelnutAdvanceRequest& request, Timestamp now);

// The producer's ledger balance as the advance read summed it on its way inside a
// transaction, with the connection's change count at that moment.
struct CountedLedgerBalance {
    QString customerId;
    std::int64_t cents = 0;
    std::int64_t changesWhenCounted = 0;
    const SqliteTransaction* transaction = nullptr;
};

// The producer's open advances, oldest first, read on `db`: the core file itself, or the
// transaction of a write that pays advances back. `counted`, when given, receives the
// balance the same pass summed (none when the rows do not allow an exact sum).
std::vector<HazelnutAdvanceSummary> getActiveCustomerAdvances(SqliteConnection& db, const QString& customerId,
                                                              const Clock& clock,
                                                              std::optional<CountedLedgerBalance>* counted = nullptr);

// The counted balance while it is still the ledger's: nothing written on `db` since, and the
// producer the one a ledger entry for `customerId` is booked on.
std::optional<std::int64_t> stillCountedBalance(SqliteConnection& db, const std::optional<CountedLedgerBalance>& counted,
                                                const QString& customerId);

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
