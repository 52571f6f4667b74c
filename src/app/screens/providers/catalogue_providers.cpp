/*
 * Makes the import service and its controller for the catalogue providers, pointing the service at
 * the database file behind the current product repository.
 */
#include "providers/catalogue_providers.h"

#include <QDir>

#include "core_next/infrastructure/repositories/core_next_product_repository.h"
#include "domain/services/dataset_import_service.h"
#include "infrastructure/database/database_manager.h"
#include "platform/known_folders.h"
#include "platform/state/provider_container.h"
#include "presentation/controllers/dataset_import_controller.h"
#include "providers/database_providers.h"
#include "providers/product_providers.h"
#include "providers/product_repository_providers.h"

namespace korvala::catalogue_provider_detail {

// Watching the repository ties the service to it: a new repository means a new target. The
// database manager is watched only in the legacy branch.
std::shared_ptr<DatasetImportService> datasetImportService(Ref& ref) {
    std::shared_ptr<IProductRepository> repository = ref.watch(productRepositoryProvider);
    DatasetImportTarget target;
    // The repository's actual type picks the engine. A core repository brings its own path; any
    // other leaves the target's default engine in place.
    if (const auto core = std::dynamic_pointer_cast<CoreNextProductRepository>(repository)) {
        target.engine = DatasetImportTarget::Engine::core;
        target.databasePath = core->databasePath();
    } else {
        // Opened (made, upgraded) here: the import's own connection only opens an existing file.
        target.databasePath = ref.watch(databaseManagerProvider)->getDatabase().path();
    }
    const QString images = QDir(KnownFolders::applicationSupport()).filePath(QStringLiteral("product_images"));
    // The callback outlives this call and its Ref, so it keeps the container's address instead.
    ProviderContainer* const container = &ref.container();
    return std::make_shared<DatasetImportService>(std::move(repository), std::move(target), images,
                                                  [container] { announceProductsReplaced(*container); },
                                                  SystemClock::instance());
}

std::shared_ptr<DatasetImportController> datasetImportController(Ref& ref) {
    return std::make_shared<DatasetImportController>(ref.container());
}

}  // namespace korvala::catalogue_provider_detail
