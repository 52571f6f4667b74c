/*
 * Connects the end-of-day actions to the container and drops the day reports on session cleanup.
 * The services read their providers when called, so they see the repository and user of that
 * moment. They and the cleanup keep the container by address, so it must outlive both.
 */
#include "providers/end_of_day_cash_providers.h"

#include "domain/events/cash_drawer_events.h"
#include "domain/events/event_publisher.h"
#include "presentation/controllers/list_controller_support.h"
#include "presentation/controllers/session_cleanup_coordinator.h"
#include "providers/auth_providers.h"
#include "providers/end_of_day_providers.h"
#include "providers/event_providers.h"

namespace korvala {

namespace end_of_day_cash_detail {

std::shared_ptr<EndOfDayActions> actions(Ref& ref) {
    ProviderContainer* const container = &ref.container();
    EndOfDayActionsServices services;
    services.repository = [container] { return container->read(endOfDayRepositoryProvider); };
    services.currentUser = [container] { return container->read(currentUserProvider); };
    // Holds only the container: the report's reload may end the screen that wrote.
    services.afterWrite = [container](QDate day) {
        // Only the written day's report is dropped. This comes before the event, so that a
        // subscriber reading the report while it handles the event does not meet the cached one.
        endOfDayReportProvider.invalidate(*container, day);
        CashDrawerChangedEvent changed;
        changed.dayKey = EndOfDayActions::dayKeyOf(day);
        container->read(eventPublisherProvider)->publish(std::move(changed));
        requestSyncAfterWrite(*container);
    };
    return std::make_shared<EndOfDayActions>(std::move(services));
}

}  // namespace end_of_day_cash_detail

ListenerSubscription registerEndOfDaySessionCleanup(ProviderContainer& container,
                                                    SessionCleanupCoordinator& coordinator) {
    return coordinator.registerCleanup(QStringLiteral("endOfDayReports"),
                                       [&container] { endOfDayReportProvider.invalidateAll(container); });
}

}  // namespace korvala
