/*
 * Lets the cashier find products and put them in the order: a top row with search, filters and
 * camera, a summary of the active filters, and an area that shows a spinner, a message or the tile
 * grid. The list, the paging flag and the filters live in the container's providers, whose changes
 * are queued into renderList() and renderFilters(). The cart and the search text live in the
 * wizard's state, whose listener refreshes the tiles and the search box. Taps, typed amounts and
 * weights change that state inside update(), and a refusal is carried out of it and shown as a
 * notice afterwards.
 */
#include "presentation/pages/orders/order_creation_product_step.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "config/theme/pos_color_palette.h"
#include "domain/repositories/product_entity.h"
#include "platform/guarded_task_runner.h"
#include "platform/state/provider_container.h"
#include "presentation/controllers/order_product_filters.h"
#include "presentation/controllers/products_controller.h"
#include "presentation/pages/orders/components/weight_input_dialog.h"
#include "presentation/pages/orders/order_creation_dialog.h"
#include "presentation/pages/orders/order_product_grid.h"
#include "presentation/widgets/barcode_scanner_dialog.h"
#include "presentation/widgets/pos_spinner.h"
#include "presentation/widgets/product_filter_summary.h"
#include "presentation/widgets/sales/catalog_icons.h"
#include "presentation/widgets/sales/product_filter_sort_dialog.h"
#include "providers/product_providers.h"

