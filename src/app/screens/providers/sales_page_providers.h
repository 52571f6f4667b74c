#pragma once

#include "platform/state/provider.h"
#include "presentation/controllers/sales_page_controller.h"

namespace korvala {

class ProviderContainer;

// The counter's collaborators read from the container at each use.
SalesPageServices salesPageServices(ProviderContainer& container);

namespace sales_page_provider_detail {
std::shared_ptr<SalesPageController> salesPageController(Ref& ref);
std::shared_ptr<SaleInvoiceOffer> saleInvoiceOffer(Ref& ref);
}  // namespace sales_page_provider_detail

// The invoice dialog a recorded sale offers, opened over the active window for the customer
// chosen at the time of the sale.
inline const Provider<SaleInvoiceOffer> saleInvoiceOfferProvider{QStringLiteral("saleInvoiceOfferProvider"),
                                                                 sales_page_provider_detail::saleInvoiceOffer};

// The pay action of the counter page; kept by the container, so it outlives a closed page.
inline const Provider<SalesPageController> salesPageControllerProvider{
    QStringLiteral("salesPageControllerProvider"), sales_page_provider_detail::salesPageController};

}  // namespace korvala
