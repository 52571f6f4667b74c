/*
 * Hands catalogue analysis, import and export to the import service read from the provider
 * container. Each call keeps that service in a shared pointer in its own coroutine frame, moves
 * its arguments into the service's task and then awaits the task. An import goes on to
 * invalidateProductCaches, which empties the two product filters and marks the product providers
 * stale; analysis and export leave those providers alone.
 */
#include "presentation/controllers/dataset_import_controller.h"

#include <QDebug>
#include <memory>

#include "domain/services/dataset_import_service.h"
#include "platform/state/provider_container.h"
#include "providers/catalogue_providers.h"
#include "providers/product_providers.h"
#include "providers/product_repository_providers.h"

namespace korvala {

DatasetImportController::DatasetImportController(ProviderContainer& container) : container_(container) {}

QCoro::Task<ParsedCatalogData> DatasetImportController::analyzeFile(QString path, CatalogProgress progress) {
    const std::shared_ptr<DatasetImportService> service = container_.read(datasetImportServiceProvider);
    QCoro::Task<ParsedCatalogData> analysis = service->analyzeFile(std::move(path), std::move(progress));
    ParsedCatalogData data = co_await std::move(analysis);
    co_return data;
}

QCoro::Task<DatasetImportExecutor::Result> DatasetImportController::importFromFile(QString path, CatalogProgress progress,
                                                                                   ImportStrategy strategy, bool fromCloud) {
    const std::shared_ptr<DatasetImportService> service = container_.read(datasetImportServiceProvider);
    QCoro::Task<DatasetImportExecutor::Result> import =
        service->importFromFile(std::move(path), std::move(progress), strategy, fromCloud);
    DatasetImportExecutor::Result result = co_await std::move(import);
    // A failed import throws out of the await above, so this line is not reached and the filters
    // and lists stay as they were.
    invalidateProductCaches();
    co_return result;
}

QCoro::Task<QByteArray> DatasetImportController::exportToZip(ExportProgress progress) {
    const std::shared_ptr<DatasetImportService> service = container_.read(datasetImportServiceProvider);
    QCoro::Task<QByteArray> writing = service->exportToZip(std::move(progress));
    QByteArray zip = co_await std::move(writing);
    co_return zip;
}

void DatasetImportController::invalidateProductCaches() {
    // Both resets share one try: if the search reset throws, the category filter keeps its value,
    // and the invalidation below still runs.
    try {
        container_.read(productSearchQueryProvider.notifier)->setState(QString());
        container_.read(productCategoryFilterProvider.notifier)->setState(std::nullopt);
    } catch (const std::exception& error) {
        // The lists below are read again all the same.
        qDebug().noquote() << "[DatasetImportController] Filtreler sıfırlanamadı:" << error.what();
    }
    // Pointers to the common base let one loop handle providers and notifiers of different types.
    const ProviderBase* const stale[] = {&productRepositoryProvider,
                                         &productsControllerProvider.notifier,
                                         &salesProductsControllerProvider.notifier,
                                         &ordersProductsControllerProvider.notifier,
                                         &productInventorySummaryProvider,
                                         &allProductsProvider};
    for (const ProviderBase* provider : stale) {
        // A provider that does not exist in the container holds nothing stale, so it is passed
        // over.
        if (container_.exists(*provider)) container_.invalidate(*provider);
    }
}

}  // namespace korvala
