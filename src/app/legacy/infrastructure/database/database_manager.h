#pragma once

#include <QString>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "infrastructure/database/database_exceptions.h"
#include "platform/sleeper.h"
#include "platform/timestamp.h"

namespace korvala {

class CutoffMaintenanceLock;
class SqliteConnection;

// How the manager finds its files and what it runs at an open. Tests point the folder at a
// temporary directory; the start-up passes the application-support folder.
struct DatabaseManagerOptions {
    // The application-support folder; the databases live in its "databases" folder. Unset
    // means KnownFolders::applicationSupport().
    std::function<QString()> applicationSupportFolder;
    // Overrides the in-memory environment switch when set.
    std::optional<bool> inMemory;
    const Clock* clock = &SystemClock::instance();
    // The upgrade ladder from an older version to 66, run inside the open's transaction before
    // the ledger triggers are re-created. Unset runs the ladder with the device's preferences file.
    std::function<void(SqliteConnection&, int oldVersion)> upgradeLadder;
    // The open's quick check and safe snapshot run on a worker thread after the open, on its
    // own connection (the application's start sets this: both grow with the file). A check
    // that fails there leaves the last snapshot as it was and makes the next open check at
    // once, where a failure recovers from that snapshot.
    bool checksAfterOpen = false;
};

// The one owner of the legacy database `korvala_pos.db`. Opens it once, hands the same
// connection to every caller (who borrow it and never close it), creates, upgrades, checks,
// heals and recovers the file. Main thread only. Across processes, the file is judged, made,
// upgraded and recovered only under the lock "korvala_pos.db.lock" beside it; a new file
// appears only whole, and every good open is recorded in "korvala_pos.db.last_open".
class DatabaseManager {
public:
    static constexpr int kSchemaVersion = 66;
    static constexpr int kBusyTimeoutMs = 30000;
    // Presence of this environment variable puts the legacy database in memory.
    static constexpr const char* kInMemoryEnvironmentVariable = "KORVALA_LEGACY_DB_IN_MEMORY";

    explicit DatabaseManager(DatabaseManagerOptions options = {});
    ~DatabaseManager();
    DatabaseManager(const DatabaseManager&) = delete;
    DatabaseManager& operator=(const DatabaseManager&) = delete;

    // The process-wide instance, created at first use.
    static DatabaseManager& instance();

    // Opens and sets up the database on first use, after close, reset or a stale connection.
    // Throws IncompatibleDatabaseSchemaException, StateError (schema invariant) or the open's
    // error; DatabaseLockedException instead of an open while the backup flag is held.
    SqliteConnection& getDatabase();
    QString getDatabasesPath() const;
    QString getLegacyDatabasePath() const;
    QString getCoreNextDatabasePath() const;
    // A further read-only connection that the caller owns and closes.
    std::unique_ptr<SqliteConnection> openDatabaseConnection(const QString& path, bool singleInstance = true) const;
    // Closes the held connection and sets the closed mark until the next getDatabase.
    void close();
    // Forgets the connection without closing it; the next getDatabase opens again.
    void reset();
    bool isClosed() const;
    bool isInMemory() const;
    // See DatabaseManagerOptions::checksAfterOpen; takes effect at the next open.
    void setChecksAfterOpen(bool isAfterOpen) { options_.checksAfterOpen = isAfterOpen; }
    // The held connection without opening one; nullptr when none is held.
    SqliteConnection* cachedConnection() const { return connection_.get(); }
    const Clock& clock() const { return *options_.clock; }
    // Installs the upgrade ladder (the start-up does this on the process-wide instance).
    void setUpgradeLadder(std::function<void(SqliteConnection&, int oldVersion)> ladder) {
        options_.upgradeLadder = std::move(ladder);
    }

    // Process-wide values the write gate reads and other subsystems set.
    static bool isBackupInProgress();
    static void setBackupInProgress(bool value);
    static std::shared_ptr<CutoffMaintenanceLock> globalCutoffMaintenanceLock();
    static void setGlobalCutoffMaintenanceLock(std::shared_ptr<CutoffMaintenanceLock> lock);
    static std::optional<QString> coreNextDatabasePathOverride();
    static void setCoreNextDatabasePathOverride(std::optional<QString> path);
    static bool inMemorySwitch();

    // The write gate. Pauses go through the gate's sleeper (real by default).
    static void setSleeper(Sleeper* sleeper);
    static Sleeper& sleeper();
    // Returns at once when writes may go on; never waits: throws CutoffMaintenanceActiveException
    // while the global lock is not idle, DatabaseLockedException while files are being replaced.
    static void waitForWriteLock(const QString& operation = QStringLiteral("DatabaseManager.waitForWriteLock"));
    static bool isDatabaseLocked(const std::exception& error);
    static int nextRetryDelayMs(int currentMs);
    // Runs `action`, rerunning it up to five times while SQLite reports busy or locked. The
    // backup gate's refusal goes on at once: no rerun here can end a file copy.
    template <typename Action>
    static auto retryOnLock(Action&& action) -> decltype(action()) {
        int failures = 0;
        int delayMs = 100;
        while (true) {
            try {
                return action();
            } catch (const std::exception& error) {
                ++failures;
                if (failures > 5 || !isDatabaseLocked(error)) throw;
                if (dynamic_cast<const DatabaseLockedException*>(&error)) throw;
                sleeper().sleep(std::chrono::milliseconds(delayMs));
                delayMs = nextRetryDelayMs(delayMs);
            }
        }
    }

    // The creation hook: tables, triggers, default rows.
    void onCreate(SqliteConnection& db) const;
    // The upgrade hook: ladder, then audit table and ledger triggers.
    void onUpgrade(SqliteConnection& db, int oldVersion) const;
    void insertDefaultData(SqliteConnection& db) const;
    // The configure hook shared by the main and the recovery open.
    static void configureConnection(SqliteConnection& db);

private:
    std::unique_ptr<SqliteConnection> openAndSetupDatabase();
    std::unique_ptr<SqliteConnection> initializeDatabase();
    void mainOpenHook(SqliteConnection& db, bool isQuickCheckDue) const;
    void insertWalkInCustomer(SqliteConnection& db, const QString& time) const;
    void retire(std::unique_ptr<SqliteConnection> connection);

    DatabaseManagerOptions options_;
    std::unique_ptr<SqliteConnection> connection_;
    // Connections forgotten by reset or replaced after a failed probe stay alive, so callers
    // that still borrow one never hold a dangling reference.
    std::vector<std::unique_ptr<SqliteConnection>> retired_;
    bool closedMark_ = false;
    bool opening_ = false;
};

}  // namespace korvala
