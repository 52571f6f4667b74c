/*
 * Runs catalogue imports and exports as coroutines that hand the slow work to worker threads and
 * come back with the result. A workbook file is first prepared with its pictures; then, as for a
 * ready archive, the content is parsed and one write job stores products and pictures. Within that
 * job, pictures are laid down under temporary names, the rows are committed in one transaction,
 * and the pictures then take their final names. A run flag admits one import at a time, and a
 * write hold spans the database stage. Left-over pictures are swept after a commit or on request.
 */
#include "domain/services/dataset_import_executor.h"

#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <atomic>
#include <filesystem>

#include "core_next/infrastructure/database/core_app_database.h"
#include "domain/services/catalog_file_reader.h"
#include "domain/services/catalog_import_rows.h"
#include "domain/services/catalogue_export_ops.h"
#include "domain/services/dataset_import_archive_ops.h"
#include "domain/services/dataset_import_core_next_ops.h"
#include "domain/services/dataset_import_legacy_ops.h"
#include "domain/services/dataset_import_parser.h"
#include "domain/services/product_picture_id.h"
#include "infrastructure/database/database_manager.h"
#include "infrastructure/database/database_write_gate.h"
#include "infrastructure/database/db_executor_impl.h"
#include "infrastructure/services/telemetry_service.h"
#include "platform/documents/export_folder.h"
#include "platform/guarded_task_runner.h"
#include "platform/process_memory.h"
#include "platform/sqlite.h"
#include "platform/timestamp.h"
#include "platform/uuid.h"

