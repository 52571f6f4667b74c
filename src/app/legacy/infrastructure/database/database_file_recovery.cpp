#include "infrastructure/database/database_file_recovery.h"

#include <sqlite3.h>

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSaveFile>
#include <QThreadPool>
#include <cstdio>
#include <algorithm>
#include <atomic>
#include <limits>

#include "infrastructure/database/database_error_log.h"
#include "infrastructure/database/database_file_creation.h"
#include "infrastructure/database/database_storage_support.h"
#include "platform/errors.h"
#include "platform/private_files.h"
#include "platform/sqlite.h"

namespace korvala {
namespace {

// Per database path, how many times a snapshot hold was taken; a copy made under an older count
// may hold what the holder took out.
QMutex snapshotMutex;
QHash<QString, std::uint64_t> snapshotGenerations;

QString generationKey(const QString& databasePath) { return QFileInfo(databasePath).absoluteFilePath(); }

std::uint64_t snapshotGeneration(const QString& databasePath) {
    const QMutexLocker locked(&snapshotMutex);
    return snapshotGenerations.value(generationKey(databasePath));
}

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

void copyReplacing(const QString& from, const QString& to) {
    removeIfExists(to);
    if (!QFile::copy(from, to)) throw StateError(QStringLiteral("file_copy_failed:%1").arg(to));
    PrivateFiles::restrict(to);
}

// SQLite's file change counter, from the header; empty when the header cannot be read.
std::optional<quint32> changeCounter(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray header = file.read(28);
    if (header.size() < 28) return std::nullopt;
    const auto byte = [&](int i) { return static_cast<quint32>(static_cast<unsigned char>(header.at(i))); };
    return byte(24) << 24 | byte(25) << 16 | byte(26) << 8 | byte(27);
}

// A complete snapshot carries the file's modification time, stamped after its last copy: the
// same counter, size and time mean the file has not been written since. The counter alone
// does not do in WAL mode, where a commit that leaves page 1 alone does not raise it.
bool snapshotIsCurrent(const QString& databasePath, const QString& snapshot) {
    const QFileInfo file(databasePath);
    const QFileInfo copy(snapshot);
    if (!copy.exists() || file.size() != copy.size()) return false;
    if (file.lastModified() != copy.lastModified()) return false;
    const auto counter = changeCounter(databasePath);
    return counter && counter == changeCounter(snapshot) && DatabaseStorageSupport::isDatabaseFile(snapshot);
}

// File times are coarse (a few milliseconds, seconds on some file systems): a write just
// after a recent one may keep its time. Only a file time well in the past vouches for the
// copy; otherwise the snapshot gets a time a day before, and the next open copies again.
void stampSnapshot(const QString& databasePath, const QString& snapshot) {
    const QDateTime written = QFileInfo(databasePath).lastModified();
    const bool settled = written.isValid() && written.secsTo(QDateTime::currentDateTime()) >= 2;
    QFile stamped(snapshot);
    if (!stamped.open(QIODevice::ReadWrite)) return;
    stamped.setFileTime(settled ? written : QDateTime::currentDateTime().addDays(-1), QFileDevice::FileModificationTime);
}

// True when every WAL frame is in the main file, so the file alone holds the content.
bool checkpointFully(SqliteConnection& db) {
    try {
        const auto row = db.queryOne(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"));
        if (!row || row->size() < 3) return false;
        const auto busy = std::get_if<std::int64_t>(&row->at(0));
        const auto log = std::get_if<std::int64_t>(&row->at(1));
        const auto done = std::get_if<std::int64_t>(&row->at(2));
        return busy && log && done && *busy == 0 && *log == *done;
    } catch (const std::exception& error) {
        // The copy then takes the log file along, so it stays whole without the checkpoint.
        qDebug().noquote() << "[DatabaseFileRecovery] checkpoint skipped:" << error.what();
        return false;
    }
}

void renameIfExists(const QString& from, const QString& to) {
    if (QFileInfo::exists(from) && !QFile::rename(from, to)) {
        throw StateError(QStringLiteral("file_rename_failed:%1").arg(from));
    }
}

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

PendingRows readPendingRows(const QString& backupPath) {
    PendingRows pending;
    if (!DatabaseStorageSupport::isDatabaseFile(backupPath)) return pending;
    qDebug().noquote() << "[DatabaseManager] 📦 Attempting recovery from plain upgrade backup...";
    try {
        SqliteConnection backup(backupPath, SqliteConnection::OpenMode::ReadOnly);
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
            if (std::find(targetColumns.begin(), targetColumns.end(), name) == targetColumns.end()) continue;
            names << quoted(name);
            values.push_back(name == QLatin1String("is_synced") ? SqliteValue(std::int64_t{0}) : row.at(index));
        }
        if (names.isEmpty()) continue;
        QStringList placeholders;
        for (qsizetype i = 0; i < names.size(); ++i) placeholders << QStringLiteral("?");
        db.execute(QStringLiteral("INSERT OR REPLACE INTO %1 (%2) VALUES (%3)")
                       .arg(quoted(table), names.join(QStringLiteral(", ")), placeholders.join(QStringLiteral(", "))),
                   values);
    }
}

void createAndReplay(const QString& databasePath, const DatabaseOpenHooks& createOnly, const PendingRows& pending) {
    try {
        DatabaseFileCreation::createAtomically(databasePath, createOnly);
        auto fresh = openDatabaseWithHooks(databasePath, createOnly);
        if (!pending.isEmpty()) {
            qDebug().noquote() << "[DatabaseManager] 🔄 Replaying recovered pending queue into the new clean database...";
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
    const bool fileHoldsAll = checkpointFully(db);
    try {
        if (!QFileInfo::exists(databasePath)) return;
        const QString snapshot = safeSnapshotPath(databasePath);
        if (fileHoldsAll && snapshotIsCurrent(databasePath, snapshot)) return;
        copyReplacing(databasePath, snapshot);
        removeIfExists(snapshot + kWal);
        if (QFileInfo::exists(databasePath + kWal)) copyReplacing(databasePath + kWal, snapshot + kWal);
        removeIfExists(snapshot + kShm);
        stampSnapshot(databasePath, snapshot);
    } catch (const std::exception& error) {
        qDebug().noquote() << "[DatabaseManager] ⚠️ Safe snapshot update failed:" << error.what();
        DatabaseErrorLog::report(error, QStringLiteral("db_safe_snapshot_failed"));
    }
}

QString DatabaseFileRecovery::failedCheckMarkerPath(const QString& databasePath) {
    return databasePath + QStringLiteral(".check_failed");
}

namespace {
// Never destroyed: managers held by statics wait on it from their own destructors at exit.
QThreadPool& fileWorkPool() {
    static QThreadPool* const pool = new QThreadPool;
    return *pool;
}
}  // namespace

void DatabaseFileRecovery::runFileWorkInBackground(std::function<void()> work) { fileWorkPool().start(std::move(work)); }

namespace {
// A count, not a flag: a worker and the main thread may wait at once.
std::atomic<int> fileWorkStopAsks{0};
}  // namespace

void DatabaseFileRecovery::waitForFileWork() {
    fileWorkStopAsks.fetch_add(1);
    fileWorkPool().waitForDone();
    fileWorkStopAsks.fetch_sub(1);
}

bool DatabaseFileRecovery::isFileWorkAskedToStop() { return fileWorkStopAsks.load() > 0; }

void DatabaseFileRecovery::checkAndRefreshSnapshotAfterOpen(const QString& databasePath, bool isSnapshotDue) {
    runFileWorkInBackground([databasePath, isSnapshotDue] {
        try {
            SqliteConnection db(databasePath);
            db.setBusyTimeout(30000);
            const QString integrity = DatabaseStorageSupport::quickIntegrityCheck(db);
            if (integrity != QLatin1String("ok")) {
                // The last snapshot is the good copy now: it must not be replaced by this file.
                PrivateFiles::writeDurably(failedCheckMarkerPath(databasePath), integrity.toUtf8());
                qWarning().noquote() << "[DatabaseManager] quick check after the open failed:" << integrity;
                return;
            }
            if (!isSnapshotDue) return;
            const QString snapshot = safeSnapshotPath(databasePath);
            if (checkpointFully(db) && snapshotIsCurrent(databasePath, snapshot)) return;
            const QString part = snapshot + QStringLiteral(".part");
            // A hold taken during the copy changed the file under it: copy again, a few times at most.
            for (int attempt = 0; attempt < 3; ++attempt) {
                const std::uint64_t generation = snapshotGeneration(databasePath);
                removeIfExists(part);
                PrivateFiles::createEmptyFile(part);
                {
                    SqliteConnection target(part);
                    sqlite3_backup* backup = sqlite3_backup_init(target.handle(), "main", db.handle(), "main");
                    if (!backup) throw SqliteError(QStringLiteral("backup_init: ") + target.lastErrorMessage(), 0);
                    // One step: the whole copy is read in one read transaction of the source.
                    const int stepped = sqlite3_backup_step(backup, -1);
                    sqlite3_backup_finish(backup);
                    if (stepped != SQLITE_DONE) throw SqliteError(QStringLiteral("backup_step: ") + QString::fromUtf8(sqlite3_errstr(stepped)), stepped);
                    target.queryText(QStringLiteral("PRAGMA journal_mode = DELETE"));
                    target.close();
                }
                const QMutexLocker locked(&snapshotMutex);
                if (snapshotGenerations.value(generationKey(databasePath)) != generation) continue;
                // The old copy's log must not meet the new copy; the rename then replaces it whole.
                removeIfExists(snapshot + kWal);
                removeIfExists(snapshot + kShm);
                if (std::rename(QFile::encodeName(part).constData(), QFile::encodeName(snapshot).constData()) != 0) {
                    throw StateError(QStringLiteral("snapshot_rename_failed"));
                }
                stampSnapshot(databasePath, snapshot);
                return;
            }
            removeIfExists(part);
        } catch (const std::exception& error) {
            qDebug().noquote() << "[DatabaseManager] ⚠️ Check and snapshot after the open failed:" << error.what();
        }
    });
}

DatabaseFileRecovery::SnapshotHold::SnapshotHold(const QString& databasePath) {
    const QString key = generationKey(databasePath);
    snapshotMutex.lock();
    ++snapshotGenerations[key];
}

DatabaseFileRecovery::SnapshotHold::~SnapshotHold() { snapshotMutex.unlock(); }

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
            copyReplacing(snapshot, databasePath);
            if (QFileInfo::exists(snapshot + kWal)) copyReplacing(snapshot + kWal, databasePath + kWal);
            return;
        } catch (const std::exception& error) {
            qDebug().noquote() << "[DatabaseManager] ❌ Safe snapshot recovery re-open failed:" << error.what();
            DatabaseErrorLog::report(error, QStringLiteral("db_snapshot_recovery_failed"));
            removeIfExists(databasePath);
            removeIfExists(databasePath + kWal);
        }
    }
    createAndReplay(databasePath, createOnly, pending);
}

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
        removeIfExists(databasePath + suffix);
        if (QFileInfo::exists(sourcePath + suffix)) copyReplacing(sourcePath + suffix, databasePath + suffix);
    }
    qDebug().noquote() << "[DatabaseManager] 🔄 Re-opening restored safe database...";
    return openDatabaseWithHooks(databasePath, reopenHooks);
}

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

