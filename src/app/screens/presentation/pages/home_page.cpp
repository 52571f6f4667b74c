/*
 * Shows the home page as a stack of three bodies: a spinner, the scrolled cards and an error view.
 * Controller states arrive in render, which picks the body and rebuilds the cards when the data,
 * the feed tab or the wide layout differs from what was last built. Cards are not updated in
 * place; buildContent makes a new set and replaces the old one. First show, width changes and
 * theme changes lead to render as well. What a card opens is decided by the callbacks in Options,
 * which applicationOptions ties to the router and the providers.
 */
#include "presentation/pages/home_page.h"

#include <QApplication>
#include <QDebug>
#include <QEvent>
#include <QPointer>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QKeyEvent>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "config/router.h"
#include "config/theme/pos_color_palette.h"
#include "domain/repositories/product_entity.h"
#include "infrastructure/sync_v4/sync_notifier.h"
#include "platform/guarded_task_runner.h"
#include "platform/state/provider_container.h"
#include "presentation/controllers/home_layout.h"
#include "presentation/controllers/home_view_model.h"
#include "presentation/pages/home/hero_executive_metrics.h"
#include "presentation/pages/home/home_dashboard_cards.h"
#include "presentation/pages/home/operations_feed.h"
#include "presentation/pages/home/order_pipeline_card.h"
#include "presentation/pages/home/quick_utilities_card.h"
#include "presentation/widgets/fast_collection_bottom_sheet.h"
#include "presentation/widgets/home/qr_order_scanner_dialog.h"
#include "presentation/widgets/pos_page_layout.h"
#include "presentation/widgets/pos_spinner.h"
#include "presentation/widgets/rbac_guard.h"
#include "domain/models/auth_user.h"
#include "providers/auth_providers.h"
#include "providers/order_providers.h"
#include "providers/sync_providers.h"

namespace korvala {

namespace {

// The signed-in user as the reports page's guard judges it; a user that cannot be read sees no
// money, as a refused one.
bool mayViewReports(ProviderContainer& container) {
    try {
        return isPermissionGranted(container.read(currentUserProvider).get(), Permission::reportsView);
    } catch (const std::exception& error) {
        qDebug().noquote() << "[HomePage] the signed-in user could not be read:" << error.what();
        return false;
    }
}

// Room under the last card for the floating button.
constexpr int kFloatingRoom = 88;

QString greenButtonStyle() {
    return QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 10px; padding: 10px 20px; "
                          "font-weight: 700; } QPushButton:focus { border: 2px solid %2; }")
        .arg(PosFixedColors::brandGreen.name(), PosFixedColors::brandGreen.darker(140).name());
}

}  // namespace

DashboardErrorView::DashboardErrorView(std::function<void()> retry, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("dashboardErrorView"));
    const PosColorPalette& colors = posColors(parent);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 48, 24, 48);
    column->setSpacing(12);
    column->addStretch(1);
    auto* icon = new QLabel(QStringLiteral("⚠"), this);
    icon->setAlignment(Qt::AlignCenter);
    icon->setStyleSheet(QStringLiteral("color: %1; font-size: 40px;").arg(PosFixedColors::dangerRed.name()));
    column->addWidget(icon);
    auto* heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("dashboardErrorTitle"));
    heading->setAlignment(Qt::AlignCenter);
    heading->setStyleSheet(QStringLiteral("color: %1; font-weight: 700; font-size: 17px;").arg(colors.textPrimary.name()));
    column->addWidget(heading);
    auto* text = new QLabel(line, this);
    text->setObjectName(QStringLiteral("dashboardErrorLine"));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    // Room for two text lines plus 4 pixels: a line spacing of 18 gives 40. The sheet set next
    // changes only the colour, so the measure holds.
    text->setMaximumHeight(text->fontMetrics().lineSpacing() * 2 + 4);
    text->setStyleSheet(QStringLiteral("color: %1;").arg(colors.textSecondary.name()));
    column->addWidget(text);
    retry_ = new QPushButton(QStringLiteral("⟳  Tekrar Dene"), this);
    retry_->setObjectName(QStringLiteral("dashboardRetry"));
    retry_->setCursor(Qt::PointingHandCursor);
    retry_->setStyleSheet(greenButtonStyle());
    connect(retry_, &QPushButton::clicked, this, [retry = std::move(retry)] {
        if (retry) retry();
    });
    column->addWidget(retry_, 0, Qt::AlignHCenter);
    column->addStretch(1);
}

