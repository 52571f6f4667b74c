/*
 * Copies the legacy database into the core database at startup and keeps the progress in the
 * preferences, so that a later start knows where the last one ended. A run takes a verified
 * backup, has the runner copy from that backup, compares backup and target, and then stores the
 * completed state. Errors go through fail, which records the state and counts equal failures;
 * after two in the same app version further attempts are held back. One flag for the whole process
 * keeps two runs apart. Old backups and replaced target files are pruned by the time stamp in
 * their names.
 */
#include "infrastructure/bootstrap/core_next_bootstrap_coordinator.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <atomic>
#include <map>

#include "core_next/infrastructure/database/core_app_database.h"
#include "core_next/infrastructure/database/sqlite_snapshot.h"
#include "core_next/infrastructure/migration/migration_bridge_worker.h"
#include "infrastructure/bootstrap/pilot_cutover_gate.h"
#include "infrastructure/database/database_manager.h"
#include "infrastructure/services/error_reference.h"
#include "infrastructure/services/telemetry_service.h"
#include "infrastructure/services/version_checker.h"
#include "platform/known_folders.h"
#include "platform/private_files.h"
#include "platform/shared_preferences.h"
#include "platform/sqlite.h"
#include "platform/worker_thread.h"

namespace korvala {
namespace {

using Stage = startup_migration::MigrationStage;
using State = CoreNextMigrationState;

// Shared by every coordinator in the process, since they would work on the same files.
std::atomic<bool> runningFlag{false};

const QString kFailedTitle = QStringLiteral("İşlem tamamlandı veya hata oluştu");
const QString kBusyError = QStringLiteral("CoreNextBootstrapCoordinator işlemi şu anda başka bir akış tarafından yürütülüyor.");
const QString kBlockedText =
    QStringLiteral("Önceki migration denemesinde kritik blokaj oluştu. Manuel operatör müdahalesi gerekiyor.");
const QString kInterruptedText = QStringLiteral("Önceki oturum işlem ortasında sonlandı.");
const QString kNoRunnerText = QStringLiteral("MigrationRunner enjekte edilmedi. Koordinasyon durduruldu.");
const QString kSourceDamagedText =
    QStringLiteral("Kaynak veritabanı (korvala_pos.db) SQLite bütünlük testini geçemedi. Migration durduruldu.");
const QString kHeldText = QStringLiteral(
    "Migration bu sürümde aynı hata ile iki kez başarısız oldu; yeni sürümde veya destek isteğiyle yeniden denenecek. "
    "Son hata: ");
const QString kBackupPrefix = QStringLiteral("korvala_pos_migration_backup_");
// The second equal failure in a row reaches this count and holds back the attempt after it.
constexpr std::int64_t kHeldAfterFailures = 2;

// Every file of one attempt starts with its backup's name: the backup, the bridge's ".backup"
// of it, their manifests, journals and the snapshot's temporaries.
const QRegularExpression& attemptFilePattern() {
    // The stamp is the captured number: "korvala_pos_migration_backup_1700.db-wal" gives 1700.
    // After ".db" the name must end or go on with a dot or a hyphen, so "..._1700.dbx" is no
    // attempt file.
    static const QRegularExpression pattern(QStringLiteral("^korvala_pos_migration_backup_(\\d+)\\.db(?:$|[.-])"));
    return pattern;
}

std::optional<QString> attemptStamp(const QString& path) {
    // Looks at the file name alone and gives nullopt for a foreign file, which pruneByStamp then
    // leaves in place.
    const QRegularExpressionMatch match = attemptFilePattern().match(QFileInfo(path).fileName());
    return match.hasMatch() ? std::optional<QString>(match.captured(1)) : std::nullopt;
}

// Removes the files of every attempt but the `keep` newest and those in `kept`; an attempt is
// the stamp `stampOf` reads from a file name. The removed paths.
QStringList pruneByStamp(const QString& folder, const QString& nameFilter,
                         const std::function<std::optional<QString>(const QString&)>& stampOf, QSet<QString> kept,
                         int keep) {
    // Newest first by the stamp's number; the name alone would put 999 after 1000.
    std::map<std::int64_t, QString, std::greater<>> stamps;
    // Hidden and system files are listed too, so that leftovers with such attributes are not
    // overlooked.
    const QFileInfoList entries = QDir(folder).entryInfoList({nameFilter}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo& entry : entries) {
        // Files of one attempt share a stamp, and emplace ignores repeats, so a backup with its
        // manifest and journals counts once.
        if (const auto stamp = stampOf(entry.fileName())) stamps.emplace(stamp->toLongLong(), *stamp);
    }
    int newest = 0;
    for (const auto& [number, stamp] : stamps) {
        Q_UNUSED(number);
        // Protected stamps come on top of the newest ones. With 1000, 999 and 998 on disk, keep 1
        // and 998 protected, 1000 and 998 stay and 999 goes.
        if (newest++ < keep) kept.insert(stamp);
    }
    QStringList removed;
    for (const QFileInfo& entry : entries) {
        const auto stamp = stampOf(entry.fileName());
        if (!stamp || kept.contains(*stamp)) continue;
        if (QFile::remove(entry.absoluteFilePath())) {
            removed << entry.absoluteFilePath();
        } else {
            // A file that cannot be removed, perhaps because it is open, is no error: it is still
            // listed at the next pruning and tried again.
            qWarning().noquote() << "[CoreNextBootstrapCoordinator] old migration copy not removed:" << entry.absoluteFilePath();
        }
    }
    return removed;
}

// Clears the flag however the coroutine ends, by result or by exception.
struct RunningFlagGuard {
    ~RunningFlagGuard() { runningFlag = false; }
};

// The core file keeps the completion mark of an earlier copy: that copy is kept aside, never
// overwritten, and the new one starts from an empty file.
void setAsidePreviousCopy(const QString& targetPath) {
    if (!QFileInfo::exists(targetPath)) return;
    bool hasMark = false;
    try {
        // The probe lives inside the try block, so it is closed before the rename below; an open
        // handle would block that on Windows.
        SqliteConnection probe(targetPath, SqliteConnection::OpenMode::ReadOnly);
        hasMark = probe.tableExists(QStringLiteral("app_settings")) &&
                  probe.queryText(QStringLiteral("SELECT value FROM app_settings WHERE key = 'legacy_migration_completed'")) ==
                      QStringLiteral("true");
    } catch (const std::exception&) {
        return;  // an unreadable file is left to the registry's own repair
    }
    // A file without the mark is no finished copy, so it stays in place and is opened as the
    // target again.
    if (!hasMark) return;
    // A connection still open in this process would block the rename or go on writing to the file
    // set aside.
    if (const auto active = CoreAppDatabase::findActiveByPath(targetPath)) active->close();
    const QString aside = targetPath + QStringLiteral(".superseded_") + QString::number(QDateTime::currentMSecsSinceEpoch());
    if (!QFile::rename(targetPath, aside)) throw StateError(QStringLiteral("Önceki hedef veritabanı kenara alınamadı: ") + targetPath);
    // SQLite finds journals by the database's name. Left behind, they would lie beside the new,
    // empty target; renamed with the same suffix, they stay with the old data.
    for (const QString& suffix : {QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        if (QFileInfo::exists(targetPath + suffix)) QFile::rename(targetPath + suffix, aside + suffix);
    }
    // Each repeated copy sets one aside: the two newest are enough to look back at.
    const QFileInfo target(targetPath);
    const QString prefix = target.fileName() + QStringLiteral(".superseded_");
    // Turns "core.db.superseded_1700-wal" into 1700, so a set-aside file and its journals count as
    // one. A name whose rest is not a number gives nullopt and is not touched.
    const auto stampOf = [prefix](const QString& name) -> std::optional<QString> {
        if (!name.startsWith(prefix)) return std::nullopt;
        QString stamp = name.mid(prefix.size());
        for (const QString& suffix : {QStringLiteral("-wal"), QStringLiteral("-shm")}) {
            if (stamp.endsWith(suffix)) stamp.chop(suffix.size());
        }
        bool isNumber = false;
        stamp.toLongLong(&isNumber);
        return isNumber ? std::optional<QString>(stamp) : std::nullopt;
    };
    pruneByStamp(target.absolutePath(), prefix + QLatin1Char('*'), stampOf, {}, 2);
}

}  // namespace

// These texts are stored in the preferences. A changed one would no longer be recognised in a shop
// that already has it, and its state would read as not started.
QString storedName(CoreNextMigrationState state) {
    switch (state) {
        case State::notStarted: return QStringLiteral("not_started");
        case State::backupInProgress: return QStringLiteral("backup_in_progress");
        case State::migrationInProgress: return QStringLiteral("migration_in_progress");
        case State::verificationInProgress: return QStringLiteral("verification_in_progress");
        case State::completed: return QStringLiteral("completed");
        case State::failedRecoverable: return QStringLiteral("failed_recoverable");
        case State::failedBlocked: return QStringLiteral("failed_blocked");
    }
    return QStringLiteral("not_started");
}

CoreNextMigrationState migrationStateFromString(const std::optional<QString>& text) {
    if (!text) return State::notStarted;
    // Goes through storedName, so the two directions cannot drift apart. A new state must be added
    // to this list, or it is read back as notStarted, as is any unknown text.
    for (State state : {State::notStarted, State::backupInProgress, State::migrationInProgress, State::verificationInProgress,
                        State::completed, State::failedRecoverable, State::failedBlocked}) {
        if (storedName(state) == *text) return state;
    }
    return State::notStarted;
}

QString toString(CoreNextMigrationState state) {
    // Indexed by the enum's value, so the names must stand in the order in which the states are
    // declared.
    static const char* const names[] = {"notStarted", "backupInProgress", "migrationInProgress", "verificationInProgress",
                                        "completed", "failedRecoverable", "failedBlocked"};
    return QStringLiteral("CoreNextMigrationState.") + QLatin1String(names[static_cast<int>(state)]);
}

namespace startup_migration {

QString toString(MigrationStage stage) {
    // Same rule as for the states: one name per stage, in the order of the enum.
    static const char* const names[] = {"sourceVerifying", "backupPreparing", "dataMigrating", "reconciliation",
                                        "integrityChecking", "completed", "failed"};
    return QStringLiteral("MigrationStage.") + QLatin1String(names[static_cast<int>(stage)]);
}

QString MigrationProgress::toString() const {
    // section drops the "MigrationStage." prefix, and a progress of 0.35 is shown as 35.0%. The
    // texts are filled in by one arg call, so a "%1" inside a title or detail is not replaced in
    // turn.
    return QStringLiteral("MigrationProgress(stage: %1, title: %2, progress: %3%, detail: %4)")
        .arg(startup_migration::toString(stage).section('.', 1), title, QString::number(progress * 100.0, 'f', 1), detail);
}

}  // namespace startup_migration

QString BootstrapCoordinatorResult::toString() const {
    const auto flag = [](bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); };
    return QStringLiteral("BootstrapCoordinatorResult(isSuccess: %1, state: %2, skipped: %3, backup: %4, error: %5)")
        .arg(flag(isSuccess), storedName(state), flag(skipped), backupPath.value_or(QStringLiteral("null")),
             error.value_or(QStringLiteral("null")));
}

QString ReconciliationException::toString() const { return QStringLiteral("ReconciliationException: ") + message(); }

// What one run collects for its result. It is held by a shared pointer, so it stays alive while
// the coroutine is suspended.
struct CoreNextBootstrapCoordinator::Run {
    std::function<void(const MigrationProgress&)> onProgress;
    // Set as soon as the name is chosen, for fail to cut out of error texts; backupPath follows
    // when the copy has been made and recorded, and is what the result reports.
    QString attemptBackupPath;
    std::optional<QString> backupPath;
    std::optional<MigrationReport> report;

