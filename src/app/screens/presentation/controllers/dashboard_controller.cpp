/*
 * Loads the home page figures through the watched dashboard service and hands back one shared
 * value, holding either the data or an error to show.
 */
#include "presentation/controllers/dashboard_controller.h"

#include "infrastructure/sync_v4/sync_state.h"
#include "platform/state/provider_container.h"
#include "presentation/controllers/controller_errors.h"
#include "presentation/controllers/session_cleanup_coordinator.h"
#include "providers/dashboard_providers.h"

namespace korvala {

namespace dashboard_controller_detail {

std::shared_ptr<const DashboardValue> load(Ref& ref) {
    // The watch is inside the try, so an exception thrown while getting the service becomes an
    // error value just like one from the read itself.
    try {
        const std::shared_ptr<DashboardService> service = ref.watch(dashboardServiceProvider);
        if (!service) return std::make_shared<const DashboardValue>(DashboardValue::error(QStringLiteral("Veritabanı açık değil.")));
        return std::make_shared<const DashboardValue>(DashboardValue::data(service->getDashboardData()));
    } catch (const std::exception& error) {
        return std::make_shared<const DashboardValue>(DashboardValue::error(userMessageOf(error), std::current_exception()));
    }
}

}  // namespace dashboard_controller_detail

void registerDashboardSessionCleanup(SessionCleanupCoordinator& coordinator) {
    coordinator.registerPerUserProvider(dashboardProvider);
}

bool isSyncReload(const std::optional<SyncState>& previous, const SyncState& next) {
    // With no previous state there is no finished pass to react to. A missing count is taken as 0,
    // so syncing to success with no count gives false and with 3 gives true.
    if (!previous || previous->status != SyncStatus::syncing) return false;
    return next.status == SyncStatus::success && next.lastSyncedCount.value_or(0) > 0;
}

}  // namespace korvala
