#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

#include "core_next/infrastructure/database/core_next_tx_context.h"
#include "platform/sqlite.h"

namespace korvala {

// Where the default core file is looked for. Both are injectable so tests never touch the
// user's folders; an empty text or a throw from `applicationSupport` means "not available".
struct CoreDatabaseFolders {
    std::function<QString()> sqliteDefaultFolder;
    std::function<QString()> applicationSupport;

    static CoreDatabaseFolders platformDefaults();
};

// The handle of the core database file: one open connection, at schema version 9, with its
// open-time repairs done. One handle per file for the whole process: opening a file that is
// already open returns the same handle until it is closed. ":memory:" is never shared.
// Main thread only; all calls are synchronous.
class CoreAppDatabase {
public:
    static constexpr int schemaVersion = 9;
    static const QString fileName;          // "korvala_core_v2.db"
    static const QString folderName;        // "databases"
    static const QString inMemoryPath;      // ":memory:"

    // A blank path means resolveDefaultDatabasePath(). Throws
    // core_next::IncompatibleDatabaseSchemaException for a legacy file, SqliteError when the
    // file cannot be opened, created or upgraded; a failed open registers nothing.
    static std::shared_ptr<CoreAppDatabase> open(const QString& path = {});
    // Wraps a connection opened elsewhere; with `isDiskDb` the handle is registered as shared.
    static std::shared_ptr<CoreAppDatabase> wrap(std::shared_ptr<SqliteConnection> targetDb, bool isDiskDb = false);

    static QString resolveDefaultDatabasePath();
    // The pragmas the open sets on its connection, for a further connection to the same file
    // (a worker's); the SQL functions come with every connection.
    static void configureConnection(SqliteConnection& connection);
    // The open shared handle of that file; none for ":memory:". Drops handles closed elsewhere.
    static std::shared_ptr<CoreAppDatabase> findActiveByPath(const QString& path);
    // Checkpoints and closes every registered handle; never throws because of one handle.
    static void closeAllActiveConnections();

    // The core file the process has chosen; blank counts as unset.
    static std::optional<QString> coreDatabasePathOverride();
    static void setCoreDatabasePathOverride(std::optional<QString> path);
    // Replaces the folder lookup (tests); platformDefaults() restores it.
    static void setFolders(CoreDatabaseFolders folders);

    const std::shared_ptr<SqliteConnection>& targetDb() const { return targetDb_; }
    bool isDiskDb() const { return isDiskDb_; }
    bool isOpen() const { return targetDb_ && targetDb_->isOpen(); }

    // SELECT on the connection. Table and column names must be plain identifiers and `orderBy`
    // a plain column list (ArgumentError otherwise); values go through `whereArgs`.
    std::vector<SqliteRow> query(const QString& table, const QString& where = {},
                                 const std::vector<QString>& columns = {},
                                 const std::vector<SqliteValue>& whereArgs = {}, const QString& orderBy = {},
                                 std::optional<int> limit = std::nullopt) const;
    int rawUpdate(const QString& sql) const;

    // Runs `action(connection)` as CoreNextTxContext::runInTransaction does. It holds no
    // events: code that publishes goes through the transaction runner instead.
    template <typename Action>
    auto transaction(Action&& action) const -> std::invoke_result_t<Action&, SqliteConnection&> {
        return CoreNextTxContext::runInTransaction(*targetDb_, std::forward<Action>(action));
    }

    // Unregisters, then closes the connection. Harmless twice.
    void close();

private:
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    // Only open() and wrap() make handles, so every disk handle is registered.
    CoreAppDatabase(Passkey, std::shared_ptr<SqliteConnection> targetDb, bool isDiskDb);
    CoreAppDatabase(const CoreAppDatabase&) = delete;
    CoreAppDatabase& operator=(const CoreAppDatabase&) = delete;

private:
    static std::shared_ptr<CoreAppDatabase> openDatabaseAtPath(const QString& path, bool isDiskDb);

    const std::shared_ptr<SqliteConnection> targetDb_;
    const bool isDiskDb_;
};

}  // namespace korvala