namespace korvala {

namespace {

const QString kProductStepTag = QStringLiteral("[OrderProductStep]");

// The tip doubles as the accessible name, because the button shows just a symbol or an icon.
// StrongFocus makes it reachable by Tab as well as by click.
QToolButton* roundButton(const QString& text, const QString& tip, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setFixedSize(40, 40);
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}

// The controller is held for the whole load, so a rebuild meanwhile cannot end it under the await.
QCoro::Task<> loadNextPageOf(std::shared_ptr<ProductsController> controller) { co_await controller->loadNextPage(); }

}  // namespace

OrderCreationProductStep::OrderCreationProductStep(ProviderContainer& container, OrderCreationView& wizard, QWidget* parent)
    : QWidget(parent), container_(container), wizard_(wizard), prompt_(std::make_shared<WeightInputPrompt>(this)) {
    setObjectName(QStringLiteral("orderProductStep"));
    // Taps and scans share this prompt: the wizard hands it on to its barcode entry, which must
    // therefore exist before this step is built.
    wizard_.setWeightPrompt(prompt_);
    // The layout must be set before buildTopRow(), which adds its rows to layout(). The area is
    // added after them and takes the remaining height.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    buildTopRow();
    buildArea();
    column->addWidget(area_, 1);

    // Each key restarts this timer, so the query goes out once, after a pause of searchDelayMs,
    // and not for every letter.
    searchDelay_.setSingleShot(true);
    searchDelay_.setInterval(searchDelayMs);
    connect(&searchDelay_, &QTimer::timeout, this, [this] {
        // The search provider is shared beyond this wizard, so a timer that fires after closing
        // must not write to it.
        if (wizard_.isClosed()) return;
        container_.read(ordersProductSearchQueryProvider.notifier)->setState(search_->text());
    });
    bindProviders();
    // Draws the present values directly instead of waiting for a first notification.
    renderSearch();
    renderFilters();
    renderList();
}

OrderCreationProductStep::~OrderCreationProductStep() { searchDelay_.stop(); }

void OrderCreationProductStep::buildTopRow() {
    const PosColorPalette& colors = posColors(this);
    auto* top = new QWidget(this);
    auto* row = new QHBoxLayout(top);
    row->setContentsMargins(16, 10, 16, 6);
    row->setSpacing(8);
    searchButton_ = roundButton(QString(), QStringLiteral("Ara"), top);
    searchButton_->setIcon(QIcon(catalogIcon(CatalogIcon::search, colors.textPrimary, 40)));
    searchButton_->setIconSize(QSize(20, 20));
    searchButton_->setObjectName(QStringLiteral("orderProductSearchButton"));
    searchBox_ = new QWidget(top);
    auto* box = new QHBoxLayout(searchBox_);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(6);
    search_ = new QLineEdit(searchBox_);
    search_->setObjectName(QStringLiteral("orderProductSearch"));
    search_->setPlaceholderText(QStringLiteral("Ürün ara..."));
    search_->setMinimumHeight(40);
    search_->addAction(QIcon(catalogIcon(CatalogIcon::search, colors.iconMuted, 32)), QLineEdit::LeadingPosition);
    searchClose_ = roundButton(QStringLiteral("✕"), QStringLiteral("Aramayı kapat"), searchBox_);
    searchClose_->setObjectName(QStringLiteral("orderProductSearchClose"));
    searchClose_->setStyleSheet(QStringLiteral("QToolButton { color: white; background: %1; border: none; border-radius: 20px; "
                                               "font-weight: bold; }")
                                    .arg(PosFixedColors::dangerRed.name()));
    box->addWidget(search_, 1);
    box->addWidget(searchClose_);
    row->addWidget(searchButton_);
    row->addWidget(searchBox_, 1);
    row->addStretch(0);
    // renderSearch() looks this widget up by its object name and uses the result unchecked, so the
    // two names must stay equal. It fills the row while the search is closed and is hidden when
    // the search box needs the width.
    auto* spacer = new QWidget(top);
    spacer->setObjectName(QStringLiteral("orderProductTopSpace"));
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    row->addWidget(spacer, 1);

    filterButton_ = roundButton(QStringLiteral("⚙"), QStringLiteral("Sıralama ve Filtreler"), top);
    filterButton_->setObjectName(QStringLiteral("orderProductFilterButton"));
    filterBadge_ = new QLabel(filterButton_);
    filterBadge_->setObjectName(QStringLiteral("orderProductFilterBadge"));
    filterBadge_->setAlignment(Qt::AlignCenter);
    filterBadge_->setFixedSize(18, 18);
    // The button has no layout, so the badge is placed by hand over its upper right corner.
    filterBadge_->move(24, -1);
    filterBadge_->setStyleSheet(QStringLiteral("QLabel { background: %1; color: white; border-radius: 9px; font-size: 10px; "
                                               "font-weight: bold; }")
                                    .arg(PosFixedColors::brandGreen.name()));
    cameraButton_ = roundButton(QStringLiteral("▦"), QStringLiteral("Kamera Tarayıcı"), top);
    cameraButton_->setObjectName(QStringLiteral("orderProductCameraButton"));
    row->addWidget(filterButton_);
    row->addWidget(cameraButton_);

    connect(searchButton_, &QToolButton::clicked, this, &OrderCreationProductStep::openSearch);
    connect(searchClose_, &QToolButton::clicked, this, &OrderCreationProductStep::closeSearch);
    // textEdited comes from the user's typing alone. With textChanged, the setText() in
    // renderSearch() and the clear() in closeSearch() would start the delay too.
    connect(search_, &QLineEdit::textEdited, this, [this](const QString& text) {
        // Written without update(), so a key press does not refresh the tiles; the field already
        // shows the text.
        wizard_.state().searchText = text;
        searchDelay_.start();
    });
    connect(filterButton_, &QToolButton::clicked, this, &OrderCreationProductStep::openFilters);
    connect(cameraButton_, &QToolButton::clicked, this, [this] {
        // The scanner's callbacks can come after this step is gone, so they hold it weakly and
        // check it on each call.
        const QPointer<OrderCreationProductStep> self(this);
        BarcodeScannerDialog::show(
            [self](const QString& code) {
                if (!self) return;
                OrderBarcodeEntry& entry = self->wizard_.barcodeEntry();
                GuardedTaskRunner::start(entry.context(), entry.handleBarcodeSubmit(code), kProductStepTag + QStringLiteral(" camera"));
            },
            [self](const QString& text, int durationMs) {
                if (self) self->wizard_.showFloatingNotice(text, false, std::chrono::milliseconds(durationMs));
            });
    });

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color: %1;").arg(colors.divider.name()));
    // Each callback reads the filters in force at the time of the click, changes one part and
    // applies the whole choice, so the other two parts are kept.
    ProductFilterSummary::Inputs inputs;
    inputs.onRemoveCategory = [this] {
        const ProductFilterChoice current = order_product_filters::current(container_);
        applyFilters(ProductFilterChoice{std::nullopt, current.sortBy, current.stockFilter});
    };
    inputs.onRemoveStockFilter = [this] {
        ProductFilterChoice choice = order_product_filters::current(container_);
        choice.stockFilter.reset();
        applyFilters(choice);
    };
    inputs.onSortChanged = [this](std::optional<QString> sort) {
        ProductFilterChoice choice = order_product_filters::current(container_);
        choice.sortBy = std::move(sort);
        applyFilters(choice);
    };
    summary_ = new ProductFilterSummary(std::move(inputs), this);
    auto* summaryRow = new QWidget(this);
    auto* summaryLayout = new QVBoxLayout(summaryRow);
    summaryLayout->setContentsMargins(16, 6, 16, 6);
    summaryLayout->addWidget(summary_);
    // The cast holds because the constructor has set a QVBoxLayout on this widget.
    auto* column = static_cast<QVBoxLayout*>(layout());
    column->addWidget(top);
    column->addWidget(divider);
    column->addWidget(summaryRow);
}

// Builds the three pages of the area, of which renderList() shows one at a time. The message page
// serves both a failed load and an empty result.
void OrderCreationProductStep::buildArea() {
    const PosColorPalette& colors = posColors(this);
    area_ = new QStackedWidget(this);
    loading_ = new QWidget(area_);
    auto* loadingLayout = new QVBoxLayout(loading_);
    loadingLayout->addWidget(new PosSpinner(PosFixedColors::brandGreen, 32, loading_), 0, Qt::AlignCenter);

    messageView_ = new QWidget(area_);
    auto* messageLayout = new QVBoxLayout(messageView_);
    messageLayout->addStretch(1);
    auto* icon = new QLabel(messageView_);
    icon->setObjectName(QStringLiteral("orderProductMessageIcon"));
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(catalogIcon(CatalogIcon::inventoryBox, colors.textMuted, 64));
    message_ = new QLabel(messageView_);
    message_->setObjectName(QStringLiteral("orderProductMessage"));
    message_->setAlignment(Qt::AlignCenter);
    message_->setWordWrap(true);
    retry_ = new QPushButton(QStringLiteral("Tekrar dene"), messageView_);
    retry_->setObjectName(QStringLiteral("orderProductRetry"));
    // Inside a dialog, Enter would otherwise be able to press this button from another field.
    retry_->setAutoDefault(false);
    messageLayout->addWidget(icon);
    messageLayout->addWidget(message_);
    messageLayout->addWidget(retry_, 0, Qt::AlignHCenter);
    messageLayout->addStretch(1);
    // Retry discards the list controller instead of asking it to load again; the subscription in
    // bindProviders() leads what follows to renderList().
    connect(retry_, &QPushButton::clicked, this, [this] { container_.invalidate(ordersProductsControllerProvider.notifier); });

    grid_ = new OrderProductGridView(area_, [this] { relayoutGrid(); });
    grid_->setObjectName(QStringLiteral("orderProductGrid"));
    grid_->setViewMode(QListView::IconMode);
    grid_->setMovement(QListView::Static);
    grid_->setResizeMode(QListView::Adjust);
    grid_->setFlow(QListView::LeftToRight);
    grid_->setWrapping(true);
    grid_->setSpacing(OrderProductGridGeometry::gap);
    // The view may measure one tile and use its size for the rest, so the delegate has to give
    // every tile the same size.
    grid_->setUniformItemSizes(true);
    grid_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    grid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid_->setSelectionMode(QAbstractItemView::NoSelection);
    // Clicks and keys do not open an editor by themselves; it takes an explicit edit() call such
    // as the one in onKeyTap below.
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setFrameShape(QFrame::NoFrame);
    grid_->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    grid_->viewport()->setAutoFillBackground(false);
    grid_->verticalScrollBar()->setSingleStep(24);
    // Tab leaves the grid for the next widget instead of moving from tile to tile.
    grid_->setTabKeyNavigation(false);
    model_ = new OrderProductTilesModel(grid_);
    delegate_ = new OrderProductTileDelegate(wizard_.state(), this);
    delegate_->onTap = [this](const ProductEntity& product, OrderTileZone zone) { tapZone(product, zone); };
    delegate_->onTyped = [this](const ProductEntity& product, double quantity) { typed(product, quantity); };
    delegate_->onRemove = [this](const ProductEntity& product) {
        wizard_.state().update([&] { wizard_.state().removeLine(product.id); });
        // The removal can leave the focus inside the grid or nowhere, and the arrow keys should go
        // on working.
        keepFocusInGrid();
    };
    grid_->setItemDelegate(delegate_);
    grid_->setModel(model_);
    // Keyboard counterpart of the delegate's taps. A row without a product is ignored.
    grid_->onKeyTap = [this](const QModelIndex& index, OrderTileZone zone) {
        const ProductEntity* product = model_->productAt(index.row());
        if (!product) return;
        if (zone == OrderTileZone::field) {
            // An amount can be typed just for a product already in the cart. With quantity 0 the
            // key does nothing.
            if (wizard_.state().quantityOf(product->id) > 0.0) grid_->edit(index);
            return;
        }
        // Plus and minus also need a quantity above 0. For a product not in the cart yet, the tile
        // zone is the one that adds it, through handleProductTap().
        if (zone != OrderTileZone::tile && wizard_.state().quantityOf(product->id) <= 0.0) return;
        // Passes a copy, because the tap changes the state and the pointer into the model should
        // not be relied on during the refresh that follows.
        tapZone(ProductEntity(*product), zone);
    };
    connect(grid_->verticalScrollBar(), &QScrollBar::valueChanged, this, &OrderCreationProductStep::maybeLoadNextPage);

    area_->addWidget(loading_);
    area_->addWidget(messageView_);
    area_->addWidget(grid_);
}

// Connects both sources of data to the drawing functions. Provider changes are queued, so drawing
// happens from the event loop and not in the middle of the provider's own change, and a queued
// call is dropped if the step is destroyed first.
void OrderCreationProductStep::bindProviders() {
    const auto rerender = [this](const auto&) { QMetaObject::invokeMethod(this, [this] { renderList(); }, Qt::QueuedConnection); };
    const auto refilter = [this](const auto&) { QMetaObject::invokeMethod(this, [this] { renderFilters(); }, Qt::QueuedConnection); };
    // If one listen() throws, those after it in this block are skipped, while the wizard's
    // listener below is still added.
    try {
        listSubscription_ = container_.listen(ordersProductsControllerProvider.state, rerender);
        loadingMoreSubscription_ = container_.listen(ordersProductLoadingMoreProvider.state, rerender);
        filterSubscriptions_.push_back(container_.listen(ordersProductCategoryFilterProvider.state, refilter));
        filterSubscriptions_.push_back(container_.listen(ordersProductStockFilterProvider.state, refilter));
        filterSubscriptions_.push_back(container_.listen(ordersProductSortProvider.state, refilter));
    } catch (const std::exception& error) {
        qWarning().noquote() << kProductStepTag << "list unreadable:" << error.what();
    }
    // The tiles show quantities from the cart, so a change of the state has to repaint them even
    // though the product list is the same.
    stateSubscription_ = wizard_.state().addListener([this] {
        model_->refreshTiles();
        renderSearch();
    });
}

// Read again on each call, because the retry button can make the container replace the controller.
std::shared_ptr<ProductsController> OrderCreationProductStep::controller() const {
    return container_.read(ordersProductsControllerProvider.notifier);
}

void OrderCreationProductStep::renderSearch() {
    const bool isOpen = wizard_.state().isSearchOpen;
    searchButton_->setVisible(!isOpen);
    searchBox_->setVisible(isOpen);
    findChild<QWidget*>(QStringLiteral("orderProductTopSpace"))->setVisible(!isOpen);
    // Setting a text moves the cursor to the end and clears the undo history, so an equal text is
    // left alone. Otherwise a state change during typing would disturb the cashier.
    if (search_->text() != wizard_.state().searchText) search_->setText(wizard_.state().searchText);
}

void OrderCreationProductStep::openSearch() {
    // Comes before the focus, because the state's listener makes the search box visible.
    wizard_.state().update([&] { wizard_.state().isSearchOpen = true; });
    search_->setFocus();
}

void OrderCreationProductStep::closeSearch() {
    // Drops a search still waiting in the delay; the empty query is set directly below.
    searchDelay_.stop();
    wizard_.state().update([&] {
        wizard_.state().isSearchOpen = false;
        wizard_.state().searchText.clear();
    });
    search_->clear();
    // clear() does not emit textEdited and so does not start the delay. The full list has to be
    // asked for here.
    container_.read(ordersProductSearchQueryProvider.notifier)->setState(QString());
    // The field that may have had the focus is now hidden, so the button that reopens the search
    // takes it.
    searchButton_->setFocus();
}

// Draws the badge and the summary from the same choice; with no active filter the badge is hidden
// instead of showing 0.
void OrderCreationProductStep::renderFilters() {
    const ProductFilterChoice choice = order_product_filters::current(container_);
    const int count = order_product_filters::activeCount(choice);
    filterBadge_->setText(QString::number(count));
    filterBadge_->setVisible(count > 0);
    summary_->setValues(choice.category, choice.stockFilter, choice.sortBy);
}

void OrderCreationProductStep::openFilters() {
    const ProductFilterChoice choice = order_product_filters::current(container_);
    ProductFilterSortDialog::Inputs inputs;
    try {
        // If the categories cannot be read, the dialog still opens with no category options, and
        // sorting and stock can be chosen.
        inputs.categoryOptions = *container_.read(productCategoriesProvider);
    } catch (const std::exception& error) {
        qWarning().noquote() << kProductStepTag << "categories unreadable:" << error.what();
    }
    inputs.currentCategory = choice.category;
    inputs.currentSort = choice.sortBy;
    inputs.currentStockFilter = choice.stockFilter;
    const QPointer<OrderCreationProductStep> self(this);
    // The dialog can answer after this step is destroyed, so the step is held weakly.
    inputs.onApplyFilters = [self](const ProductFilterChoice& applied) {
        if (self) self->applyFilters(applied);
    };
    ProductFilterSortDialog::open(this, std::move(inputs));
}

void OrderCreationProductStep::applyFilters(ProductFilterChoice choice) {
    order_product_filters::apply(container_, std::move(choice));
    // Shows the new choice at once; the queued calls from the filter providers draw the same
    // values again later.
    renderFilters();
    // A scroll position in the old list means nothing in the new one. On the spinner or the
    // message there is nothing to scroll.
    if (area_->currentWidget() == grid_) grid_->scrollToTop();
}

// Chooses the page from the list's state: no list yet gives the spinner or the error message, an
// empty list its own message, and a filled one the grid.
void OrderCreationProductStep::renderList() {
    std::shared_ptr<const ProductListState> value;
    bool isLoadingMore = false;
    try {
        value = container_.read(ordersProductsControllerProvider.state);
        isLoadingMore = container_.read(ordersProductLoadingMoreProvider.notifier)->state();
    } catch (const std::exception& error) {
        qWarning().noquote() << kProductStepTag << "list unreadable:" << error.what();
    }
    // Tested before hasError(), so a list that is already there stays on screen even when the
    // state also carries an error.
    const bool hasList = value && value->latest();
    if (!hasList) {
        const bool failed = value && value->hasError();
        if (failed) {
            message_->setText(QStringLiteral("Ürünler yüklenemedi."));
            retry_->show();
        }
        area_->setCurrentWidget(failed ? messageView_ : loading_);
        return;
    }
    const ProductList& products = *value->latest();
    if (products.empty()) {
        message_->setText(QStringLiteral("Eşleşen ürün bulunamadı."));
        // An empty result is not a failure, so there is nothing to retry. As the message page is
        // shared, both cases must set the button themselves.
        retry_->hide();
        area_->setCurrentWidget(messageView_);
        return;
    }
    model_->setProducts(products, isLoadingMore);
    area_->setCurrentWidget(grid_);
}

// Fits the tile size to the present width. Called by the grid through the function given to it in
// buildArea(), and on each show.
void OrderCreationProductStep::relayoutGrid() {
    // The grid gets its callback before the delegate is created, so a call during buildArea() has
    // to stop here.
    if (!delegate_) return;
    const int extent = grid_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grid_->verticalScrollBar());
    // The list puts its spacing before every tile and after the last, and keeps a scroll bar's
    // room; two pixels spare keep a full row from wrapping.
    const int usable = grid_->maximumViewportSize().width() - extent - 2 * OrderProductGridGeometry::gap - 2;
    // With a largest viewport of 900 pixels and a scroll bar of 16, `usable` is 882 less two gaps.
    // It is the same whether the bar is showing or not, so the tiles do not change size when it
    // appears.
    const OrderProductGridGeometry geometry = OrderProductGridGeometry::of(usable);
    delegate_->setGeometry(geometry);
    // An invalid index stands for no single tile; the sizes the view remembers are out of date,
    // and the layout is then redone at once.
    emit delegate_->sizeHintChanged(QModelIndex());
    grid_->doItemsLayout();
}

