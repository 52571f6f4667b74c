#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <functional>

#include "domain/services/dataset_import_executor.h"

namespace korvala {

// What one catalogue export needs, copied to its worker.
struct CatalogueExportJob {
    DatasetImportTarget target;
    QString supportFolder;  // holds "product_images"
    QString workFolder;     // where the workbook is built (the private export folder)
};

namespace catalogue_export {

inline const QString kWorkbookName = QStringLiteral("market_data_catalog.xlsx");
inline const QString kSheetName = QStringLiteral("market_data_catalog");
inline const QString kArchiveFailed = QStringLiteral("ZIP arşivi oluşturulamadı.");

// "images/<id>.jpg" with the id reduced to a plain file name the import accepts; empty when
// nothing usable is left.
QString pictureEntryName(const QString& productId);

// Worker thread: the active products of the target's file, on a read connection of its own,
// as an archive the catalogue import reads back. `post` takes the fraction done.
QByteArray writeArchive(const CatalogueExportJob& job, const std::function<void(double)>& post, const std::atomic_bool& stop);

}  // namespace catalogue_export
}  // namespace korvala
