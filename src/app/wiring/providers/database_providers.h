#pragma once

#include <memory>

#include "platform/state/provider.h"

namespace korvala {

class CutoffMaintenanceLock;
class DatabaseManager;
class DbGateway;
class IDatabaseHealthRepository;
class LegacySecretScrubber;
class SqliteConnection;

namespace database_provider_detail {
std::shared_ptr<DatabaseManager> createDatabaseManager(Ref& ref);
std::shared_ptr<SqliteConnection> openDatabase(Ref& ref);
std::shared_ptr<DbGateway> createDbGateway(Ref& ref);
std::shared_ptr<CutoffMaintenanceLock> currentMaintenanceLock(Ref& ref);
std::shared_ptr<IDatabaseHealthRepository> createDatabaseHealthRepository(Ref& ref);
std::shared_ptr<LegacySecretScrubber> createLegacySecretScrubber(Ref& ref);
}  // namespace database_provider_detail

// The process-wide legacy manager; the container never destroys it.
inline const Provider<DatabaseManager> databaseManagerProvider{QStringLiteral("databaseManagerProvider"),
                                                               database_provider_detail::createDatabaseManager};

// The open legacy connection, borrowed from the manager; opened on first read. Invalidated
// after a restore, so readers take the reopened one.
inline const Provider<SqliteConnection> databaseProvider{QStringLiteral("databaseProvider"),
                                                         database_provider_detail::openDatabase};

// The gateway over the legacy manager; the start-up puts the one it built here.
inline const Provider<DbGateway> dbGatewayProvider{QStringLiteral("dbGatewayProvider"),
                                                   database_provider_detail::createDbGateway};

// The published maintenance lock (none until the start has published one).
inline const Provider<CutoffMaintenanceLock> cutoffMaintenanceLockProvider{
    QStringLiteral("cutoffMaintenanceLockProvider"), database_provider_detail::currentMaintenanceLock};

inline const Provider<IDatabaseHealthRepository> databaseHealthRepositoryProvider{
    QStringLiteral("databaseHealthRepositoryProvider"), database_provider_detail::createDatabaseHealthRepository};

// Clears a secret that moved out of the legacy file from the file's copies, off the UI thread.
inline const Provider<LegacySecretScrubber> legacySecretScrubberProvider{
    QStringLiteral("legacySecretScrubberProvider"), database_provider_detail::createLegacySecretScrubber};

}  // namespace korvala
