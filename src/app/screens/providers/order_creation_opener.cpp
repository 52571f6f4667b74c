/*
 * Supplies the two ways into the order dialog: open passes no order and revise passes the one to
 * edit, both through OrderCreationDialog::show.
 */
#include "presentation/pages/orders/order_creation_dialog.h"
#include "providers/order_providers.h"

namespace korvala {

std::shared_ptr<OrderCreationOpener> order_provider_detail::creationOpener(Ref& ref) {
    // Kept by both closures, so the container must outlive the opener.
    ProviderContainer* const container = &ref.container();
    auto opener = std::make_shared<OrderCreationOpener>();
    opener->open = [container](QWidget* context) { return OrderCreationDialog::show(context, *container, std::nullopt); };
    opener->revise = [container](QWidget* context, OrderEntity order) {
        return OrderCreationDialog::show(context, *container, std::move(order));
    };
    return opener;
}

}  // namespace korvala