// Runs on each move of the scroll bar, so the cheap position check comes first and the others keep
// one stretch of scrolling from starting several loads.
void OrderCreationProductStep::maybeLoadNextPage() {
    const QScrollBar* bar = grid_->verticalScrollBar();
    // If nextPageDistance were 300 and the maximum 2000, a value of 1699 would return and 1700
    // would go on. A list too short to scroll has maximum 0 and passes.
    if (bar->value() < bar->maximum() - nextPageDistance) return;
    const std::shared_ptr<ProductsController> list = controller();
    if (!list || !list->hasMoreData()) return;
    if (container_.read(ordersProductLoadingMoreProvider.notifier)->state()) return;
    // A page fetched but not drawn yet still counts: the tiles on screen must be the list's.
    const ProductListState& value = list->state();
    // For example, with 80 products in the list and 40 in the model, the scroll bar still measures
    // the old 40, so its position says nothing about the end of the list.
    if (!value.latest() || value.latest()->size() != model_->productCount()) return;
    GuardedTaskRunner::start(this, loadNextPageOf(list), kProductStepTag + QStringLiteral(" next page"));
}

// Prefers the product as the cart holds it, so a change of quantity works with the same data as
// the existing line. Returned by value, because the update that follows may remove that line.
ProductEntity OrderCreationProductStep::entryOf(const ProductEntity& product) const {
    const ProductEntity* inCart = wizard_.state().cartProduct(product.id);
    return inCart ? *inCart : product;
}

