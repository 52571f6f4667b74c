/*
 * Builds the orders screen and keeps it in step with its controller: status chips, a search field,
 * a day-grouped list that loads further pages, and a selection mode with bulk actions. Controller
 * states arrive at render(), which picks the loading, error, empty or list view and makes the
 * smallest change to the row model that will do. Taps, keys, scans and searches travel the other
 * way, as controller coroutines started through GuardedTaskRunner. Chip counts take a path of
 * their own through a zero-delay timer. The views beside the list are built on first use, so their
 * pointers are null until then and must be tested or reached through their accessors.
 */
#include "presentation/pages/orders_page.h"

#include <QDialog>
#include <QGuiApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <map>
#include <tuple>
#include <utility>

#include "config/router.h"
#include "config/theme/pos_color_palette.h"
#include "config/theme/theme_providers.h"
#include "platform/guarded_task_runner.h"
#include "platform/state/provider_container.h"
#include "presentation/pages/orders/components/order_card.h"
#include "presentation/pages/orders/components/order_date_group_header.h"
#include "presentation/pages/orders/components/orders_quick_action_bar.h"
#include "presentation/pages/orders/components/orders_state_views.h"
#include "presentation/pages/orders/orders_bulk_actions.h"
#include "presentation/pages/orders/orders_list_view.h"
#include "presentation/widgets/app_notification_host.h"
#include "presentation/widgets/order_status_style.h"
#include "presentation/widgets/pos_filter_bar.h"
#include "presentation/widgets/pos_page_layout.h"
#include "presentation/widgets/rbac_guard.h"
#include "providers/customer_providers.h"
#include "providers/order_providers.h"

