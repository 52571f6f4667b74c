#include "providers/report_providers.h"

#include "infrastructure/repositories/sqlite_report_repository.h"
#include "providers/core_next_providers.h"
#include "providers/database_providers.h"

namespace korvala::report_providers_detail {

std::shared_ptr<IReportRepository> createRepository(Ref& ref) {
    if (std::shared_ptr<SqliteReportRepository> core = ref.watch(coreNextReportRepositoryProvider)) return core;
    const std::shared_ptr<DbGateway> gateway = ref.watch(dbGatewayProvider);
    if (!gateway) return nullptr;
    auto reports = std::make_shared<SqliteReportRepository>(*gateway);
    // The repository refers to the gateway, so it holds it.
    return std::shared_ptr<IReportRepository>(reports.get(), [reports, gateway](IReportRepository*) {});
}

std::shared_ptr<ReportService> createService(Ref& ref) {
    const std::shared_ptr<IReportRepository> repository = ref.watch(reportRepositoryProvider);
    return repository ? std::make_shared<ReportService>(repository) : nullptr;
}

}  // namespace korvala::report_providers_detail