// An empty notice means that the change was accepted, and nothing is shown.
void OrderCreationProductStep::notify(const std::optional<OrderWizardNotice>& notice) {
    if (notice) wizard_.showNotification(notice->text, notice->isError);
}

// Carries out a tap on one part of a tile, from the mouse or the keyboard. The refusal is kept
// until update() has returned, so the notice appears after the state has settled.
void OrderCreationProductStep::tapZone(const ProductEntity& product, OrderTileZone zone) {
    OrderWizardState& state = wizard_.state();
    const ProductEntity entry = entryOf(product);
    std::optional<OrderWizardNotice> refusal;
    switch (zone) {
    case OrderTileZone::tile:
        // Gets the listed product and not the cart's entry, because the stock check there looks at
        // the listed one.
        handleProductTap(product);
        return;
    case OrderTileZone::plus:
        state.update([&] { refusal = state.stepUp(entry, 1.0); });
        break;
    case OrderTileZone::minus:
        state.update([&] { state.stepDown(entry, 1.0); });
        break;
    // Typing is handled by the editor, which reports its result through typed().
    case OrderTileZone::field:
        return;
    }
    notify(refusal);
}

// Takes over an amount from a tile's editor. The state decides whether it is accepted; either way
// the focus goes back to the grid.
void OrderCreationProductStep::typed(const ProductEntity& product, double quantity) {
    OrderWizardState& state = wizard_.state();
    const ProductEntity entry = entryOf(product);
    std::optional<OrderWizardNotice> refusal;
    state.update([&] { refusal = state.commitTypedQuantity(entry, quantity); });
    notify(refusal);
    keepFocusInGrid();
}

