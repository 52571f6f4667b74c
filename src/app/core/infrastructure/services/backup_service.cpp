/*
 * Copies the legacy and core SQLite files into stamped backups, and swaps a chosen backup in for
 * the live files. A backup takes a plan on the calling thread, copies from that plan alone, then
 * writes an audit entry; the blocking and coroutine forms share these stages and differ in where
 * the copying runs. A restore stages and checks its copies while the databases are still open,
 * then raises the backup flag, closes them, swaps the files and lowers the flag before the legacy
 * database is opened again. The file work of a restore is done by backup_restore; the order of
 * steps and their threads are decided here.
 */
#include "infrastructure/services/backup_service.h"

#include <QDateTime>
#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTimer>
#include <atomic>
#include <mutex>
#include <QUrl>

#include "core_next/infrastructure/database/core_app_database.h"
#include "core_next/infrastructure/database/database_path.h"
#include "core_next/infrastructure/database/sqlite_snapshot.h"
#include "infrastructure/database/database_file_recovery.h"
#include "infrastructure/database/database_manager.h"
#include "infrastructure/services/audit_service.h"
#include "platform/errors.h"
#include "platform/json.h"
#include "platform/known_folders.h"
#include "platform/private_files.h"
#include "platform/shared_preferences.h"
#include "platform/sqlite.h"
#include "platform/worker_thread.h"

namespace korvala {

namespace {

// Listing recognises a backup by this prefix or the next one, so changing either hides the backups
// already written under the old name.
const QString legacyPrefix = QStringLiteral("korvala_pos_backup_");
const QString corePrefix = QStringLiteral("korvala_core_v2_backup_");
// Ends in .json on disk, which keeps it out of the "*.db" listing of getBackupFiles.
const QString manifestPrefix = QStringLiteral("korvala_dual_backup_manifest_");

// Sets the backup flag for one scope; cleared however the scope ends.
class BackupFlag {
public:
    BackupFlag() { DatabaseManager::setBackupInProgress(true); }
    ~BackupFlag() { DatabaseManager::setBackupInProgress(false); }
    // A copy's destructor would clear the flag while the first object's scope still runs.
    BackupFlag(const BackupFlag&) = delete;
    BackupFlag& operator=(const BackupFlag&) = delete;
};


// An AppError carries its message as a QString; other exceptions offer what(), whose bytes are
// read as UTF-8.
QString backupCauseOf(const std::exception& error) {
    if (const auto* app = dynamic_cast<const AppError*>(&error)) return app->message();
    return QString::fromUtf8(error.what());
}

// Records the files by name without their folder, so the pair and this manifest still match after
// being moved together. A failed write throws, and writeSnapshots then removes both snapshots
// again.
void writeDualManifest(const QString& path, const QString& stamp, const Timestamp& now, const SqliteSnapshotProof& legacy,
                       const SqliteSnapshotProof& core) {
    Json manifest = Json::object();
    manifest["version"] = 1;
    manifest["created_at"] = toStd(now.toUtcIso());
    manifest["stamp"] = toStd(stamp);
    for (const auto& [key, proof] : {std::pair{"legacy", &legacy}, std::pair{"core", &core}}) {
        manifest[key] = {{"file", toStd(QFileInfo(proof->path).fileName())},
                         {"sha256", toStd(proof->sha256)},
                         {"size", proof->fileSize}};
    }
    if (!PrivateFiles::writeDurably(path, dumpJsonBytes(manifest))) {
        throw StateError(QStringLiteral("Yedek bildirim dosyası yazılamadı."));
    }
}

// Hands a worker's progress to the main thread: the worker stores, a timer here delivers.
class ProgressRelay {
public:
    // The timer belongs to the constructing thread and needs its event loop to run. Without a
    // listener it is not started at all. Fractions stored between two ticks of 30 ms overwrite one
    // another, so the listener gets the newest and may miss some.
    explicit ProgressRelay(RestoreProgress target) : target_(std::move(target)) {
        if (!target_) return;
        QObject::connect(&timer_, &QTimer::timeout, [this] { deliver(); });
        timer_.start(30);
    }
    ProgressRelay(const ProgressRelay&) = delete;
    ProgressRelay& operator=(const ProgressRelay&) = delete;