namespace korvala {

namespace {

// Pixels between press and release that count as a pull: pressed at y 40, a release at 120
// refreshes and one at 119 does not.
constexpr int kPullDistance = 80;
constexpr int kLongPressMs = 500;
const QString kTag = QStringLiteral("[OrdersPage]");

// Draws the sign with the application's font, made bold at a fixed pixel size. The family is thus
// the one font property that can change the picture, and it is part of the key in chipIcon().
QPixmap glyphPicture(const QString& glyph, const QColor& colour) {
    QPixmap picture(32, 32);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QFont font = painter.font();
    font.setPixelSize(22);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(picture.rect(), Qt::AlignCenter, glyph);
    // The painter is closed before the picture is handed out, as a pixmap should not be passed on
    // while it is being painted.
    painter.end();
    return picture;
}

// A grid of four squares, for "Tümü".
QPixmap gridPicture(const QColor& colour) {
    QPixmap picture(32, 32);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    // The squares cover 5 to 13 and 18 to 26 in both directions, which leaves a gap of 4 pixels
    // between them and a margin of 5 on all sides of the 32.
    for (const QPoint& corner : {QPoint(5, 5), QPoint(18, 5), QPoint(5, 18), QPoint(18, 18)}) {
        painter.drawRoundedRect(QRect(corner, QSize(9, 9)), 2, 2);
    }
    painter.end();
    return picture;
}

// Every visit builds the same chips: each picture is painted once per sign, colour and font,
// and goes with the application that painted it. An empty sign is the grid.
QIcon chipIcon(const QString& glyph, const QColor& colour) {
    using Cache = std::map<std::tuple<QString, QRgb, QString>, QIcon>;
    // A pointer rather than a static object, because pixmaps must not outlive the application
    // object and statics are destroyed after main() has returned.
    static Cache* cache = nullptr;
    if (!cache) {
        cache = new Cache;
        // Runs while the application object is being destroyed. Setting the pointer back to null
        // lets a later application in the same process start a fresh cache and register its own
        // clean-up.
        qAddPostRoutine([] { delete std::exchange(cache, nullptr); });
    }
    const auto key = std::make_tuple(glyph, colour.rgba(), QGuiApplication::font().family());
    const auto found = cache->find(key);
    if (found != cache->end()) return found->second;
    const auto picture = [&glyph](const QColor& ink) { return glyph.isEmpty() ? gridPicture(ink) : glyphPicture(glyph, ink); };
    // The chosen chip is filled with the colour itself: its sign turns white, as its text does.
    QIcon icon(picture(colour));
    icon.addPixmap(picture(Qt::white), QIcon::Normal, QIcon::On);
    return cache->emplace(key, icon).first->second;
}

}  // namespace

// The mixin base is initialised before any member, so it can still read the options parameter.
// clock_ has to read options_ instead, since the parameter has been moved from by then; options_
// must therefore be declared before clock_.
OrdersPage::OrdersPage(ProviderContainer& container, Options options, QWidget* parent)
    : QWidget(parent),
      BarcodeScannerMixin(this, options.clock ? *options.clock : SystemClock::instance()),
      container_(container),
      options_(std::move(options)),
      clock_(options_.clock ? *options_.clock : SystemClock::instance()) {
    setObjectName(QStringLiteral("ordersPage"));
    // The chip chosen here may differ from the filter the controller is running. The zero-delay
    // call at the end of this constructor brings the two together.
    statusFilter_ = orders_page::initialStatus(options_.routeStatus,
                                               container_.read(ordersStatusFilterProvider.notifier)->state());
    searchTimer_.setSingleShot(true);
    searchTimer_.setInterval(orders_page::kSearchDelayMs);
    // Each edit restarts this timer in onSearchChanged(), so a quick run of keystrokes leads to
    // one search, with the text as it stands when the typing pauses.
    connect(&searchTimer_, &QTimer::timeout, this, [this] { runSearch(layout_->searchField()->text()); });
    countsTimer_.setSingleShot(true);
    // An interval of zero fires once control is back in the event loop; starting the timer several
    // times before that still gives one count.
    countsTimer_.setInterval(0);
    connect(&countsTimer_, &QTimer::timeout, this, [this] { refreshCounts(); });
    longPressTimer_.setSingleShot(true);
    longPressTimer_.setInterval(kLongPressMs);
    connect(&longPressTimer_, &QTimer::timeout, this, [this] {
        if (pressedRow_ < 0) return;
        // Tells the release that follows not to count as a tap, which would otherwise run tapRow()
        // on the row that was just long-pressed.
        isLongPressDone_ = true;
        longPressRow(pressedRow_);
    });

    OrdersBulkSelection bulkSelection;
    // Copies the ids at the moment they are asked for, so a bulk action keeps its list even if the
    // selection is cleared while it runs.
    bulkSelection.selectedIds = [this] { return std::vector<QString>(selection_.ids.begin(), selection_.ids.end()); };
    bulkSelection.clearSelection = [this] { setSelection(orders_page::leaveSelection()); };
    bulkSelection.refreshCounts = [this] { return countsAfterWrite(); };
    bulk_ = std::make_unique<OrdersBulkActions>(this, container_, std::move(bulkSelection));

    auto* bodyWidget = new QWidget;
    column_ = new QVBoxLayout(bodyWidget);
    column_->setContentsMargins(12, 10, 12, 0);
    column_->setSpacing(6);
    column_->addWidget(buildFilterArea());

    area_ = new QStackedWidget(bodyWidget);
    list_ = new QListView(area_);
    list_->setObjectName(QStringLiteral("ordersList"));
    list_->setFrameShape(QFrame::NoFrame);
    list_->setUniformItemSizes(false);
    list_->setSpacing(0);
    list_->setResizeMode(QListView::Adjust);
    list_->setMovement(QListView::Static);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The view's own selection stays off: what is selected lives in selection_ and reaches the
    // rows through the model. The view's current index only marks the row that the keys act on.
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setMouseTracking(true);
    list_->setAccessibleName(QStringLiteral("Siparişler"));
    rows_ = new OrderRowsModel(this);
    list_->setModel(rows_);
    delegate_ = new OrderRowDelegate(list_);
    list_->setItemDelegate(delegate_);
    // Both objects are watched because their events differ: keys and resizes are taken from the
    // list itself, mouse events from its viewport.
    list_->installEventFilter(this);
    list_->viewport()->installEventFilter(this);
    connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        // Until the saved offset has been put back, the positions the bar takes while the list
        // fills must not overwrite it.
        if (isScrollRestored_) container_.read(ordersScrollOffsetProvider.notifier)->setState(value);
        maybeLoadMore();
    });
    // A list too short to scroll never changes the bar's value, so a change of range also has to
    // ask for the next page.
    connect(list_->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { maybeLoadMore(); });
    area_->addWidget(list_);
    column_->addWidget(area_, 1);

    add_ = new QPushButton(QStringLiteral("+"));
    add_->setObjectName(QStringLiteral("ordersAddButton"));
    add_->setToolTip(QStringLiteral("Yeni sipariş"));
    add_->setAccessibleName(QStringLiteral("Yeni sipariş"));
    add_->setFixedSize(56, 56);
    connect(add_, &QPushButton::clicked, this, [this] { showOrderForm(); });

    PosPageLayoutConfig config;
    config.title = QStringLiteral("Siparişler");
    config.hasSearch = true;
    config.searchHint = QStringLiteral("Sipariş veya müşteri ara...");
    config.onSearchChanged = [this](const QString&) { onSearchChanged(); };
    config.onSearchToggled = [this](bool isOpen) { onSearchToggled(isOpen); };
    config.body = bodyWidget;
    config.floatingButton = add_;
    layout_ = new PosPageLayout(std::move(config), this);
    // Styled where it stays: a sheet set before the layout takes the button is parsed again.
    add_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border-radius: 28px; font-size: 24px;"
                                       " font-weight: bold; }")
                            .arg(PosFixedColors::brandGreen.name()));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(layout_);

    // A search left open on the last visit is open again, with its text.
    const QString applied = container_.read(ordersSearchQueryProvider.notifier)->state().value_or(QString());
    if (!applied.isEmpty()) {
        // The text is already applied to the list; without the blocker, setting it would start the
        // search timer and run the same search again.
        const QSignalBlocker quiet(layout_->searchField());
        layout_->searchField()->setText(applied);
        layout_->setSearchOpen(true);
    }
    auto* find = new QShortcut(QKeySequence::Find, this);
    find->setContext(Qt::WidgetWithChildrenShortcut);
    connect(find, &QShortcut::activated, this, [this] {
        layout_->setSearchOpen(true);
        layout_->searchField()->setFocus(Qt::ShortcutFocusReason);
    });
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, [this] {
        // One press undoes one thing: with the search open and cards selected, the first Escape
        // closes the search and the second leaves the selection.
        if (layout_->isSearchOpen()) {
            layout_->setSearchOpen(false);
        } else if (selection_.isSelectionMode) {
            setSelection(orders_page::leaveSelection());
        }
    });

    // The page also works without a router, whether the provider throws or gives null. router_ is
    // then left unset and currentRoutePath() has no value.
    try {
        if (const std::shared_ptr<Router> router = container_.read(routerProvider)) {
            router_ = router.get();
            connect(router.get(), &Router::locationSettled, this, [this](const QString& location) { followRouteStatus(location); });
        }
    } catch (const std::exception& error) {
        qDebug().noquote() << kTag << "no router:" << error.what();
    }
    loadingMoreSubscription_ =
        container_.read(ordersLoadingMoreProvider.notifier)->addListener([this](const bool&) { render(); }, false);
    initBarcodeScanner();
    // Ends in render(), which uses rows_, area_, list_, delegate_ and add_ without a test, so they
    // must all exist by this point.
    bindController();
    // The chips are built once, with the counts they show first, read while the list's read
    // has the file's pages at hand.
    readCounts();
    renderChips();
    // After the first frame: the route's chip.
    QTimer::singleShot(0, this, [this] {
        // A controller without a filter counts as showing kAllStatus, so a page that also starts
        // on kAllStatus does not apply a filter for nothing.
        if (controller_ && controller_->statusFilter().value_or(orders_page::kAllStatus) != statusFilter_) {
            selectStatus(statusFilter_);
        }
    });
}

