#pragma once

#include <memory>
#include <optional>

#include "infrastructure/sync_v4/sync_state.h"
#include "platform/state/state_notifier.h"
#include "presentation/controllers/dashboard_controller.h"

namespace korvala {

class ProviderContainer;

struct HomePageState {
    enum class Body { loading, data, error };
    Body body = Body::loading;
    // The last result that arrived; kept on screen while a reload runs.
    std::shared_ptr<const DashboardValue> shown;
    // 0 the latest orders, 1 the latest sales.
    int feedTab = 0;
    bool operator==(const HomePageState&) const = default;
};

// The home page's rules without its widgets: what the body shows, the feed's tab, and when
// the figures are read again (after the first frame, on "Yenile", F5 and "Tekrar Dene", after
// a sync pass that brought changes). Lives as long as the page, also behind other tabs.
// `sync` may be null (no scheduler) and must outlive the controller; main thread.
class HomePageController final : public StateNotifier<HomePageState> {
public:
    static inline const QString tag = QStringLiteral("[HomePage]");

    HomePageController(ProviderContainer& container, StateNotifier<SyncState>* sync);

    // The first frame is on screen: every new page reads the figures once more, even though
    // the provider keeps them. Later calls do nothing.
    void afterFirstFrame();
    void reload();
    void selectFeedTab(int tab);

private:
    void show(const std::shared_ptr<const DashboardValue>& value);
    void followSync(const SyncState& next);

    ProviderContainer& container_;
    std::optional<SyncState> lastSync_;
    bool isFirstFrameSeen_ = false;
    ListenerSubscription dashboardSubscription_;
    ListenerSubscription syncSubscription_;
};

}  // namespace korvala
