#pragma once

#include "domain/repositories/i_report_repository.h"
#include "domain/services/report_service.h"
#include "platform/state/provider_container.h"

namespace korvala {

namespace report_providers_detail {
std::shared_ptr<IReportRepository> createRepository(Ref& ref);
std::shared_ptr<ReportService> createService(Ref& ref);
}  // namespace report_providers_detail

// The core file's report repository when the shop runs on it, else one over the legacy file;
// null while no database is open.
inline const Provider<IReportRepository> reportRepositoryProvider{QStringLiteral("reportRepositoryProvider"),
                                                                  report_providers_detail::createRepository};
inline const Provider<ReportService> reportServiceProvider{QStringLiteral("reportServiceProvider"),
                                                           report_providers_detail::createService};

}  // namespace korvala