OrdersPage::~OrdersPage() {
    searchTimer_.stop();
    countsTimer_.stop();
    longPressTimer_.stop();
    // The counterpart of initBarcodeScanner(), called in the destructor body, where virtual calls
    // still reach this class's overrides.
    disposeBarcodeScanner();
}

// The chips take cell (0, 0). The quick action bar joins the same grid later, at (0, 1) or (1, 0),
// when placeQuickBar() puts it there.
QWidget* OrdersPage::buildFilterArea() {
    auto* area = new QWidget;
    area->setObjectName(QStringLiteral("ordersFilterArea"));
    filterGrid_ = new QGridLayout(area);
    filterGrid_->setContentsMargins(0, 0, 0, 0);
    filterGrid_->setHorizontalSpacing(12);
    filterGrid_->setVerticalSpacing(6);
    chips_ = new PosFilterBar(area);
    chips_->setObjectName(QStringLiteral("ordersStatusChips"));
    chips_->setOnSelected([this](const QString& value) { selectStatus(value); });
    filterGrid_->addWidget(chips_, 0, 0);
    return area;
}

// Builds the bar on the first call, so calling this is a decision to have one. Code that merely
// wants to know whether it exists tests quickBar_.
OrdersQuickActionBar* OrdersPage::quickBar() {
    if (quickBar_) return quickBar_;
    OrdersQuickActionBar::Actions actions;
    actions.selectAll = [this] {
        // Works on the orders the controller holds when the button is pressed; with no list
        // loaded, an empty one is passed.
        const std::optional<OrderList> loaded = controller_ ? controller_->ordersValueOrNull() : std::nullopt;
        setSelection(orders_page::selectAll(selection_, loaded ? loaded->items() : std::vector<OrderEntity>{}));
    };
    actions.changeStatus = [this](const QString& status) {
        GuardedTaskRunner::start(this, bulk_->handleBulkDirectStatusChange(status), kTag + QStringLiteral(" bulk status"));
    };
    actions.cancel = [this] { GuardedTaskRunner::start(this, bulk_->handleBulkCancel(), kTag + QStringLiteral(" bulk cancel")); };
    actions.remove = [this] { GuardedTaskRunner::start(this, bulk_->handleBulkDelete(), kTag + QStringLiteral(" bulk delete")); };
    actions.leave = [this] { setSelection(orders_page::leaveSelection()); };
    quickBar_ = new OrdersQuickActionBar(std::move(actions), filterGrid_->parentWidget());
    quickBar_->hide();
    quickBar_->setSelectedCount(int(selection_.ids.size()));
    // Has to come after quickBar_ is assigned, since placeQuickBar() returns at once while the
    // pointer is null. It also sets the visibility, which hide() above keeps off until then.
    placeQuickBar();
    return quickBar_;
}

QProgressBar* OrdersPage::progressLine() {
    if (progress_) return progress_;
    progress_ = new QProgressBar;
    progress_->setObjectName(QStringLiteral("ordersProgressLine"));
    // Equal bounds make Qt draw a busy bar, as there is no progress figure to show.
    progress_->setRange(0, 0);
    progress_->setTextVisible(false);
    progress_->setFixedHeight(3);
    progress_->hide();
    // Under the filter area, above the body.
    column_->insertWidget(1, progress_);
    progress_->setStyleSheet(QStringLiteral("QProgressBar { border: none; background: transparent; }"
                                            "QProgressBar::chunk { background: %1; }")
                                 .arg(PosFixedColors::brandGreen.name()));
    return progress_;
}

QWidget* OrdersPage::loadingView() {
    if (loading_) return loading_;
    loading_ = new QWidget;
    auto* spinnerColumn = new QVBoxLayout(loading_);
    auto* spinnerText = new QLabel(QStringLiteral("Yükleniyor…"), loading_);
    spinnerText->setAlignment(Qt::AlignCenter);
    spinnerColumn->addWidget(spinnerText);
    // setCurrentWidget() in render() works only for a widget that is already in the stack, so the
    // view is added as it is built.
    area_->addWidget(loading_);
    return loading_;
}

OrdersErrorView* OrdersPage::errorView() {
    if (error_) return error_;
    error_ = new OrdersErrorView([this] {
        // A shared copy keeps this controller alive until the refresh is over, even if
        // bindController() moves on to a new one in the meantime.
        const std::shared_ptr<OrdersController> held = controller_;
        // What the coroutine needs is passed as parameters, not captured: parameters are copied
        // into the coroutine's frame, while captures live in this temporary lambda, which is gone
        // once the first co_await suspends. The other tasks here that are written as lambdas
        // follow the same rule.
        GuardedTaskRunner::start(this, [](std::shared_ptr<OrdersController> list) -> QCoro::Task<> {
            co_await list->refresh();
        }(held), kTag + QStringLiteral(" retry"));
    });
    area_->addWidget(error_);
    return error_;
}

