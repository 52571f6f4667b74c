#include "infrastructure/services/backup_service.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include "core_next/infrastructure/database/core_app_database.h"
#include "core_next/infrastructure/database/database_path.h"
#include "core_next/infrastructure/database/sqlite_snapshot.h"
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

const QString legacyPrefix = QStringLiteral("korvala_pos_backup_");
const QString corePrefix = QStringLiteral("korvala_core_v2_backup_");
const QString manifestPrefix = QStringLiteral("korvala_dual_backup_manifest_");
const QString asideSuffix = QStringLiteral(".restore_previous");
const QString unknownSchema = QStringLiteral("Geçersiz yedek dosyası. Ne Legacy ne de Vudu Divu şeması tespit edilemedi.");

// Sets the backup flag for one scope; cleared however the scope ends.
class BackupFlag {
public:
    BackupFlag() { DatabaseManager::setBackupInProgress(true); }
    ~BackupFlag() { DatabaseManager::setBackupInProgress(false); }
    BackupFlag(const BackupFlag&) = delete;
    BackupFlag& operator=(const BackupFlag&) = delete;
};

std::optional<QString> stampOf(const QString& fileName) {
    static const QRegularExpression pattern(QStringLiteral("_backup_(\\d{8}_\\d{6})\\.db$"));
    const auto match = pattern.match(fileName);
    return match.hasMatch() ? std::optional<QString>(match.captured(1)) : std::nullopt;
}

QString sha256OfFile(const QString& path) {
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file)) throw StateError(QStringLiteral("Yedek dosyası okunamadı."));
    return QString::fromLatin1(hash.result().toHex());
}

QString causeOf(const std::exception& error) {
    if (const auto* app = dynamic_cast<const AppError*>(&error)) return app->message();
    return QString::fromUtf8(error.what());
}

void removeWithSideFiles(const QString& path) {
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")}) {
        QFile::remove(path + suffix);
    }
}

// The digest a manifest recorded for the file, when one did.
std::optional<QString> recordedDigest(const QString& manifestPath, const char* section, const QString& fileName) {
    QFile file(manifestPath);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const auto manifest = tryParseJson(file.readAll());
    if (!manifest || !manifest->is_object()) throw StateError(QStringLiteral("Yedek bildirim dosyası bozuk."));
    const Json* entry = &*manifest;
    if (section) {
        const auto found = manifest->find(section);
        if (found == manifest->end() || !found->is_object()) return std::nullopt;
        if (jsonString(*found, "file") != fileName) return std::nullopt;
        entry = &*found;
    }
    return jsonString(*entry, "sha256");
}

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

}  // namespace

BackupService::BackupService(DatabaseManager& legacy, BackupServiceOptions options)
    : legacy_(legacy), options_(std::move(options)) {}

QString BackupService::backupFolder() const {
    if (options_.backupFolder) return options_.backupFolder();
    return QDir(KnownFolders::documents()).filePath(QStringLiteral("KorvalaBackups"));
}

QString BackupService::coreDatabasePath() const {
    if (options_.coreDatabasePath) return options_.coreDatabasePath();
    return CoreAppDatabase::coreDatabasePathOverride().value_or(CoreAppDatabase::resolveDefaultDatabasePath());
}

BackupService::SnapshotPlan BackupService::snapshotPlan() const {
    SnapshotPlan plan;
    plan.folder = backupFolder();
    plan.now = options_.clock->now();
    plan.stamp = QDateTime::fromMSecsSinceEpoch(plan.now.epochMilliseconds()).toString(QStringLiteral("yyyyMMdd_HHmmss"));
    if (!legacy_.isInMemory()) {
        legacy_.getDatabase();  // a first backup of a new install creates the file
        plan.legacySource = legacy_.getLegacyDatabasePath();
    }
    const QString corePath = coreDatabasePath();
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
        connection.setBusyTimeout(30'000);
        path = target;
        return SqliteSnapshot::create(connection, target);
    };
    try {
        if (plan.legacySource) legacyProof = snapshot(*plan.legacySource, legacyPrefix, result.legacyPath);
        if (plan.coreSource) coreProof = snapshot(*plan.coreSource, corePrefix, result.corePath);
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
        const QString cause = causeOf(error);
        throw StateError(errorCodeOf(error),
                         cause.isEmpty() ? QStringLiteral("Veritabanı yedeği oluşturulamadı.")
                                         : QStringLiteral("Veritabanı yedeği oluşturulamadı: ") + cause);
    }
    return result;
}

