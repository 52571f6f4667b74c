/*
 * Builds the selling screen and passes what the cashier does on to the sales flow. Edits from the
 * cart and checkout become changes on the flow, and its new state comes back through one listener
 * to render, which refills both panels. Catalog and cart are built once and moved between a
 * side-by-side layout and a tabbed one as the width changes. The constructor lends the controller
 * prompts and a callback bound to this page, and the destructor takes them back. Scans are
 * accepted when both the scanner mixin and the controller agree.
 */
#include "presentation/pages/sales_page.h"

#include <QApplication>
#include <QDebug>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "config/router.h"
#include "config/theme/pos_color_palette.h"
#include "platform/errors.h"
#include "platform/guarded_task_runner.h"
#include "platform/state/provider_container.h"
#include "presentation/controllers/customers_controller.h"
#include "presentation/controllers/sales_flow_notifier.h"
#include "presentation/controllers/sales_page_controller.h"
#include "presentation/widgets/pos_header.h"
#include "presentation/widgets/sales/animated_cart_tab.h"
#include "presentation/widgets/sales/cart_panel.h"
#include "presentation/widgets/sales/catalog_panel.h"
#include "presentation/widgets/sales/live_scale_prompt.h"
#include "presentation/widgets/dialog_closed.h"
#include "presentation/widgets/message_box_question.h"
#include "presentation/widgets/sales/checkout_section.h"
#include "providers/customer_providers.h"
#include "providers/product_providers.h"
#include "providers/sales_page_providers.h"
#include "providers/sales_providers.h"

namespace korvala {
namespace {

const QString kSalesPath = QStringLiteral("/sales");

// Mouse, wheel and touch; keys are not among them, so typing still gets through while eventFilter
// holds the pointer back.
bool isPointerEvent(QEvent::Type type) {
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
            return true;
        default:
            return false;
    }
}

}  // namespace

