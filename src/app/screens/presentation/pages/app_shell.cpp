/*
 * Turns tab choices into router locations and shows whatever branch the router settles on. A
 * change of the bar or of activeShellIndexProvider goes through openTab() to the router, and the
 * page appears when the router calls showBranch(), which then writes the index back to the bar,
 * the stack and the provider. These write-backs would trigger the same listeners again, so
 * isShowing_ is raised around them and shownIndex_ records the tab on view. Print queue events
 * take a separate path, from the coordinator's signal to the notification host.
 */
#include "presentation/pages/app_shell.h"

#include <QDebug>
#include <QLabel>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

#include "infrastructure/printing/print_queue_coordinator.h"
#include "platform/state/provider_container.h"
#include "presentation/controllers/print_notices.h"
#include "presentation/widgets/app_notification_host.h"
#include "presentation/widgets/deferred_rebuild.h"
#include "providers/printing_providers.h"
#include "providers/shell_providers.h"
#include "providers/sync_providers.h"

namespace korvala {

namespace {

// The location of each tab, from the route table.
QString branchPattern(int index) {
    // The first route carrying the index wins; an index that no route carries falls back to the
    // root location.
    for (const RouteDefinition& route : routeTable()) {
        if (route.shellIndex == index) return route.pattern;
    }
    return QStringLiteral("/");
}

QWidget* neutralTabPage(const QString& label) {
    auto* page = new QLabel(label);
    page->setObjectName(QStringLiteral("shellNeutralPage"));
    page->setAlignment(Qt::AlignCenter);
    return page;
}

}  // namespace

const std::array<QString, AppShell::tabCount>& AppShell::tabLabels() {
    // Built once, on first use. The array size is tied to tabCount: an extra label fails to
    // compile, while a missing one would leave an empty tab text.
    static const std::array<QString, tabCount> labels{QStringLiteral("Ana Sayfa"), QStringLiteral("Satış"),
                                                      QStringLiteral("Siparişler"), QStringLiteral("Müşteriler"),
                                                      QStringLiteral("Ürünler")};
    return labels;
}

// Opens no location itself: shownIndex_ stays -1 and the first neutral page is on view until the
// router calls showBranch().
AppShell::AppShell(ProviderContainer& container, Router& router, QWidget* parent, AppNotificationHost* notifications)
    : QWidget(parent),
      container_(container),
      router_(router),
      notifications_(notifications ? *notifications : AppNotificationHost::instance()),
      tabs_(new QTabBar(this)),
      pages_(new QStackedWidget(this)) {
    setObjectName(QStringLiteral("appShell"));
    tabs_->setObjectName(QStringLiteral("shellTabs"));
    tabs_->setExpanding(false);
    tabs_->setDrawBase(true);
    // Tab reaches the bar; the arrow keys then move between tabs.
    tabs_->setFocusPolicy(Qt::StrongFocus);
    // Big enough to hit at a counter; colours come from the application's sheet.
    tabs_->setStyleSheet(QStringLiteral(
        "QTabBar#shellTabs::tab { min-height: 40px; min-width: 96px; padding: 0 18px; border: none;"
        " border-bottom: 3px solid transparent; }"
        "QTabBar#shellTabs::tab:selected { border-bottom-color: palette(highlight); font-weight: 600; }"
        "QTabBar#shellTabs::tab:hover:!selected { background: palette(alternate-base); }"));
    for (int index = 0; index < tabCount; ++index) {
        tabs_->addTab(tabLabels()[static_cast<std::size_t>(index)]);
        // The label starts without a parent; adding it to the stack makes the stack its owner.
        QWidget* page = neutralTabPage(tabLabels()[static_cast<std::size_t>(index)]);
        tabPages_[static_cast<std::size_t>(index)] = page;
        pages_->addWidget(page);
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(tabs_);
    layout->addWidget(pages_, 1);

    // Connected after the tabs are added, because adding the first tab to an empty bar already
    // emits currentChanged(0) and would open a location during construction.
    connect(tabs_, &QTabBar::currentChanged, this, [this](int index) {
        if (!isShowing_ && index >= 0) openTab(index);
    });
    // A click leaves the keyboard with the tab's page, where its own keys (the counter's F-keys)
    // work; a bar reached with Tab keeps the focus, so the arrow keys go on moving along it.
    connect(tabs_, &QTabBar::tabBarClicked, this, [this] {
        // Waits for the next pass of the event loop, so shownIndex_ is read after the click's tab
        // change has been handled. After a refused change the focus goes to the page still on
        // view.
        QTimer::singleShot(0, this, [this] {
            if (QWidget* page = tabPage(shownIndex_)) page->setFocus(Qt::MouseFocusReason);
        });
    });
    const auto activeIndex = container_.read(activeShellIndexProvider.notifier);
    indexSubscription_ = activeIndex->addListener(
        [this](const int& index) {
            if (!isShowing_ && index != shownIndex_) openTab(index);
        },
        false);
    // Holding the shared pointer keeps this object alive as long as the shell exists.
    realtimeAutoSync_ = container_.read(realtimeAutoSyncProvider);
    followPrintQueue();
}

AppShell::~AppShell() = default;

void AppShell::showEvent(QShowEvent* event) {
    // The layout keeps the bar's height from before the sheets were applied.
    tabs_->updateGeometry();
    QWidget::showEvent(event);
}

QWidget* AppShell::tabPage(int index) const {
    if (index < 0 || index >= tabCount) return nullptr;
    return tabPages_[static_cast<std::size_t>(index)];
}

void AppShell::openTab(int index) {
    // The index can come from the provider, which other code may set, so values outside 0 to 4 are
    // dropped here.
    if (index < 0 || index >= tabCount) return;
    router_.go(branchPattern(index));
    // Refused by the redirect to where we already were: the bar shows the tab again.
    if (shownIndex_ >= 0 && tabs_->currentIndex() != shownIndex_) {
        // Example: tab 1 is shown and tab 3 is clicked, but the router stays on 1. The bar is at
        // 3, so it is set back to 1, with isShowing_ raised so that this does not open tab 1
        // again.
        isShowing_ = true;
        tabs_->setCurrentIndex(shownIndex_);
        isShowing_ = false;
    }
}

void AppShell::showBranch(const RouteState& state) {
    // state.route must be set. A route without a valid tab index returns before anything changes.
    const int index = state.route->shellIndex;
    if (index < 0 || index >= tabCount) return;
    const auto slot = static_cast<std::size_t>(index);
    isShowing_ = true;
    // A tab whose page is missing, whose factory throws or whose factory returns null keeps its
    // neutral page and stays unmarked, so the next visit tries again.
    if (!isRegisteredPage_[slot]) {
        if (const Router::PageFactory* factory = router_.pageFactory(state.route->pattern)) {
            QWidget* page = nullptr;
            try {
                page = (*factory)(state);
            } catch (const std::exception& error) {
                qWarning().noquote() << "[AppShell] page of" << state.location << "failed:" << error.what();
            }
            if (page) {
                QWidget* neutral = tabPages_[slot];
                // Inserting before removing keeps each page at its tab's index: for index 2 the
                // stack goes from 0 1 N 3 4 to 0 1 P N 3 4 and then to 0 1 P 3 4. removeWidget()
                // does not delete the neutral page, so it is discarded separately.
                pages_->insertWidget(index, page);
                pages_->removeWidget(neutral);
                discardLater(neutral);
                tabPages_[slot] = page;
                isRegisteredPage_[slot] = true;
            }
        }
    }
    // Set before the bar and the provider change, so whoever is notified by them already reads the
    // new index.
    shownIndex_ = index;
    tabs_->setCurrentIndex(index);
    pages_->setCurrentWidget(tabPages_[slot]);
    container_.read(activeShellIndexProvider.notifier)->setState(index);
    isShowing_ = false;
}

void AppShell::followPrintQueue() {
    std::shared_ptr<PrintQueueCoordinator> coordinator;
    try {
        coordinator = container_.read(printQueueCoordinatorProvider);
    } catch (const std::exception& error) {
        qWarning().noquote() << "[AppShell] print queue unavailable:" << error.what();
    }
    // A failed read and a null coordinator end alike: the shell works on without print notices.
    if (!coordinator) return;
    connect(coordinator.get(), &PrintQueueCoordinator::eventPublished, this, [this](const PrintCoordinatorEvent& event) {
        // The callbacks below travel inside the notice and may run after the shell is gone, so
        // they hold a guarded pointer and test it instead of capturing this.
        QPointer<AppShell> self(this);
        const auto openHardware = [self] {
            if (self) self->router_.push(QStringLiteral("/hardware"));
        };
        const auto resend = [self, openHardware](const QString& jobId) {
            if (!self) return;
            std::shared_ptr<PrintingRepository> repository;
            std::shared_ptr<PrintingRuntime> runtime;
            try {
                // Read when the user asks for the resend, not when the notice is made. The
                // repository comes first because nothing can be resent without it; if just the
                // runtime fails, the resend goes ahead with a null runtime.
                repository = self->container_.read(printingRepositoryProvider);
                runtime = self->container_.read(printingRuntimeProvider);
            } catch (const std::exception& error) {
                qWarning().noquote() << "[AppShell] print queue unavailable:" << error.what();
            }
            if (!repository) return;
            resendFromNotice(
                repository, runtime, jobId,
                [self](AppNotice notice) {
                    if (self) self->notifications_.post(std::move(notice));
                },
                openHardware);
        };
        std::optional<AppNotice> notice = printNoticeFor(event, openHardware, resend);
        // An event that calls for no notice gives an empty optional and is passed over.
        if (notice) notifications_.post(std::move(*notice));
    });
}

}  // namespace korvala
