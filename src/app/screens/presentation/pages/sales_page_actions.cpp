// The sales page's function keys, pay action, product entry and catalogue header actions.
#include <QApplication>
#include <QDebug>
#include <QKeySequence>
#include <QLabel>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>

#include "config/router.h"
#include "config/theme/pos_color_palette.h"
#include "domain/repositories/product_entity.h"
#include "platform/guarded_task_runner.h"
#include "platform/state/provider_container.h"
#include "presentation/controllers/sales_flow_notifier.h"
#include "presentation/controllers/sales_page_controller.h"
#include "presentation/pages/sales_page.h"
#include "presentation/widgets/sales/cash_payment_dialog.h"
#include "presentation/widgets/sales/catalog_panel.h"
#include "presentation/widgets/sales/product_filter_sort_dialog.h"
#include "providers/product_providers.h"

namespace korvala {

// The amounts are read when a key is pressed, not when the bindings are built, so a press pays the
// cart as it stands then. F8 and F10 store the full total as paid, F11 stores zero, and F9 and F12
// do not submit by themselves.
void SalesPage::buildShortcutBindings() {
    const std::vector<std::pair<Qt::Key, std::function<void()>>> keys{
        {Qt::Key_F8, [this] { payWith(QStringLiteral("cash"), flow_->state().total()); }},
        {Qt::Key_F9, [this] { openCashDialog(); }},
        {Qt::Key_F10, [this] { payWith(QStringLiteral("card"), flow_->state().total()); }},
        {Qt::Key_F11, [this] { payWith(QStringLiteral("debt"), MoneyCents::zero); }},
        {Qt::Key_F12, [this] { switchMixedOrCash(); }},
    };
    for (const auto& [key, action] : keys) {
        // A bare key only: the sequence without modifiers does not match Ctrl+F8 and the like.
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        // Fires only while the focus is on the page or a widget inside it. A dialog is a window of
        // its own, so its key presses do not reach these shortcuts.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        shortcut->setAutoRepeat(true);
        // The slot keeps its own copy of the action, since `keys` is gone once this function
        // returns. The block check runs at each press, so it sees the latest state.
        connect(shortcut, &QShortcut::activated, this, [this, run = action] {
            if (!isPayBlocked(flow_->state())) run();
        });
        functionKeys_.push_back(shortcut);
    }
}

// Either submitting flag, the controller's or the flow's, is enough to block. A total of zero or
// less blocks every function key, so on an empty cart F12 does not switch the method either.
bool SalesPage::isPayBlocked(const SalesFlowState& state) const {
    return controller_->isSubmitting() || state.isSubmitting || state.totalCents() <= 0;
}

// With a total of 5000 cents, F8 stores "cash" and 5000, while F11 stores "debt" and 0. A debt
// sale without a customer is refused before the flow is touched, so the earlier method and amount
// stay.
void SalesPage::payWith(const QString& method, MoneyCents paid) {
    const SalesFlowState& state = flow_->state();
    if (method == QLatin1String("debt") && !state.selectedCustomer) {
        controller_->showErrorSnackBar(QStringLiteral("Vadeli satış için müşteri seçilmesi zorunludur!"));
        return;
    }
    // The submit is queued inside the change and after both setters, so a refused guard or a
    // setter that throws queues nothing. The lambda holds `method` and `paid` by reference and
    // must not be kept beyond this call.
    guarded({}, [&](SalesFlowNotifier& flow) {
        flow.setPaymentMethod(method);
        flow.setPaidAmount(paid);
        queueSubmit();
    });
}

CashPaymentDialog* SalesPage::cashDialog() const { return cashDialog_.data(); }

// A second F9 while the dialog exists does nothing. The permission is asked before opening, and
// the confirmed amount passes the guard again, because the state can change while the dialog is
// up.
void SalesPage::openCashDialog() {
    if (cashDialog_ || !controller_->ensureSalesActionPermitted(QStringLiteral("Nakit ödeme"))) return;
    // The dialog's parent is the window, not the page, so it can outlive the page. The callback
    // therefore holds a QPointer and gives up when the page is gone.
    const QPointer<SalesPage> page(this);
    auto confirmed = [page](MoneyCents received) {
        if (!page) return;
        if (page->cashDialog_) page->cashDialog_->accept();
        page->guarded({}, [&](SalesFlowNotifier& flow) {
            flow.setPaymentMethod(QStringLiteral("cash"));
            flow.setPaidAmount(received);
            page->queueSubmit();
        });
    };
    auto* dialog = new CashPaymentDialog(flow_->state().total(), confirmed, window());
    dialog->setObjectName(QStringLiteral("salesCashDialog"));
    // Closing deletes the dialog, which sets `cashDialog_` to null and lets F9 open a new one with
    // the total of that moment.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    cashDialog_ = dialog;
    dialog->open();
}

// Switches the method only; the paid amount stays and nothing is submitted. Any method but "karma"
// becomes "karma", so from "card" two presses give "karma" and then "cash".
void SalesPage::switchMixedOrCash() {
    const bool isMixed = flow_->state().paymentMethod == QLatin1String("karma");
    guarded({}, [isMixed](SalesFlowNotifier& flow) {
        flow.setPaymentMethod(isMixed ? QStringLiteral("cash") : QStringLiteral("karma"));
    });
}

// The page is the timer's context, so a page destroyed before the next event loop turn submits
// nothing. Once started, the sale runs under the application instead.
void SalesPage::queueSubmit() {
    // The pay action reads what the key just stored.
    QTimer::singleShot(0, this, [this] { submitSale(); });
}

void SalesPage::submitSale() {
    // Not bound to the page: a sale whose page closes still settles the journal and the flow.
    GuardedTaskRunner::start(qApp, controller_->submitSale(), QStringLiteral("[SalesPage] submitSale"));
}

void SalesPage::handleProductSelected(const ProductEntity& product) {
    GuardedTaskRunner::start(this, controller_->handleProductSelected(product), QStringLiteral("[SalesPage] product"));
}

void SalesPage::handleReweighProduct(const ProductEntity& product) {
    GuardedTaskRunner::start(this, controller_->handleReweighProduct(product), QStringLiteral("[SalesPage] reweigh"));
}

// The stock is checked only for a quantity above zero, so setting a line to 0 works even when the
// product has run out. Both checks come before the guarded change, so a refusal leaves the
// quantity as it was.
void SalesPage::changeQuantity(const ProductEntity& product, std::int64_t quantity) {
    if (!controller_->ensureSalesActionPermitted(QStringLiteral("Miktar güncelleme"))) return;
    if (quantity > 0 && !controller_->checkStockAvailable(product, quantity)) return;
    guarded({}, [&](SalesFlowNotifier& flow) { flow.updateQuantity(product, quantity); });
}

void SalesPage::onBarcodeScanned(const QString& code) { controller_->onBarcodeScanned(code); }

void SalesPage::toggleCatalogSearch() {
    isCatalogSearchOpen_ = !isCatalogSearchOpen_;
    catalog_->setShowSearch(isCatalogSearchOpen_);
    // Closing from the header forgets the query; the catalogue's own close keeps it.
    if (!isCatalogSearchOpen_) catalog_->clearSearch();
    // The toggle's text, tooltip and colour come from the flag, so the header is drawn again after
    // the flag changes.
    renderHeader();
}

void SalesPage::closeCatalogSearch() {
    isCatalogSearchOpen_ = false;
    catalog_->setShowSearch(false);
    renderHeader();
}

void SalesPage::showSalesProductFilters() {
    ProductFilterSortDialog::Inputs inputs;
    // A failure to read the categories is only logged; the dialog still opens, with the sort and
    // stock choices usable.
    try {
        inputs.categoryOptions = *container_.read(productCategoriesProvider);
    } catch (const std::exception& error) {
        qWarning().noquote() << "[SalesPage] categories unavailable:" << error.what();
    }
    inputs.currentCategory = container_.read(salesProductCategoryFilterProvider.notifier)->state();
    inputs.currentSort = container_.read(salesProductSortProvider.notifier)->state();
    inputs.currentStockFilter = container_.read(salesProductStockFilterProvider.notifier)->state();
    // The callback captures the container rather than the page, so applying a choice does not
    // depend on the page still being there.
    ProviderContainer* const container = &container_;
    inputs.onApplyFilters = [container](const ProductFilterChoice& choice) {
        container->read(salesProductCategoryFilterProvider.notifier)->setState(choice.category);
        container->read(salesProductSortProvider.notifier)->setState(choice.sortBy);
        container->read(salesProductStockFilterProvider.notifier)->setState(choice.stockFilter);
    };
    ProductFilterSortDialog::open(this, std::move(inputs));
}

void SalesPage::renderHeader() {
    const std::optional<QString> category = container_.read(salesProductCategoryFilterProvider.notifier)->state();
    const std::optional<QString> stock = container_.read(salesProductStockFilterProvider.notifier)->state();
    const std::optional<QString> sort = container_.read(salesProductSortProvider.notifier)->state();
    // Counts the filters that differ from the default. A chosen category with no stock filter and
    // the sort "name_asc" gives 1; changing the sort to another value gives 2. At 0 the badge is
    // hidden and the button loses its colour.
    const int active = (stock ? 1 : 0) + (category && !category->isEmpty() ? 1 : 0) +
                       (sort && *sort != QLatin1String("name_asc") ? 1 : 0);
    filter_->setToolTip(category ? QStringLiteral("Filtre: ") + *category : QStringLiteral("Ürün filtreleri"));
    filterBadge_->setText(QString::number(active));
    filterBadge_->setVisible(active > 0);
    // Keeps the badge one pixel from the right and top edges: a button 40 wide and a badge 16 wide
    // give x = 23.
    filterBadge_->move(filter_->width() - filterBadge_->width() - 1, 1);
    filter_->setStyleSheet(active > 0 ? QStringLiteral("color: %1;").arg(PosFixedColors::brandGreen.name()) : QString());
    searchToggle_->setText(isCatalogSearchOpen_ ? QStringLiteral("✕ Kapat") : QStringLiteral("Ara"));
    searchToggle_->setToolTip(isCatalogSearchOpen_ ? QStringLiteral("Aramayı Kapat") : QStringLiteral("Ara"));
    searchToggle_->setStyleSheet(isCatalogSearchOpen_ ? QStringLiteral("color: %1;").arg(PosFixedColors::brandGreen.name())
                                                      : QString());
}

// The factory holds the container by reference, so the container must live as long as the router
// can build pages.
void registerSalesPage(Router& router, ProviderContainer& container) {
    router.registerPage(QStringLiteral("/sales"), [&container](const RouteState&) { return new SalesPage(container); });
}

}  // namespace korvala
