#pragma once

#include "core_next/infrastructure/repositories/core_next_repository_support.h"
#include "domain/repositories/i_recovery_repository.h"

namespace korvala {

// The bin of a core shop: products, customers and orders with `is_deleted` = 1. Each restore
// or purge queues its mutation in `sync_events` in the same transaction, so the cloud hears
// of it on the next pass. The core keeps no deleted sales: that kind lists nothing and is
// refused with StateError kNoDeletedSalesText. Rows come back with the column names the
// legacy bin uses for what the centre shows (`price`, `balance`, `total_amount` in lira,
// `category`, `deleted_at`), beside the core's own columns. Main thread; synchronous.
class CoreNextRecoveryRepository final : public IRecoveryRepository {
public:
    static inline const QString kNoDeletedSalesText = QStringLiteral("Bu veri motorunda silinen satış tutulmaz.");

    explicit CoreNextRecoveryRepository(CoreNextRepositoryContext context) : context_(std::move(context)) {}
    static std::shared_ptr<CoreNextRecoveryRepository> fromCoreAppDatabase(const CoreAppDatabase& database);

    std::vector<Json> getDeletedItems(const QString& kind) override;
    // StateError "Silinmiş kayıt bulunamadı." for an id that is live or not stored.
    void restore(const QString& kind, const QString& id) override;
    // A row others still point at (a product on a sale, a customer with ledger rows) is
    // refused with a Turkish StateError and nothing changes.
    void purge(const QString& kind, const QString& id) override;
    bool keepsDeleted(const QString& kind) const override;

private:
    const CoreNextRepositoryContext context_;
};

}  // namespace korvala
