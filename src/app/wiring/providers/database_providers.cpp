/*
 * Hands out the process-wide legacy database manager and what rests on it: the open connection,
 * the gateway, and the health and scrubbing services. The manager is a singleton that the
 * container does not own, so the pointers to it here free nothing. File paths go in as callbacks
 * and are therefore looked up when used, not when the value is built.
 */
#include "providers/database_providers.h"

#include "core_next/infrastructure/database/core_app_database.h"
#include "infrastructure/database/database_manager.h"
#include "infrastructure/database/db_gateway_impl.h"
#include "infrastructure/database/legacy_secret_scrubber.h"
#include "infrastructure/migration/cutoff_maintenance_lock.h"
#include "infrastructure/repositories/sqlite_database_health_repository.h"
#include "platform/sqlite.h"
#include "platform/state/provider_container.h"
#include "providers/event_providers.h"

namespace korvala::database_provider_detail {

std::shared_ptr<DatabaseManager> createDatabaseManager(Ref&) {
    // Not owned: the manager outlives every container.
    return std::shared_ptr<DatabaseManager>(&DatabaseManager::instance(), [](DatabaseManager*) {});
}

std::shared_ptr<SqliteConnection> openDatabase(Ref& ref) {
    const std::shared_ptr<DatabaseManager> manager = ref.watch(databaseManagerProvider);
    SqliteConnection& connection = manager->getDatabase();
    // An aliasing pointer: it points at the connection but shares the manager's control block,
    // whose deleter does nothing, so dropping it does not close the database.
    return std::shared_ptr<SqliteConnection>(manager, &connection);
}

std::shared_ptr<DbGateway> createDbGateway(Ref& ref) {
    // The gateway borrows the manager and the publisher; the holder keeps both alive with it.
    struct Holder {
        std::shared_ptr<DatabaseManager> manager;
        std::shared_ptr<EventPublisher> publisher;
        // Declared last so that it is destroyed first, while the manager and the publisher it
        // borrows are still held.
        DbGatewayImpl gateway;
    };
    const std::shared_ptr<DatabaseManager> manager = ref.watch(databaseManagerProvider);
    const std::shared_ptr<EventPublisher> publisher = ref.watch(eventPublisherProvider);
    auto holder = std::make_shared<Holder>(Holder{manager, publisher, DbGatewayImpl(*manager, *publisher)});
    return std::shared_ptr<DbGateway>(holder, &holder->gateway);
}

std::shared_ptr<CutoffMaintenanceLock> currentMaintenanceLock(Ref&) { return DatabaseManager::globalCutoffMaintenanceLock(); }

std::shared_ptr<IDatabaseHealthRepository> createDatabaseHealthRepository(Ref& ref) {
    const std::shared_ptr<DatabaseManager> manager = ref.watch(databaseManagerProvider);
    // An in-memory database has no legacy file, so that path is then empty. For the core file an
    // override, when set, wins over the manager's path.
    return std::make_shared<SqliteDatabaseHealthRepository>(
        [manager] { return manager->isInMemory() ? QString() : manager->getLegacyDatabasePath(); },
        [manager] { return CoreAppDatabase::coreDatabasePathOverride().value_or(manager->getCoreNextDatabasePath()); });
}

std::shared_ptr<LegacySecretScrubber> createLegacySecretScrubber(Ref& ref) {
    const std::shared_ptr<DatabaseManager> manager = ref.watch(databaseManagerProvider);
    return std::make_shared<LegacySecretScrubber>(
        [manager] { return manager->isInMemory() ? QString() : manager->getLegacyDatabasePath(); });
}

}  // namespace korvala::database_provider_detail
