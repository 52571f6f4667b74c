#pragma once

#include "domain/repositories/i_recovery_repository.h"
#include "platform/timestamp.h"

namespace korvala {

class DbGateway;

// Recovery over the legacy tables. Only rows marked deleted are restored or purged: an id of a
// live row, or of none, is refused with StateError "Silinmiş kayıt bulunamadı." so a stale
// screen can never hard-delete live data. A restore also clears `deleted_at`, which the
// ledger triggers read, so a revived sale's ledger rows count in the balance again. The
// gateway and clock must outlive the repository.
class SqliteRecoveryRepository final : public IRecoveryRepository {
public:
    explicit SqliteRecoveryRepository(DbGateway& db, const Clock& clock = SystemClock::instance())
        : db_(db), clock_(clock) {}

    std::vector<Json> getDeletedItems(const QString& kind) override;
    void restore(const QString& kind, const QString& id) override;
    // A row still referenced elsewhere (a customer with ledger rows, a product on a sale, a
    // sale with a refund) is refused with a Turkish StateError and nothing changes.
    void purge(const QString& kind, const QString& id) override;

private:
    DbGateway& db_;
    const Clock& clock_;
};

}  // namespace korvala
