#pragma once

#include <QPointer>
#include <QWidget>
#include <array>
#include <memory>

#include "config/router.h"
#include "platform/state/state_notifier.h"

class QStackedWidget;
class QTabBar;

namespace korvala {

class AppNotificationHost;
class ProviderContainer;
class RealtimeAutoSync;

// The frame with the five tabs (home, sales, orders, customers, products) that the router
// shows for their locations. Each tab's page comes from the router's registration for the
// tab's path, built the first time the tab is shown; a neutral page stands until then.
// Choosing a tab (mouse, or the keyboard on the focused tab bar) opens its location, and so
// does setting activeShellIndexProvider; the redirect may send the user elsewhere.
//
// While shown it keeps the realtime auto-sync, and it turns the print queue's failures and
// checks into notices that open "/hardware". Main thread; container and router outlive it.
class AppShell final : public QWidget, public RouterShell {
    Q_OBJECT
public:
    static constexpr int tabCount = 5;

    // `notifications` null: the process-wide host.
    AppShell(ProviderContainer& container, Router& router, QWidget* parent = nullptr,
             AppNotificationHost* notifications = nullptr);
    ~AppShell() override;

    QWidget* shellWidget() override { return this; }
    void showBranch(const RouteState& state) override;

    QTabBar* tabBar() const { return tabs_; }
    // The page of a tab: its registered page once built, else the neutral one.
    QWidget* tabPage(int index) const;
    int shownIndex() const { return shownIndex_; }

    // The tab labels, in index order.
    static const std::array<QString, tabCount>& tabLabels();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void openTab(int index);
    void followPrintQueue();

    ProviderContainer& container_;
    Router& router_;
    AppNotificationHost& notifications_;
    QTabBar* tabs_;
    QStackedWidget* pages_;
    std::array<QPointer<QWidget>, tabCount> tabPages_{};
    std::array<bool, tabCount> isRegisteredPage_{};
    int shownIndex_ = -1;
    bool isShowing_ = false;
    ListenerSubscription indexSubscription_;
    std::shared_ptr<RealtimeAutoSync> realtimeAutoSync_;
};

}  // namespace korvala
