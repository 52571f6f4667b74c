/*
 * Supplies the factory that builds a customer's escrow tab: each create call makes a new widget
 * under the given parent, and the captured container must outlive the factory.
 */
#include "platform/state/provider_container.h"
#include "presentation/widgets/hazelnut/customer_escrow_tab_view.h"
#include "providers/customer_details_providers.h"

namespace korvala {

std::shared_ptr<CustomerEscrowTabViewFactory> customer_details_detail::escrowTabView(Ref& ref) {
    ProviderContainer* const container = &ref.container();
    auto factory = std::make_shared<CustomerEscrowTabViewFactory>();
    factory->create = [container](const CustomerEntity& customer, QWidget* parent) -> QWidget* {
        return new CustomerEscrowTabView(*container, customer, parent);
    };
    return factory;
}

}  // namespace korvala