namespace korvala {

// What the two import entries hand to `run`: the bytes are a bare workbook when `isWorkbook` is
// set and a finished archive otherwise. The extracted paths point at picture files already on
// disk, which `run` deletes if the import fails.
struct DatasetImportExecutor::Input {
    QByteArray bytes;
    bool isWorkbook = false;  // wrapped into a one-entry archive on the parser's thread
    ImportStrategy strategy;
    QMap<QString, QString> extractedImagePaths;
    bool isCloudCatalog = false;
};

namespace {

std::atomic_bool& importRunning() {
    static std::atomic_bool running{false};
    return running;
}

// One import at a time, from its preparation to its last file.
class RunFlag {
public:
    // The exchange tests and sets in a single step, so of two imports starting together one gets
    // through and the other throws at once instead of waiting. A constructor that throws has no
    // destructor run, so the refused import does not clear the flag of the one under way.
    RunFlag() {
        bool expected = false;
        if (!importRunning().compare_exchange_strong(expected, true)) throw StateError(CatalogImportWriteHold::kSecondImport);
    }
    ~RunFlag() { importRunning().store(false); }
    // A copy would clear the flag twice, the first time while the import still runs.
    RunFlag(const RunFlag&) = delete;
    RunFlag& operator=(const RunFlag&) = delete;
};

std::string megabytes(std::int64_t bytes) { return toStd(QString::number(ProcessMemory::toMegabytes(bytes), 'f', 2)); }

// Called while an error is already on its way out, so a file that will not go is logged rather
// than thrown over that error; one already gone is passed over.
void removeFiles(const QStringList& paths) {
    for (const QString& path : paths) {
        if (QFile::exists(path) && !QFile::remove(path)) qDebug().noquote() << "[DatasetImportExecutor] Silinemedi:" << path;
    }
}

struct WriteOutcome {
    int rows = 0;  // after de-duplication
    int processed = 0;
    std::int64_t peakRss = 0;
};

// All a write needs, copied to its worker.
struct WriteJob {
    DatasetImportTarget target;
    QString imagesFolder;
    std::vector<CatalogRow> parsedRows;  // before de-duplication, which runs on the worker
    bool isCloudCatalog = false;
    ImportStrategy strategy;
    QMap<QString, QByteArray> pictures;  // the archive's, written byte for byte
    QMap<QString, QString> extractedImagePaths;
    // Must be set: the write releases it on exit without a null check.
    std::shared_ptr<CatalogImportWriteHold> hold;
    // A plain pointer: the clock has to outlive the worker that reads it.
    const Clock* clock = nullptr;
    DatasetImportExecutor::MemoryReader readMemory;
};

// The memory figures are for the run's record only: an answer that cannot be read leaves the
// last figure known and never fails the import, least of all one already committed.
std::int64_t residentOr(const DatasetImportExecutor::MemoryReader& read, std::int64_t known) {
    try {
        return read ? read() : known;
    } catch (const std::exception& error) {
        qDebug().noquote() << "[DatasetImport] memory not read:" << error.what();
        return known;
    }
}

// Leaves by exception, so a stop inside the write passes through the same cleanup as a failure.
void stopIfAsked(const std::atomic_bool& stop) {
    if (stop.load()) throw GuardedTaskRunner::cancelledError();
}

// The archive's pictures beside their final names; they take those names only after the commit,
// so a failure never replaces an older picture of the same name.
QStringList writePictureParts(const WriteJob& job, const CatalogPictureRule& rule, const CatalogProgress& post,
                              const std::atomic_bool& stop, QStringList& parts) {
    // `parts` belongs to the caller, which therefore knows the files to delete even when this
    // function throws.
    QStringList finals;
    if (!QDir().mkpath(job.imagesFolder)) {
        throw AppError(AppErrorCode::io, QStringLiteral("Görsel klasörü oluşturulamadı: ") + job.imagesFolder);
    }
    const int total = static_cast<int>(job.pictures.size());
    int written = 0;
    for (auto it = job.pictures.constBegin(); it != job.pictures.constEnd(); ++it) {
        stopIfAsked(stop);
        const std::optional<QString> target = rule.storedPath(it.key());
        // A picture the rule has no place for is skipped before it enters either list, which keeps
        // `parts` and `finals` in step.
        if (!target) continue;
        const QString part = *target + QStringLiteral(".part");
        QFile file(part);
        // Noted before the file is opened, so a half-written part is cleaned up too.
        parts << part;
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(it.value()) != it.value().size()) {
            throw AppError(AppErrorCode::io, QStringLiteral("Görsel kaydedilemedi: ") + *target + QStringLiteral(" (") +
                                                 file.errorString() + QStringLiteral(")"));
        }
        file.close();
        finals << *target;
        ++written;
        if (written % 50 == 0) {
            // This stage spans 0.3 to 0.45: 50 of 200 pictures give 0.3 + 0.15 × 50 / 200 =
            // 0.3375.
            post(0.3 + 0.15 * written / total, QStringLiteral("Görseller kaydediliyor: %1 / %2...").arg(written).arg(total));
        }
    }
    return finals;
}

// Part i becomes final i. The rename replaces an older picture of that name, and the form with an
// error code does not throw, so one failed move does not keep back the rest.
void movePartsIntoPlace(const QStringList& parts, const QStringList& finals) {
    for (qsizetype i = 0; i < finals.size(); ++i) {
        std::error_code error;
        std::filesystem::rename(parts.at(i).toStdString(), finals.at(i).toStdString(), error);
        // The products are committed: a picture that did not move is logged, not undone.
        if (error) qDebug().noquote() << "[DatasetImportExecutor] Görsel yerine taşınamadı:" << finals.at(i) << error.message().c_str();
    }
}

// Pictures in the imports' own folders that no product names any more (a re-import moved its
// products to new files, an import that died before its commit left its own) and the folders
// left empty. Other pictures of the shop are not looked at. Runs on the import's connection,
// after its commit; whatever fails here leaves files, never the committed products.
// `before`: only folders an import made earlier (by the time in their names) are looked into.
void sweepImportFolders(SqliteConnection& db, const QString& imagesFolder, std::optional<std::int64_t> before = std::nullopt) {
    const QDir root(imagesFolder);
    QStringList folders = root.entryList({QStringLiteral("import_*")}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    if (before) {
        // "import_" is 7 characters long, so "import_1500" yields 1500. A name without a number
        // there is left alone, as is a folder stamped at or after `before`.
        folders.removeIf([&](const QString& folder) {
            bool isStamp = false;
            const std::int64_t stamp = folder.mid(7).toLongLong(&isStamp);
            return !isStamp || stamp >= *before;
        });
    }
    if (folders.isEmpty()) return;
    // Named as the pictures are read: a path another computer or an older install wrote counts
    // for the file it leads to here.
    const QString supportFolder = QDir::cleanPath(root.absoluteFilePath(QStringLiteral("..")));
    // A reference counts under both its own cleaned path and the local file it resolves to;
    // leaving out either form could delete a picture still in use.
    QSet<QString> named;
    for (const SqliteRow& row : db.query(QStringLiteral("SELECT DISTINCT image_url FROM products WHERE image_url IS NOT NULL"))) {
        const QString reference = row.textOr(QStringLiteral("image_url"));
        named.insert(QDir::cleanPath(reference));
        const QString local = product_picture_id::resolveLocalPath(reference, supportFolder);
        if (!local.isEmpty()) named.insert(local);
    }
    int removed = 0;
    for (const QString& folder : folders) {
        const QDir dir(root.filePath(folder));
        // Hidden and system files are listed as well, and a ".part" from an import that died is
        // removed like a picture no product names.
        for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
            const QString picture = QDir::cleanPath(dir.absoluteFilePath(name));
            if (!named.contains(picture) && QFile::remove(picture)) ++removed;
        }
        // Succeeds on an empty folder alone, so one that still holds a named picture stays; a
        // failed call is expected here.
        root.rmdir(folder);
    }
    if (removed > 0) qDebug().noquote() << "[DatasetImportExecutor] pictures no product names removed:" << removed;
}

std::unique_ptr<SqliteConnection> openWriteConnection(const DatasetImportTarget& target) {
    // A database held in memory has no file a second connection could write into.
    if (target.databasePath.isEmpty() || target.databasePath.startsWith(u':')) {
        throw StateError(QStringLiteral("Katalog aktarımı için veritabanı dosyası bulunamadı."));
    }
    auto db = std::make_unique<SqliteConnection>(target.databasePath, SqliteConnection::OpenMode::ReadWrite);
    if (target.engine == DatasetImportTarget::Engine::core) {
        CoreAppDatabase::configureConnection(*db);
    } else {
        DatabaseManager::configureConnection(*db);
        db->exec(QStringLiteral("PRAGMA foreign_keys = ON"));
    }
    return db;
}

// Worker thread: pictures, then every row in one transaction, then the pictures into place.
WriteOutcome writeCatalogue(const WriteJob& job, const CatalogProgress& post, const std::atomic_bool& stop) {
    // Writes come back in the moment this write ends, whatever way it ends.
    struct ReleaseOnExit {
        // Declared ahead of the connection, so it is destroyed after it: other writes are let in
        // once the transaction and the connection are gone.
        CatalogImportWriteHold* hold;
        ~ReleaseOnExit() { hold->release(); }
    } releaseOnExit{job.hold.get()};
    // The rule has to know the pictures from both sources, the archive and the prepared files,
    // since a row may name either.
    const CatalogPictureRule rule(QSet<QString>(job.pictures.keyBegin(), job.pictures.keyEnd()) +
                                      QSet<QString>(job.extractedImagePaths.keyBegin(), job.extractedImagePaths.keyEnd()),
                                  job.extractedImagePaths, job.imagesFolder);
    QStringList parts;
    WriteOutcome outcome;
    try {
        const std::vector<CatalogRow> rows = dedupeCatalogRows(job.parsedRows, job.isCloudCatalog);
        outcome.rows = static_cast<int>(rows.size());
        // The files are written before the connection is opened, so a slow disk does not lengthen
        // the time the database is locked.
        const QStringList finals = writePictureParts(job, rule, post, stop, parts);
        post(0.45, QStringLiteral("Veritabanı kayıt işlemi hazırlanıyor..."));
        const std::unique_ptr<SqliteConnection> db = openWriteConnection(job.target);
        {
            // Immediate mode takes the write lock at the start, so a busy database shows here and
            // not halfway through the rows.
            SqliteTransaction transaction(*db, SqliteTransaction::Mode::Immediate);
            // Runs between chunks, inside the open transaction: a stop throws from here and the
            // block is left without a commit. With 1,000 of 4,000 rows handled, the fraction is
            // 0.45 + 0.55 / 4 = 0.5875.
            const CatalogChunkDone chunkDone = [&](int handled, int total) {
                outcome.peakRss = std::max(outcome.peakRss, residentOr(job.readMemory, outcome.peakRss));
                stopIfAsked(stop);
                post(0.45 + 0.55 * handled / total, QStringLiteral("Veritabanına kaydediliyor: %1 / %2 ürün...").arg(handled).arg(total));
            };
            if (job.target.engine == DatasetImportTarget::Engine::core) {
                RandomUuidSource uuids;
                outcome.processed = DatasetImportCoreNextOps::importChunkedCoreNext(*db, rows, job.strategy, rule, chunkDone,
                                                                                    *job.clock, uuids);
            } else {
                TransactionExecutorImpl executor(transaction);
                outcome.processed = DatasetImportLegacyOps::importChunked(executor, rows, job.strategy, rule, chunkDone, *job.clock);
            }
            // The last point at which a stop counts, reached after the engine's final step; past
            // the commit the import is carried through.
            stopIfAsked(stop);
            transaction.commit();
        }
        movePartsIntoPlace(parts, finals);
        // Its own handler keeps a failed sweep away from the outer one, which would delete the
        // extracted pictures the committed products now name.
        try {
            sweepImportFolders(*db, job.imagesFolder);
        } catch (const std::exception& error) {
            qDebug().noquote() << "[DatasetImportExecutor] earlier imports' pictures not swept:" << error.what();
        }
    } catch (...) {
        removeFiles(parts);
        removeFiles(job.extractedImagePaths.values());
        // The import's own folders go with their pictures; one still holding files is left.
        QSet<QString> folders;
        for (const QString& extracted : std::as_const(job.extractedImagePaths)) folders.insert(QFileInfo(extracted).absolutePath());
        for (const QString& folder : std::as_const(folders)) QDir().rmdir(folder);
        throw;
    }
    return outcome;
}

}  // namespace

