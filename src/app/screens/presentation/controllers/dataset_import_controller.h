#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <functional>

#include "domain/models/import_strategy.h"
#include "domain/models/parsed_catalog_data.h"
#include "domain/services/dataset_import_executor.h"

namespace korvala {

class ProviderContainer;

// The screens' one way into the catalogue import and export of the database in use. Each call
// reads the service anew, so a database switched between two calls is the one served; it keeps
// the service alive until its own call ends. Main thread; `container` outlives it.
class DatasetImportController {
public:
    using ExportProgress = std::function<void(double fraction)>;

    explicit DatasetImportController(ProviderContainer& container);

    // The service's failures pass unchanged.
    QCoro::Task<ParsedCatalogData> analyzeFile(QString path, CatalogProgress progress);
    // After success only, the product screens are reset and read again.
    QCoro::Task<DatasetImportExecutor::Result> importFromFile(QString path, CatalogProgress progress,
                                                              ImportStrategy strategy, bool fromCloud);
    QCoro::Task<QByteArray> exportToZip(ExportProgress progress);

    // The products page's search and category filter cleared, then every product list and the
    // stock figures built again from the repository.
    void invalidateProductCaches();

private:
    ProviderContainer& container_;
};

}  // namespace korvala
