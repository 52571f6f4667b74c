/*
 * Passes catalogue analysis, import and export on to one executor and adds a single step of its
 * own, a callback after an import that ended without an exception. Arguments are taken by value
 * and moved along, so nothing depends on the caller's variables while a task is suspended. The
 * executor is a QObject child of the service, which ties its lifetime to the service, and both
 * import paths end in the same order: result, callback, return.
 */
#include "domain/services/dataset_import_service.h"

#include "domain/repositories/i_product_repository.h"
#include "domain/services/catalog_file_reader.h"

namespace korvala {

DatasetImportService::DatasetImportService(std::shared_ptr<IProductRepository> repository, DatasetImportTarget target,
                                           QString imagesFolder, std::function<void()> afterImport, const Clock& clock,
                                           QObject* parent)
    : QObject(parent),
      repository_(std::move(repository)),
      executor_(new DatasetImportExecutor(std::move(target), std::move(imagesFolder), clock, this)),
      afterImport_(std::move(afterImport)) {}

DatasetImportService::~DatasetImportService() = default;

QCoro::Task<ParsedCatalogData> DatasetImportService::analyzeFile(QString path, CatalogProgress progress) {
    QCoro::Task<ParsedCatalogData> analysis = executor_->reader().analyzeFile(std::move(path), std::move(progress));
    ParsedCatalogData data = co_await std::move(analysis);
    co_return data;
}

QCoro::Task<DatasetImportExecutor::Result> DatasetImportService::importFromFile(QString path, CatalogProgress progress,
                                                                                ImportStrategy strategy, bool isCloudCatalog) {
    QCoro::Task<DatasetImportExecutor::Result> import =
        executor_->importFromFile(std::move(path), std::move(progress), strategy, isCloudCatalog);
    // An exception from the executor leaves the coroutine here, so the callback is skipped and the
    // caller receives the error.
    DatasetImportExecutor::Result result = co_await std::move(import);
    // Reached only while the executor, and so this service, is alive.
    const std::function<void()> after = afterImport_;
    // The local copy is called because the callback may destroy this service, and the member with
    // it. Nothing after this call reads a member; the result lives in the coroutine frame.
    if (after) after();
    co_return result;
}

QCoro::Task<DatasetImportExecutor::Result> DatasetImportService::importFromZip(QByteArray zip, CatalogProgress progress,
                                                                               ImportStrategy strategy,
                                                                               QMap<QString, QString> extractedImagePaths,
                                                                               bool isCloudCatalog) {
    QCoro::Task<DatasetImportExecutor::Result> import = executor_->importFromZip(
        std::move(zip), std::move(progress), strategy, std::move(extractedImagePaths), isCloudCatalog);
    DatasetImportExecutor::Result result = co_await std::move(import);
    const std::function<void()> after = afterImport_;
    if (after) after();
    co_return result;
}

QCoro::Task<QByteArray> DatasetImportService::exportToZip(std::function<void(double)> progress) {
    QCoro::Task<QByteArray> writing = executor_->exportToZip(std::move(progress));
    QByteArray zip = co_await std::move(writing);
    co_return zip;
}

}  // namespace korvala
