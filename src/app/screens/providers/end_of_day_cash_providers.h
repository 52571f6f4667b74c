#pragma once

#include <memory>

#include "platform/state/provider.h"
#include "platform/state/provider_container.h"
#include "presentation/controllers/end_of_day_controller.h"

namespace korvala {

class SessionCleanupCoordinator;

namespace end_of_day_cash_detail {
std::shared_ptr<EndOfDayActions> actions(Ref& ref);
}

// The drawer writes over the engine's repository; after each stored write the day's report
// is read again, `CashDrawerChangedEvent` names the day and a sync pass is asked for.
inline const Provider<EndOfDayActions> endOfDayActionsProvider{QStringLiteral("endOfDayActionsProvider"),
                                                               end_of_day_cash_detail::actions};

// Every day's report is dropped when the user or the company changes; ends with the
// subscription.
[[nodiscard]] ListenerSubscription registerEndOfDaySessionCleanup(ProviderContainer& container,
                                                                  SessionCleanupCoordinator& coordinator);

}  // namespace korvala
