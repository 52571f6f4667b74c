#pragma once

#include <QString>
#include <functional>
#include <cstdint>
#include <memory>
#include <optional>

#include "infrastructure/database/database_open_hooks.h"
#include "platform/timestamp.h"

namespace korvala {

class SqliteConnection;

// The side files that protect `korvala_pos.db` and the recoveries that use them. Each runs
// inside the manager's one open and never for the in-memory database.
class DatabaseFileRecovery {
public:
    static QString upgradeBackupPath(const QString& databasePath);
    static QString safeSnapshotPath(const QString& databasePath);

    // Copies the file (and its -wal/-shm when present) before an upgrade; throws on failure.
    static void takeUpgradeBackup(const QString& databasePath);
    // Copies the file after a good open; a failure is reported and absorbed.
    static void refreshSafeSnapshot(SqliteConnection& db, const QString& databasePath);
    // Present while a quick check after an open found the file damaged.
    static QString failedCheckMarkerPath(const QString& databasePath);
    // Starts a worker thread that runs the quick check on a connection of its own and, when
    // the file is sound and `isSnapshotDue`, refreshes the safe snapshot by SQLite's online
    // backup (a consistent copy while the application writes). A damaged file gets the
    // marker and keeps its last snapshot. Returns at once.
    static void checkAndRefreshSnapshotAfterOpen(const QString& databasePath, bool isSnapshotDue);

    // Work on a file started by its open (checks, copies, diagnostics) runs on one pool of its own,
    // so whoever closes the file or tears the application down can wait for it: a worker left
    // running would write a marker or a snapshot into a folder already being replaced or removed.
    // Work that runs for long asks `isFileWorkAskedToStop` between its stretches and ends there:
    // a wait asks it to, so a close waits for one stretch at most.
    static void runFileWorkInBackground(std::function<void()> work);
    static void waitForFileWork();
    static bool isFileWorkAskedToStop();

    // Held by a writer that changes what the copies beside the file may keep (a secret taken out):
    // while it is held no snapshot replaces the old one, and a snapshot copied before it was taken
    // is copied again from the changed file. Any thread; not reentrant.
    class SnapshotHold {
    public:
        explicit SnapshotHold(const QString& databasePath);
        ~SnapshotHold();
        SnapshotHold(const SnapshotHold&) = delete;
        SnapshotHold& operator=(const SnapshotHold&) = delete;
    };

    // A file whose header is not SQLite: it is moved aside under its quarantined name (never
    // deleted), then replaced by the safe snapshot when one is usable, else by a new database
    // into which the unsynced sales and postings of the upgrade backup are replayed.
    // Throws when the damaged file cannot be moved aside.
    static void rebuildUnreadableFile(const QString& databasePath, const DatabaseOpenHooks& createOnly,
                                      const Clock& clock);

    // After a failed open: quarantines the file, copies `sourcePath` over it and reopens it.
    // Throws the recovery's own failure; the caller passes on the first open's error instead.
    static std::unique_ptr<SqliteConnection> restoreAndReopen(const QString& databasePath, const QString& sourcePath,
                                                              const DatabaseOpenHooks& reopenHooks,
                                                              const Clock& clock);

    // Renames the file (and its -wal/-shm) to "<path>.corrupted_<epoch ms>" and prunes; gives the new path.
    static QString quarantine(const QString& databasePath, const Clock& clock);
    // Removes quarantined copies older than the last good open, oldest first, while more than
    // two copies remain. Copies made since then are never removed.
    static void pruneCorruptedSnapshots(const QString& databasePath);

    // The time of the last open that went through, in epoch milliseconds, kept beside the file.
    static QString lastSuccessfulOpenPath(const QString& databasePath);
    static void recordSuccessfulOpen(const QString& databasePath, const Clock& clock);
    static std::optional<std::int64_t> lastSuccessfulOpen(const QString& databasePath);
    // Narrows the file and its -wal/-shm to the user.
    static void keepPrivate(const QString& databasePath);
};

}  // namespace korvala