    // The closure holds the shared counter and not the relay, so a worker may still store a value
    // after the relay is gone. Fractions travel as whole thousandths: 0.4567 is stored as 456 and
    // delivered as 0.456.
    RestoreProgress sink() const {
        if (!target_) return {};
        return [shared = shared_](double fraction) { shared->store(static_cast<int>(fraction * 1000.0)); };
    }
    // Runs on each timer tick and once by hand after the swap. delivered_ starts at -1, so a first
    // value of 0 is reported too. It is set before the listener is called: a listener that throws
    // is not called again for the same value, and one that runs the event loop does not get it
    // twice.
    void deliver() noexcept {
        const int now = shared_->load();
        if (!target_ || now == delivered_) return;
        delivered_ = now;
        try {
            target_(now / 1000.0);
        } catch (const std::exception& error) {
            qDebug().noquote() << "[BackupService] progress listener failed:" << backupCauseOf(error);
        }
    }

private:
    const RestoreProgress target_;
    const std::shared_ptr<std::atomic<int>> shared_ = std::make_shared<std::atomic<int>>(0);
    int delivered_ = -1;
    QTimer timer_;
};

// A stamp names a backup's files; two backups of one second (the start's automatic one and one
// asked for, or files carried over from another computer) would share them, and the later
// would overwrite the earlier, or mix its half into the earlier's pair. The stamp moves on to
// the first second that no file in the folder and no backup of this process still being
// written uses.
QString freeBackupStamp(const QString& folder, const Timestamp& now) {
    static std::mutex guard;
    // Entries stay for the life of the process, so a stamp is not handed out again in the same
    // folder even if its backup failed or was deleted.
    static QSet<QString> claimed;
    const std::lock_guard<std::mutex> lock(guard);
    const QDir dir(folder);
    // Read as local time, so the stamp in a file name shows the wall clock of the computer.
    const QDateTime start = QDateTime::fromMSecsSinceEpoch(now.epochMilliseconds());
    // Steps forward one second at a time. If 143005 has a file in the folder and 143006 is claimed
    // by a running backup, the result ends in 143007.
    for (qint64 later = 0;; ++later) {
        const QString stamp = start.addSecs(later).toString(QStringLiteral("yyyyMMdd_HHmmss"));
        // The folder is part of the key, so the same second stays free for a backup into another
        // folder.
        const QString key = dir.absolutePath() + QLatin1Char('/') + stamp;
        if (claimed.contains(key)) continue;
        const bool isTaken = QFile::exists(dir.filePath(legacyPrefix + stamp + QStringLiteral(".db"))) ||
                             QFile::exists(dir.filePath(corePrefix + stamp + QStringLiteral(".db"))) ||
                             QFile::exists(dir.filePath(manifestPrefix + stamp + QStringLiteral(".json")));
        if (isTaken) continue;
        // Claimed under the lock and before any file exists; a second plan made while the first
        // worker has yet to write would otherwise find the same stamp free.
        claimed.insert(key);
        return stamp;
    }
}

}  // namespace

BackupService::BackupService(DatabaseManager& legacy, BackupServiceOptions options)
    : legacy_(legacy), options_(std::move(options)) {}

QString BackupService::backupFolder() const {
    if (options_.backupFolder) return options_.backupFolder();
    return QDir(KnownFolders::documents()).filePath(QStringLiteral("KorvalaBackups"));
}

// A path supplied by the options wins even when it is empty; snapshotPlan then leaves the core
// database out.
QString BackupService::coreDatabasePath() const {
    if (options_.coreDatabasePath) return options_.coreDatabasePath();
    return CoreAppDatabase::coreDatabasePathOverride().value_or(CoreAppDatabase::resolveDefaultDatabasePath());
}

BackupService::SnapshotPlan BackupService::snapshotPlan() const {
    SnapshotPlan plan;
    plan.folder = backupFolder();
    // The clock is read once. The manifest's created_at keeps this moment, while the stamp may lie
    // some seconds later if freeBackupStamp had to move on.
    plan.now = options_.clock->now();
    plan.stamp = freeBackupStamp(plan.folder, plan.now);
    if (!legacy_.isInMemory()) {
        legacy_.getDatabase();  // a first backup of a new install creates the file
        plan.legacySource = legacy_.getLegacyDatabasePath();
    }
    const QString corePath = coreDatabasePath();
    // The core database is optional: with an empty path, an in-memory one or a file not there yet,
    // coreSource stays unset and the run writes neither a core snapshot nor a dual manifest.
    if (!corePath.isEmpty() && corePath != CoreAppDatabase::inMemoryPath && QFile::exists(corePath)) plan.coreSource = corePath;
    return plan;
}

// Each source is read through a connection of its own inside one read transaction (the
// snapshot's online backup), so writers go on and the copy is the state when it began.
DualBackupResult BackupService::writeSnapshots(const SnapshotPlan& plan) {
    if (!PrivateFiles::makeFolder(plan.folder)) throw StateError(QStringLiteral("Veritabanı yedeği oluşturulamadı."));
    DualBackupResult result;
    std::optional<SqliteSnapshotProof> legacyProof;
    std::optional<SqliteSnapshotProof> coreProof;
    const auto snapshot = [&](const QString& source, const QString& prefix, std::optional<QString>& path) {
        const QString target = QDir(plan.folder).filePath(prefix + plan.stamp + QStringLiteral(".db"));
        SqliteConnection connection(source, SqliteConnection::OpenMode::ReadOnly);
        // Waits up to 30 seconds for a lock before the copy gives up.
        connection.setBusyTimeout(30'000);
        // Set before the copying starts, so that the catch below also finds and removes a target
        // that was only partly written. If the source cannot be opened, the path is still unset
        // and there is nothing to remove.
        path = target;
        return SqliteSnapshot::create(connection, target);
    };
    try {
        // With neither source set, nothing is written and the result comes back empty without an
        // error; mainPathOf turns that into one for callers that need a path.
        if (plan.legacySource) legacyProof = snapshot(*plan.legacySource, legacyPrefix, result.legacyPath);
        if (plan.coreSource) coreProof = snapshot(*plan.coreSource, corePrefix, result.corePath);
        // The manifest comes last, once both digests are known, so its presence means that both
        // halves were completed.
        if (legacyProof && coreProof) {
            result.manifestPath = QDir(plan.folder).filePath(manifestPrefix + plan.stamp + QStringLiteral(".json"));
            writeDualManifest(*result.manifestPath, plan.stamp, plan.now, *legacyProof, *coreProof);
        }
    } catch (const std::exception& error) {
        // A half-made pair is no backup: nothing of this run stays.
        for (const auto& path : {result.legacyPath, result.corePath, result.manifestPath}) {
            if (path) {
                QFile::remove(*path);
                QFile::remove(SqliteSnapshot::manifestPath(*path));
            }
        }
        // The cause is wrapped in a general message, but the error code is taken from the original
        // exception so callers can still tell failures apart by it.
        const QString cause = backupCauseOf(error);
        throw StateError(errorCodeOf(error),
                         cause.isEmpty() ? QStringLiteral("Veritabanı yedeği oluşturulamadı.")
                                         : QStringLiteral("Veritabanı yedeği oluşturulamadı: ") + cause);
    }
    return result;
}

// Runs after the copying, when the files are already on disk. It is noexcept because logAudit
// swallows write errors: a missing audit entry does not turn a finished backup into a failed one.
// The entry names the legacy file, or the core file when there was no legacy one.
DualBackupResult BackupService::finishBackup(DualBackupResult result) noexcept {
    logAudit(QStringLiteral("system_backup"),
             QStringLiteral("Veritabanı yedeği alındı: ") +
                 QFileInfo(result.legacyPath.value_or(result.corePath.value_or(QString()))).fileName());
    return result;
}

DualBackupResult BackupService::backupDualDatabases() { return finishBackup(writeSnapshots(snapshotPlan())); }

// The plan is taken here, before the worker starts. writeSnapshots is static and the closure holds
// just the plan, so the worker has no way to reach the members of the service.
QCoro::Task<DualBackupResult> BackupService::backupDualDatabasesInBackground() {
    // Named, not a temporary of the await: this compiler destroys a closure temporary there twice.
    std::function<DualBackupResult()> work = [plan = snapshotPlan()] { return writeSnapshots(plan); };
    QCoro::Task<DualBackupResult> copying = runOnWorkerThread<DualBackupResult>(std::move(work));
    DualBackupResult result = co_await std::move(copying);
    co_return finishBackup(std::move(result));
}

namespace {

// Prefers the legacy file because a run that copied both still has to return a single path.
QString mainPathOf(const DualBackupResult& result) {
    if (result.legacyPath) return *result.legacyPath;
    if (result.corePath) return *result.corePath;
    throw StateError(QStringLiteral("Veritabanı yedeği oluşturulamadı."));
}

}  // namespace

QString BackupService::backupDatabase() { return mainPathOf(backupDualDatabases()); }

// Compares the days for equality, not order, so a clock set back to an earlier day also makes a
// backup due.
bool BackupService::isAutomaticBackupDue() const {
    const QString key = QString::fromLatin1(lastAutomaticBackupKey);
    return !options_.preferences || options_.preferences->getString(key) != options_.clock->now().toLocalDate();
}

// Stores the day the backup started, not the day it ended: a run from 23:59 to 00:01 counts for
// the first day, and the new day still gets its own.
void BackupService::markAutomaticBackupDone(const Timestamp& startedAt) {
    if (options_.preferences) options_.preferences->setString(QString::fromLatin1(lastAutomaticBackupKey), startedAt.toLocalDate());
}

std::optional<QString> BackupService::runAutomaticBackupIfDue() {
    if (!isAutomaticBackupDue()) return std::nullopt;
    const Timestamp startedAt = options_.clock->now();
    const QString path = backupDatabase();
    // Reached only when the backup succeeded. If it throws, the day stays unmarked and the next
    // call tries again.
    markAutomaticBackupDone(startedAt);
    return path;
}

QCoro::Task<std::optional<QString>> BackupService::runAutomaticBackupIfDueInBackground() {
    if (!isAutomaticBackupDue()) co_return std::nullopt;
    const Timestamp startedAt = options_.clock->now();
    const QString path = mainPathOf(co_await backupDualDatabasesInBackground());
    // As in the blocking form, the day is marked after the copying has ended, so an error from the
    // worker leaves the backup due.
    markAutomaticBackupDone(startedAt);
    co_return path;
}

// Newest first by modification time. A pair shows up as two entries, and other .db files in the
// folder are passed over by the prefix check.
QStringList BackupService::getBackupFiles() {
    QDir folder(backupFolder());
    if (!folder.exists()) return {};
    QStringList files;
    for (const QFileInfo& info : folder.entryInfoList({QStringLiteral("*.db")}, QDir::Files, QDir::Time)) {
        const QString name = info.fileName();
        if (name.startsWith(legacyPrefix) || name.startsWith(corePrefix)) files << info.absoluteFilePath();
    }
    return files;
}

void BackupService::deleteBackup(const QString& path) {
    const QFileInfo info(path);
    // Compares the file's own parent folder, so a file in a subfolder of the backup folder is
    // refused as well.
    if (!isSamePath(info.absolutePath(), QFileInfo(backupFolder()).absoluteFilePath())) {
        throw ArgumentError(QStringLiteral("Geçersiz yedek dosyası yolu."));
    }
    QFile::remove(path);
    QFile::remove(SqliteSnapshot::manifestPath(path));
    // The dual manifest describes a pair, so it goes with the first half deleted. The partner file
    // stays and keeps its own snapshot manifest.
    if (const auto stamp = backup_restore::stampOf(info.fileName())) {
        QFile::remove(QDir(info.absolutePath()).filePath(manifestPrefix + *stamp + QStringLiteral(".json")));
    }
}

// The folder itself goes, with whatever else lies in it; writeSnapshots makes it again for the
// next backup. A folder that does not exist counts as cleared.
void BackupService::clearAllBackups() {
    QDir folder(backupFolder());
    if (folder.exists() && !folder.removeRecursively()) {
        throw StateError(QStringLiteral("Yedek klasörü silinemedi."));
    }
}

void BackupService::shareBackup(const QString& path) {
    if (!QFile::exists(path)) throw StateError(QStringLiteral("Yedek dosyası bulunamadı."));
    const QString subject = QStringLiteral("Korvala OS Veritabanı Yedeği");
    const QString text = QStringLiteral("Korvala OS veritabanı yedeğidir. Dosya adı: ") + QFileInfo(path).fileName();
    if (options_.share) {
        options_.share(path, subject, text);
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

// Checks just that the file exists; whether it is a usable backup is decided later by
// stageBackups.
RestorePlan BackupService::restorePlan(const QString& path) const {
    if (!QFile::exists(path)) throw StateError(QStringLiteral("Geri yüklenecek yedek dosyası bulunamadı."));
    return {path, legacy_.getLegacyDatabasePath(), coreDatabasePath()};
}

void BackupService::closeLiveDatabases() {
    // Uses the connection that is already open and opens none for this. It has to come before
    // close(), which takes that connection away.
    if (SqliteConnection* open = legacy_.cachedConnection(); open && open->isOpen()) {
        try {
            open->exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        } catch (const std::exception&) {
            // Only shortens the files; the copy does not depend on it.
        }
    }
    legacy_.close();
    CoreAppDatabase::closeAllActiveConnections();
}

// Runs once the backup flag is down, so the legacy open is not refused as a swap in progress.
bool BackupService::finishRestore(const QString& path, BackupSchema schema, std::exception_ptr failure) {
    // A failed swap has put the old files back, so the legacy database is opened on them before
    // the error goes on. An error from this opening is logged and not thrown, so that the caller
    // hears why the restore failed.
    if (failure) {
        try {
            legacy_.getDatabase();
        } catch (const std::exception& error) {
            qDebug().noquote() << "[BackupService] legacy database not reopened:" << backupCauseOf(error);
        }
        std::rethrow_exception(failure);
    }
    // Reopened whatever the backup held: the audit trail lives in the legacy file.
    legacy_.getDatabase();
    logAudit(QStringLiteral("system_restore"),
             QStringLiteral("Veritabanı (") + (schema == BackupSchema::core ? QStringLiteral("Vudu Divu") : QStringLiteral("Legacy")) +
                 QStringLiteral(") yedekten geri yüklendi: ") + QFileInfo(path).fileName());
    return true;
}

bool BackupService::restoreDatabase(const QString& path) {
    const RestorePlan plan = restorePlan(path);
    // Copied and checked while everything is still open: a bad backup leaves the live files alone.
    const std::vector<RestoreTarget> targets = backup_restore::stageBackups(plan, {});
    // The error is kept instead of thrown on, because finishRestore has to run on success and
    // failure alike, and only after the scope below has cleared the flag.
    std::exception_ptr failure;
    {
        BackupFlag flag;
        try {
            closeLiveDatabases();
        } catch (...) {
            // Nothing has been swapped yet and replaceLiveFiles, which cleans up after its own
            // failures, has not run, so the staged copies are removed here.
            backup_restore::discardStaged(targets);
            throw;
        }
        try {
            backup_restore::removeDiscarded(backup_restore::replaceLiveFiles(targets, {}));
        } catch (...) {
            failure = std::current_exception();
        }
    }
    // front() needs at least one target. Its schema decides which database the audit entry names,
    // even when the partner was restored too.
    return finishRestore(path, targets.front().schema, failure);
}

// The path is taken by value because the coroutine's frame uses it after several awaits, when a
// caller's string could be gone.
QCoro::Task<bool> BackupService::restoreDatabaseInBackground(QString path, RestoreProgress progress) {
    const RestorePlan plan = restorePlan(path);
    // Lives in the frame on this thread, while the two workers get copies of its sink. Staging
    // moves the fraction from 0 to 0.9 and the swap sets it to 1.
    ProgressRelay relay(std::move(progress));
    const RestoreProgress sink = relay.sink();
    std::function<std::vector<RestoreTarget>()> stage = [plan, sink] { return backup_restore::stageBackups(plan, sink); };
    QCoro::Task<std::vector<RestoreTarget>> staging = runOnWorkerThread<std::vector<RestoreTarget>>(std::move(stage));
    const std::vector<RestoreTarget> targets = co_await std::move(staging);
    std::exception_ptr failure;
    std::vector<QString> discarded;
    {
        // Raised after the staging has ended, so the long copying and checking do not hold the
        // flag; it stays up across the awaits of this scope.
        BackupFlag flag;
        // The close waits for the check that follows each open, and a long log takes its time
        // to fold back into the file: both waited out on a worker first, so the close has next
        // to nothing left to do on this thread.
        if (SqliteConnection* open = legacy_.cachedConnection(); open && open->isOpen() && !legacy_.isInMemory()) {
            // The path is read here, on the calling thread, so the worker does not touch the
            // manager's object.
            std::function<bool()> checkpoint = [live = legacy_.getLegacyDatabasePath()] {
                DatabaseFileRecovery::waitForFileWork();
                try {
                    // A connection of its own, since the cached one belongs to the other thread
                    // and remains open until closeLiveDatabases.
                    SqliteConnection connection(live, SqliteConnection::OpenMode::ReadWrite);
                    connection.setBusyTimeout(DatabaseManager::kBusyTimeoutMs);
                    connection.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
                } catch (const std::exception&) {
                    // Only shortens the files, as in the close.
                }
                // The value is not used; awaiting the task just marks the end of the checkpoint.
                return true;
            };
            QCoro::Task<bool> checkpointing = runOnWorkerThread<bool>(std::move(checkpoint));
            co_await std::move(checkpointing);
        }
        try {
            closeLiveDatabases();
        } catch (...) {
            backup_restore::discardStaged(targets);
            throw;
        }
        std::function<std::vector<QString>()> replace = [targets, sink] {
            return backup_restore::replaceLiveFiles(targets, sink);
        };
        QCoro::Task<std::vector<QString>> replacing = runOnWorkerThread<std::vector<QString>>(std::move(replace));
        try {
            discarded = co_await std::move(replacing);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    // The swap may have stored its last fraction since the latest tick, and the listener would
    // miss the final 1 without this call.
    relay.deliver();
    const bool isRestored = finishRestore(path, targets.front().schema, failure);
    // Reached only after a restore that succeeded, with the legacy database open again, so
    // deleting the replaced files does not delay the reopening.
    sweepAfterRestore(std::move(discarded));
    co_return isRestored;
}

void BackupService::sweepAfterRestore(std::vector<QString> discarded) {
    if (discarded.empty()) return;
    // Destroying a QThread that still runs ends the process, so an earlier sweep is waited out
    // before reset() replaces its thread.
    if (sweeper_) sweeper_->wait();
    sweeper_.reset(QThread::create([discarded = std::move(discarded)] { backup_restore::removeDiscarded(discarded); }));
    sweeper_->start();
}

BackupService::~BackupService() {
    // The same rule holds here: the thread must have ended before the unique_ptr destroys it.
    if (sweeper_) sweeper_->wait();
}

// A failed entry goes to the debug output and no further, because the backup or restore it
// describes has already happened.
void BackupService::logAudit(const QString& eventType, const QString& notes) noexcept {
    if (!options_.audit) return;
    try {
        AuditEventDetails details;
        details.notes = notes;
        options_.audit->logEvent(QStringLiteral("system"), eventType, details);
    } catch (const std::exception& error) {
        qDebug().noquote() << "[BackupService] audit entry not written:" << eventType << backupCauseOf(error);
    }
}

}  // namespace korvala