    void progress(Stage stage, const QString& title, const QString& detail, double fraction) const {
        if (onProgress) onProgress(MigrationProgress{stage, title, detail, fraction});
    }
};

CoreNextBootstrapCoordinator::CoreNextBootstrapCoordinator(DatabaseManager& legacy, std::shared_ptr<SharedPreferences> preferences,
                                                           CoreNextBootstrapCoordinatorOptions options)
    : legacy_(&legacy), preferences_(std::move(preferences)), options_(std::move(options)) {
    // Values given by the caller stay; just empty ones are filled. The version matters beyond
    // display, since isRetryHeld compares it with the one that failed.
    if (options_.backupsFolder.isEmpty()) options_.backupsFolder = KnownFolders::documents() + QStringLiteral("/KorvalaBackups");
    if (options_.appVersion.isEmpty()) options_.appVersion = VersionChecker().getAppVersion();
}

bool CoreNextBootstrapCoordinator::isRunning() { return runningFlag; }

bool CoreNextBootstrapCoordinator::requestRetry(SharedPreferences& preferences) {
    // Stores a wish and starts nothing. The next run sees it in isRetryHeld, lets one attempt
    // through and removes it.
    return preferences.setBool(cutover_keys::retryRequested, true);
}

QStringList CoreNextBootstrapCoordinator::pruneAttemptCopies(const QString& folder, const QStringList& protectedPaths,
                                                             int keep) {
    QSet<QString> kept;
    // By stamp alone: the same folder may be named through another path.
    for (const QString& path : protectedPaths) {
        // A path whose name does not fit the attempt pattern protects nothing.
        if (const auto stamp = attemptStamp(path)) kept.insert(*stamp);
    }
    return pruneByStamp(folder, kBackupPrefix + QLatin1Char('*'), attemptStamp, kept, keep);
}

bool CoreNextBootstrapCoordinator::isRetryHeld() const {
    // Held when three things agree: the last state is failedRecoverable, the count is at least 2
    // and the failure belongs to this app version. A new version or a requested retry lets the
    // next attempt run.
    if (getPersistentState() != State::failedRecoverable) return false;
    if (preferences_->getBool(cutover_keys::retryRequested).value_or(false)) return false;
    return preferences_->getInt(cutover_keys::failureCount).value_or(0) >= kHeldAfterFailures &&
           preferences_->getString(cutover_keys::failedAppVersion) == options_.appVersion;
}

CoreNextMigrationState CoreNextBootstrapCoordinator::getPersistentState() const {
    return migrationStateFromString(preferences_->getString(cutover_keys::migrationState));
}

void CoreNextBootstrapCoordinator::setPersistentState(CoreNextMigrationState state, const std::optional<QString>& error,
                                                      Json extra, const QStringList& removedKeys) const {
    Json values = std::move(extra);
    // State, error, extra values and removed keys go into one update call. The state is set after
    // the extras are taken over, so an entry for it among them is overwritten. Without an error
    // the last stored one stays.
    values[cutover_keys::migrationState.toStdString()] = storedName(state).toStdString();
    if (error) values[cutover_keys::lastError.toStdString()] = error->toStdString();
    if (state == State::completed) {
        values[cutover_keys::completedAt.toStdString()] =
            QDateTime::currentDateTime().toString(Qt::ISODateWithMs).toStdString();
    }
    if (!preferences_->update(values, removedKeys)) {
        // An unsaved state must stop the caller: the next start would otherwise decide from an
        // outdated one.
        throw StateError(QStringLiteral("Migration durumu kaydedilemedi: ") + preferences_->lastError());
    }
}

bool CoreNextBootstrapCoordinator::isCompletedOnTarget(SqliteConnection& target) {
    try {
        // The preferences can claim completion for a file that was replaced or damaged, so the
        // file has to prove it. A missing app_settings table throws and counts as not completed.
        return target.queryText(QStringLiteral("PRAGMA integrity_check;")) == QStringLiteral("ok") &&
               target.queryText(QStringLiteral("SELECT value FROM app_settings WHERE key = 'legacy_migration_completed'")) ==
                   QStringLiteral("true");
    } catch (const std::exception&) {
        return false;
    }
}

BootstrapCoordinatorResult CoreNextBootstrapCoordinator::fail(const Run& state, CoreNextMigrationState to,
                                                              const QString& error) const {
    // The failure may come from the middle of the backup, with legacy writes still waiting; this
    // lets them go on.
    DatabaseManager::setBackupInProgress(false);
    Json attempts = Json::object();
    // Just recoverable failures are counted. A blocked one stops later runs by its state alone.
    if (to == State::failedRecoverable) {
        // The attempt's own file names are no part of how it failed.
        QString reason = error;
        // The backup's name holds the time, so without this no two errors naming it would be equal
        // and the hold would never be reached.
        if (!state.attemptBackupPath.isEmpty()) reason.replace(state.attemptBackupPath, QStringLiteral("<yedek>"));
        const bool isSameAgain = preferences_->getString(cutover_keys::failureReason) == reason &&
                                 preferences_->getString(cutover_keys::failedAppVersion) == options_.appVersion;
        // The same reason in the same version raises 1 to 2; another reason or another version
        // starts again at 1.
        const std::int64_t count = isSameAgain ? preferences_->getInt(cutover_keys::failureCount).value_or(0) + 1 : 1;
        attempts[cutover_keys::failureReason.toStdString()] = reason.toStdString();
        attempts[cutover_keys::failureCount.toStdString()] = count;
        attempts[cutover_keys::failedAppVersion.toStdString()] = options_.appVersion.toStdString();
    }
    setPersistentState(to, error, std::move(attempts));
    state.progress(Stage::failed, kFailedTitle, error, 0.0);
    BootstrapCoordinatorResult result;
    result.state = to;
    result.backupPath = state.backupPath;
    result.report = state.report;
    result.error = error;
    result.errorReference = generateErrorReference(error);
    return result;
}

QCoro::Task<BootstrapCoordinatorResult> CoreNextBootstrapCoordinator::coordinate(
    std::function<void(const MigrationProgress&)> onProgress) {
    // exchange sets the flag and returns its old value in one step, so of two callers at the same
    // moment just one goes on. The other gets the stored state and changes nothing.
    if (runningFlag.exchange(true)) {
        BootstrapCoordinatorResult busy;
        busy.state = getPersistentState();
        busy.error = kBusyError;
        busy.errorReference = generateErrorReference(kBusyError);
        co_return busy;
    }
    // Made after the check above, so a caller that was turned away does not clear the flag of the
    // run in progress.
    const RunningFlagGuard guard;
    auto state = std::make_shared<Run>();
    state->onProgress = std::move(onProgress);
    QCoro::Task<BootstrapCoordinatorResult> running = run(state);
    BootstrapCoordinatorResult result = co_await std::move(running);
    co_return result;
}

QCoro::Task<BootstrapCoordinatorResult> CoreNextBootstrapCoordinator::run(std::shared_ptr<Run> state) {
    const QString targetPath = legacy_->getCoreNextDatabasePath();
    try {
        const State persisted = getPersistentState();
        if (persisted == State::completed) {
            const auto target = CoreAppDatabase::open(targetPath);
            // When the file does not bear out the stored completion, the run goes on and makes a
            // new copy.
            if (isCompletedOnTarget(*target->targetDb())) {
                state->progress(Stage::completed, QStringLiteral("İşlem tamamlandı"),
                                QStringLiteral("Migration daha önce başarıyla tamamlanmış."), 1.0);
                BootstrapCoordinatorResult done;
                done.isSuccess = true;
                done.state = State::completed;
                done.skipped = true;
                co_return done;
            }
        }
        // Checked before the hold, so a retry asked for through requestRetry does not lift a
        // blocked state.
        if (persisted == State::failedBlocked) {
            state->progress(Stage::failed, kFailedTitle, kBlockedText, 0.0);
            BootstrapCoordinatorResult blocked;
            blocked.state = State::failedBlocked;
            blocked.error = kBlockedText;
            blocked.errorReference = generateErrorReference(kBlockedText);
            co_return blocked;
        }
        if (persisted == State::backupInProgress || persisted == State::migrationInProgress ||
            persisted == State::verificationInProgress) {
            // An earlier process ended in the middle of its work. This is stored directly and not
            // through fail, so the interruption does not raise the failure count, and this run
            // goes on unless an older count holds it.
            setPersistentState(State::failedRecoverable, kInterruptedText);
        }
        // Checked before the backup, so a coordinator without a runner does not copy the shop's
        // data for nothing.
        if (!options_.runner) {
            BootstrapCoordinatorResult none;
            none.state = getPersistentState();
            none.error = kNoRunnerText;
            none.errorReference = generateErrorReference(kNoRunnerText);
            none.skipped = true;
            co_return none;
        }
        if (isRetryHeld()) {
            // Each attempt copies the whole shop and fails again; the legacy engine serves meanwhile.
            BootstrapCoordinatorResult held;
            held.state = State::failedRecoverable;
            held.error = kHeldText + preferences_->getString(cutover_keys::failureReason).value_or(QString());
            held.errorReference = generateErrorReference(*held.error);
            held.skipped = true;
            co_return held;
        }
        // A retry asked for by hand is one attempt; failing again the same way holds it again.
        if (!preferences_->remove(cutover_keys::retryRequested)) throw StateError(preferences_->lastError());
        // Read before this attempt replaces it: the proof of a completed copy is never pruned.
        QStringList protectedCopies;
        if (const auto completedBackup = preferences_->getString(cutover_keys::completedBackupPath)) {
            protectedCopies << *completedBackup;
        }
        // Reached in the completed state when the target failed its check above. backupPath then
        // still names the copy made for that completion, so it is protected as well.
        if (getPersistentState() == State::completed) {
            if (const auto backup = preferences_->getString(cutover_keys::backupPath)) protectedCopies << *backup;
        }

        // Taken before the backup begins, so changes made while it is being copied lie after this
        // time; it is handed to catchUpRunner.
        const std::int64_t startedAtMs = QDateTime::currentMSecsSinceEpoch();
        state->progress(Stage::sourceVerifying, QStringLiteral("Kaynak veritabanı doğrulanıyor"),
                        QStringLiteral("Kaynak veritabanı (korvala_pos.db) SQLite bütünlük kontrolleri yapılıyor..."), 0.2);
        SqliteConnection& legacy = legacy_->getDatabase();
        if (legacy.queryText(QStringLiteral("PRAGMA integrity_check;")) != QStringLiteral("ok")) {
            // Blocked and not recoverable: another attempt would read the same damaged file.
            co_return fail(*state, State::failedBlocked, kSourceDamagedText);
        }

        state->progress(Stage::backupPreparing, QStringLiteral("Yedek hazırlanıyor"),
                        QStringLiteral("Aktif veritabanı yedeği alınıyor ve WAL checkpoint doğrulanıyor..."), 0.35);
        // Stored before the work starts. If the process dies during the copy, the next start finds
        // this state and knows the attempt was cut off.
        setPersistentState(State::backupInProgress);
        const QString legacyPath = legacy_->getLegacyDatabasePath();
        // The name must fit attemptFilePattern, or pruneAttemptCopies would not recognise the file
        // later.
        const QString backupPath = options_.backupsFolder + QLatin1Char('/') + kBackupPrefix +
                                   QString::number(QDateTime::currentMSecsSinceEpoch()) + QStringLiteral(".db");
        state->attemptBackupPath = backupPath;
        try {
            // Legacy writes wait only while the file itself is copied, on a worker so the splash stays live.
            DatabaseManager::setBackupInProgress(true);
            try {
                // A failed checkpoint is passed over: the copy is read through a SQLite
                // connection, which also sees pages that are still in the WAL.
                legacy.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE);"));
            } catch (const std::exception&) {
            }
            if (!PrivateFiles::makeFolder(options_.backupsFolder)) {
                throw StateError(QStringLiteral("Yedek klasörü oluşturulamadı: ") + options_.backupsFolder);
            }
            // Captures the paths by value and opens its own connection, so the worker does not
            // share the one that the main thread is using.
            std::function<SqliteSnapshotProof()> copy = [legacyPath, backupPath] {
                SqliteConnection source(legacyPath, SqliteConnection::OpenMode::ReadOnly);
                return SqliteSnapshot::create(source, backupPath);
            };
            QCoro::Task<SqliteSnapshotProof> copying = runOnWorkerThread<SqliteSnapshotProof>(std::move(copy));
            const SqliteSnapshotProof proof = co_await std::move(copying);
            Q_UNUSED(proof);
            // Writes are released as soon as the copy is done; the rest of the run reads the
            // backup. On an error, fail releases them.
            DatabaseManager::setBackupInProgress(false);
            if (!preferences_->setString(cutover_keys::backupPath, backupPath)) {
                throw StateError(preferences_->lastError());
            }
        } catch (const std::exception& error) {
            co_return fail(*state, State::failedRecoverable,
                           QStringLiteral("Yedekleme ve doğrulama aşamasında hata: ") + QString::fromUtf8(error.what()));
        }
        state->backupPath = backupPath;
        // Pruning waits until the new backup is made and recorded, and its errors are just logged:
        // old copies cost disk space, but do not harm the migration.
        try {
            const QStringList removed = pruneAttemptCopies(options_.backupsFolder, protectedCopies);
            if (!removed.isEmpty()) {
                qDebug().noquote() << "[CoreNextBootstrapCoordinator] removed" << removed.size() << "old migration copies";
            }
        } catch (const std::exception& error) {
            qWarning().noquote() << "[CoreNextBootstrapCoordinator] old migration copies kept:" << error.what();
        }

        setPersistentState(State::migrationInProgress);
        // Has to come before the open below, which would otherwise open the earlier copy with its
        // completion mark.
        setAsidePreviousCopy(targetPath);
        const auto target = CoreAppDatabase::open(targetPath);
        state->progress(Stage::dataMigrating, QStringLiteral("Veriler aktarılıyor"),
                        QStringLiteral("Katalog, müşteri hesapları ve satış kayıtları aktarılıyor..."), 0.5);
        // The copy reads the backup, so what was reconciled is exactly what was copied, and
        // sales taken meanwhile show up as a difference at the next start.
        MigrationRunnerArguments arguments;
        // Both legacy paths name the backup, so the runner does not read the live file.
        arguments.legacyDbPath = backupPath;
        arguments.targetDbPath = targetPath;
        arguments.legacyFilePath = backupPath;
        arguments.fullScope = true;
        QCoro::Task<MigrationReport> copying = options_.runner(std::move(arguments));
        MigrationReport report = co_await std::move(copying);
        // Kept before the check, so a failed result still carries the runner's report.
        state->report = std::move(report);
        if (!state->report->isSuccess) {
            co_return fail(*state, State::failedRecoverable,
                           QStringLiteral("Migration motoru aktarım hatası: ") +
                               state->report->errorMessage.value_or(QStringLiteral("Başarısız")));
        }

        // Optional step. A refusal is thrown as a ReconciliationException, so it ends in the
        // handler below as a recoverable failure.
        if (options_.catchUpRunner) {
            state->progress(Stage::reconciliation, QStringLiteral("Canlı veriler eşitleniyor ve mutabakat yapılıyor"),
                            QStringLiteral("İlk aktarım sırasında veya sonrasında oluşan yeni hareketler yakalanıyor..."), 0.82);
            CatchUpArguments catchUp{backupPath, targetPath, startedAtMs};
            QCoro::Task<bool> catchingUp = options_.catchUpRunner(std::move(catchUp));
            const bool caughtUp = co_await std::move(catchingUp);
            if (!caughtUp) {
                throw ReconciliationException(
                    QStringLiteral("Canlı işlem catch-up ve mutabakat doğrulaması başarısız. Cutover engellendi."));
            }
        }

        state->progress(Stage::reconciliation, QStringLiteral("Finans ve stok mutabakatı yapılıyor"),
                        QStringLiteral("Stok miktarları ve müşteri bakiyeleri kuruş duyarlılığında karşılaştırılıyor..."), 0.85);
        setPersistentState(State::verificationInProgress);
        LegacyMigrationFigures figures;
        {
            // Compares the target with the backup it was copied from. The live file may have new
            // sales by now and would show differences that are no copying errors.
            SqliteConnection copied(backupPath, SqliteConnection::OpenMode::ReadOnly);
            figures = verifyReconciliation(copied, *target->targetDb(), state->onProgress);
        }
        // Stored before the completed state, so the figures are written by the time a later start
        // sees completion.
        preferences_->setString(kLegacyMigrationFiguresKey, figures.toJson());
        Json completion = Json::object();
        // The backup's path and the removal of the failure keys go into the same update as the
        // completed state, so a later failure starts counting at 1.
        completion[cutover_keys::completedBackupPath.toStdString()] = backupPath.toStdString();
        setPersistentState(State::completed, std::nullopt, std::move(completion),
                           {cutover_keys::failureReason, cutover_keys::failureCount, cutover_keys::failedAppVersion});
        state->progress(Stage::completed, QStringLiteral("İşlem tamamlandı"),
                        QStringLiteral("Vudu Divu veritabanı başarıyla hazırlandı ve yönlendirildi."), 1.0);
        BootstrapCoordinatorResult done;
        done.isSuccess = true;
        done.state = State::completed;
        done.backupPath = state->backupPath;
        done.report = state->report;
        // Handled apart from other errors because toString puts the class name in front, and that
        // text becomes the stored reason.
        co_return done;
    } catch (const ReconciliationException& error) {
        const QString text = error.toString();
        logFailure(text);
        co_return fail(*state, State::failedRecoverable, text);
    } catch (const std::exception& error) {
        const QString text = QString::fromUtf8(error.what());
        logFailure(text);
        co_return fail(*state, State::failedRecoverable, text);
    }
}

