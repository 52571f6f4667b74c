#pragma once

#include <memory>

#include "platform/state/provider.h"

namespace korvala {

class DatasetImportController;
class DatasetImportService;

namespace catalogue_provider_detail {
std::shared_ptr<DatasetImportService> datasetImportService(Ref& ref);
std::shared_ptr<DatasetImportController> datasetImportController(Ref& ref);
}  // namespace catalogue_provider_detail

// The catalogue import of whichever database the routing serves; built anew when the product
// repository changes. After an import the product lists are read again and a sync is asked for.
inline const Provider<DatasetImportService> datasetImportServiceProvider{
    QStringLiteral("datasetImportServiceProvider"), catalogue_provider_detail::datasetImportService};

// The screens' entry to the import and export above; one for the whole run.
inline const Provider<DatasetImportController> datasetImportControllerProvider{
    QStringLiteral("datasetImportControllerProvider"), catalogue_provider_detail::datasetImportController};

}  // namespace korvala
