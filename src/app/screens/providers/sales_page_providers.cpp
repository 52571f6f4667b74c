/*
 * Wires the counter page's controller to the rest of the program through callbacks that look up
 * their collaborator in the container at each call. Nothing is watched here, so a replaced
 * repository or a changed user does not rebuild the controller, yet its next call gets the new
 * one. The invoice offer works the same way and opens its dialog only when asked. The container
 * must outlive the services and the offer, which hold its bare address.
 */
#include "providers/sales_page_providers.h"

#include <QApplication>

#include "domain/repositories/product_entity.h"
#include "platform/state/provider_container.h"
#include "presentation/widgets/gib/create_gib_invoice_dialog.h"
#include "presentation/controllers/products_controller.h"
#include "providers/auth_providers.h"
#include "providers/hardware_providers.h"
#include "providers/product_providers.h"
#include "providers/customer_repository_providers.h"
#include "providers/product_repository_providers.h"
#include "providers/sale_repository_providers.h"
#include "providers/sales_providers.h"
#include "providers/settings_providers.h"
#include "providers/shell_providers.h"

namespace korvala {

namespace {
// Must match the counter tab's position in the shell: with an active index of 1 isSalesTabActive
// gives true, with 0 or 2 false.
constexpr int kSalesTabIndex = 1;
}  // namespace

SalesPageServices salesPageServices(ProviderContainer& container) {
    ProviderContainer* const c = &container;
    SalesPageServices services;
    services.flow = [c] { return c->read(salesFlowProvider.notifier); };
    services.sales = [c] { return c->read(salesControllerProvider.notifier); };
    services.cards = [c] { return c->read(physicalCardPaymentServiceProvider); };
    services.currentUser = [c] { return c->read(currentUserProvider); };
    services.hardware = [c] { return c->read(hardwareConfigProvider); };
    services.settings = [c] { return c->read(settingsNotifierProvider.notifier); };
    services.invoiceOffer = [c] { return c->read(saleInvoiceOfferProvider); };
    services.saleRecords = [c] { return c->read(saleRepositoryProvider); };
    services.products = [c] { return c->read(productRepositoryProvider); };
    services.customers = [c] { return c->read(customerRepositoryProvider); };
    // Searches through the counter catalogue's own list controller, while the products callback
    // above hands out the repository itself.
    services.findCatalogueProduct = [c](const QString& code) {
        return c->read(salesProductsControllerProvider.notifier)->findProductByIdOrBarcode(code);
    };
    services.clearCatalogueSearch = [c] { c->read(salesProductSearchQueryProvider.notifier)->setState(QString()); };
    services.isSalesTabActive = [c] { return c->read(activeShellIndexProvider.notifier)->state() == kSalesTabIndex; };
    return services;
}

namespace sales_page_provider_detail {

std::shared_ptr<SalesPageController> salesPageController(Ref& ref) {
    return std::make_shared<SalesPageController>(salesPageServices(ref.container()), SalesPageController::Options{});
}

std::shared_ptr<SaleInvoiceOffer> saleInvoiceOffer(Ref& ref) {
    ProviderContainer* const container = &ref.container();
    auto offer = std::make_shared<SaleInvoiceOffer>();
    // The parent window is looked up when the dialog opens, not when the offer is built. Qt
    // returns null if no window of the application is active, and the dialog then gets no parent.
    offer->open = [container](const SaleEntity& sale, const std::optional<CustomerEntity>& customer, MoneyCents total) {
        CreateGibInvoiceDialog::show(QApplication::activeWindow(), *container, customer, sale, total);
    };
    return offer;
}

}  // namespace sales_page_provider_detail
}  // namespace korvala
