#include "infrastructure/services/backup_restore_steps.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringList>
#include <future>
#include <mutex>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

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
const QString stagedSuffix = QStringLiteral(".restore_incoming");
const QString discardedSuffix = QStringLiteral(".restore_discarded-");
const QString journalName = QStringLiteral("korvala_restore_swap.json");
// The journal's steps: every live file may still be aside, or every restored file is in.
const QString swappingStep = QStringLiteral("swapping");
const QString swappedStep = QStringLiteral("swapped");
const QString unknownSchema = QStringLiteral("Geçersiz yedek dosyası. Ne Legacy ne de Vudu Divu şeması tespit edilemedi.");
constexpr qint64 chunkSize = 4 * 1024 * 1024;
// Of the progress, the staging takes 90 % and the swap by rename, which is quick, the rest. A
// file's stretch of the staging is its share of the bytes: its copy takes five ninths of it and
// the checks of the copy the rest, so the bar never goes back when a second file follows.
constexpr double stageShare = 0.9;
constexpr qint64 copyNinths = 5;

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

// Which database the file holds, read from its tables alone: the integrity check runs on the
// staged copy, the very bytes that go live.
BackupSchema schemaOf(const QString& path) {
    SqliteConnection check(path, SqliteConnection::OpenMode::ReadOnly);
    check.setBusyTimeout(30'000);
    const bool isLegacy = check.tableExists(QStringLiteral("settings")) && check.tableExists(QStringLiteral("financial_transactions"));
    const bool isCore = !isLegacy && check.tableExists(QStringLiteral("app_settings")) && check.tableExists(QStringLiteral("ledger_entries"));
    if (!isLegacy && !isCore) throw StateError(unknownSchema);
    check.close();
    return isLegacy ? BackupSchema::legacy : BackupSchema::core;
}

void checkIntegrity(const QString& path) {
    SqliteConnection check(path, SqliteConnection::OpenMode::ReadOnly);
    check.setBusyTimeout(30'000);
    if (check.queryText(QStringLiteral("PRAGMA integrity_check")) != QStringLiteral("ok")) {
        throw StateError(QStringLiteral("Bütünlük kontrolü başarısız."));
    }
    check.close();
}

const QString& liveFileOf(BackupSchema schema, const RestorePlan& plan) {
    return schema == BackupSchema::legacy ? plan.legacyLivePath : plan.coreLivePath;
}

const QStringList& sideSuffixes() {
    static const QStringList suffixes{QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")};
    return suffixes;
}

void removeWithSideFiles(const QString& path) {
    for (const QString& suffix : sideSuffixes()) QFile::remove(path + suffix);
}

QString notVerified(const QString& cause) { return QStringLiteral("Yedek dosyası doğrulanamadı: ") + cause; }

QString unreadable(const QString& backupPath) {
    return QStringLiteral("Yedek dosyası okunamadı ya da bozuk: ") + QFileInfo(backupPath).fileName() +
           QStringLiteral(". Mevcut veriler değiştirilmedi.");
}

// A check of the backup that failed. SQLite's own text is English and names full paths: it goes
// to the log, and the shop owner reads which file could not be read.
[[noreturn]] void refuseUnverified(const std::exception& error, const QString& backupPath) {
    const bool isOwnCheck = dynamic_cast<const AppError*>(&error) && !dynamic_cast<const SqliteError*>(&error) &&
                            !dynamic_cast<const SqliteClosedError*>(&error) && !dynamic_cast<const SqliteAccessError*>(&error);
    if (isOwnCheck) throw StateError(notVerified(causeOf(error)));
    qDebug().noquote() << "[BackupRestore] backup unreadable:" << QFileInfo(backupPath).fileName() << causeOf(error);
    throw StateError(unreadable(backupPath));
}

QString rolledBack(const QString& cause) {
    return QStringLiteral("Veritabanı geri yükleme hatası, değişiklikler geri alındı: ") + cause;
}

// Copies the backup into `to` (the staged file) in chunks, hashing what it reads. A backup that
// cannot be read is one that cannot be verified; a copy that cannot be written is a failed
// restore. Leaves `to` open and flushed, not yet synced to disk.
QByteArray copyToStage(const RestoreTarget& target, QFile& to, const ProgressSpan& span, qint64 offset) {
    QFile from(target.backupPath);
    if (!from.open(QIODevice::ReadOnly)) throw StateError(unreadable(target.backupPath));
    if (!PrivateFiles::makeFolder(QFileInfo(target.livePath).absolutePath())) {
        throw StateError(rolledBack(QStringLiteral("Veritabanı klasörü oluşturulamadı.")));
    }
    removeWithSideFiles(target.stagedPath);
    const QString notCopied = rolledBack(QStringLiteral("Yedek dosyası kopyalanamadı."));
    if (!PrivateFiles::openNewFile(to)) throw StateError(notCopied);
    // Hashed beside the copy, not in its way.
    crypto::BackgroundSha256 hash;
    qint64 written = 0;
    while (!from.atEnd()) {
        const QByteArray chunk = from.read(chunkSize);
        if (chunk.isEmpty() && from.error() != QFileDevice::NoError) throw StateError(unreadable(target.backupPath));
        hash.update(chunk);
        if (to.write(chunk) != chunk.size()) throw StateError(notCopied);
        written += chunk.size();
        span.report(offset + written * copyNinths / 9);
    }
    if (!to.flush() || written != target.size || to.size() != target.size) throw StateError(notCopied);
    return hash.finish();
}

// The backup copied beside its live file and checked there: the digests its manifests
// recorded, then the copy's integrity. The copy is removed again on any failure.
RestoreTarget stageOne(const QString& path, BackupSchema schema, const RestorePlan& plan, const ProgressSpan& staging,
                       qint64 offset) {
    RestoreTarget target;
    target.backupPath = path;
    target.size = QFileInfo(path).size();
    target.schema = schema;
    target.livePath = liveFileOf(target.schema, plan);
    target.stagedPath = target.livePath + stagedSuffix;
    target.journalPath = swapJournalPath(plan.legacyLivePath);
    // What an earlier restore replaced and could not remove before the application ended.
    const QFileInfo live(target.livePath);
    const QDir liveFolder = live.absoluteDir();
    for (const QString& name : liveFolder.entryList({live.fileName() + QStringLiteral("*") + discardedSuffix + QStringLiteral("*")}, QDir::Files)) {
        QFile::remove(liveFolder.filePath(name));
    }
    try {
        QFile staged(target.stagedPath);
        target.sha256 = copyToStage(target, staged, staging, offset);
        // The copy goes to disk while its checks read it back from memory; the future's end
        // waits for it on every way out.
        std::future<bool> synced = std::async(std::launch::async, [&staged] { return PrivateFiles::syncToDisk(staged); });
        try {
            const QFileInfo info(path);
            std::vector<std::optional<QByteArray>> recorded{recordedDigest(SqliteSnapshot::manifestPath(path), nullptr, {})};
            if (const auto stamp = stampOf(info.fileName())) {
                const QString dual = QDir(info.absolutePath()).filePath(manifestPrefix + *stamp + QStringLiteral(".json"));
                recorded.push_back(recordedDigest(dual, target.schema == BackupSchema::legacy ? "legacy" : "core", info.fileName()));
            }
            for (const auto& expected : recorded) {
                if (expected && *expected != target.sha256) throw StateError(QStringLiteral("SHA-256 özeti yedek kaydıyla uyuşmuyor."));
            }
            checkIntegrity(target.stagedPath);
        } catch (const std::exception& error) {
            refuseUnverified(error, path);
        }
        if (!synced.get()) throw StateError(rolledBack(QStringLiteral("Yedek dosyası kopyalanamadı.")));
        staged.close();
        // A read-only check may leave empty side files behind; the copy goes live alone.
        QFile::remove(target.stagedPath + QStringLiteral("-wal"));
        QFile::remove(target.stagedPath + QStringLiteral("-shm"));
        staging.report(offset + target.size);
        return target;
    } catch (...) {
        removeWithSideFiles(target.stagedPath);
        throw;
    }
}


std::mutex hookMutex;
std::function<void(const QString&)> swapStepHook;

void reachStep(const QString& step) {
    std::function<void(const QString&)> hook;
    {
        const std::lock_guard lock(hookMutex);
        hook = swapStepHook;
    }
    if (hook) hook(step);
}

bool renameStep(const QString& from, const QString& to) {
    reachStep(QStringLiteral("rename ") + QFileInfo(from).fileName() + QStringLiteral(" -> ") + QFileInfo(to).fileName());
    return QFile::rename(from, to);
}

// Renames are made durable in the folder that holds them before the journal says they are done.
void syncFolder(const QString& folder) {
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
#else
    Q_UNUSED(folder);
#endif
}

struct JournalTarget {
    QString live;
    QString staged;
    // No live file was there to move aside: a rollback removes the restored one.
    bool hadLive = false;
};

void writeJournal(const QString& path, const QString& step, const std::vector<JournalTarget>& targets) {
    reachStep(QStringLiteral("journal ") + step);
    QJsonArray entries;
    for (const JournalTarget& target : targets) {
        entries.append(QJsonObject{{QStringLiteral("live"), target.live},
                                   {QStringLiteral("staged"), target.staged},
                                   {QStringLiteral("had_live"), target.hadLive}});
    }
    const QJsonObject journal{{QStringLiteral("step"), step}, {QStringLiteral("targets"), entries}};
    QString error;
    if (!PrivateFiles::replaceWhole(path, QJsonDocument(journal).toJson(QJsonDocument::Compact), &error)) {
        qDebug().noquote() << "[BackupRestore] swap journal not written:" << error;
        throw StateError(QStringLiteral("Geri yükleme kaydı yazılamadı."));
    }
    syncFolder(QFileInfo(path).absolutePath());
}

bool isFile(const QString& path) { return QFileInfo(path).isFile(); }

QString notPutBack(const QString& path) {
    return QStringLiteral("Yarım kalan geri yüklemenin eski veritabanı dosyası yerine konamadı: ") + QFileInfo(path).fileName();
}

// Undoes whatever part of the swap reached this target; safe to run again after a failure.
void rollBackTarget(const JournalTarget& target) {
    const QString aside = target.live + asideSuffix;
    const bool isRestoredIn = !isFile(target.staged) && isFile(target.live) && (isFile(aside) || !target.hadLive);
    if (isRestoredIn) removeWithSideFiles(target.live);
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        const QString original = target.live + suffix;
        if (!isFile(original + asideSuffix)) continue;
        QFile::remove(original);
        if (!QFile::rename(original + asideSuffix, original)) throw StateError(notPutBack(original));
    }
    removeWithSideFiles(target.staged);
}

void finishTarget(const JournalTarget& target) {
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        if (isFile(target.live + suffix + asideSuffix)) QFile::remove(target.live + suffix + asideSuffix);
    }
    removeWithSideFiles(target.staged);
}

// What restores leave in a folder when no journal speaks for them.
void sweepFolder(const QString& folder) {
    const QDir dir(folder);
    if (!dir.exists()) return;
    for (const QString& name : dir.entryList({QStringLiteral("*") + stagedSuffix + QStringLiteral("*"),
                                              QStringLiteral("*") + discardedSuffix + QStringLiteral("*")},
                                             QDir::Files | QDir::Hidden | QDir::System)) {
        QFile::remove(dir.filePath(name));
    }
    for (const QString& name : dir.entryList({QStringLiteral("*") + asideSuffix}, QDir::Files | QDir::Hidden | QDir::System)) {
        const QString original = dir.filePath(name.chopped(asideSuffix.size()));
        // A database moved aside with nothing in its place is the shop's data: put back, side
        // files and all. Beside a file it cannot be judged which of the two is newer.
        if (original.endsWith(QStringLiteral("-wal")) || original.endsWith(QStringLiteral("-shm"))) continue;
        if (QFileInfo::exists(original)) {
            qDebug().noquote() << "[BackupRestore] left beside the live file, not judged:" << name;
            continue;
        }
        for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
            if (!isFile(original + suffix + asideSuffix) || QFileInfo::exists(original + suffix)) continue;
            if (!QFile::rename(original + suffix + asideSuffix, original + suffix)) throw StateError(notPutBack(original));
        }
        qDebug().noquote() << "[BackupRestore] database moved aside by an unfinished restore put back:" << QFileInfo(original).fileName();
    }
}

}  // namespace

