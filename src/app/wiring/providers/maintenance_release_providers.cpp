/*
 * Gathers what a maintenance lock release works on: the lock, preferences, users, database gateway
 * and the paths of both databases. The sources are watched, so a change in one makes a new release
 * object.
 */
#include "providers/maintenance_release_providers.h"

#include "core_next/infrastructure/database/core_app_database.h"
#include "infrastructure/database/database_manager.h"
#include "platform/state/provider_container.h"
#include "providers/database_providers.h"
#include "providers/settings_repository_providers.h"
#include "providers/shared_preferences_providers.h"

namespace korvala::maintenance_release_detail {

std::shared_ptr<MaintenanceLockRelease> createRelease(Ref& ref) {
    MaintenanceLockRelease::Sources sources;
    sources.lock = ref.watch(cutoffMaintenanceLockProvider);
    sources.preferences = ref.watch(sharedPreferencesProvider);
    sources.users = ref.watch(userRepositoryProvider);
    sources.gateway = ref.watch(dbGatewayProvider);
    const std::shared_ptr<DatabaseManager> manager = ref.watch(databaseManagerProvider);
    // An in-memory database has no file, which the empty path stands for.
    sources.legacyDbPath = manager->isInMemory() ? QString() : manager->getLegacyDatabasePath();
    const QString defaultCore = manager->getCoreNextDatabasePath();
    // Looks up the override at each call, so one set later still counts; the default path is fixed
    // when this object is made.
    sources.coreDbPath = [defaultCore]() -> std::optional<QString> {
        return CoreAppDatabase::coreDatabasePathOverride().value_or(defaultCore);
    };
    return std::make_shared<MaintenanceLockRelease>(std::move(sources));
}

}  // namespace korvala::maintenance_release_detail