// The order matters: catalog and cart exist before arrangeBody places them, and cart and checkout
// before the flow's listener is added, since render dereferences both.
SalesPage::SalesPage(ProviderContainer& container, QWidget* parent)
    : QWidget(parent),
      BarcodeScannerMixin(this, SystemClock::instance()),
      container_(container),
      flow_(container.read(salesFlowProvider.notifier)),
      controller_(container.read(salesPageControllerProvider)) {
    setObjectName(QStringLiteral("salesPage"));
    setProperty("posRole", QStringLiteral("page"));
    setAttribute(Qt::WA_StyledBackground);
    controller_->setPageShown(true);
    controller_->setCashierQuestion(std::make_shared<MessageBoxQuestion>(this));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    header_ = buildSalesHeader();
    column->addWidget(header_);

    CatalogPanel::Inputs catalogInputs;
    catalogInputs.onCloseSearch = [this] { closeCatalogSearch(); };
    catalogInputs.onProductSelected = [this](const ProductEntity& product) { handleProductSelected(product); };
    catalog_ = new CatalogPanel(container_, std::move(catalogInputs), this);
    controller_->setScalePrompt(std::make_shared<LiveScalePrompt>(container_, this));
    // The controller keeps the callback below, so it holds the catalog through a QPointer, which
    // turns null once the panel is deleted.
    const QPointer<CatalogPanel> catalog(catalog_);
    controller_->setSearchFieldClearer([catalog] {
        if (catalog) catalog->clearSearch();
    });
    cartColumn_ = buildCartAndCheckoutPanel();

    body_ = new QStackedWidget(this);
    widePage_ = new QWidget(body_);
    auto* row = new QHBoxLayout(widePage_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    divider_ = new QFrame(widePage_);
    divider_->setObjectName(QStringLiteral("salesDivider"));
    divider_->setFixedWidth(1);
    divider_->setStyleSheet(QStringLiteral("background: %1;").arg(posColors(this).divider.name()));
    narrowPage_ = new QWidget(body_);
    auto* narrow = new QVBoxLayout(narrowPage_);
    narrow->setContentsMargins(0, 0, 0, 0);
    narrow->setSpacing(0);
    tabs_ = new QTabBar(narrowPage_);
    tabs_->setObjectName(QStringLiteral("salesTabs"));
    tabs_->setExpanding(true);
    tabs_->setDrawBase(false);
    tabs_->addTab(QStringLiteral("▦ ") + catalogTabLabel);
    // "&" would mark a shortcut letter.
    tabs_->addTab(QString(cartTabLabel).replace(QLatin1Char('&'), QStringLiteral("&&")));
    cartTab_ = new AnimatedCartTab(container_, tabs_);
    tabs_->setTabButton(1, QTabBar::LeftSide, cartTab_);
    tabs_->setStyleSheet(QStringLiteral("QTabBar::tab { padding: 10px 16px; font-weight: 600; border: none; "
                                        "border-bottom: 2px solid transparent; }"
                                        "QTabBar::tab:selected { color: %1; border-bottom: 3px solid %1; }")
                             .arg(PosFixedColors::brandGreen.name()));
    tabPages_ = new QStackedWidget(narrowPage_);
    narrow->addWidget(tabs_);
    narrow->addWidget(tabPages_, 1);
    // Tab numbers serve as page numbers, so arrangeBody has to add the catalog first (0) and the
    // cart second (1).
    connect(tabs_, &QTabBar::currentChanged, tabPages_, &QStackedWidget::setCurrentIndex);
    body_->addWidget(widePage_);
    body_->addWidget(narrowPage_);
    column->addWidget(body_, 1);
    // The page starts in tabs; a resize event moves it to the wide layout once it proves wide
    // enough.
    arrangeBody(false);

    buildShortcutBindings();
    flowListener_ = flow_->addListener([this](const SalesFlowState& state) { render(state); });
    for (const auto* holder : {&salesProductCategoryFilterProvider, &salesProductStockFilterProvider,
                               &salesProductSortProvider}) {
        filterListeners_.push_back(container_.read(holder->notifier)->addListener([this](const auto&) { renderHeader(); }));
    }
    routeConnection_ = connect(container_.read(routerProvider).get(), &Router::locationSettled, this, [this] { followRoute(); });
    // The signal tells of later moves, so the present route is read once by hand.
    followRoute();
    initBarcodeScanner();
}

// The controller comes from the container and may outlive the page, so what points back here is
// taken away: the question and the scale prompt were given this page, and the clearer reaches for
// its catalog. The filter on the application is still installed if the page goes while a sale is
// processing, hence the test.
SalesPage::~SalesPage() {
    disposeBarcodeScanner();
    if (isPointerBlocked_) qApp->removeEventFilter(this);
    controller_->setPageShown(false);
    controller_->setDialogAbovePage(false);
    controller_->setCashierQuestion(nullptr);
    controller_->setScalePrompt(nullptr);
    controller_->setSearchFieldClearer({});
}

PosHeader* SalesPage::buildSalesHeader() {
    PosHeaderConfig config;
    config.title = QStringLiteral("Satış");
    auto* header = new PosHeader(config, this);
    searchToggle_ = makeHeaderButton(QStringLiteral("Ara"), QStringLiteral("Ara"), header);
    searchToggle_->setObjectName(QStringLiteral("salesSearchToggle"));
    connect(searchToggle_, &QToolButton::clicked, this, [this] { toggleCatalogSearch(); });
    filter_ = makeHeaderButton(QStringLiteral("Filtre"), QStringLiteral("Ürün filtreleri"), header);
    filter_->setObjectName(QStringLiteral("salesFilterButton"));
    filterBadge_ = new QLabel(filter_);
    filterBadge_->setObjectName(QStringLiteral("salesFilterBadge"));
    filterBadge_->setAlignment(Qt::AlignCenter);
    filterBadge_->setFixedSize(16, 16);
    filterBadge_->setStyleSheet(QStringLiteral("background: %1; color: white; border-radius: 8px; font-size: 10px; "
                                               "font-weight: 700;")
                                    .arg(PosFixedColors::brandGreen.name()));
    connect(filter_, &QToolButton::clicked, this, [this] { showSalesProductFilters(); });
    history_ = makeHeaderButton(QStringLiteral("Satış Geçmişi"), QStringLiteral("Satış Geçmişi"), header);
    history_->setObjectName(QStringLiteral("salesHistoryButton"));
    connect(history_, &QToolButton::clicked, this, [this] { openOnTop(QStringLiteral("/sales/history")); });
    // No camera button: the desktop takes codes from the hand scanner and typed text.
    header->addAction(searchToggle_);
    header->addAction(filter_);
    header->addAction(history_);
    return header;
}

// The checkout is made first because the cart panel takes it in its constructor; the returned cart
// therefore brings the checkout along when arrangeBody moves it. Reads flow_ for the first inputs.
QWidget* SalesPage::buildCartAndCheckoutPanel() {
    salesCustomers_ = container_.read(salesCustomersControllerProvider.notifier);
    checkout_ = new CheckoutSection(container_, checkoutInputs(flow_->state()), this);

    CartPanel::Actions actions;
    actions.onClearCart = [this] {
        guarded(QStringLiteral("Sepeti temizleme"), [](SalesFlowNotifier& flow) { flow.clearCart(); });
    };
    actions.onDecrement = [this](const ProductEntity& product) {
        guarded(QStringLiteral("Ürün azaltma"), [&product](SalesFlowNotifier& flow) { flow.removeFromCart(product); });
    };
    actions.onIncrement = [this](const ProductEntity& product) { handleProductSelected(product); };
    actions.onReweigh = [this](const ProductEntity& product) { handleReweighProduct(product); };
    actions.onRemoveLine = [this](const ProductEntity& product) {
        guarded(QStringLiteral("Ürün silme"), [&product](SalesFlowNotifier& flow) { flow.deleteFromCart(product); });
    };
    actions.onQuantityChanged = [this](const ProductEntity& product, std::int64_t quantity) {
        changeQuantity(product, quantity);
    };
    cart_ = new CartPanel(std::move(actions), checkout_, this);
    return cart_;
}

// Moves the two panels instead of building them anew, so they keep what they hold. Adding a panel
// to the other layout gives it a new parent and takes it out of its former place.
void SalesPage::arrangeBody(bool isWide) {
    isWide_ = isWide;
    if (isWide) {
        auto* row = static_cast<QHBoxLayout*>(widePage_->layout());
        row->addWidget(catalog_, 3);
        // On a second widening the divider is still in the row, ahead of the catalog just added.
        // Adding it again moves it to the end, so the order comes out as catalog, divider, cart
        // each time.
        row->addWidget(divider_);
        row->addWidget(cartColumn_, 2);
        body_->setCurrentWidget(widePage_);
        // The tab stack hid the one it did not show.
        catalog_->show();
        cartColumn_->show();
    } else {
        tabPages_->addWidget(catalog_);
        tabPages_->addWidget(cartColumn_);
        // A refilled stack shows its first page, while the tab bar may still stand on the cart
        // from before the page was widened.
        tabPages_->setCurrentIndex(tabs_->currentIndex());
        body_->setCurrentWidget(narrowPage_);
    }
}

void SalesPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const bool isWide = event->size().width() >= wideMinWidth;
    // Moves the panels when the width crosses wideMinWidth, not on each step of a drag; exactly
    // wideMinWidth counts as wide.
    if (isWide != isWide_) arrangeBody(isWide);
}