void CoreNextBootstrapCoordinator::logFailure(const QString& error) const {
    const QString reference = generateErrorReference(error);
    // Whatever the callback or telemetry throws is swallowed: run still has to call fail, which
    // stores the state.
    try {
        if (options_.onFailureLogged) {
            options_.onFailureLogged(error, reference);
        } else {
            TelemetryService::instance().logError(QStringLiteral("CoreNextBootstrapCoordinator"), error, QString(),
                                                  QStringLiteral("core_next_bootstrap_coordinator_failure"),
                                                  TelemetryLevel::error, reference);
        }
    } catch (...) {
    }
}

MigrationRunner makeMigrationBridgeRunner(QString tenantId) {
    // Captures belong to the lambda object, not to the coroutine's frame, so tenantId is copied
    // into the job before the first suspension.
    return [tenantId](MigrationRunnerArguments arguments) -> QCoro::Task<MigrationReport> {
        MigrationJob job;
        job.legacyDatabasePath = arguments.legacyDbPath;
        job.coreDatabasePath = arguments.targetDbPath;
        job.fullScope = arguments.fullScope;
        job.legacyFilePath = arguments.legacyFilePath;
        job.tenantId = tenantId;
        // Takes its own copy of the job, and the bridge opens its own connections on the worker
        // thread, so none is shared with the caller.
        std::function<MigrationReport()> work = [job] { return MigrationBridgeWorker::runWithOwnConnections(job); };
        QCoro::Task<MigrationReport> running = runOnWorkerThread<MigrationReport>(std::move(work));
        MigrationReport report = co_await std::move(running);
        co_return report;
    };
}

}  // namespace korvala