// `reader_` is built from the member `imagesFolder_`, as the parameter has been moved from by
// then; the member therefore has to be declared ahead of it.
DatasetImportExecutor::DatasetImportExecutor(DatasetImportTarget target, QString imagesFolder, const Clock& clock, QObject* parent)
    : QObject(parent),
      target_(std::move(target)),
      imagesFolder_(std::move(imagesFolder)),
      clock_(clock),
      reader_(new CatalogFileReader(imagesFolder_, {}, this)),
      readMemory_(&ProcessMemory::residentBytes) {}

DatasetImportExecutor::~DatasetImportExecutor() = default;

QCoro::Task<DatasetImportExecutor::Result> DatasetImportExecutor::importFromFile(QString path, CatalogProgress progress,
                                                                                 ImportStrategy strategy, bool isCloudCatalog) {
    // Lives in the coroutine's frame, so the flag stays set across both awaits until the import
    // ends or throws.
    const RunFlag running;
    const auto report = [progress](double fraction, const QString& status) {
        if (progress) progress(fraction, status);
    };
    report(0.01, QStringLiteral("Excel ve görseller hazırlanıyor..."));
    // Preparation fills 0.01 to 0.3 of the bar and `run` the remainder: halfway through
    // preparation shows 0.01 + 0.29 × 0.5 = 0.155, and halfway through `run` 0.3 + 0.7 × 0.5 =
    // 0.65.
    CatalogProgress preparing = [report](double fraction, const QString& status) { report(0.01 + 0.29 * fraction, status); };
    QCoro::Task<PreparedCatalogFile> preparation = reader_->prepareFile(path, true, std::move(preparing));
    PreparedCatalogFile prepared = co_await std::move(preparation);

    Input input;
    input.bytes = std::move(prepared.excelBytes);
    input.isWorkbook = true;
    input.strategy = strategy;
    input.extractedImagePaths = prepared.extractedImagePaths;
    input.isCloudCatalog = isCloudCatalog;
    CatalogProgress importing = [report](double fraction, const QString& status) { report(0.3 + 0.7 * fraction, status); };
    QCoro::Task<Result> imported = run(std::move(input), std::move(importing));
    Result result = co_await std::move(imported);
    result.insert(QStringLiteral("imageError"), prepared.skippedImages);
    co_return result;
}

