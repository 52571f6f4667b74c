#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <functional>
#include <memory>

#include "domain/services/dataset_import_executor.h"

namespace korvala {

class IProductRepository;

// The catalogue import of the database that serves the shop: the analysis the wizard previews
// and the import itself. Main thread; its provider builds it anew when the repository changes.
class DatasetImportService : public QObject {
public:
    // `afterImport` runs once per successful import, after the last file is in place (the
    // product lists read again, a sync asked for); it may end this service.
    DatasetImportService(std::shared_ptr<IProductRepository> repository, DatasetImportTarget target, QString imagesFolder,
                         std::function<void()> afterImport, const Clock& clock, QObject* parent = nullptr);
    ~DatasetImportService() override;

    QCoro::Task<ParsedCatalogData> analyzeFile(QString path, CatalogProgress progress);
    QCoro::Task<DatasetImportExecutor::Result> importFromFile(QString path, CatalogProgress progress, ImportStrategy strategy,
                                                              bool isCloudCatalog);
    QCoro::Task<DatasetImportExecutor::Result> importFromZip(QByteArray zip, CatalogProgress progress, ImportStrategy strategy,
                                                             QMap<QString, QString> extractedImagePaths, bool isCloudCatalog);

    QCoro::Task<QByteArray> exportToZip(std::function<void(double)> progress);

    const std::shared_ptr<IProductRepository>& repository() const { return repository_; }
    DatasetImportExecutor& executor() const { return *executor_; }

private:
    const std::shared_ptr<IProductRepository> repository_;
    DatasetImportExecutor* const executor_;  // child
    const std::function<void()> afterImport_;
};

}  // namespace korvala
