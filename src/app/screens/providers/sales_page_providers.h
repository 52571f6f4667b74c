#pragma once

#include "platform/state/provider.h"
#include "presentation/controllers/sales_page_controller.h"

namespace korvala {

class ProviderContainer;

// The counter's collaborators read from the container at each use.
SalesPageServices salesPageServices(ProviderContainer& container);

namespace sales_page_provider_detail {
std::shared_ptr<SalesPageController> salesPageController(Ref& ref);
}  // namespace sales_page_provider_detail

// The invoice dialog a recorded sale offers; none until the e-archive screens fill it, and the
// success banner then has no action.
inline const Provider<SaleInvoiceOffer> saleInvoiceOfferProvider{
    QStringLiteral("saleInvoiceOfferProvider"), [](Ref&) { return std::shared_ptr<SaleInvoiceOffer>(); }};

// The pay action of the counter page; kept by the container, so it outlives a closed page.
inline const Provider<SalesPageController> salesPageControllerProvider{
    QStringLiteral("salesPageControllerProvider"), sales_page_provider_detail::salesPageController};

}  // namespace korvala
