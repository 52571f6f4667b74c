#pragma once

#include <memory>

#include "platform/state/provider.h"

namespace korvala {

class CloudCatalogService;
class DatasetLoaderService;

namespace catalogue_source_provider_detail {
std::shared_ptr<DatasetLoaderService> createDatasetLoader(Ref& ref);
std::shared_ptr<CloudCatalogService> createCloudCatalogService(Ref& ref);
}  // namespace catalogue_source_provider_detail

// The mounted product dataset's owner; the start-up overrides it with the instance it mounted,
// so every reader shares one.
inline const Provider<DatasetLoaderService> datasetLoaderServiceProvider{
    QStringLiteral("datasetLoaderServiceProvider"), catalogue_source_provider_detail::createDatasetLoader};

// The ready cloud catalogue, over the one API client.
inline const Provider<CloudCatalogService> cloudCatalogServiceProvider{
    QStringLiteral("cloudCatalogServiceProvider"), catalogue_source_provider_detail::createCloudCatalogService};

}  // namespace korvala