DualBackupResult BackupService::finishBackup(DualBackupResult result) noexcept {
    logAudit(QStringLiteral("system_backup"),
             QStringLiteral("Veritabanı yedeği alındı: ") +
                 QFileInfo(result.legacyPath.value_or(result.corePath.value_or(QString()))).fileName());
    return result;
}

DualBackupResult BackupService::backupDualDatabases() { return finishBackup(writeSnapshots(snapshotPlan())); }

QCoro::Task<DualBackupResult> BackupService::backupDualDatabasesInBackground() {
    // Named, not a temporary of the await: this compiler destroys a closure temporary there twice.
    std::function<DualBackupResult()> work = [plan = snapshotPlan()] { return writeSnapshots(plan); };
    QCoro::Task<DualBackupResult> copying = runOnWorkerThread<DualBackupResult>(std::move(work));
    DualBackupResult result = co_await std::move(copying);
    co_return finishBackup(std::move(result));
}

namespace {

QString mainPathOf(const DualBackupResult& result) {
    if (result.legacyPath) return *result.legacyPath;
    if (result.corePath) return *result.corePath;
    throw StateError(QStringLiteral("Veritabanı yedeği oluşturulamadı."));
}

}  // namespace

QString BackupService::backupDatabase() { return mainPathOf(backupDualDatabases()); }

bool BackupService::isAutomaticBackupDue() const {
    const QString key = QString::fromLatin1(lastAutomaticBackupKey);
    return !options_.preferences || options_.preferences->getString(key) != options_.clock->now().toLocalDate();
}

void BackupService::markAutomaticBackupDone(const Timestamp& startedAt) {
    if (options_.preferences) options_.preferences->setString(QString::fromLatin1(lastAutomaticBackupKey), startedAt.toLocalDate());
}

std::optional<QString> BackupService::runAutomaticBackupIfDue() {
    if (!isAutomaticBackupDue()) return std::nullopt;
    const Timestamp startedAt = options_.clock->now();
    const QString path = backupDatabase();
    markAutomaticBackupDone(startedAt);
    return path;
}

QCoro::Task<std::optional<QString>> BackupService::runAutomaticBackupIfDueInBackground() {
    if (!isAutomaticBackupDue()) co_return std::nullopt;
    const Timestamp startedAt = options_.clock->now();
    const QString path = mainPathOf(co_await backupDualDatabasesInBackground());
    markAutomaticBackupDone(startedAt);
    co_return path;
}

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
    if (!isSamePath(info.absolutePath(), QFileInfo(backupFolder()).absoluteFilePath())) {
        throw ArgumentError(QStringLiteral("Geçersiz yedek dosyası yolu."));
    }
    QFile::remove(path);
    QFile::remove(SqliteSnapshot::manifestPath(path));
    if (const auto stamp = stampOf(info.fileName())) {
        QFile::remove(QDir(info.absolutePath()).filePath(manifestPrefix + *stamp + QStringLiteral(".json")));
    }
}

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

BackupService::Schema BackupService::checkBackup(const QString& path) const {
    try {
        Schema schema;
        {
            const auto check = legacy_.openDatabaseConnection(path, false);
            const bool isLegacy = check->tableExists(QStringLiteral("settings")) &&
                                  check->tableExists(QStringLiteral("financial_transactions"));
            const bool isCore = !isLegacy && check->tableExists(QStringLiteral("app_settings")) &&
                                check->tableExists(QStringLiteral("ledger_entries"));
            if (!isLegacy && !isCore) throw StateError(unknownSchema);
            schema = isLegacy ? Schema::legacy : Schema::core;
            if (check->queryText(QStringLiteral("PRAGMA integrity_check")) != QStringLiteral("ok")) {
                throw StateError(QStringLiteral("Bütünlük kontrolü başarısız."));
            }
            check->close();
        }
        // A digest written at backup time must still match.
        const QFileInfo info(path);
        const QString digest = sha256OfFile(path);
        std::vector<std::optional<QString>> recorded{recordedDigest(SqliteSnapshot::manifestPath(path), nullptr, {})};
        if (const auto stamp = stampOf(info.fileName())) {
            const QString dual = QDir(info.absolutePath()).filePath(manifestPrefix + *stamp + QStringLiteral(".json"));
            recorded.push_back(recordedDigest(dual, schema == Schema::legacy ? "legacy" : "core", info.fileName()));
        }
        for (const auto& expected : recorded) {
            if (expected && *expected != digest) throw StateError(QStringLiteral("SHA-256 özeti yedek kaydıyla uyuşmuyor."));
        }
        return schema;
    } catch (const std::exception& error) {
        throw StateError(QStringLiteral("Yedek dosyası doğrulanamadı: ") + causeOf(error));
    }
}

