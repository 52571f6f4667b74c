/*
 * Keeps the home page's state in step with the dashboard provider. A reload only invalidates the
 * provider; the result comes back through the subscription into `show`, which publishes it.
 */
#include "presentation/controllers/home_page_controller.h"

#include <QDebug>

#include "platform/state/provider_container.h"

namespace korvala {

HomePageController::HomePageController(ProviderContainer& container, StateNotifier<SyncState>* sync)
    : StateNotifier<HomePageState>(HomePageState{}), container_(container) {
    // Read before listening, so that a result the provider already holds is shown at once.
    show(container_.read(dashboardProvider));
    dashboardSubscription_ =
        container_.listen(dashboardProvider, [this](const std::shared_ptr<const DashboardValue>& value) { show(value); });
    if (sync) {
        // The state at opening is the baseline the first sync change is compared with.
        lastSync_ = sync->state();
        syncSubscription_ = sync->addListener([this](const SyncState& next) { followSync(next); }, false);
    }
}

void HomePageController::afterFirstFrame() {
    if (isFirstFrameSeen_) return;
    isFirstFrameSeen_ = true;
    reload();
}

void HomePageController::reload() { container_.invalidate(dashboardProvider); }

void HomePageController::selectFeedTab(int tab) {
    HomePageState next = state();
    // Anything other than 1 falls back to the orders tab.
    next.feedTab = tab == 1 ? 1 : 0;
    setState(std::move(next));
}

void HomePageController::show(const std::shared_ptr<const DashboardValue>& value) {
    if (!value || value->isLoading()) return;  // what is shown stays until a result arrives
    HomePageState next = state();
    next.shown = value;
    next.body = value->hasError() ? HomePageState::Body::error : HomePageState::Body::data;
    if (value->hasError()) qWarning().noquote() << tag << "Ana sayfa verileri alınamadı:" << value->errorMessage();
    setState(std::move(next));
}

void HomePageController::followSync(const SyncState& next) {
    // The new state is stored whether or not a reload follows, so each change is compared with the
    // one directly before it.
    const std::optional<SyncState> previous = std::exchange(lastSync_, next);
    if (isSyncReload(previous, next)) reload();
}

}  // namespace korvala
