#include "infrastructure/services/backup_restore_steps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <unistd.h>

#include "core_next/infrastructure/database/sqlite_snapshot.h"
#include "platform/crypto.h"
#include "platform/errors.h"
#include "platform/json.h"
#include "platform/private_files.h"
#include "platform/sqlite.h"

namespace korvala::backup_restore {

namespace {

const QString legacyPrefix = QStringLiteral("korvala_pos_backup_");
const QString corePrefix = QStringLiteral("korvala_core_v2_backup_");
const QString manifestPrefix = QStringLiteral("korvala_dual_backup_manifest_");
const QString asideSuffix = QStringLiteral(".restore_previous");
const QString unknownSchema = QStringLiteral("Geçersiz yedek dosyası. Ne Legacy ne de Vudu Divu şeması tespit edilemedi.");
constexpr qint64 chunkSize = 4 * 1024 * 1024;
constexpr double checkShare = 0.4;

QString causeOf(const std::exception& error) {
    if (const auto* app = dynamic_cast<const AppError*>(&error)) return app->message();
    return QString::fromUtf8(error.what());
}

// Calls the sink with `done` of `total` mapped into [from, to].
struct ProgressSpan {
    const RestoreProgress& sink;
    double from;
    double to;
    qint64 total;
    void report(qint64 done) const {
        if (sink && total > 0) sink(from + (to - from) * std::min(1.0, static_cast<double>(done) / static_cast<double>(total)));
    }
};

// Reports `at(read)` as it goes.
QByteArray sha256OfFile(const QString& path, const std::function<void(qint64 read)>& at) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw StateError(QStringLiteral("Yedek dosyası okunamadı."));
    crypto::Sha256Stream hash;
    qint64 read = 0;
    while (!file.atEnd()) {
        const QByteArray chunk = file.read(chunkSize);
        if (chunk.isEmpty() && file.error() != QFileDevice::NoError) throw StateError(QStringLiteral("Yedek dosyası okunamadı."));
        hash.update(chunk);
        read += chunk.size();
        at(read);
    }
    return hash.finish();
}

// The digest a manifest recorded for the file, when one did.
std::optional<QByteArray> recordedDigest(const QString& manifestPath, const char* section, const QString& fileName) {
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
    return QByteArray::fromHex(jsonString(*entry, "sha256").toLatin1());
}

BackupSchema schemaOf(const QString& path) {
    SqliteConnection check(path, SqliteConnection::OpenMode::ReadOnly);
    check.setBusyTimeout(30'000);
    const bool isLegacy = check.tableExists(QStringLiteral("settings")) && check.tableExists(QStringLiteral("financial_transactions"));
    const bool isCore = !isLegacy && check.tableExists(QStringLiteral("app_settings")) && check.tableExists(QStringLiteral("ledger_entries"));
    if (!isLegacy && !isCore) throw StateError(unknownSchema);
    if (check.queryText(QStringLiteral("PRAGMA integrity_check")) != QStringLiteral("ok")) {
        throw StateError(QStringLiteral("Bütünlük kontrolü başarısız."));
    }
    check.close();
    return isLegacy ? BackupSchema::legacy : BackupSchema::core;
}

const QString& liveFileOf(BackupSchema schema, const RestorePlan& plan) {
    return schema == BackupSchema::legacy ? plan.legacyLivePath : plan.coreLivePath;
}

// Of a file's share of the progress, the integrity check takes the first 60 %, the digest the rest.
RestoreTarget checkOne(const QString& path, const RestorePlan& plan, const ProgressSpan& span, qint64 offset) {
    try {
        RestoreTarget target;
        target.backupPath = path;
        target.size = QFileInfo(path).size();
        target.schema = schemaOf(path);
        target.livePath = liveFileOf(target.schema, plan);
        const qint64 checked = target.size * 6 / 10;
        span.report(offset + checked);
        target.sha256 = sha256OfFile(path, [&](qint64 read) { span.report(offset + checked + read * 4 / 10); });
        const QFileInfo info(path);
        std::vector<std::optional<QByteArray>> recorded{recordedDigest(SqliteSnapshot::manifestPath(path), nullptr, {})};
        if (const auto stamp = stampOf(info.fileName())) {
            const QString dual = QDir(info.absolutePath()).filePath(manifestPrefix + *stamp + QStringLiteral(".json"));
            recorded.push_back(recordedDigest(dual, target.schema == BackupSchema::legacy ? "legacy" : "core", info.fileName()));
        }
        for (const auto& expected : recorded) {
            if (expected && *expected != target.sha256) throw StateError(QStringLiteral("SHA-256 özeti yedek kaydıyla uyuşmuyor."));
        }
        return target;
    } catch (const std::exception& error) {
        throw StateError(QStringLiteral("Yedek dosyası doğrulanamadı: ") + causeOf(error));
    }
}

void removeWithSideFiles(const QString& path) {
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")}) {
        QFile::remove(path + suffix);
    }
}

// Copies in chunks, hashing what it writes, and syncs the copy to disk.
void copyChecked(const RestoreTarget& target, const ProgressSpan& span, qint64 offset) {
    QFile from(target.backupPath);
    QFile to(target.livePath);
    if (!from.open(QIODevice::ReadOnly) || !PrivateFiles::openNewFile(to)) {
        throw StateError(QStringLiteral("Yedek dosyası kopyalanamadı."));
    }
    crypto::Sha256Stream hash;
    qint64 written = 0;
    while (!from.atEnd()) {
        const QByteArray chunk = from.read(chunkSize);
        if (chunk.isEmpty() && from.error() != QFileDevice::NoError) throw StateError(QStringLiteral("Yedek dosyası kopyalanamadı."));
        if (to.write(chunk) != chunk.size()) throw StateError(QStringLiteral("Yedek dosyası kopyalanamadı."));
        hash.update(chunk);
        written += chunk.size();
        span.report(offset + written);
    }
    if (!to.flush() || ::fsync(to.handle()) != 0) throw StateError(QStringLiteral("Yedek dosyası kopyalanamadı."));
    to.close();
    if (written != target.size || QFileInfo(target.livePath).size() != target.size || hash.finish() != target.sha256) {
        throw StateError(QStringLiteral("Bütünlük kontrolü başarısız."));
    }
}

}  // namespace