QString swapJournalPath(const QString& legacyLivePath) {
    return QFileInfo(legacyLivePath).absoluteDir().filePath(journalName);
}

void setSwapStepHook(std::function<void(const QString& step)> hook) {
    const std::lock_guard lock(hookMutex);
    swapStepHook = std::move(hook);
}

bool settleInterruptedSwap(const QString& journalPath, const QStringList& liveFiles) {
    QStringList folders{QFileInfo(journalPath).absolutePath()};
    for (const QString& live : liveFiles) folders << QFileInfo(live).absolutePath();
    QFile file(journalPath);
    const bool isFound = file.exists();
    if (isFound) {
        std::vector<JournalTarget> targets;
        QString step;
        if (file.open(QIODevice::ReadOnly)) {
            const QJsonObject journal = QJsonDocument::fromJson(file.readAll()).object();
            step = journal.value(QStringLiteral("step")).toString();
            for (const QJsonValue& entry : journal.value(QStringLiteral("targets")).toArray()) {
                const QJsonObject object = entry.toObject();
                JournalTarget target{object.value(QStringLiteral("live")).toString(),
                                     object.value(QStringLiteral("staged")).toString(),
                                     object.value(QStringLiteral("had_live")).toBool()};
                if (target.live.isEmpty() || target.staged.isEmpty()) continue;
                targets.push_back(target);
                folders << QFileInfo(target.live).absolutePath();
            }
            file.close();
        }
        if (step == swappedStep) {
            for (const JournalTarget& target : targets) finishTarget(target);
            qDebug().noquote() << "[BackupRestore] interrupted restore finished on the restored files";
        } else {
            // Last target first: the swap took them in order.
            for (auto target = targets.rbegin(); target != targets.rend(); ++target) rollBackTarget(*target);
            qDebug().noquote() << "[BackupRestore] interrupted restore rolled back to the files before it";
        }
    }
    folders.removeDuplicates();
    for (const QString& folder : folders) sweepFolder(folder);
    if (isFound) {
        QFile::remove(journalPath);
        syncFolder(QFileInfo(journalPath).absolutePath());
    }
    return isFound;
}