// emptyArea() creates the scroll area, the view and its button together, so this and
// emptyCreateButton() may be called in either order.
OrdersEmptyView* OrdersPage::emptyView() {
    emptyArea();
    return empty_;
}

QPushButton* OrdersPage::emptyCreateButton() {
    emptyArea();
    return emptyCreate_;
}

QScrollArea* OrdersPage::emptyArea() {
    if (emptyScroll_) return emptyScroll_;
    emptyScroll_ = new QScrollArea;
    emptyScroll_->setObjectName(QStringLiteral("ordersEmptyArea"));
    emptyScroll_->setFrameShape(QFrame::NoFrame);
    emptyScroll_->setWidgetResizable(true);
    // With the bar always present, the viewport keeps its width however high the content grows.
    emptyScroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    emptyCreate_ = new QPushButton(QStringLiteral("+  Sipariş Oluştur"));
    emptyCreate_->setObjectName(QStringLiteral("ordersEmptyCreate"));
    emptyCreate_->setFlat(true);
    emptyCreate_->setStyleSheet(QStringLiteral("QPushButton { color: %1; font-weight: bold; border: none; padding: 6px 12px; }")
                                    .arg(PosFixedColors::brandGreen.name()));
    connect(emptyCreate_, &QPushButton::clicked, this, [this] { showOrderForm(); });
    empty_ = new OrdersEmptyView(emptyCreate_);
    emptyScroll_->setWidget(empty_);
    // Lets eventFilter() see drags here as well, so an empty list can be pulled to refresh too.
    emptyScroll_->viewport()->installEventFilter(this);
    emptyCreate_->setVisible(container_.read(orderCreationOpenerProvider) != nullptr);
    area_->addWidget(emptyScroll_);
    return emptyScroll_;
}

// Runs in the constructor and again after each replacement. It renders at the end because the new
// controller's state may differ from what is on screen.
void OrdersPage::bindController() {
    controller_ = container_.read(ordersControllerProvider.notifier);
    stateSubscription_ = controller_->addListener(
        [this](const OrderListState& state) {
            // Comes before the test below, so that loading and error states without a list are
            // shown as well.
            render();
            // Without a list there is nothing to compare or count, and shownList_ keeps the last
            // one. With A, B shown, a state of A, B, C is a further page and leaves the counts
            // alone; X, A, B is not, because X is compared with A, so it is counted.
            if (!state.latest()) return;
            // A further page changes no count, and the counting reads every order.
            const bool isFurtherPage = shownList_ && state.latest()->size() > shownList_->size() &&
                                       std::equal(shownList_->begin(), shownList_->end(), state.latest()->begin());
            // Held apart from renderedList_, which render() has already moved to this state by now
            // and which therefore can no longer tell whether the state was a further page.
            shownList_ = state.latest();
            // After the stretch that published it: a status shown before it is stored is counted
            // once it is stored, and a burst of states reads the counts once.
            if (!isFurtherPage) countsTimer_.start();
        },
        false);
    // A rebuilt list is a new controller: read the provider again once the invalidation is over.
    replacedSubscription_ = controller_->onReplaced([this] { QTimer::singleShot(0, this, [this] { bindController(); }); });
    render();
}

