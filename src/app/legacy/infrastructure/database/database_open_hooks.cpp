/*
 * Brings a SQLite file to the target user_version before the caller gets the connection. The
 * version is judged twice: once without a lock, so a newer file is refused early, and again inside
 * an immediate transaction, where a new or older file is worked on. The version stamp commits
 * together with that work.
 */
#include "infrastructure/database/database_open_hooks.h"

#include "infrastructure/database/database_exceptions.h"
#include "platform/sqlite.h"

namespace korvala {

std::unique_ptr<SqliteConnection> openDatabaseWithHooks(const QString& path, const DatabaseOpenHooks& hooks) {
    auto connection = std::make_unique<SqliteConnection>(path);
    if (hooks.configure) hooks.configure(*connection);
    // An equal version passes: with target 66, a file at 66 goes on and one at 67 throws.
    const auto refuseNewer = [&](int current) {
        if (current <= hooks.version) return;
        throw IncompatibleDatabaseSchemaException(
            QStringLiteral("Bilinmeyen veya daha yüksek şema sürümü: %1 > %2. Güvensiz açılış veya şema geri alma "
                           "engellendi (fail-closed).")
                .arg(current)
                .arg(hooks.version));
    };
    refuseNewer(connection->userVersion());
    if (connection->userVersion() < hooks.version) {
        SqliteTransaction transaction(*connection, SqliteTransaction::Mode::Immediate);
        // Read again under the write lock: another process may have created or upgraded the
        // file since the first read, and its work must not be done twice.
        const int current = connection->userVersion();
        refuseNewer(current);
        if (current < hooks.version) {
            if (current == 0) {
                if (hooks.create) hooks.create(*connection);
            } else if (hooks.upgrade) {
                hooks.upgrade(*connection, current);
            }
            connection->setUserVersion(hooks.version);
        }
        transaction.commit();
    }
    // Also runs when the version already matched and no transaction was started.
    if (hooks.open) hooks.open(*connection);
    return connection;
}

}  // namespace korvala