// Widgets first, controller last: the state listener calls render, which needs stack_ and scroll_.
// The reload closures name controller_ before it exists, but run only on a later click or refresh.
HomePage::HomePage(ProviderContainer& container, Options options, QWidget* parent)
    : QWidget(parent), container_(container), options_(std::move(options)) {
    setObjectName(QStringLiteral("homePage"));
    stack_ = new QStackedWidget;
    loading_ = new QWidget(stack_);
    auto* loadingColumn = new QVBoxLayout(loading_);
    loadingColumn->addWidget(new PosSpinner(PosFixedColors::brandGreen, 36, loading_), 0, Qt::AlignCenter);
    // The order in which the three bodies are added fixes the indexes render uses: 0 spinner, 1
    // cards, 2 error.
    stack_->addWidget(loading_);
    scroll_ = new QScrollArea(stack_);
    scroll_->setObjectName(QStringLiteral("homeScroll"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->installEventFilter(this);
    stack_->addWidget(scroll_);
    auto* errorScroll = new QScrollArea(stack_);
    errorScroll->setWidgetResizable(true);
    errorScroll->setFrameShape(QFrame::NoFrame);
    error_ = new DashboardErrorView([this] { controller_->reload(); });
    errorScroll->setWidget(error_);
    stack_->addWidget(errorScroll);

    scanner_ = new QToolButton;
    scanner_->setObjectName(QStringLiteral("homeScannerButton"));
    scanner_->setText(QStringLiteral("▦"));
    scanner_->setFixedSize(56, 56);
    scanner_->setStyleSheet(QStringLiteral("QToolButton { background: %1; color: white; border: none; border-radius: 28px; "
                                           "font-size: 24px; } QToolButton:focus { border: 2px solid white; } "
                                           "QToolButton:disabled { background: #9AA5A0; }")
                                .arg(PosFixedColors::brandGreen.name()));
    if (options_.openScanner) {
        scanner_->setToolTip(scannerTip);
        scanner_->setCursor(Qt::PointingHandCursor);
        connect(scanner_, &QToolButton::clicked, this, [this] { options_.openScanner(this); });
    } else {
        scanner_->setEnabled(false);
        scanner_->setToolTip(home_view::unavailableTip);
    }
    scanner_->setAccessibleName(scannerTip);

    PosPageLayoutConfig config;
    config.title = title;
    config.onRefresh = [this] { controller_->reload(); };
    config.body = stack_;
    config.floatingButton = scanner_;
    layout_ = new PosPageLayout(std::move(config), this);
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->addWidget(layout_);

    // The controller gets a bare pointer to the sync state, which options_ keeps alive and which
    // may be null.
    controller_ = std::make_unique<HomePageController>(container_, options_.sync.get());
    stateSubscription_ = controller_->addListener([this](const HomePageState& state) { render(state); });
}

// Cancelling first means the controller's end can no longer call render. The controller then goes
// while options_, whose sync pointer it was given, still exists.
HomePage::~HomePage() {
    stateSubscription_.cancel();
    controller_.reset();
}

// Ties the page's actions to the application. The router is held through a QPointer, so a call
// after its end does nothing; the container is held by plain pointer and must outlive the page.
HomePage::Options HomePage::applicationOptions(ProviderContainer& container, Router& router) {
    Options options;
    QPointer<Router> routerPointer(&router);
    options.push = [routerPointer](const QString& location) {
        if (routerPointer) routerPointer->push(location);
    };
    options.go = [routerPointer](const QString& location) {
        if (routerPointer) routerPointer->go(location);
    };
    ProviderContainer* const held = &container;
    options.openQuickCollection = [held](QWidget* context) { FastCollectionBottomSheet::open(*held, context); };
    // openOrder is set only when there is an opener with a function in it; otherwise the feed's
    // order rows have no action. The closure shares ownership of the opener, so it lasts as long
    // as the page's options.
    if (const std::shared_ptr<OrderDetailsOpener> opener = container.read(orderDetailsOpenerProvider); opener && opener->open) {
        options.openOrder = [opener](QWidget* context, const QString& orderId) {
            GuardedTaskRunner::start(context, opener->open(context, orderId), HomePageController::tag + QStringLiteral(" order"));
        };
    }
    options.openScanner = [held](QWidget* context) {
        GuardedTaskRunner::start(context, QrOrderScannerDialog::show(context, *held),
                                 HomePageController::tag + QStringLiteral(" scanner"));
    };
    try {
        options.sync = container.read(syncProvider);
    } catch (const std::exception& error) {
        // Without the scheduler the page still shows and reloads by hand.
        qWarning().noquote() << HomePageController::tag << "sync state not followed:" << error.what();
    }
    return options;
}

void HomePage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (hasBeenShown_) return;
    // The cards wait for the first show, when the body knows its width.
    hasBeenShown_ = true;
    // Measured before render, because the cards are built for the layout isWide_ names. Later
    // shows skip all this; eventFilter follows the width from here on.
    isWide_ = HomeLayout::isWideBody(scroll_->width());
    render(controller_->state());
}

void HomePage::keyPressEvent(QKeyEvent* event) {
    // F5 reaches here from whichever card has the focus, as no card takes it.
    if (event->key() == Qt::Key_F5 && event->modifiers() == Qt::NoModifier) {
        event->accept();
        controller_->reload();
        return;
    }
    QWidget::keyPressEvent(event);
}

void HomePage::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    if (isFirstPaintSeen_) return;
    isFirstPaintSeen_ = true;
    // Once only, and through the event queue, so afterFirstFrame runs after this paint has
    // finished and not inside it. With this as context the call is dropped if the page is
    // destroyed first.
    QTimer::singleShot(0, this, [this] { controller_->afterFirstFrame(); });
}