// Tries the cases from the cheapest up: no list, an empty list, the same list with a new footer, a
// further page added at the end, and last the whole content. The quick paths rest on one rule:
// renderedList_ and renderedSelection_ describe what the row model holds.
void OrdersPage::render() {
    if (!controller_) return;
    const OrderListState& state = controller_->state();
    const std::optional<OrderList>& latest = state.latest();
    // Most visits open on a list: the progress line and the loading view are built when first shown.
    const bool isProgressShown = state.isLoading() && (!latest || latest->empty());
    // The line appears only while loading with no orders to show, so refreshing a filled list does
    // not bring it up. Once built, it is updated on each render so that it also disappears again.
    if (progress_ || isProgressShown) progressLine()->setVisible(isProgressShown);
    const bool creates = container_.read(orderCreationOpenerProvider) != nullptr;
    add_->setVisible(creates);
    if (emptyCreate_) emptyCreate_->setVisible(creates);
    const bool isLoadingMore = container_.read(ordersLoadingMoreProvider.notifier)->state();
    // The branches below empty the row model. If the old list were still remembered, the same
    // orders coming back would match it, only the footer would be updated and the list would stay
    // blank.
    if (!latest || latest->empty()) renderedList_.reset();
    if (!latest) {
        rows_->setContent({}, std::nullopt, selection_, false);
        // An error takes over the screen only when no list is held; otherwise the last orders stay
        // in view. Only the view that is needed gets built.
        area_->setCurrentWidget(state.hasError() ? static_cast<QWidget*>(errorView()) : loadingView());
        return;
    }
    if (latest->empty()) {
        rows_->setContent({}, std::nullopt, selection_, false);
        // emptyView() must be called first: it builds empty_ and emptyScroll_, which the next
        // lines use without a test.
        emptyView()->setMessage(orders_page::emptyText(statusFilter_));
        // The fraction is cut off: a page 801 pixels high gives 440. resizeEvent() repeats this
        // sum when the height changes.
        empty_->setMinimumHeight(int(height() * 0.55));
        area_->setCurrentWidget(emptyScroll_);
        return;
    }
    // The same list and selection as drawn (the further-page flag moved): only the footer.
    if (renderedList_ && *renderedList_ == *latest && renderedSelection_ == selection_) {
        rows_->setLoadingMore(isLoadingMore);
        area_->setCurrentWidget(list_);
        return;
    }
    renderedSelection_ = selection_;
    // A further page of what is drawn: only its cards are added.
    const bool isFurtherPage = renderedList_ && latest->size() > renderedList_->size() &&
                               std::equal(renderedList_->begin(), renderedList_->end(), latest->begin());
    const auto tail = latest->begin() + std::ptrdiff_t(renderedList_ ? renderedList_->size() : 0);
    const bool tailNeedsNames = std::any_of(tail, latest->end(), [](const OrderEntity& order) {
        return !order.customerId.isEmpty() && order.customerName.value_or(QString()).trimmed().isEmpty();
    });
    // New cards that lack a customer name take the full path below, because appendOrders() is
    // given no names. It may also refuse, when an order is newer than the last day shown, and the
    // full path then follows as well.
    if (isFurtherPage && !tailNeedsNames && rows_->appendOrders(tail, latest->end(), clock_, isLoadingMore)) {
        renderedList_ = latest;
        area_->setCurrentWidget(list_);
        return;
    }
    renderedList_ = latest;
    // The names of every customer are read only when a shown order carries none of its own.
    const bool needsNames = std::any_of(latest->begin(), latest->end(), [](const OrderEntity& order) {
        // An order without a customer id needs no lookup, and neither does one with a name of its
        // own. A name made of blanks counts as missing.
        return !order.customerId.isEmpty() && order.customerName.value_or(QString()).trimmed().isEmpty();
    });
    // Stays without a value when the lookup gives null. That differs from an empty map, which is
    // used when no names are needed or when reading them failed.
    std::optional<std::map<QString, QString>> names;
    try {
        if (!needsNames) {
            names.emplace();
        } else if (const std::shared_ptr<std::map<QString, QString>> lookup = container_.read(customerLookupMapProvider)) {
            names = *lookup;
        }
    } catch (const std::exception& error) {
        // No names then: cards of known customers read "Bilinmeyen Müşteri", never blank.
        qDebug().noquote() << kTag << "customer names:" << error.what();
        names.emplace();
    }
    // After a change of selection alone the rows are the same, so the model repaints the changed
    // ones instead of resetting, and the scroll position is kept.
    rows_->setContent(orders_page::groupOrdersByDay(latest->items(), clock_), std::move(names), selection_, isLoadingMore);
    area_->setCurrentWidget(list_);
    // A list not shown yet lays itself out once, on the resize that showing it brings.
    if (list_->isVisible() || !list_->testAttribute(Qt::WA_PendingResizeEvent)) applyListLayout();
    if (!isScrollRestored_) {
        isScrollRestored_ = true;
        // Read here and not in the delayed call: from now on the scroll bar's listener writes to
        // this provider, so a movement during layout could replace the saved offset first.
        const int offset = container_.read(ordersScrollOffsetProvider.notifier)->state();
        // Delayed until the list has been laid out. A scroll bar limits its value to its range, so
        // an offset of 900 set while the maximum is still 0 would become 0.
        QTimer::singleShot(0, this, [this, offset] { list_->verticalScrollBar()->setValue(offset); });
    }
}

void OrdersPage::renderChips() {
    const PosColorPalette& colors = posColors(this);
    // The chips are built again with every count: their colours and icons only with the theme.
    if (chipLooks_.empty() || chipLooksDark_ != colors.isDark) {
        chipLooks_.clear();
        chipLooksDark_ = colors.isDark;
        for (const orders_page::StatusChip& chip : orders_page::statusChips()) {
            if (chip.value == orders_page::kAllStatus) {
                // kAllStatus is not an order status with a style of its own, so its colour is
                // fixed here and does not change with the theme.
                const QColor slate(0x64, 0x74, 0x8B);
                chipLooks_.emplace_back(slate, chipIcon(QString(), slate));
            } else {
                const OrderStatusStyle style = OrderStatusStyle::resolve(colors, colors.isDark, chip.value);
                const QColor colour = QColor::fromRgba(style.foreground);
                chipLooks_.emplace_back(colour, chipIcon(OrderCard::glyphOf(style.icon), colour));
            }
        }
    }
    std::vector<PosFilterChipData> chips;
    // chipLooks_ was filled by walking statusChips() in this same order, so one index serves both;
    // the two loops must stay alike.
    for (std::size_t i = 0; i < orders_page::statusChips().size(); ++i) {
        const orders_page::StatusChip& chip = orders_page::statusChips()[i];
        PosFilterChipData data;
        data.value = chip.value;
        data.label = chip.label;
        data.count = int(orders_page::countOf(counts_, chip.value));
        data.color = chipLooks_[i].first;
        data.icon = chipLooks_[i].second;
        chips.push_back(std::move(data));
    }
    // The bar builds its buttons again: a chip reached by keyboard keeps the focus.
    int focused = -1;
    const std::vector<QPushButton*> before = chips_->chipButtons();
    for (std::size_t i = 0; i < before.size(); ++i) {
        if (before[i]->hasFocus()) focused = int(i);
    }
    chips_->setChips(std::move(chips), statusFilter_);
    // The buttons are fetched again because those in the earlier vector belong to the bar as it
    // was before setChips(). That is why the focus is remembered as a position and not as a
    // pointer.
    const std::vector<QPushButton*> after = chips_->chipButtons();
    if (focused >= 0 && focused < int(after.size())) after[std::size_t(focused)]->setFocus(Qt::OtherFocusReason);
}