QCoro::Task<DatasetImportExecutor::Result> DatasetImportExecutor::importFromZip(QByteArray zip, CatalogProgress progress,
                                                                                ImportStrategy strategy,
                                                                                QMap<QString, QString> extractedImagePaths,
                                                                                bool isCloudCatalog) {
    if (zip.size() > kMaxArchiveBytes) throw AppError(AppErrorCode::refusedByRule, kArchiveTooLarge);
    const RunFlag running;
    Input input;
    input.bytes = std::move(zip);
    input.strategy = strategy;
    input.extractedImagePaths = std::move(extractedImagePaths);
    input.isCloudCatalog = isCloudCatalog;
    QCoro::Task<Result> imported = run(std::move(input), std::move(progress));
    Result result = co_await std::move(imported);
    co_return result;
}

// The job and the callback are moved into the closures, so the worker reads no member of this
// object. No run flag is taken: the export reads on a connection of its own.
QCoro::Task<QByteArray> DatasetImportExecutor::exportToZip(std::function<void(double)> progress) {
    CatalogueExportJob job;
    job.target = target_;
    job.supportFolder = QDir::cleanPath(imagesFolder_ + QStringLiteral("/.."));
    job.workFolder = ExportFolder::defaultPath();
    std::function<std::optional<QByteArray>(const CatalogProgress&, const std::atomic_bool&)> work =
        [job = std::move(job)](const CatalogProgress& post, const std::atomic_bool& stop) -> std::optional<QByteArray> {
        return catalogue_export::writeArchive(job, [&post](double fraction) { post(fraction, QString()); }, stop);
    };
    CatalogProgress shown = [progress = std::move(progress)](double fraction, const QString&) {
        if (progress) progress(fraction);
    };
    QCoro::Task<QByteArray> writing =
        runCatalogWorker<QByteArray>(this, std::move(work), std::move(shown), catalogue_export::kArchiveFailed);
    QByteArray zip = co_await std::move(writing);
    co_return zip;
}