// Built afresh for each render: values from the state, and callbacks that lead back into the flow.
// Customer, method and amounts pass an empty action name, so guarded asks for no permission.
CheckoutSection::Inputs SalesPage::checkoutInputs(const SalesFlowState& state) {
    CheckoutSection::Inputs inputs;
    inputs.total = state.total();
    inputs.selectedCustomer = state.selectedCustomer;
    inputs.paymentMethod = state.paymentMethod;
    inputs.isSubmitting = state.isSubmitting;
    inputs.onCustomerSelected = [this](std::optional<CustomerEntity> customer) {
        guarded({}, [&customer](SalesFlowNotifier& flow) { flow.selectCustomer(customer); });
    };
    inputs.onPaymentMethodChanged = [this](QString method) {
        guarded({}, [&method](SalesFlowNotifier& flow) { flow.setPaymentMethod(method); });
    };
    inputs.onPaidAmountChanged = [this](MoneyCents amount) {
        guarded({}, [amount](SalesFlowNotifier& flow) { flow.setPaidAmount(amount); });
    };
    inputs.onMixedPaymentChanged = [this](MoneyCents cashTendered, MoneyCents card, MoneyCents debt) {
        // The checkout reports cash first, the flow takes the card first: 20 cash, 30 card and 5
        // debt go on as 30, 20, 5. All three are MoneyCents, so a swap would compile unnoticed.
        guarded({}, [=](SalesFlowNotifier& flow) { flow.setMixedPayment(card, cashTendered, debt); });
    };
    inputs.onSubmit = [this] { submitSale(); };
    return inputs;
}