std::optional<QString> stampOf(const QString& fileName) {
    static const QRegularExpression pattern(QStringLiteral("_backup_(\\d{8}_\\d{6})\\.db$"));
    const auto match = pattern.match(fileName);
    return match.hasMatch() ? std::optional<QString>(match.captured(1)) : std::nullopt;
}

std::vector<RestoreTarget> checkBackups(const RestorePlan& plan, const RestoreProgress& progress) {
    const QFileInfo info(plan.backupPath);
    std::optional<QString> pair;
    if (const auto stamp = stampOf(info.fileName())) {
        for (const QString& prefix : {legacyPrefix, corePrefix}) {
            const QString candidate = QDir(info.absolutePath()).filePath(prefix + *stamp + QStringLiteral(".db"));
            if (!info.fileName().startsWith(prefix) && QFile::exists(candidate)) pair = candidate;
        }
    }
    const qint64 total = info.size() + (pair ? QFileInfo(*pair).size() : 0);
    const ProgressSpan span{progress, 0.0, checkShare, total};
    std::vector<RestoreTarget> targets{checkOne(plan.backupPath, plan, span, 0)};
    if (pair) {
        RestoreTarget other = checkOne(*pair, plan, span, targets.front().size);
        if (other.schema == targets.front().schema) throw StateError(QStringLiteral("Yedek dosyası doğrulanamadı: ") + unknownSchema);
        targets.push_back(std::move(other));
    }
    if (progress) progress(checkShare);
    return targets;
}

void replaceLiveFiles(const std::vector<RestoreTarget>& targets, const RestoreProgress& progress) {
    qint64 total = 0;
    for (const RestoreTarget& target : targets) total += target.size;
    const ProgressSpan span{progress, checkShare, 1.0, total};
    std::vector<QString> movedAside;
    std::vector<QString> written;
    qint64 copied = 0;
    try {
        for (const RestoreTarget& target : targets) {
            const QString& live = target.livePath;
            if (!PrivateFiles::makeFolder(QFileInfo(live).absolutePath())) {
                throw StateError(QStringLiteral("Veritabanı klasörü oluşturulamadı."));
            }
            for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
                if (!QFile::exists(live + suffix)) continue;
                QFile::remove(live + suffix + asideSuffix);
                if (!QFile::rename(live + suffix, live + suffix + asideSuffix)) {
                    throw StateError(QStringLiteral("Canlı veritabanı dosyası taşınamadı."));
                }
                movedAside.push_back(live + suffix);
            }
            written.push_back(live);
            copyChecked(target, span, copied);
            copied += target.size;
        }
    } catch (const std::exception& error) {
        for (const QString& path : written) removeWithSideFiles(path);
        for (const QString& path : movedAside) QFile::rename(path + asideSuffix, path);
        throw StateError(QStringLiteral("Veritabanı geri yükleme hatası, değişiklikler geri alındı: ") + causeOf(error));
    }
    for (const QString& path : movedAside) QFile::remove(path + asideSuffix);
    if (progress) progress(1.0);
}

}  // namespace korvala::backup_restore
