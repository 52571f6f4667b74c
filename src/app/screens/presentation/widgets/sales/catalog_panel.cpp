/*
 * Shows the sales product list as a grid of painted cards, with a loading, error or empty page in
 * its place when there are no cards to show. Typing goes through a delay into the search provider;
 * changes of the list or of its loading flag come back as a queued renderList, which reads the
 * current state and picks the page. Tile sizes take a separate path, relayoutGrid, run on resize,
 * on show and when the text scale changes. Scrolling near the end asks the controller for the next
 * page. The widgets must be built before the providers are bound, since both paths use them.
 */
#include "presentation/widgets/sales/catalog_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>
#include <functional>

#include "config/router.h"
#include "config/theme/pos_color_palette.h"
#include "config/theme/theme_providers.h"
#include "domain/repositories/product_entity.h"
#include "platform/guarded_task_runner.h"
#include "platform/state/provider_container.h"
#include "presentation/controllers/products_controller.h"
#include "presentation/widgets/pos_spinner.h"
#include "presentation/widgets/product_image.h"
#include "presentation/widgets/sales/catalog_card_delegate.h"
#include "presentation/widgets/sales/catalog_icons.h"
#include "presentation/widgets/sales/catalog_product_grid.h"
#include "providers/product_image_providers.h"
#include "providers/product_providers.h"