QCoro::Task<> DatasetImportExecutor::sweepLeftPictures() {
    // An import under way owns pictures no product names yet.
    if (CatalogImportWriteHold::isHeld() || CatalogFileReader::runningWorkers() > 0) co_return;
    // Having nothing to sweep is a quiet return here, where an import would throw on a missing
    // database file.
    if (target_.databasePath.isEmpty() || target_.databasePath.startsWith(u':') || !QDir(imagesFolder_).exists()) co_return;
    // Microseconds, the unit in which the folder stamps are compared. An import that begins while
    // the sweep runs stamps its folder later than this, so its pictures are spared.
    const std::int64_t before = SystemClock::instance().now().microseconds();
    std::function<std::optional<bool>(const CatalogProgress&, const std::atomic_bool&)> work =
        [target = target_, folder = imagesFolder_, before](const CatalogProgress&, const std::atomic_bool&) -> std::optional<bool> {
        SqliteConnection db(target.databasePath, SqliteConnection::OpenMode::ReadOnly);
        db.setBusyTimeout(DatabaseManager::kBusyTimeoutMs);
        sweepImportFolders(db, folder, before);
        return true;
    };
    QCoro::Task<bool> sweeping = runCatalogWorker<bool>(this, std::move(work), {}, kWriteEnded);
    co_await std::move(sweeping);
}

namespace {

// Elapsed time and resident memory of the "import" record, in its order.
void addRunFigures(Json& fields, qint64 elapsedMs, std::int64_t startRss, std::int64_t peakRss, std::int64_t endRss) {
    fields["time_ms"] = elapsedMs;
    fields["start_rss_mb"] = megabytes(startRss);
    fields["peak_rss_mb"] = megabytes(peakRss);
    fields["end_rss_mb"] = megabytes(endRss);
}

// The parser's work; a workbook is wrapped there, since for a large one the copy is a stall the
// counter would feel.
std::function<std::optional<ParsedCatalogData>(const CatalogProgress&, const std::atomic_bool&)> parseJob(QByteArray bytes,
                                                                                                       bool isWorkbook) {
    return [bytes = std::move(bytes), isWorkbook](const CatalogProgress& post,
                                                  const std::atomic_bool& stop) -> std::optional<ParsedCatalogData> {
        const QByteArray zip = isWorkbook ? DatasetImportArchiveOps::excelOnlyArchive(bytes) : bytes;
        // Measured after the wrapping, so a workbook is held to the same limit as a ready archive,
        // which `importFromZip` has checked before.
        if (zip.size() > DatasetImportExecutor::kMaxArchiveBytes) {
            throw AppError(AppErrorCode::refusedByRule, DatasetImportExecutor::kArchiveTooLarge);
        }
        return DatasetImportParser::parseArchive(zip, post, &stop);
    };
}

// An `AppError` hands over its own message; other exceptions give their `what()` text, read as
// UTF-8.
QString failureText(const std::exception& error) {
    if (const auto* known = dynamic_cast<const AppError*>(&error)) return known->message();
    return QString::fromUtf8(error.what());
}

}  // namespace

