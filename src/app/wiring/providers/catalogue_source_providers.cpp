#include "providers/catalogue_source_providers.h"

#include "infrastructure/database/database_manager.h"
#include "infrastructure/network/api_client.h"
#include "infrastructure/services/cloud_catalog_service.h"
#include "infrastructure/services/dataset_loader_service.h"
#include "platform/keep_alive.h"
#include "platform/state/provider_container.h"
#include "providers/database_providers.h"
#include "providers/network_providers.h"
#include "providers/shared_preferences_providers.h"

namespace korvala::catalogue_source_provider_detail {

std::shared_ptr<DatasetLoaderService> createDatasetLoader(Ref& ref) {
    const std::shared_ptr<DatabaseManager> manager = ref.watch(databaseManagerProvider);
    auto loader = std::make_shared<DatasetLoaderService>(ref.watch(sharedPreferencesProvider), *manager);
    return keeping(std::move(loader), manager);
}

std::shared_ptr<CloudCatalogService> createCloudCatalogService(Ref& ref) {
    return korvala::createCloudCatalogService(ref.watch(apiClientProvider));
}

}  // namespace korvala::catalogue_source_provider_detail