void OrdersPage::renderSelection() {
    // The bar is built the first time a selection calls for it. From then on its number is kept up
    // to date even while it is hidden.
    if (quickBar_ || selection_.showsQuickBar()) quickBar()->setSelectedCount(int(selection_.ids.size()));
    placeQuickBar();
    const std::optional<OrderList> latest = controller_ ? controller_->ordersValueOrNull() : std::nullopt;
    // render() sees that the selection differs from renderedSelection_ and passes it to the model.
    // With no orders to draw, there is nothing to repaint.
    if (latest && !latest->empty()) render();
}

void OrdersPage::placeQuickBar() {
    // Most visits never select: the bar's buttons are built when first needed.
    if (!quickBar_) return;
    // The bar changes cell as the page crosses kQuickBarBesideChipsPx: beside the chips from that
    // width on, below them when narrower. It leaves its old cell before it is placed again.
    filterGrid_->removeWidget(quickBar_);
    if (width() >= orders_page::kQuickBarBesideChipsPx) {
        filterGrid_->addWidget(quickBar_, 0, 1);
    } else {
        filterGrid_->addWidget(quickBar_, 1, 0);
    }
    quickBar_->setVisible(selection_.showsQuickBar());
}

// Fits the card size and the view mode to the list's width and the text size. Full renders and
// resizes of the list both end up here, so it returns early when nothing it depends on has
// changed.
void OrdersPage::applyListLayout() {
    const int width = list_->viewport()->width();
    const orders_page::TileLayout tiles = orders_page::tileLayoutFor(width);
    double scale = 1.0;
    try {
        // If the text scale cannot be read, the cards are sized for a scale of 1.0.
        scale = container_.read(fontScaleProvider.notifier)->factor();
    } catch (const std::exception& error) {
        qDebug().noquote() << kTag << "text scale:" << error.what();
    }
    const int tileHeight = orders_page::tileHeight(scale);
    const bool isGrid = tiles.columns > 1;
    // The two properties hold the values last applied. Before the first layout they are unset and
    // read as 0, which no real width equals, so the first call goes through.
    if (list_->property("listWidth").toInt() == width && delegate_->isGrid() == isGrid &&
        list_->property("tileHeight").toInt() == tileHeight) {
        return;
    }
    // A wrapping list lays its rows out as if the scroll bar were always there.
    const int gridWidth = list_->maximumViewportSize().width() -
                          list_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list_->verticalScrollBar());
    // With room for 1000 pixels and a bar of 16, tiles are measured for 984 even while no bar is
    // shown. The delegate must know its sizes before doItemsLayout() asks it for them.
    delegate_->setGeometry(isGrid ? std::min(width, gridWidth) : width, tiles.columns, tileHeight);
    list_->setProperty("tileHeight", tileHeight);
    list_->setProperty("listWidth", width);
    list_->setViewMode(isGrid ? QListView::IconMode : QListView::ListMode);
    // Icon mode comes with free movement by default; static movement keeps the cards where the
    // layout puts them.
    list_->setMovement(QListView::Static);
    list_->setFlow(isGrid ? QListView::LeftToRight : QListView::TopToBottom);
    list_->setWrapping(isGrid);
    list_->setResizeMode(QListView::Adjust);
    list_->doItemsLayout();
}

// Changes to selection_ go through here, so the quick bar and the rows follow them. An equal
// selection returns early and redraws nothing.
void OrdersPage::setSelection(orders_page::Selection selection) {
    if (selection == selection_) return;
    selection_ = std::move(selection);
    renderSelection();
}

// Shared by the mouse and the keys. A header toggles its group in or out of selection mode, a card
// opens or is toggled depending on the mode, and the footer has no order, so nothing happens
// there.
void OrdersPage::tapRow(int row) {
    const OrderRowsModel::Row place = rows_->rowAt(row);
    if (place.kind == OrderRowsModel::Kind::header) {
        setSelection(orders_page::toggleGroup(selection_, *rows_->groupAt(row)));
        return;
    }
    const OrderEntity* order = rows_->orderAt(row);
    if (!order) return;
    if (!selection_.isSelectionMode) {
        openDetails(order->id);
        return;
    }
    // Only selection mode asks this: outside it, the same order opens its details like any other.
    // Here it brings a notice and the selection stays as it is.
    if (!orders_page::isSelectable(*order)) {
        AppNotice notice;
        notice.text = orders_page::kDeliveredNotice;
        notice.duration = std::chrono::milliseconds(orders_page::kDeliveredNoticeMs);
        notify(std::move(notice));
        return;
    }
    // Passes the opposite of the present state: a selected card is taken out, an unselected one is
    // added.
    setSelection(orders_page::setCardSelected(selection_, order->id, !selection_.ids.contains(order->id)));
}

// Only enters selection mode; once in it, a long press changes nothing. Headers and the footer
// have no order and are ignored.
void OrdersPage::longPressRow(int row) {
    if (selection_.isSelectionMode) return;
    if (const OrderEntity* order = rows_->orderAt(row)) setSelection(orders_page::longPress(selection_, *order));
}

// The chip changes before the controller has applied the filter, so the choice shows at once.
// statusFilter_ must be set first, as renderChips() marks the chip it names and render() takes the
// empty text from it.
void OrdersPage::selectStatus(const QString& status) {
    statusFilter_ = status;
    renderChips();
    const std::shared_ptr<OrdersController> held = controller_;
    if (!held) return;
    GuardedTaskRunner::start(this, [](std::shared_ptr<OrdersController> list, QString value) -> QCoro::Task<> {
        co_await list->applyFilter(std::move(value));
    }(held, status), kTag + QStringLiteral(" filter"));
}