// Parses, writes and records the outcome, for both import entries. The record is logged on success
// and on failure with the same time and memory figures, and an error is then thrown on to the
// caller. Progress is reported on a scale of 0 to 1, which `importFromFile` maps onto its own.
QCoro::Task<DatasetImportExecutor::Result> DatasetImportExecutor::run(Input input, CatalogProgress progress) {
    const auto report = [progress](double fraction, const QString& status) {
        if (progress) progress(fraction, status);
    };
    QElapsedTimer stopwatch;
    stopwatch.start();
    // A copy: after its awaits the executor may be gone, the record is still written.
    const MemoryReader readMemory = readMemory_;
    const std::int64_t startRss = residentOr(readMemory, 0);
    std::int64_t peakRss = startRss;
    // Cards from the preparation belong to this import: a failure before the write removes them.
    const QStringList extractedFiles = input.extractedImagePaths.values();
    try {
        report(0.05, QStringLiteral("Katalog ayrıştırılması başlatılıyor..."));
        std::function<std::optional<ParsedCatalogData>(const CatalogProgress&, const std::atomic_bool&)> parse =
            parseJob(std::move(input.bytes), input.isWorkbook);
        // Parsing covers 0.05 to 0.3 of this run. Halfway gives 0.175, which `importFromFile` in
        // turn shows as 0.3 + 0.7 × 0.175 = 0.4225.
        CatalogProgress parsing = [report](double fraction, const QString& status) { report(0.05 + 0.25 * fraction, status); };
        QCoro::Task<ParsedCatalogData> parsingTask =
            runCatalogWorker<ParsedCatalogData>(reader_, std::move(parse), std::move(parsing), CatalogFileReader::kParsingEnded);
        ParsedCatalogData parsed = co_await std::move(parsingTask);
        report(0.3, QStringLiteral("Katalog dosyaları çözümlendi."));

        const std::vector<QString> skippedRows = std::move(parsed.skippedRows);
        WriteJob job;
        job.target = target_;
        job.imagesFolder = imagesFolder_;
        job.parsedRows = std::move(parsed.rows);
        job.isCloudCatalog = input.isCloudCatalog;
        job.strategy = input.strategy;
        job.pictures = std::move(parsed.images);
        job.extractedImagePaths = input.extractedImagePaths;
        job.clock = &clock_;
        job.readMemory = readMemory;
        // Taken after the parsing, so the long read of the archive does not hold up other writes;
        // `writeCatalogue` lets it go on the worker.
        job.hold = CatalogImportWriteHold::acquire(QStringLiteral("DatasetImportExecutor.importFromZip"));
        std::function<std::optional<WriteOutcome>(const CatalogProgress&, const std::atomic_bool&)> write =
            [job = std::move(job)](const CatalogProgress& post, const std::atomic_bool& stop) -> std::optional<WriteOutcome> {
            return writeCatalogue(job, post, stop);
        };
        // `report` goes in unscaled, as the write already counts from 0.3 to 1.0.
        QCoro::Task<WriteOutcome> writing = runCatalogWorker<WriteOutcome>(this, std::move(write), report, kWriteEnded);
        const WriteOutcome outcome = co_await std::move(writing);

        // If memory cannot be read now, the highest figure seen so far stands in, and the peak
        // then takes the largest of the three.
        const std::int64_t endRss = residentOr(readMemory, std::max(peakRss, outcome.peakRss));
        peakRss = std::max({peakRss, outcome.peakRss, endRss});
        report(1.0, QStringLiteral("İçe aktarma başarıyla tamamlandı."));
        Json fields = Json::object();
        fields["rows"] = outcome.rows;
        addRunFigures(fields, stopwatch.elapsed(), startRss, peakRss, endRss);
        fields["status"] = "success";
        TelemetryService::instance().logEvent(QStringLiteral("import"), fields);
        // "success" is the count the write returned and "error" the number of rows the parser
        // skipped; rows dropped as duplicates before the write appear in neither.
        Result result{{QStringLiteral("success"), outcome.processed},
                      {QStringLiteral("error"), static_cast<int>(skippedRows.size())}};
        result.skippedRows = skippedRows;
        co_return result;
    } catch (const std::exception& error) {
        // A failure in the write has already removed these files, while one before it has not; the
        // removal passes over missing ones, so both cases end alike.
        removeFiles(extractedFiles);
        const std::int64_t endRss = residentOr(readMemory, peakRss);
        Json fields = Json::object();
        addRunFigures(fields, stopwatch.elapsed(), startRss, std::max(peakRss, endRss), endRss);
        fields["status"] = "failed";
        fields["error"] = toStd(failureText(error));
        TelemetryService::instance().logEvent(QStringLiteral("import"), fields);
        throw;
    }
}

}  // namespace korvala