std::vector<BackupService::Candidate> BackupService::restoreCandidates(const QString& path) const {
    const Schema schema = checkBackup(path);
    const auto liveOf = [this](Schema s) { return s == Schema::legacy ? legacy_.getLegacyDatabasePath() : coreDatabasePath(); };
    std::vector<Candidate> candidates{{path, liveOf(schema), schema}};
    const QFileInfo info(path);
    if (const auto stamp = stampOf(info.fileName())) {
        const Schema other = schema == Schema::legacy ? Schema::core : Schema::legacy;
        const QString pair = QDir(info.absolutePath())
                                 .filePath((other == Schema::legacy ? legacyPrefix : corePrefix) + *stamp + QStringLiteral(".db"));
        if (QFile::exists(pair)) {
            if (checkBackup(pair) != other) throw StateError(QStringLiteral("Yedek dosyası doğrulanamadı: ") + unknownSchema);
            candidates.push_back({pair, liveOf(other), other});
        }
    }
    return candidates;
}

void BackupService::replaceLiveFiles(const std::vector<Candidate>& candidates) {
    std::vector<QString> movedAside;
    std::vector<QString> written;
    try {
        for (const Candidate& candidate : candidates) {
            const QString& live = candidate.livePath;
            PrivateFiles::makeFolder(QFileInfo(live).absolutePath());
            for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
                if (!QFile::exists(live + suffix)) continue;
                QFile::remove(live + suffix + asideSuffix);
                if (!QFile::rename(live + suffix, live + suffix + asideSuffix)) {
                    throw StateError(QStringLiteral("Canlı veritabanı dosyası taşınamadı."));
                }
                movedAside.push_back(live + suffix);
            }
            written.push_back(live);
            if (!QFile::copy(candidate.backupPath, live)) throw StateError(QStringLiteral("Yedek dosyası kopyalanamadı."));
            QFile::setPermissions(live, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            SqliteConnection check(live, SqliteConnection::OpenMode::ReadOnly);
            if (check.queryText(QStringLiteral("PRAGMA integrity_check")) != QStringLiteral("ok")) {
                throw StateError(QStringLiteral("Bütünlük kontrolü başarısız."));
            }
        }
    } catch (const std::exception& error) {
        for (const QString& path : written) removeWithSideFiles(path);
        for (const QString& path : movedAside) QFile::rename(path + asideSuffix, path);
        throw StateError(QStringLiteral("Veritabanı geri yükleme hatası, değişiklikler geri alındı: ") + causeOf(error));
    }
    for (const QString& path : movedAside) QFile::remove(path + asideSuffix);
}

bool BackupService::restoreDatabase(const QString& path) {
    if (!QFile::exists(path)) throw StateError(QStringLiteral("Geri yüklenecek yedek dosyası bulunamadı."));
    Schema schema;
    {
        BackupFlag flag;
        // Checked while everything is still open: a bad backup leaves the live files alone.
        const std::vector<Candidate> candidates = restoreCandidates(path);
        schema = candidates.front().schema;
        if (SqliteConnection* open = legacy_.cachedConnection(); open && open->isOpen()) {
            try {
                open->exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
            } catch (const std::exception&) {
                // Only shortens the files; the copy does not depend on it.
            }
        }
        legacy_.close();
        CoreAppDatabase::closeAllActiveConnections();
        try {
            replaceLiveFiles(candidates);
        } catch (...) {
            try {
                legacy_.getDatabase();
            } catch (const std::exception& error) {
                qDebug().noquote() << "[BackupService] legacy database not reopened:" << causeOf(error);
            }
            throw;
        }
    }
    // Reopened whatever the backup held: the audit trail lives in the legacy file.
    legacy_.getDatabase();
    logAudit(QStringLiteral("system_restore"),
             QStringLiteral("Veritabanı (") + (schema == Schema::core ? QStringLiteral("Vudu Divu") : QStringLiteral("Legacy")) +
                 QStringLiteral(") yedekten geri yüklendi: ") + QFileInfo(path).fileName());
    return true;
}

void BackupService::logAudit(const QString& eventType, const QString& notes) noexcept {
    if (!options_.audit) return;
    try {
        AuditEventDetails details;
        details.notes = notes;
        options_.audit->logEvent(QStringLiteral("system"), eventType, details);
    } catch (const std::exception& error) {
        qDebug().noquote() << "[BackupService] audit entry not written:" << eventType << causeOf(error);
    }
}

}  // namespace korvala
