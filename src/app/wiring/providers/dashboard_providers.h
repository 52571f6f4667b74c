#pragma once

#include "core_next/infrastructure/services/dashboard_service.h"
#include "platform/state/provider_container.h"

namespace korvala {

namespace dashboard_providers_detail {
std::shared_ptr<IDashboardRepository> createRepository(Ref& ref);
std::shared_ptr<DashboardService> createService(Ref& ref);
}  // namespace dashboard_providers_detail

// The core file's dashboard when the shop runs on it, else the legacy file's; null while no
// database is open.
inline const Provider<IDashboardRepository> dashboardRepositoryProvider{QStringLiteral("dashboardRepositoryProvider"),
                                                                        dashboard_providers_detail::createRepository};
inline const Provider<DashboardService> dashboardServiceProvider{QStringLiteral("dashboardServiceProvider"),
                                                                 dashboard_providers_detail::createService};

}  // namespace korvala
