#pragma once

#include <memory>
#include <optional>

#include "core_next/infrastructure/services/dashboard_service.h"
#include "platform/state/async_value.h"
#include "platform/state/provider.h"

namespace korvala {

class SessionCleanupCoordinator;
struct SyncState;

using DashboardValue = AsyncValue<DashboardData>;

namespace dashboard_controller_detail {
std::shared_ptr<const DashboardValue> load(Ref& ref);
}  // namespace dashboard_controller_detail

// The home page's one load. The reads run one after another on this thread, so every figure
// comes from the same state of the file. Kept until invalidated: by the writers (by this
// name), the sync pass, the session clean-up, and a rebuilt dashboard service; a failure of
// the service, or no database open, is the error state.
inline const Provider<const DashboardValue> dashboardProvider{QStringLiteral("dashboardProvider"),
                                                             dashboard_controller_detail::load};

// A sign-out or a change of user or company drops the figures.
void registerDashboardSessionCleanup(SessionCleanupCoordinator& coordinator);

// Whether a change of the sync state should reload the figures: only a pass that went from
// syncing to success and brought at least one change.
bool isSyncReload(const std::optional<SyncState>& previous, const SyncState& next);

}  // namespace korvala