std::optional<QString> stampOf(const QString& fileName) {
    static const QRegularExpression pattern(QStringLiteral("_backup_(\\d{8}_\\d{6})\\.db$"));
    const auto match = pattern.match(fileName);
    return match.hasMatch() ? std::optional<QString>(match.captured(1)) : std::nullopt;
}

std::vector<RestoreTarget> stageBackups(const RestorePlan& plan, const RestoreProgress& progress) {
    const QFileInfo info(plan.backupPath);
    std::optional<QString> pair;
    if (const auto stamp = stampOf(info.fileName())) {
        for (const QString& prefix : {legacyPrefix, corePrefix}) {
            const QString candidate = QDir(info.absolutePath()).filePath(prefix + *stamp + QStringLiteral(".db"));
            if (!info.fileName().startsWith(prefix) && QFile::exists(candidate)) pair = candidate;
        }
    }
    const qint64 total = info.size() + (pair ? QFileInfo(*pair).size() : 0);
    const ProgressSpan staging{progress, 0.0, stageShare, total};
    // Both recognised before anything is copied: a pair of one schema would share a staged file.
    std::optional<BackupSchema> pairSchema;
    BackupSchema schema = BackupSchema::legacy;
    QString checked = plan.backupPath;
    try {
        schema = schemaOf(plan.backupPath);
        if (pair) {
            checked = *pair;
            pairSchema = schemaOf(*pair);
            if (*pairSchema == schema) throw StateError(unknownSchema);
        }
    } catch (const std::exception& error) {
        refuseUnverified(error, checked);
    }
    std::vector<RestoreTarget> targets{stageOne(plan.backupPath, schema, plan, staging, 0)};
    if (pair) {
        try {
            targets.push_back(stageOne(*pair, *pairSchema, plan, staging, targets.front().size));
        } catch (...) {
            discardStaged(targets);
            throw;
        }
    }
    if (progress) progress(stageShare);
    return targets;
}