void SalesPage::render(const SalesFlowState& state) {
    cart_->setLines(state.cartQuantities, state.cartProducts);
    checkout_->setInputs(checkoutInputs(state));
    // Only the processing phase blocks the mouse; the filter sits on the application so that
    // children made later are covered too.
    const bool isProcessing = state.status == SalesFlowStatus::processing;
    // Several states can arrive within one processing phase; comparing with the flag installs and
    // removes the filter once per phase.
    if (isProcessing != isPointerBlocked_) {
        isPointerBlocked_ = isProcessing;
        if (isProcessing) {
            qApp->installEventFilter(this);
        } else {
            qApp->removeEventFilter(this);
        }
    }
}

// While installed on the application this sees the events of its other objects too, so it checks
// that the watched one is a widget before the cast. Returning true swallows the event.
// isAncestorOf is false for a widget in another window, so a dialog above the page still gets the
// mouse, even with the page as its parent.
bool SalesPage::eventFilter(QObject* watched, QEvent* event) {
    if (isPointerBlocked_ && isPointerEvent(event->type()) && watched->isWidgetType()) {
        const auto* widget = static_cast<QWidget*>(watched);
        if (widget == this || isAncestorOf(widget)) return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Runs a change on the flow unless the named action is refused; an empty name skips that question.
// The change runs before this returns, which is why callers may capture their arguments by
// reference. An AppError reaches the cashier as its user message, another std::exception goes to
// the log, and neither leaves this method.
void SalesPage::guarded(const QString& actionName, const std::function<void(SalesFlowNotifier&)>& change) {
    if (!actionName.isEmpty() && !controller_->ensureSalesActionPermitted(actionName)) return;
    try {
        change(*flow_);
    } catch (const AppError& error) {
        controller_->showErrorSnackBar(error.userMessage());
    } catch (const std::exception& error) {
        qWarning().noquote() << "[SalesPage] cart change failed:" << error.what();
    }
}

void SalesPage::openOnTop(const QString& location) {
    const std::shared_ptr<Router> router = container_.read(routerProvider);
    // Router and path are parameters because a coroutine copies those into its frame. Captures
    // would live in the lambda, a temporary that is gone after this statement while push may still
    // be suspended.
    GuardedTaskRunner::start(this, [](std::shared_ptr<Router> r, QString path) -> QCoro::Task<> {
        co_await r->push(std::move(path));
    }(router, location), QStringLiteral("[SalesPage] open"));
}

void SalesPage::followRoute() {
    // Another route above the page (the history, a product form) takes the keys.
    const RouteState* current = container_.read(routerProvider)->current();
    // No current route counts as uncovered, as does /sales itself; /sales/history compares unequal
    // and marks the page as covered.
    controller_->setDialogAbovePage(current != nullptr && current->path != kSalesPath);
}

bool SalesPage::canHandleBarcodeScan() const {
    // The mixin's own test covers a modal dialog over the window; the controller's the tab
    // and the routes above.
    return BarcodeScannerMixin::canHandleBarcodeScan() && controller_->canHandleBarcodeScan();
}

}  // namespace korvala
