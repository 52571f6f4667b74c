/*
 * Runs catalogue preparation and parsing on worker threads and hands the results back through
 * coroutines. Each method packs its input into a work function that runCatalogWorker executes,
 * passing on progress reports and a stop flag. analyzeFile chains two such workers, preparation
 * first and then parsing, and fits their progress into one scale from 0 to 1.
 */
#include "domain/services/catalog_file_reader.h"

#include "domain/services/dataset_import_parser.h"

namespace korvala {

// One counter for the whole process, created on first use. The worker template in the header
// raises and lowers it from the worker threads, hence the atomic.
std::atomic_int& detail::catalogWorkerCount() {
    static std::atomic_int count{0};
    return count;
}

int CatalogFileReader::runningWorkers() { return detail::catalogWorkerCount().load(); }

CatalogFileReader::CatalogFileReader(QString imagesRoot, CatalogPreparationLimits limits, QObject* parent)
    : QObject(parent), imagesRoot_(std::move(imagesRoot)), limits_(limits) {}

QCoro::Task<PreparedCatalogFile> CatalogFileReader::prepareFile(QString path, bool extractImages, CatalogProgress progress) {
    std::optional<QString> imagesRoot;
    if (extractImages) imagesRoot = imagesRoot_;
    // Copied so that the work function captures no member: the worker may still be running after
    // the reader is destroyed.
    const CatalogPreparationLimits limits = limits_;
    std::function<std::optional<PreparedCatalogFile>(const CatalogProgress&, const std::atomic_bool&)> work =
        [path, imagesRoot, limits](const CatalogProgress& post, const std::atomic_bool& stop) -> std::optional<PreparedCatalogFile> {
        // The stop flag lives in the channel that the running job holds, so its address stays
        // valid for the whole call.
        return DatasetImportArchiveOps::prepareFile(path, imagesRoot, post, &stop, limits);
    };
    QCoro::Task<PreparedCatalogFile> running =
        runCatalogWorker<PreparedCatalogFile>(this, std::move(work), std::move(progress), kPreparationEnded);
    PreparedCatalogFile prepared = co_await std::move(running);
    co_return prepared;
}

QCoro::Task<ParsedCatalogData> CatalogFileReader::parseArchive(QByteArray zip, CatalogProgress progress) {
    // The capture shares the byte buffer with `zip` instead of duplicating it, since QByteArray
    // copies are implicitly shared.
    std::function<std::optional<ParsedCatalogData>(const CatalogProgress&, const std::atomic_bool&)> work =
        [zip](const CatalogProgress& post, const std::atomic_bool& stop) -> std::optional<ParsedCatalogData> {
        return DatasetImportParser::parseArchive(zip, post, &stop);
    };
    QCoro::Task<ParsedCatalogData> running =
        runCatalogWorker<ParsedCatalogData>(this, std::move(work), std::move(progress), kParsingEnded);
    ParsedCatalogData data = co_await std::move(running);
    co_return data;
}

QCoro::Task<ParsedCatalogData> CatalogFileReader::analyzeFile(QString path, CatalogProgress progress) {
    // Accepts an empty progress function, so the steps below can report without checking.
    const auto report = [progress](double fraction, const QString& status) {
        if (progress) progress(fraction, status);
    };
    report(0.02, QStringLiteral("Katalog dosyası hazırlanıyor..."));
    // Maps this worker's 0 to 1 onto 0.02 to 0.60: halfway shows as 0.02 + 0.58 * 0.5 = 0.31.
    CatalogProgress preparing = [report](double fraction, const QString& status) { report(0.02 + 0.58 * fraction, status); };
    QCoro::Task<PreparedCatalogFile> preparation = prepareFile(path, false, std::move(preparing));
    // An error from preparation leaves the method here, so parsing is not started.
    const PreparedCatalogFile prepared = co_await std::move(preparation);

    report(0.62, QStringLiteral("Excel tablosu çözümleniyor..."));
    // Wrapped on the worker as well: for a large workbook that copy is a stall the counter feels.
    const QByteArray workbook = prepared.excelBytes;
    std::function<std::optional<ParsedCatalogData>(const CatalogProgress&, const std::atomic_bool&)> work =
        [workbook](const CatalogProgress& post, const std::atomic_bool& stop) -> std::optional<ParsedCatalogData> {
        return DatasetImportParser::parseArchive(DatasetImportArchiveOps::excelOnlyArchive(workbook), post, &stop);
    };
    // Parsing covers the rest, 0.62 to 1.0: halfway shows as 0.81.
    CatalogProgress parsing = [report](double fraction, const QString& status) { report(0.62 + 0.38 * fraction, status); };
    QCoro::Task<ParsedCatalogData> running =
        runCatalogWorker<ParsedCatalogData>(this, std::move(work), std::move(parsing), kParsingEnded);
    ParsedCatalogData parsed = co_await std::move(running);

    report(1.0, QStringLiteral("Çözümleme tamamlandı."));
    // Only the rows come from the parse; picture names and the skipped images are taken from the
    // preparation.
    ParsedCatalogData data;
    data.rows = std::move(parsed.rows);
    for (const QString& name : prepared.imageBarcodes) data.images.insert(name, QByteArray());
    data.skippedImages = prepared.skippedImages;
    co_return data;
}

}  // namespace korvala