void discardStaged(const std::vector<RestoreTarget>& targets) {
    for (const RestoreTarget& target : targets) removeWithSideFiles(target.stagedPath);
}

std::vector<QString> replaceLiveFiles(const std::vector<RestoreTarget>& targets, const RestoreProgress& progress) {
    const QString journal = targets.empty() ? QString() : targets.front().journalPath;
    std::vector<JournalTarget> journaled;
    QStringList folders;
    for (const RestoreTarget& target : targets) {
        journaled.push_back({target.livePath, target.stagedPath, isFile(target.livePath)});
        folders << QFileInfo(target.livePath).absolutePath();
    }
    folders.removeDuplicates();
    std::vector<QString> movedAside;
    std::vector<QString> swappedIn;
    bool isJournaled = false;
    try {
        if (!journal.isEmpty()) {
            writeJournal(journal, swappingStep, journaled);
            isJournaled = true;
        }
        for (const RestoreTarget& target : targets) {
            const QString& live = target.livePath;
            for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
                if (!QFile::exists(live + suffix)) continue;
                QFile::remove(live + suffix + asideSuffix);
                if (!renameStep(live + suffix, live + suffix + asideSuffix)) {
                    throw StateError(QStringLiteral("Canlı veritabanı dosyası taşınamadı."));
                }
                movedAside.push_back(live + suffix);
            }
            QFile::remove(live + QStringLiteral("-journal"));
            if (!renameStep(target.stagedPath, live)) throw StateError(QStringLiteral("Yedek dosyası kopyalanamadı."));
            swappedIn.push_back(live);
        }
        for (const QString& folder : folders) syncFolder(folder);
        if (!journal.isEmpty()) writeJournal(journal, swappedStep, journaled);
    } catch (const std::exception& error) {
        bool isPutBack = true;
        for (const QString& path : swappedIn) removeWithSideFiles(path);
        for (const QString& path : movedAside) isPutBack = QFile::rename(path + asideSuffix, path) && isPutBack;
        discardStaged(targets);
        // A file that would not go back stays for the next start, its journal with it.
        if (isJournaled && isPutBack) QFile::remove(journal);
        throw StateError(rolledBack(causeOf(error)));
    }
    // Renamed out of the way at once, removed when the caller can spare the time: freeing a big
    // file takes a while, and a later restore must find the aside names free. One the
    // application does not live to remove goes at the next start.
    std::vector<QString> discarded;
    const QString stamp = QString::number(QDateTime::currentMSecsSinceEpoch());
    for (const QString& path : movedAside) {
        const QString name = path + discardedSuffix + stamp;
        if (renameStep(path + asideSuffix, name)) {
            discarded.push_back(name);
        } else {
            QFile::remove(path + asideSuffix);
        }
    }
    if (!journal.isEmpty()) {
        reachStep(QStringLiteral("journal removed"));
        QFile::remove(journal);
    }
    if (progress) progress(1.0);
    return discarded;
}

void removeDiscarded(const std::vector<QString>& paths) {
    for (const QString& path : paths) QFile::remove(path);
}

}  // namespace korvala::backup_restore