// Returns false when there is no controller or the read throws. counts_ is then untouched, because
// the assignment takes place only after the call has succeeded.
bool OrdersPage::readCounts() {
    if (!controller_) return false;
    try {
        counts_ = controller_->getStatusCounts();
    } catch (const std::exception& error) {
        // The chips keep their last counts.
        qDebug().noquote() << kTag << "counts:" << error.what();
        return false;
    }
    return true;
}

void OrdersPage::refreshCounts() {
    if (readCounts()) renderChips();
}

// Never suspends: the counts are read and the chips redrawn before it finishes. It is a coroutine
// so that the bulk actions have a task to await.
QCoro::Task<> OrdersPage::countsAfterWrite() {
    refreshCounts();
    co_return;
}

void OrdersPage::showOrderForm() {
    const std::shared_ptr<OrderCreationOpener> opener = container_.read(orderCreationOpenerProvider);
    // The opener may be missing, or be there without a function to call; in both cases the button
    // does nothing.
    if (!opener || !opener->open) return;
    requirePermissionAccess(
        this, container_,
        [this, opener](const QString&, const QString&) {
            GuardedTaskRunner::start(this, [](std::shared_ptr<OrderCreationOpener> held, QPointer<OrdersPage> page) -> QCoro::Task<> {
                co_await held->open(page);
                // The page may have been closed while the form was open; the QPointer is null then
                // and the count is skipped.
                if (page) page->refreshCounts();
            }(opener, this), kTag + QStringLiteral(" new order"));
        },
        Permission::ordersCreate, QStringLiteral("Sipariş Oluşturma"));
}

void OrdersPage::openDetails(const QString& orderId) {
    const std::shared_ptr<OrderDetailsOpener> opener = container_.read(orderDetailsOpenerProvider);
    if (!opener || !opener->open) return;
    // The id is copied into the task because tapRow() passes a reference into the model's own
    // order, which a render may replace while the details are open.
    GuardedTaskRunner::start(this, [](std::shared_ptr<OrderDetailsOpener> held, QPointer<OrdersPage> page, QString id) -> QCoro::Task<> {
        co_await held->open(page, std::move(id));
        if (page) page->refreshCounts();
    }(opener, this, orderId), kTag + QStringLiteral(" details"));
}

void OrdersPage::onSearchChanged() { searchTimer_.start(); }

void OrdersPage::onSearchToggled(bool isOpen) {
    if (isOpen) return;
    // Text typed just before closing may still be waiting for the timer, and would be searched
    // after the field has been emptied. The blocker below keeps clear() from starting the timer
    // again, and the empty search then runs without delay.
    searchTimer_.stop();
    {
        const QSignalBlocker quiet(layout_->searchField());
        layout_->searchField()->clear();
    }
    runSearch(QString());
}

void OrdersPage::runSearch(QString text) {
    // A direct call, as after a scan, replaces a search still waiting for its delay; otherwise
    // both would run.
    searchTimer_.stop();
    const std::shared_ptr<OrdersController> held = controller_;
    if (!held) return;
    GuardedTaskRunner::start(this, [](std::shared_ptr<OrdersController> list, QString value) -> QCoro::Task<> {
        co_await list->applySearch(std::move(value));
    }(held, std::move(text)), kTag + QStringLiteral(" search"));
}

// Scans are taken only if the mixin allows it and the current route is an orders route, so a page
// that is not in front leaves them alone.
bool OrdersPage::canHandleBarcodeScan() const {
    return BarcodeScannerMixin::canHandleBarcodeScan() && orders_page::isOrdersRoute(currentRoutePath());
}

void OrdersPage::onBarcodeScanned(const QString& code) {
    const QString text = orders_page::scannedSearchText(code);
    if (text.isEmpty()) return;
    {
        // The signals are blocked because the search runs directly below; a change signal would
        // repeat it after the typing delay.
        const QSignalBlocker quiet(layout_->searchField());
        layout_->setSearchOpen(true);
        layout_->searchField()->setText(text);
    }
    runSearch(text);
}

// Has no value both without a router and while the router has no current route, so callers need
// not tell the two apart.
std::optional<QString> OrdersPage::currentRoutePath() const {
    if (!router_) return std::nullopt;
    const RouteState* current = router_->current();
    if (!current) return std::nullopt;
    return current->path;
}

// Follows a status given in the address while the page is open. A location of /orders without a
// status keeps the present chip, and naming the chip already chosen does not load the list again.
void OrdersPage::followRouteStatus(const QString& location) {
    const std::optional<RouteState> route = matchRoute(location);
    if (!route || route->path != QStringLiteral("/orders")) return;
    const QString status = route->queryParameters.value(QStringLiteral("status")).trimmed();
    if (!status.isEmpty() && status != statusFilter_) selectStatus(status);
}

// Called on each move of the scroll bar and each change of its range, so most calls must end
// cheaply at one of these tests.
void OrdersPage::maybeLoadMore() {
    if (!controller_ || area_->currentWidget() != list_) return;
    const QScrollBar* bar = list_->verticalScrollBar();
    // With a maximum of 3000 and a margin of, say, 400, loading starts at 2600. A list that fits
    // the screen has maximum 0 and value 0, so it asks at once.
    if (bar->value() < bar->maximum() - orders_page::kNextPageMarginPx) return;
    // The loading flag keeps further scroll events from asking for the same page while one is
    // under way.
    if (!controller_->hasMore() || container_.read(ordersLoadingMoreProvider.notifier)->state()) return;
    const std::shared_ptr<OrdersController> held = controller_;
    GuardedTaskRunner::start(this, [](std::shared_ptr<OrdersController> list) -> QCoro::Task<> {
        co_await list->loadNextPage();
    }(held), kTag + QStringLiteral(" next page"));
}

