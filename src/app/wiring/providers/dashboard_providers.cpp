/*
 * Builds the dashboard repository, taking the core slot first and otherwise one over the legacy
 * gateway, and the service on top of it; without either source both are null, so readers must
 * check.
 */
#include "providers/dashboard_providers.h"

#include "infrastructure/repositories/sqlite_dashboard_repository.h"
#include "providers/core_next_providers.h"
#include "providers/database_providers.h"

namespace korvala::dashboard_providers_detail {

std::shared_ptr<IDashboardRepository> createRepository(Ref& ref) {
    if (std::shared_ptr<IDashboardRepository> core = ref.watch(coreNextDashboardRepositoryProvider)) return core;
    const std::shared_ptr<DbGateway> gateway = ref.watch(dbGatewayProvider);
    if (!gateway) return nullptr;
    auto dashboard = std::make_shared<SqliteDashboardRepository>(*gateway);
    // The repository refers to the gateway, so it holds it.
    return std::shared_ptr<IDashboardRepository>(dashboard.get(), [dashboard, gateway](IDashboardRepository*) {});
}

std::shared_ptr<DashboardService> createService(Ref& ref) {
    // Goes through the provider, not createRepository, so the service works on the same repository
    // instance as other readers.
    const std::shared_ptr<IDashboardRepository> repository = ref.watch(dashboardRepositoryProvider);
    return repository ? std::make_shared<DashboardService>(repository) : nullptr;
}

}  // namespace korvala::dashboard_providers_detail
