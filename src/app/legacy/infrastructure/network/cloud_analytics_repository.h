#pragma once

#include <functional>
#include <memory>

#include "domain/repositories/i_cloud_analytics_repository.h"
#include "platform/documents/export_folder.h"
#include "platform/timestamp.h"

namespace korvala {

class ApiClient;

// The cloud's CSV reports over the shared client: "report-<type>-<epoch ms>.csv" in the export
// folder, the body as received, led by a UTF-8 BOM when it is UTF-8 without one.
class CloudAnalyticsRepository final : public ICloudAnalyticsRepository {
public:
    explicit CloudAnalyticsRepository(std::shared_ptr<ApiClient> client, ExportFolder folder = ExportFolder(),
                                      const Clock& clock = SystemClock::instance());

    QCoro::Task<QString> exportReportCsv(QString reportType) override;

private:
    std::shared_ptr<ApiClient> client_;
    ExportFolder folder_;
    const Clock* clock_;
};

}  // namespace korvala