QString DatabaseFileRecovery::lastSuccessfulOpenPath(const QString& databasePath) {
    return databasePath + QStringLiteral(".last_open");
}

void DatabaseFileRecovery::recordSuccessfulOpen(const QString& databasePath, const Clock& clock) {
    QSaveFile file(lastSuccessfulOpenPath(databasePath));
    const QByteArray stamp = QByteArray::number(static_cast<qlonglong>(clock.now().epochMilliseconds()));
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        file.write(stamp) != stamp.size() || !file.commit()) {
        // Without it pruning only keeps more copies, never fewer.
        qDebug().noquote() << "[DatabaseManager] ⚠️ Last open time not recorded:" << file.errorString();
    }
}

std::optional<std::int64_t> DatabaseFileRecovery::lastSuccessfulOpen(const QString& databasePath) {
    QFile file(lastSuccessfulOpenPath(databasePath));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    bool isNumber = false;
    const qlonglong stamp = file.read(32).trimmed().toLongLong(&isNumber);
    if (!isNumber) return std::nullopt;
    return stamp;
}

void DatabaseFileRecovery::keepPrivate(const QString& databasePath) {
    for (const QString& suffix : {QString(), kWal, kShm}) PrivateFiles::restrict(databasePath + suffix);
}

void DatabaseFileRecovery::pruneCorruptedSnapshots(const QString& databasePath) {
    try {
        const QFileInfo info(databasePath);
        QDir folder = info.dir();
        if (!folder.exists()) return;
        const QString prefix = info.fileName() + QStringLiteral(".corrupted_");
        struct Copy {
            QString path;
            std::int64_t stamp;
        };
        std::vector<Copy> copies;
        for (const QFileInfo& entry : folder.entryInfoList(QDir::Files)) {
            const QString name = entry.fileName();
            if (!name.startsWith(prefix) || name.endsWith(kWal) || name.endsWith(kShm)) continue;
            bool isNumber = false;
            const qlonglong stamp = name.mid(prefix.size()).toLongLong(&isNumber);
            // A name we did not write is no copy we may judge the age of.
            copies.push_back({entry.absoluteFilePath(), isNumber ? stamp : std::numeric_limits<std::int64_t>::max()});
        }
        if (copies.size() <= 2) return;
        std::sort(copies.begin(), copies.end(), [](const Copy& a, const Copy& b) {
            return a.stamp != b.stamp ? a.stamp < b.stamp : a.path < b.path;
        });
        // Copies made since the last good open may hold the only data left (the live file and
        // the snapshot failing together): every one of them stays. Older ones go, oldest
        // first, while more than two remain. With no good open on record, nothing is old.
        const std::optional<std::int64_t> lastOpen = lastSuccessfulOpen(databasePath);
        if (!lastOpen) return;
        std::size_t remaining = copies.size();
        for (const Copy& copy : copies) {
            if (remaining <= 2 || copy.stamp > *lastOpen) break;
            for (const QString& suffix : {QString(), kWal, kShm}) QFile::remove(copy.path + suffix);
            --remaining;
        }
    } catch (const std::exception& error) {
        // Old copies left behind only cost space; the next refresh prunes them again.
        qDebug().noquote() << "[DatabaseFileRecovery] old safe copies not pruned:" << error.what();
    }
}

}  // namespace korvala