void OrderCreationProductStep::keepFocusInGrid() {
    // A field left by Enter gives the focus to nobody: the grid takes it back.
    const QWidget* focused = QApplication::focusWidget();
    // Takes the focus just when nobody has it or a child of the grid does. If the cashier has
    // clicked into the search field, it stays there.
    if (!focused || grid_->isAncestorOf(focused)) grid_->setFocus(Qt::OtherFocusReason);
}

void OrderCreationProductStep::handleProductTap(const ProductEntity& product) {
    OrderWizardState& state = wizard_.state();
    // Concerns products with tracked stock alone; one that is not tracked goes on even at quantity
    // 0. The notice is shown beside an earlier one and does not replace it.
    if (product.trackStock && state.effectiveOrderStock(product) <= 0.0) {
        const OrderWizardNotice notice = order_wizard_notices::tapOutOfStock(product.name, product.quantity);
        wizard_.showFloatingNotice(notice.text, true, std::chrono::milliseconds(outOfStockNoticeMs));
        return;
    }
    const ProductEntity entry = entryOf(product);
    const double current = state.quantityOf(product.id);
    // A weighed product needs an amount from the cashier, so the tap ends here and the cart
    // changes later in askWeight(). Others go up by one piece.
    if (product.isWeighed()) {
        GuardedTaskRunner::start(this, askWeight(entry, current), kProductStepTag + QStringLiteral(" weight"));
        return;
    }
    std::optional<OrderWizardNotice> refusal;
    state.update([&] { refusal = state.stepUp(entry, 1.0); });
    notify(refusal);
}

// The product is taken by value, because the tile it came from may be replaced while the cashier
// is entering the weight.
QCoro::Task<> OrderCreationProductStep::askWeight(ProductEntity entry, double current) {
    const std::optional<double> kilograms =
        co_await GuardedTaskRunner::guarded(this, prompt_->askWeight(entry, current));
    // No weight means that the question was left without an answer; the cart stays as it was.
    if (!kilograms) co_return;
    OrderWizardState& state = wizard_.state();
    std::optional<OrderWizardNotice> refusal;
    state.update([&] { refusal = state.applyWeight(entry, *kilograms); });
    notify(refusal);
}

// A page that is not the current one in the stack is not resized along with the window, so the
// tiles are fitted again whenever the step comes into view.
void OrderCreationProductStep::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    relayoutGrid();
}

}  // namespace korvala
