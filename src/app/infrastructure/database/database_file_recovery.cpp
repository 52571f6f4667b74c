/*
 * Copies the SQLite database to sibling files and uses those copies to replace a damaged one. Two
 * copies feed the recovery: an upgrade backup, whose unsynced rows can be replayed into a new
 * file, and a safe snapshot, which is put back whole. Both recovery paths first move the damaged
 * file aside under a timestamped name, then fill the freed path. A log file has to travel with its
 * own database, because SQLite applies a log it finds beside a file of the matching name. The file
 * helpers throw StateError, and their callers either log that or pass it on.
 */
#include "infrastructure/database/database_file_recovery.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

#include "infrastructure/database/database_error_log.h"
#include "infrastructure/database/database_storage_support.h"
#include "platform/sqlite.h"

namespace korvala {
namespace {

// SQLite appends these to the full file name, so shop.db has shop.db-wal, while sidePath drops the
// extension first.
const QString kWal = QStringLiteral("-wal");
const QString kShm = QStringLiteral("-shm");

QString sidePath(const QString& databasePath, const QString& suffix) {
    const QFileInfo info(databasePath);
    return info.dir().filePath(info.completeBaseName() + suffix);
}

void removeIfExists(const QString& path) {
    if (QFileInfo::exists(path) && !QFile::remove(path)) {
        throw StateError(QStringLiteral("file_delete_failed:%1").arg(path));
    }
}

// QFile::copy refuses to overwrite, so the target has to go first. The two paths must differ, or
// the source is deleted before it is copied.
void copyReplacing(const QString& from, const QString& to) {
    removeIfExists(to);
    if (!QFile::copy(from, to)) throw StateError(QStringLiteral("file_copy_failed:%1").arg(to));
}

void renameIfExists(const QString& from, const QString& to) {
    if (QFileInfo::exists(from) && !QFile::rename(from, to)) {
        throw StateError(QStringLiteral("file_rename_failed:%1").arg(from));
    }
}

// Doubling the inner quotes keeps the name a single SQL identifier: a"b becomes "a""b".
QString quoted(const QString& identifier) {
    QString escaped = identifier;
    escaped.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

struct PendingRows {
    std::vector<SqliteRow> sales;
    std::vector<SqliteRow> transactions;
    bool isEmpty() const { return sales.empty() && transactions.empty(); }
};

// Failures are logged, not thrown: the result then holds whatever was read so far, possibly
// nothing, and the rebuild goes on with that.
PendingRows readPendingRows(const QString& backupPath) {
    PendingRows pending;
    if (!DatabaseStorageSupport::isDatabaseFile(backupPath)) return pending;
    qDebug().noquote() << "[DatabaseManager] 📦 Attempting recovery from plain upgrade backup...";
    try {
        SqliteConnection backup(backupPath, SqliteConnection::OpenMode::ReadOnly);
        // Each table has its own try, so a backup that lacks one of them still yields the rows of
        // the other.
        try {
            pending.sales = backup.query(QStringLiteral("SELECT * FROM sales WHERE is_synced = 0"));
        } catch (const std::exception& error) {
            qDebug().noquote() << "[DatabaseManager] ❌ Sales recovery query failed:" << error.what();
            DatabaseErrorLog::report(error, QStringLiteral("db_recovery_sales_query"));
        }
        try {
            pending.transactions = backup.query(QStringLiteral("SELECT * FROM financial_transactions WHERE is_synced = 0"));
        } catch (const std::exception& error) {
            qDebug().noquote() << "[DatabaseManager] ❌ Financial transactions recovery query failed:" << error.what();
            DatabaseErrorLog::report(error, QStringLiteral("db_recovery_tx_query"));
        }
        qDebug().noquote() << "[DatabaseManager] 📥"
                           << QStringLiteral("Recovered %1 sales and %2 pending transactions.")
                                  .arg(pending.sales.size())
                                  .arg(pending.transactions.size());
    } catch (const std::exception& error) {
        qDebug().noquote() << "[DatabaseManager] ❌ Recovery reading failed:" << error.what();
        DatabaseErrorLog::report(error, QStringLiteral("db_recovery_failed"));
    }
    return pending;
}

// The backup may come from an older version: only columns the new table has are carried,
// and every column name read from the file is quoted before it reaches the statement.
void replayRows(SqliteConnection& db, const QString& table, const std::vector<SqliteRow>& rows) {
    const auto targetColumns = db.columnNames(table);
    for (const auto& row : rows) {
        QStringList names;
        std::vector<SqliteValue> values;
        for (int index = 0; index < row.size(); ++index) {
            const QString& name = row.name(index);
            // A backup row with id, total and note, replayed into a table without note, becomes an
            // insert of id and total alone.
            if (std::find(targetColumns.begin(), targetColumns.end(), name) == targetColumns.end()) continue;
            names << quoted(name);
            values.push_back(name == QLatin1String("is_synced") ? SqliteValue(std::int64_t{0}) : row.at(index));
        }
        if (names.isEmpty()) continue;
        QStringList placeholders;
        for (qsizetype i = 0; i < names.size(); ++i) placeholders << QStringLiteral("?");
        // A row that collides with a primary or unique key replaces the one already there instead
        // of failing the whole replay.
        db.execute(QStringLiteral("INSERT OR REPLACE INTO %1 (%2) VALUES (%3)")
                       .arg(quoted(table), names.join(QStringLiteral(", ")), placeholders.join(QStringLiteral(", "))),
                   values);
    }
}

// An error ends in the log and is not thrown, so rebuildUnreadableFile returns normally even when
// no row was replayed.
void createAndReplay(const QString& databasePath, const DatabaseOpenHooks& createOnly, const PendingRows& pending) {
    try {
        auto fresh = openDatabaseWithHooks(databasePath, createOnly);
        if (!pending.isEmpty()) {
            qDebug().noquote() << "[DatabaseManager] 🔄 Replaying recovered pending queue into the new clean database...";
            // One transaction covers both tables, so the sales and the financial transactions
            // arrive together or not at all.
            SqliteTransaction transaction(*fresh, SqliteTransaction::Mode::Immediate);
            replayRows(*fresh, QStringLiteral("sales"), pending.sales);
            replayRows(*fresh, QStringLiteral("financial_transactions"), pending.transactions);
            transaction.commit();
            qDebug().noquote() << "[DatabaseManager] ✅ Replay completed successfully.";
        }
        fresh->close();
    } catch (const std::exception& error) {
        qDebug().noquote() << "[DatabaseManager] ❌ Replay failed:" << error.what();
    }
}

}  // namespace

QString DatabaseFileRecovery::upgradeBackupPath(const QString& databasePath) {
    return sidePath(databasePath, QStringLiteral("_upgrade_backup.db"));
}

QString DatabaseFileRecovery::safeSnapshotPath(const QString& databasePath) {
    return sidePath(databasePath, QStringLiteral("_safe_snapshot.db"));
}

void DatabaseFileRecovery::takeUpgradeBackup(const QString& databasePath) {
    const QString backup = upgradeBackupPath(databasePath);
    copyReplacing(databasePath, backup);
    for (const QString& suffix : {kWal, kShm}) {
        if (QFileInfo::exists(databasePath + suffix)) copyReplacing(databasePath + suffix, backup + suffix);
    }
}

void DatabaseFileRecovery::refreshSafeSnapshot(SqliteConnection& db, const QString& databasePath) {
    try {
        // A passive checkpoint moves what it can from the log into the main file without waiting
        // for readers or writers.
        db.exec(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"));
    } catch (const std::exception& error) {
        // The copy below takes the log file along, so it stays whole without the checkpoint.
        qDebug().noquote() << "[DatabaseFileRecovery] checkpoint skipped:" << error.what();
    }
    try {
        if (!QFileInfo::exists(databasePath)) return;
        const QString snapshot = safeSnapshotPath(databasePath);
        copyReplacing(databasePath, snapshot);
        // The previous snapshot's log must go even when the database has none now, or it would be
        // paired with a newer main file.
        removeIfExists(snapshot + kWal);
        if (QFileInfo::exists(databasePath + kWal)) copyReplacing(databasePath + kWal, snapshot + kWal);
        // The shared-memory file is only an index of the log, and SQLite rebuilds it when the
        // snapshot is opened.
        removeIfExists(snapshot + kShm);
    } catch (const std::exception& error) {
        qDebug().noquote() << "[DatabaseManager] ⚠️ Safe snapshot update failed:" << error.what();
        DatabaseErrorLog::report(error, QStringLiteral("db_safe_snapshot_failed"));
    }
}

// Returns no connection: a restored snapshot is only copied into place here, so whether it opens
// is found out by whoever opens it next.
void DatabaseFileRecovery::rebuildUnreadableFile(const QString& databasePath, const DatabaseOpenHooks& createOnly,
                                                 const Clock& clock) {
    qDebug().noquote() << "[DatabaseManager] ⚠️ Encrypted or corrupt database file detected.";
    // Read the backup before touching anything, then keep the damaged file for inspection.
    const PendingRows pending = readPendingRows(upgradeBackupPath(databasePath));
    quarantine(databasePath, clock);

    const QString snapshot = safeSnapshotPath(databasePath);
    if (DatabaseStorageSupport::isDatabaseFile(snapshot)) {
        // The snapshot of the last good open is newer and complete; the backup predates an upgrade.
        qDebug().noquote() << "[DatabaseManager] 🛡️ Attempting automatic recovery from safe snapshot:" << snapshot;
        try {
            // quarantine has already moved the old log away, so a snapshot without a log does not
            // end up beside a foreign one.
            copyReplacing(snapshot, databasePath);
            if (QFileInfo::exists(snapshot + kWal)) copyReplacing(snapshot + kWal, databasePath + kWal);
            return;
        } catch (const std::exception& error) {
            qDebug().noquote() << "[DatabaseManager] ❌ Safe snapshot recovery re-open failed:" << error.what();
            DatabaseErrorLog::report(error, QStringLiteral("db_snapshot_recovery_failed"));
            // A half-copied file must not stay, because createAndReplay has to start from an empty
            // path.
            removeIfExists(databasePath);
            removeIfExists(databasePath + kWal);
        }
    }
    createAndReplay(databasePath, createOnly, pending);
}

// Unlike in rebuildUnreadableFile, copy and open errors reach the caller, who otherwise receives
// an open connection and owns it. sourcePath must not be databasePath, since quarantine would move
// it away before the copy.
std::unique_ptr<SqliteConnection> DatabaseFileRecovery::restoreAndReopen(const QString& databasePath,
                                                                         const QString& sourcePath,
                                                                         const DatabaseOpenHooks& reopenHooks,
                                                                         const Clock& clock) {
    qDebug().noquote() << "[DatabaseManager] 🛡️ Attempting automatic recovery from safe snapshot:" << sourcePath;
    if (QFileInfo::exists(databasePath)) {
        const QString moved = quarantine(databasePath, clock);
        qDebug().noquote() << "[DatabaseManager] 📦 Quarantined corrupted DB to" << moved;
    }
    copyReplacing(sourcePath, databasePath);
    for (const QString& suffix : {kWal, kShm}) {
        // If the main file was missing, quarantine did not run and its old log files may still be
        // lying here.
        removeIfExists(databasePath + suffix);
        if (QFileInfo::exists(sourcePath + suffix)) copyReplacing(sourcePath + suffix, databasePath + suffix);
    }
    qDebug().noquote() << "[DatabaseManager] 🔄 Re-opening restored safe database...";
    return openDatabaseWithHooks(databasePath, reopenHooks);
}

// With the clock at 1700000000000, shop.db becomes shop.db.corrupted_1700000000000 and its log
// shop.db.corrupted_1700000000000-wal, so the set can still be opened as one database.
QString DatabaseFileRecovery::quarantine(const QString& databasePath, const Clock& clock) {
    const QString target =
        databasePath + QStringLiteral(".corrupted_") + QString::number(clock.now().epochMilliseconds());
    renameIfExists(databasePath, target);
    // The log files belong to the damaged file: left in place they would be replayed into
    // whatever file takes its name.
    for (const QString& suffix : {kWal, kShm}) renameIfExists(databasePath + suffix, target + suffix);
    pruneCorruptedSnapshots(databasePath);
    return target;
}

void DatabaseFileRecovery::pruneCorruptedSnapshots(const QString& databasePath) {
    try {
        const QFileInfo info(databasePath);
        QDir folder = info.dir();
        if (!folder.exists()) return;
        const QString prefix = info.fileName() + QStringLiteral(".corrupted_");
        QStringList copies;
        for (const QFileInfo& entry : folder.entryInfoList(QDir::Files)) {
            const QString name = entry.fileName();
            // Log files are left out so that each quarantined set counts once towards the limit of
            // two.
            if (!name.startsWith(prefix) || name.endsWith(kWal) || name.endsWith(kShm)) continue;
            copies << entry.absoluteFilePath();
        }
        if (copies.size() <= 2) return;
        // Sorting by name sorts by age, since the names differ only in a millisecond stamp with
        // the same number of digits.
        copies.sort();
        // With three copies the loop runs for index 0 alone and deletes the oldest set; for an
        // absent log file, remove merely returns false.
        for (qsizetype i = 0; i < copies.size() - 2; ++i) {
            for (const QString& suffix : {QString(), kWal, kShm}) QFile::remove(copies[i] + suffix);
        }
    } catch (const std::exception& error) {
        // Old copies left behind only cost space; the next refresh prunes them again.
        qDebug().noquote() << "[DatabaseFileRecovery] old safe copies not pruned:" << error.what();
    }
}

}  // namespace korvala