void OrdersPage::pullToRefresh() {
    const std::shared_ptr<OrdersController> held = controller_;
    if (!held) return;
    GuardedTaskRunner::start(this, [](std::shared_ptr<OrdersController> list, QPointer<OrdersPage> page) -> QCoro::Task<> {
        co_await list->refresh(true);
        // The counts are read again even if the refreshed list turns out the same as before.
        if (page) page->refreshCounts();
    }(held, this), kTag + QStringLiteral(" pull"));
}

void OrdersPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The new width may move the quick bar to its other cell. The list takes care of its own
    // resize in eventFilter().
    placeQuickBar();
    if (emptyScroll_ && area_->currentWidget() == emptyScroll_) empty_->setMinimumHeight(int(height() * 0.55));
}

// Turns raw mouse and key events into taps, long presses and pulls. A press records the row and
// starts the long-press timer, a move to another row stops it, and the release decides: a long
// drag down from the top refreshes, otherwise an unmoved press is a tap.
bool OrdersPage::eventFilter(QObject* watched, QEvent* event) {
    // Events may come while the page is still built, before the list or the empty view exist.
    const bool isListViewport = list_ && watched == list_->viewport();
    if (isListViewport || (emptyScroll_ && watched == emptyScroll_->viewport())) {
        QScrollBar* bar = isListViewport ? list_->verticalScrollBar() : emptyScroll_->verticalScrollBar();
        if (event->type() == QEvent::MouseButtonPress) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton) {
                // Only a press at the very top can begin a pull; further down, dragging the same
                // distance means nothing here.
                if (bar->value() == 0) dragStartY_ = int(mouse->position().y());
                if (isListViewport) {
                    // indexAt() gives an invalid index where there is no row, and its row is -1,
                    // so the long-press timer is not started there.
                    pressedRow_ = list_->indexAt(mouse->position().toPoint()).row();
                    isLongPressDone_ = false;
                    if (pressedRow_ >= 0) longPressTimer_.start();
                }
            }
        } else if (event->type() == QEvent::MouseButtonRelease) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            longPressTimer_.stop();
            // Takes the starting point and clears it in one step, so no later release can use an
            // old one.
            const std::optional<int> start = std::exchange(dragStartY_, std::nullopt);
            if (start && int(mouse->position().y()) - *start >= kPullDistance) {
                pressedRow_ = -1;
                pullToRefresh();
                return true;
            }
            if (isListViewport && !isLongPressDone_ && mouse->button() == Qt::LeftButton) {
                const QModelIndex index = list_->indexAt(mouse->position().toPoint());
                // Pressing on one row and letting go on another is not a tap.
                if (index.isValid() && index.row() == pressedRow_) {
                    // Makes the tapped row the current one, so Enter and Space carry on from
                    // there.
                    list_->setCurrentIndex(index);
                    const OrderRowsModel::Row place = rows_->rowAt(index.row());
                    bool isTarget = place.kind == OrderRowsModel::Kind::card;
                    if (place.kind == OrderRowsModel::Kind::header) {
                        const orders_page::OrderDayGroup& group = *rows_->groupAt(index.row());
                        OrderDateGroupHeader::State header;
                        header.title = group.title;
                        header.count = group.count();
                        // A header responds only inside its toggle, worked out from the same
                        // title, count and font, whereas a card responds over its whole area.
                        isTarget = OrderDateGroupHeader::toggleRect(list_->visualRect(index), header, list_->font())
                                       .contains(mouse->position().toPoint());
                    }
                    if (isTarget) tapRow(index.row());
                }
            }
            pressedRow_ = -1;
            // The list's release has been dealt with here and goes no further, while the empty
            // view still receives its own.
            return isListViewport;
        } else if (event->type() == QEvent::MouseMove && pressedRow_ >= 0) {
            // pressedRow_ is kept, so coming back to the same row before letting go is still a
            // tap; only the long press is given up.
            if (list_->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint()).row() != pressedRow_) longPressTimer_.stop();
        }
    }
    // The filter runs before the list handles its own resize, so the viewport still has the old
    // width here. The delayed call measures the new one.
    if (watched == list_ && event->type() == QEvent::Resize) QTimer::singleShot(0, this, [this] { applyListLayout(); });
    if (watched == list_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const int row = list_->currentIndex().row();
        const bool isEnter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if ((isEnter || key->key() == Qt::Key_Space) && row >= 0) {
            const bool isCard = rows_->rowAt(row).kind == OrderRowsModel::Kind::card;
            // Space on a card starts the selection, as a long press does, and Enter opens it. Once
            // selecting, both keys toggle the card; on a header both toggle the group.
            if (key->key() == Qt::Key_Space && isCard && !selection_.isSelectionMode) {
                longPressRow(row);
            } else {
                tapRow(row);
            }
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// A notify function given in the options replaces the application's notification host entirely;
// the notice goes to one or the other.
void OrdersPage::notify(AppNotice notice) {
    if (options_.notify) {
        options_.notify(std::move(notice));
    } else {
        AppNotificationHost::show(std::move(notice));
    }
}

// The factory keeps a reference to the container, which must therefore live for as long as the
// router can build this page.
void registerOrdersPage(Router& router, ProviderContainer& container) {
    router.registerPage(QStringLiteral("/orders"), [&container](const RouteState& state) {
        OrdersPage::Options options;
        const QString status = state.queryParameters.value(QStringLiteral("status"));
        // A blank status counts as none, so routeStatus stays unset and the constructor's choice
        // falls to initialStatus() with the stored filter.
        if (!status.trimmed().isEmpty()) options.routeStatus = status;
        return new OrdersPage(container, std::move(options));
    });
}

}  // namespace korvala
