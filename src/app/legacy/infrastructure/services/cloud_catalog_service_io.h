#pragma once

#include <memory>

#include "infrastructure/services/cloud_catalog_service.h"

namespace korvala {

// Downloads through a network client of its own per call, so one download never shares a
// connection pool or a limit with the API client's requests.
class IoCloudCatalogService final : public CloudCatalogService {
public:
    static inline const QString descriptionPath = QStringLiteral("/catalogs/ready");
    static inline const QString archivePath = QStringLiteral("/catalogs/ready/download");
    static inline const QString filePrefix = QStringLiteral("korvala-hazir-katalog-");

    IoCloudCatalogService(std::shared_ptr<ApiClient> apiClient, CloudCatalogLimits limits);

    QCoro::Task<CloudCatalogMetadata> fetchMetadata() override;
    QCoro::Task<CloudCatalogDownload> download(Progress progress) override;
    QCoro::Task<> cleanup(QString path) override;

private:
    const std::shared_ptr<ApiClient> apiClient_;
    const CloudCatalogLimits limits_;
};

}  // namespace korvala