void HomePage::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // A change of theme draws the cards in the new colours, on the next turn of the loop: the
    // change reaches every widget of the application in one pass, and cards replaced inside it
    // would be widgets that pass still visits.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
        // Forgetting what the cards were built from makes the next render build them again though
        // data, tab and width are unchanged.
        builtFrom_.reset();
        // Palette and style changes can come in a row; the flag folds them into one render. It is
        // cleared before that render, so a change arriving during it can queue another.
        if (!isThemeRenderQueued_ && controller_) {
            isThemeRenderQueued_ = true;
            QTimer::singleShot(0, this, [this] {
                isThemeRenderQueued_ = false;
                if (controller_) render(controller_->state());
            });
        }
    }
}

bool HomePage::eventFilter(QObject* watched, QEvent* event) {
    // The body's own width decides, not the viewport's: a scroll bar coming and going must
    // not switch the layout back and forth.
    if (watched == scroll_ && event->type() == QEvent::Resize && controller_ && hasBeenShown_) {
        const bool isWide = HomeLayout::isWideBody(scroll_->width());
        if (isWide != isWide_) {
            isWide_ = isWide;
            // Not inside the resize: the cards are replaced on the next turn of the loop.
            QTimer::singleShot(0, this, [this] { render(controller_->state()); });
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The one way to the cards, called for controller states and after show, width and theme changes.
// Loading and error only switch the stack, so cards built earlier stay behind it and come back
// without a rebuild if nothing they depend on has changed.
void HomePage::render(const HomePageState& state) {
    switch (state.body) {
        case HomePageState::Body::loading: stack_->setCurrentIndex(0); return;
        case HomePageState::Body::error: stack_->setCurrentIndex(2); return;
        case HomePageState::Body::data: break;
    }
    stack_->setCurrentIndex(1);
    if (!hasBeenShown_) return;
    // All three must match. Going from tab 0 to 1 on the same data therefore rebuilds the whole
    // set, as the feed gets its tab at construction.
    if (builtFrom_ == state.shown && builtTab_ == state.feedTab && isBuiltWide_ == isWide_) return;
    const std::optional<DashboardData>& data = state.shown->value();
    // Returns before the built values are recorded, so the next state is judged afresh and the old
    // cards stay until then.
    if (!data) return;
    // Recorded before building, so a render with the same state that comes in meanwhile stops at
    // the check above.
    builtFrom_ = state.shown;
    builtTab_ = state.feedTab;
    isBuiltWide_ = isWide_;
    buildContent(*data);
}

void HomePage::buildContent(const DashboardData& data) {
    // Focus and scroll position are read first, since setWidget deletes the old cards. With
    // nothing focused isAncestorOf gets null and gives false.
    const bool wasFeedFocused = feed_ && feed_->isAncestorOf(QApplication::focusWidget());
    const int scrollValue = scroll_->verticalScrollBar()->value();
    // These point into the content about to be deleted. All are cleared, so a card that the layout
    // leaves out this time reads as null and not as the old one.
    metrics_ = nullptr;
    feed_ = nullptr;
    pipeline_ = nullptr;
    banner_ = nullptr;
    utilities_ = nullptr;
    topProducts_ = nullptr;
    categories_ = nullptr;
    placed_.clear();
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("homeContent"));
    // content has no parent until setWidget, so it would not inherit the page's palette while the
    // cards are being made in it.
    content->setPalette(palette());
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 20, 20, kFloatingRoom);
    column->setSpacing(16);
    // The day's money is the reports' to show: a user they are closed to sees no amounts here.
    const bool showsMoney = mayViewReports(container_);
    metrics_ = new HeroExecutiveMetrics(data.summary, data.orderSummary, isWide_, content, showsMoney);
    column->addWidget(metrics_);
    const bool hasLowStock = !data.lowStockProducts.empty();
    const auto place = [this, &data, content](QBoxLayout* into, HomeSection which) {
        QWidget* card = section(which, data, content);
        into->addWidget(card);
        placed_.push_back(card);
    };
    if (isWide_) {
        const HomeLayout::Columns columns = HomeLayout::wideColumns(hasLowStock);
        auto* row = new QHBoxLayout;
        row->setSpacing(16);
        auto* left = new QVBoxLayout;
        left->setSpacing(16);
        auto* pair = new QHBoxLayout;
        pair->setSpacing(16);
        for (HomeSection which : columns.left) {
            const bool isPaired = which == HomeSection::topProducts || which == HomeSection::categoryRevenue;
            place(isPaired ? static_cast<QBoxLayout*>(pair) : left, which);
        }
        // Added after the loop, so the pair sits under the other left cards wherever columns.left
        // names its two.
        left->addLayout(pair);
        left->addStretch(1);
        auto* right = new QVBoxLayout;
        right->setSpacing(16);
        for (HomeSection which : columns.right) place(right, which);
        right->addStretch(1);
        row->addLayout(left, HomeLayout::wideLeftStretch);
        row->addLayout(right, HomeLayout::wideRightStretch);
        column->addLayout(row);
    } else {
        for (HomeSection which : HomeLayout::narrowOrder(hasLowStock)) place(column, which);
    }
    column->addStretch(1);
    // The old cards go with the old content; the new ones keep the reading position.
    scroll_->setWidget(content);
    content_ = content;
    // The bar limits the value to its range, so shorter content ends up at its bottom.
    scroll_->verticalScrollBar()->setValue(scrollValue);
    // The focused widget went with the old feed. Focus goes to the selected tab button, even if it
    // was on a row, so the keyboard stays in the feed after a switch.
    if (wasFeedFocused && feed_) feed_->tabButton(feed_->selectedTab())->setFocus(Qt::OtherFocusReason);
    // Tab reaches the floating button after the last card, as the eye does.
    QWidget* last = nullptr;
    // The focus chain is a ring through the whole window; the walk ends when it leaves content or
    // returns to it. The last widget that takes Tab is kept.
    for (QWidget* next = content->nextInFocusChain(); next && next != content && content->isAncestorOf(next);
         next = next->nextInFocusChain()) {
        if (next->focusPolicy() & Qt::TabFocus) last = next;
    }
    // Has to follow setWidget: setTabOrder needs both widgets in the same window.
    if (last) setTabOrder(last, scanner_);
}

QWidget* HomePage::section(HomeSection which, const DashboardData& data, QWidget* parent) {
    switch (which) {
        case HomeSection::metrics: return metrics_;
        case HomeSection::operationsFeed: {
            OperationsFeed::Actions actions;
            actions.selectTab = [this](int tab) { controller_->selectFeedTab(tab); };
            if (options_.push) {
                // Id 42 opens /sales/detail/42. Without push the sale rows get no action.
                actions.openSale = [push = options_.push](const QString& id) { push(QStringLiteral("/sales/detail/") + id); };
            }
            // The page is passed as the context, not the row, as a rebuild can delete the row
            // while the order is open.
            if (options_.openOrder) actions.openOrder = [this](const QString& id) { options_.openOrder(this, id); };
            feed_ = new OperationsFeed(controller_->state().feedTab, std::move(actions), data.recentOrders, data.recentSales,
                                       parent);
            return feed_;
        }
        case HomeSection::topProducts: return topProducts_ = new TopProductsCard(data.topProducts, parent);
        case HomeSection::categoryRevenue: return categories_ = new CategoryCard(data.categoryShares, parent);
        case HomeSection::orderPipeline:
            return pipeline_ = new OrderPipelineCard(data.orderSummary, options_.go, parent);
        case HomeSection::criticalStock: {
            std::function<void()> open;
            if (options_.go) open = [go = options_.go] { go(QStringLiteral("/products")); };
            return banner_ = new CriticalStockBanner(static_cast<int>(data.lowStockProducts.size()), std::move(open), parent);
        }
        case HomeSection::quickUtilities:
            // Quick collection needs its own callback, the other actions need push; a tile lacking
            // its callback is disabled.
            return utilities_ = new QuickUtilitiesCard(
                       [this](home_view::UtilityAction action) { runUtility(action); },
                       [this](home_view::UtilityAction action) {
                           return action == home_view::UtilityAction::quickCollection ? bool(options_.openQuickCollection)
                                                                                      : bool(options_.push);
                       },
                       parent);
    }
    return nullptr;
}

// Looks the action up in the tile table and runs the first match; an action not in it does
// nothing. Quick collection has its own callback, the others push their route.
void HomePage::runUtility(home_view::UtilityAction which) {
    for (const home_view::UtilityTileEntry& entry : home_view::utilityTiles()) {
        if (entry.action != which) continue;
        if (which == home_view::UtilityAction::quickCollection) {
            if (options_.openQuickCollection) options_.openQuickCollection(this);
            return;
        }
        if (!options_.push) return;
        // Takes two strings it ignores, to fit the callback requirePermissionAccess expects. push
        // and route are copied, so it can run after this method has returned.
        const auto open = [push = options_.push, route = entry.route](const QString&, const QString&) { push(route); };
        if (entry.permission) {
            requirePermissionAccess(this, container_, open, *entry.permission, entry.permissionLabel);
        } else {
            open(QString(), QString());
        }
        return;
    }
}

std::vector<QWidget*> HomePage::placedCards() const { return placed_; }

// Each time the router asks for "/" a new page with its own options is made. The container is held
// by reference, so it has to outlive the router's use of this entry.
void registerHomePage(Router& router, ProviderContainer& container) {
    Router* const routerPointer = &router;
    router.registerPage(QStringLiteral("/"), [&container, routerPointer](const RouteState&) {
        return new HomePage(container, HomePage::applicationOptions(container, *routerPointer));
    });
}

}  // namespace korvala