namespace korvala {

namespace {

// Half the room around the grid is the view's own margin, the rest its item spacing.
constexpr int kViewMargin = CatalogGridGeometry::padding - CatalogGridGeometry::gap;

// The grid's list view; only its margins need the protected setter.
// The grid's list view: its margins need the protected setter, and its own resize sets the tiles.
class CatalogGridView final : public QListView {
public:
    CatalogGridView(QWidget* parent, std::function<void()> onResized) : QListView(parent), onResized_(std::move(onResized)) {
        setViewportMargins(kViewMargin, kViewMargin, kViewMargin, kViewMargin);
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        // The tiles get their new size before the base class handles the resize, so its own layout
        // already works with them.
        if (onResized_) onResized_();
        QListView::resizeEvent(event);
    }

private:
    const std::function<void()> onResized_;
};

QLabel* iconLabel(CatalogIcon kind, const QColor& colour, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setPixmap(catalogIcon(kind, colour, 64));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// An empty or failed read gives nullopt, so one unreadable filter does not stop the panel. Where T
// is itself an optional the result is nested: the outer level says whether the read worked, the
// inner one whether a filter is set. Callers flatten it with value_or(std::nullopt).
template <class T>
std::optional<T> readState(ProviderContainer& container, const StateNotifierProvider<StateController<T>>& provider) {
    try {
        if (const auto value = container.read(provider.state)) return *value;
    } catch (const std::exception& error) {
        qWarning().noquote() << "[CatalogPanel] filter unreadable:" << error.what();
    }
    return std::nullopt;
}

// The controller is held for the whole load, so a rebuild meanwhile cannot end it under the await.
QCoro::Task<> catalogLoadNextPageOf(std::shared_ptr<ProductsController> controller) { co_await controller->loadNextPage(); }

QCoro::Task<> openAddProduct(std::shared_ptr<Router> router) { co_await router->push(QStringLiteral("/products/add")); }

}  // namespace

CatalogPanel::CatalogPanel(ProviderContainer& container, Inputs inputs, QWidget* parent)
    : QWidget(parent), container_(container), inputs_(std::move(inputs)), showSearch_(inputs_.showSearch) {
    setObjectName(QStringLiteral("catalogPanel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildSearchBar());
    layout->addWidget(buildGridArea(), 1);

    searchDelay_.setSingleShot(true);
    searchDelay_.setInterval(searchDelayMs);
    // Takes the text as it stands when the timer fires, so a word typed without a pause of 300 ms
    // is written once, not letter by letter.
    connect(&searchDelay_, &QTimer::timeout, this, [this] { writeSearch(search_->text()); });
    spinnerTick_.setInterval(60);
    connect(&spinnerTick_, &QTimer::timeout, this, [this] {
        // 30° every 60 ms is a full turn in 12 steps, or 720 ms. The angle lives in the delegate,
        // so a repaint of the viewport is enough and nothing is laid out again.
        delegate_->setSpinnerAngle((delegate_->spinnerAngle() + 30) % 360);
        grid_->viewport()->update();
    });
    // Needs the search bar built above; the panel is not visible yet, so this leaves the focus to
    // showEvent.
    setShowSearch(showSearch_);
    bindProviders();
    // Draws what the list holds already, without waiting for a change to be reported.
    renderList();
}

CatalogPanel::~CatalogPanel() {
    searchDelay_.stop();
    spinnerTick_.stop();
}

QWidget* CatalogPanel::buildSearchBar() {
    searchBar_ = new QWidget(this);
    auto* row = new QHBoxLayout(searchBar_);
    row->setContentsMargins(CatalogGridGeometry::padding, 12, CatalogGridGeometry::padding, 0);
    search_ = new QLineEdit(searchBar_);
    search_->setObjectName(QStringLiteral("catalogSearch"));
    search_->setPlaceholderText(QStringLiteral("Ürün ara..."));
    search_->setClearButtonEnabled(false);
    search_->addAction(QIcon(catalogIcon(CatalogIcon::search, posColors(this).iconMuted, 32)), QLineEdit::LeadingPosition);
    clear_ = new QToolButton(searchBar_);
    clear_->setObjectName(QStringLiteral("catalogSearchClear"));
    clear_->setText(QStringLiteral("✕"));
    clear_->setToolTip(QStringLiteral("Temizle"));
    clear_->hide();
    row->addWidget(search_, 1);
    row->addWidget(clear_);
    // Only the cashier's typing waits for the delay; a text the page sets is its own business.
    connect(search_, &QLineEdit::textEdited, this, &CatalogPanel::onSearchEdited);
    // textChanged also fires for a text set by code, unlike textEdited, so the button follows the
    // field however it was filled.
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) { clear_->setVisible(!text.isEmpty()); });
    connect(clear_, &QToolButton::clicked, this, &CatalogPanel::clearSearch);
    return searchBar_;
}

QWidget* CatalogPanel::buildGridArea() {
    area_ = new QStackedWidget(this);
    auto* loading = new QWidget(area_);
    auto* loadingLayout = new QVBoxLayout(loading);
    spinner_ = new PosSpinner(PosFixedColors::brandGreen, 32, loading);
    loadingLayout->addWidget(spinner_, 0, Qt::AlignCenter);

    buildErrorView();
    buildGrid();
    buildEmptyView();
    // The loading page has to go in first: renderList finds it as widget(0), having no member for
    // it.
    area_->addWidget(loading);
    area_->addWidget(errorView_);
    area_->addWidget(grid_);
    area_->addWidget(emptyView_);
    return area_;
}

void CatalogPanel::buildErrorView() {
    const PosColorPalette& colors = posColors(this);
    errorView_ = new QWidget(area_);
    auto* errorLayout = new QVBoxLayout(errorView_);
    errorLayout->addStretch(1);
    errorLayout->addWidget(iconLabel(CatalogIcon::offline, colors.textMuted, errorView_));
    errorTitle_ = new QLabel(QStringLiteral("Ürünler yüklenemedi"), errorView_);
    errorTitle_->setObjectName(QStringLiteral("catalogErrorTitle"));
    errorTitle_->setAlignment(Qt::AlignCenter);
    errorTitle_->setStyleSheet(
        QStringLiteral("color: %1; font-weight: bold; font-size: 16px;").arg(PosFixedColors::dangerRed.name()));
    auto* errorText = new QLabel(QStringLiteral("Veritabanı bağlantısını kontrol edin."), errorView_);
    errorText->setAlignment(Qt::AlignCenter);
    errorText->setWordWrap(true);
    errorLayout->addWidget(errorTitle_);
    errorLayout->addWidget(errorText);
    errorLayout->addStretch(1);
}

void CatalogPanel::buildGrid() {
    grid_ = new CatalogGridView(area_, [this] { relayoutGrid(); });
    grid_->setObjectName(QStringLiteral("catalogGrid"));
    grid_->setViewMode(QListView::IconMode);
    grid_->setMovement(QListView::Static);
    grid_->setResizeMode(QListView::Adjust);
    grid_->setFlow(QListView::LeftToRight);
    grid_->setWrapping(true);
    grid_->setSpacing(CatalogGridGeometry::gap);
    // The view measures one item and takes its size for the others. That holds because the tiles
    // share one geometry, which relayoutGrid hands to the delegate.
    grid_->setUniformItemSizes(true);
    // Makes the scroll bar count in pixels, the unit nextPageDistance is compared in.
    grid_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    grid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid_->setSelectionMode(QAbstractItemView::NoSelection);
    grid_->setFrameShape(QFrame::NoFrame);
    grid_->setMouseTracking(true);
    grid_->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    grid_->viewport()->setAutoFillBackground(false);
    grid_->verticalScrollBar()->setSingleStep(24);
    model_ = new CatalogProductsModel(grid_);
    // Stays empty when the folder cannot be read; the picture cache then returns an empty picture
    // for each product and the grid works without them.
    std::optional<QString> supportFolder;
    try {
        supportFolder = *container_.read(appDocumentsDirectoryProvider);
    } catch (const std::exception& error) {
        qWarning().noquote() << "[CatalogPanel] no picture folder:" << error.what();
    }
    auto* pictures = new CatalogPictureCache(supportFolder, container_.read(productImagePeerLookupProvider), grid_);
    // The repaint makes the visible cards ask the cache again, and this time the picture is there.
    // The viewport is the context, so the connection ends with it.
    connect(pictures, &CatalogPictureCache::pictureArrived, grid_->viewport(), [this] { grid_->viewport()->update(); });
    // Parented to the panel: the cards take its theme, not the see-through list's palette.
    delegate_ = new CatalogCardDelegate(pictures, this);
    grid_->setItemDelegate(delegate_);
    grid_->setModel(model_);
    connect(grid_->verticalScrollBar(), &QScrollBar::valueChanged, this, &CatalogPanel::maybeLoadNextPage);
    connect(grid_, &QListView::clicked, this, [this](const QModelIndex& index) {
        // Null for the spinner row, which can be clicked like a card but has no product.
        const ProductEntity* product = model_->productAt(index.row());
        if (!product) return;
        // A copy: the callback may change the list under the reference.
        const ProductEntity chosen = *product;
        // The callback runs before the signal, and both receive the same copy.
        if (inputs_.onProductSelected) inputs_.onProductSelected(chosen);
        emit productSelected(chosen);
    });

}

void CatalogPanel::buildEmptyView() {
    const PosColorPalette& colors = posColors(this);
    emptyView_ = new QWidget(area_);
    auto* emptyLayout = new QVBoxLayout(emptyView_);
    emptyLayout->addStretch(1);
    emptyLayout->addWidget(iconLabel(CatalogIcon::inventoryBox, colors.textMuted, emptyView_));
    emptyTitle_ = new QLabel(emptyView_);
    emptyTitle_->setObjectName(QStringLiteral("catalogEmptyTitle"));
    emptyTitle_->setAlignment(Qt::AlignCenter);
    emptyTitle_->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 16px;"));
    emptyText_ = new QLabel(emptyView_);
    emptyText_->setObjectName(QStringLiteral("catalogEmptyText"));
    emptyText_->setAlignment(Qt::AlignCenter);
    emptyText_->setWordWrap(true);
    emptyAction_ = new QPushButton(emptyView_);
    emptyAction_->setObjectName(QStringLiteral("catalogEmptyAction"));
    emptyAction_->setAutoDefault(false);
    emptyLayout->addWidget(emptyTitle_);
    emptyLayout->addWidget(emptyText_);
    emptyLayout->addSpacing(8);
    emptyLayout->addWidget(emptyAction_, 0, Qt::AlignHCenter);
    emptyLayout->addStretch(1);
    connect(emptyAction_, &QPushButton::clicked, this, [this] {
        // renderList sets this property together with the button's text, so the click does what
        // the label on screen says.
        if (emptyAction_->property("clearsFilters").toBool()) {
            clearSearchAndFilters();
            return;
        }
        try {
            GuardedTaskRunner::start(this, openAddProduct(container_.read(routerProvider)),
                                     QStringLiteral("[CatalogPanel] add product"));
        } catch (const std::exception& error) {
            qWarning().noquote() << "[CatalogPanel] add product not opened:" << error.what();
        }
    });
}

void CatalogPanel::bindProviders() {
    // Queued, so the panel is not redrawn from inside the notification that reports the change.
    // The value passed in is ignored: renderList reads the state afresh when it runs, so a late
    // call shows the newest list. With the panel as context, a call still waiting is dropped if
    // the panel is destroyed.
    const auto rerender = [this](const auto&) { QMetaObject::invokeMethod(this, [this] { renderList(); }, Qt::QueuedConnection); };
    try {
        // The subscriptions are kept in members. The loading flag is listened to on its own
        // because it can change while the list stays the same, and the spinner row depends on it.
        listSubscription_ = container_.listen(salesProductsControllerProvider.state, rerender);
        loadingMoreSubscription_ = container_.listen(salesProductLoadingMoreProvider.state, rerender);
    } catch (const std::exception& error) {
        // The list's own failure is its error value; this is a container without a repository.
        qWarning().noquote() << "[CatalogPanel] list unreadable:" << error.what();
    }
    try {
        // A new text scale changes tile sizes but no products, so the grid is laid out again
        // without touching the model.
        fontScaleSubscription_ = container_.read(fontScaleProvider.notifier)->addListener(
            [this](const AppFontScale&) { relayoutGrid(); }, false);
    } catch (const std::exception& error) {
        qWarning().noquote() << "[CatalogPanel] text size unreadable:" << error.what();
    }
}

std::shared_ptr<ProductsController> CatalogPanel::controller() const {
    return container_.read(salesProductsControllerProvider.notifier);
}

// Falls back to 1.0, which is also the least scale the tile height uses, so a missing setting
// still gives a usable grid.
double CatalogPanel::textScale() const {
    try {
        return container_.read(fontScaleProvider.notifier)->factor();
    } catch (const std::exception&) {
        return 1.0;
    }
}

void CatalogPanel::setShowSearch(bool show) {
    if (!show) searchDelay_.stop();
    showSearch_ = show;
    searchBar_->setVisible(show);
    // A hidden panel does not ask for the focus here; showEvent does it once the panel appears.
    if (show && isVisible()) search_->setFocus();
}

void CatalogPanel::onSearchEdited(const QString&) {
    // Starting a running single-shot timer begins its 300 ms anew, so each keystroke pushes the
    // write back.
    searchDelay_.start();
}

void CatalogPanel::writeSearch(const QString& text) {
    container_.read(salesProductSearchQueryProvider.notifier)->setState(text);
}

void CatalogPanel::clearSearch() {
    // Stopped first, so no delayed write follows the one below. Clearing the field by code emits
    // no textEdited and so starts no delay, which is why the empty text is written here directly.
    searchDelay_.stop();
    search_->clear();
    writeSearch(QString());
}

// Resets what renderList counts as a filter, the sort order included, so an empty list is
// afterwards described as having no products rather than no matches. The page is told last, when
// the search text is already gone.
void CatalogPanel::clearSearchAndFilters() {
    clearSearch();
    container_.read(salesProductCategoryFilterProvider.notifier)->setState(std::nullopt);
    container_.read(salesProductStockFilterProvider.notifier)->setState(std::nullopt);
    container_.read(salesProductSortProvider.notifier)->setState(std::nullopt);
    if (inputs_.onCloseSearch) inputs_.onCloseSearch();
}

// Picks the page from the state. Without a latest list it is the error page if the state holds an
// error, otherwise the loading page, which also covers a state that could not be read. A latest
// list wins over an error: products already fetched stay on screen when a later load fails. An
// empty list gives the empty page, any other the grid.
void CatalogPanel::renderList() {
    std::shared_ptr<const ProductListState> value;
    bool isLoadingMore = false;
    try {
        value = container_.read(salesProductsControllerProvider.state);
        isLoadingMore = readState(container_, salesProductLoadingMoreProvider).value_or(false);
    } catch (const std::exception& error) {
        qWarning().noquote() << "[CatalogPanel] list unreadable:" << error.what();
    }
    const bool hasList = value && value->latest();
    if (!hasList) {
        spinnerTick_.stop();
        area_->setCurrentWidget(value && value->hasError() ? errorView_ : area_->widget(0));
        return;
    }
    const ProductList& products = *value->latest();
    if (products.empty()) {
        spinnerTick_.stop();
        // A filter that cannot be read counts as not set. A chosen sort order alone is enough to
        // offer the reset instead of adding a product.
        const bool isFiltered = readState(container_, salesProductCategoryFilterProvider).value_or(std::nullopt) ||
                                readState(container_, salesProductStockFilterProvider).value_or(std::nullopt) ||
                                readState(container_, salesProductSortProvider).value_or(std::nullopt) ||
                                !readState(container_, salesProductSearchQueryProvider).value_or(QString()).isEmpty();
        emptyTitle_->setText(isFiltered ? QStringLiteral("Sonuç bulunamadı") : QStringLiteral("Henüz ürün eklenmemiş"));
        emptyText_->setText(isFiltered ? QStringLiteral("Arama veya filtre kriterlerini değiştirin")
                                       : QStringLiteral("Ürünler sekmesinden yeni ürün ekleyebilirsiniz"));
        emptyAction_->setText(isFiltered ? QStringLiteral("Arama ve filtreleri temizle") : QStringLiteral("Ürün Ekle"));
        emptyAction_->setIcon(isFiltered ? QIcon() : QIcon(catalogIcon(CatalogIcon::plus, Qt::white, 32)));
        emptyAction_->setProperty("clearsFilters", isFiltered);
        emptyAction_->setStyleSheet(
            isFiltered ? QStringLiteral("QPushButton { background: transparent; border: none; color: %1; font-weight: 600; }")
                             .arg(posColors(this).accent.name())
                       : QStringLiteral("QPushButton { background: %1; color: white; font-weight: bold; border: none; "
                                        "border-radius: 8px; padding: 8px 16px; }")
                             .arg(PosFixedColors::brandGreen.name()));
        area_->setCurrentWidget(emptyView_);
        return;
    }
    model_->setProducts(products, isLoadingMore);
    // The timer runs only while the spinner row exists; each page chosen above stops it, so no
    // hidden grid is repainted.
    isLoadingMore ? spinnerTick_.start() : spinnerTick_.stop();
    area_->setCurrentWidget(grid_);
}

void CatalogPanel::relayoutGrid() {
    // A resize can reach the grid while buildGrid is still running, before the delegate exists.
    if (!delegate_) return;
    // The scroll bar's width is taken off whether or not the bar shows, and maximumViewportSize
    // ignores it too. The tiles therefore keep their size when the bar comes or goes.
    const int extent = grid_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grid_->verticalScrollBar());
    // The list lays items out inside its viewport less a scroll bar's room, from one spacing in.
    const int bounds = grid_->maximumViewportSize().width() - extent;
    // The view margin is 14 - 10 = 4, so this is bounds + 8 - 28. For bounds of 880 the usable
    // width is 860: 5 columns of (860 - 40) / 5 = 164.
    const int usable = bounds + 2 * kViewMargin - 2 * CatalogGridGeometry::padding;
    const double scale = textScale();
    CatalogGridGeometry geometry = CatalogGridGeometry::of(usable, scale);
    // The list wraps a row that would touch its last pixel: give back the one pixel that costs.
    if (geometry.columns * (geometry.tileWidth + CatalogGridGeometry::gap) + CatalogGridGeometry::gap > bounds - 1) {
        geometry = geometry.narrowedBy(1, scale);
    }
    delegate_->setGeometry(geometry, scale);
    // The geometry must be in the delegate before this, since the view now asks for sizes again.
    // The invalid index stands for no single item, and doItemsLayout places the cards at once
    // instead of on a later event.
    emit delegate_->sizeHintChanged(QModelIndex());
    grid_->doItemsLayout();
}

int CatalogPanel::columnCount() const { return delegate_->geometry().columns; }

QSize CatalogPanel::tileSize() const { return delegate_->sizeHint(QStyleOptionViewItem(), QModelIndex()); }

// Runs on each move of the scroll bar, so the cheap position test comes first and the others keep
// one approach to the end from starting several loads.
void CatalogPanel::maybeLoadNextPage() {
    const QScrollBar* bar = grid_->verticalScrollBar();
    // With a maximum of 2000 the load starts from 1600 on. When the maximum is below 400, any
    // scroll position passes.
    if (bar->value() < bar->maximum() - nextPageDistance) return;
    const std::shared_ptr<ProductsController> list = controller();
    if (!list || !list->hasMoreData()) return;
    // The flag is set while a page is on its way; further scrolling then asks for nothing.
    if (readState(container_, salesProductLoadingMoreProvider).value_or(false)) return;
    // A page fetched but not drawn yet still counts: the cards on screen must be the list's.
    const ProductListState& value = list->state();
    // renderList is queued, so the model can lag behind the controller. Until both have the same
    // count, the scroll position belongs to the shorter list and says nothing about the new end.
    if (!value.latest() || value.latest()->size() != model_->productCount()) return;
    GuardedTaskRunner::start(this, catalogLoadNextPageOf(list), QStringLiteral("[CatalogPanel] next page"));
}

void CatalogPanel::resizeEvent(QResizeEvent* event) {
    // The grid sets its tiles from its own resize.
    QWidget::resizeEvent(event);
}

void CatalogPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    relayoutGrid();
    // Gives the field the focus that setShowSearch holds back while the panel is hidden.
    if (showSearch_) search_->setFocus();
}

}  // namespace korvala
