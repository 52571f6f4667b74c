#pragma once

#include <QString>
#include <memory>
#include <optional>

#include "platform/state/provider_container.h"
#include "platform/state/state_notifier_provider.h"
#include "platform/timestamp.h"
#include "presentation/controllers/list_controller_support.h"
#include "presentation/controllers/order_details_actions.h"
#include "presentation/controllers/orders_controller.h"

namespace korvala {

namespace order_provider_detail {
std::shared_ptr<OrdersController> orders(Ref& ref);
std::shared_ptr<OrderDetailsActions> detailsActions(Ref& ref);
}  // namespace order_provider_detail

#define KORVALA_HOLDER(Type, name, initial)                         \
    inline const StateNotifierProvider<StateController<Type>> name{ \
        QStringLiteral(#name), [](Ref&) { return makeStateHolder<Type>(initial); }};

// The orders page's filters and its further-page flag, kept for the whole run: a page opened
// again shows the same chips and search text. A build copies the filters; the page changes
// them through applyFilter and applySearch.
KORVALA_HOLDER(bool, ordersLoadingMoreProvider, false)
KORVALA_HOLDER(std::optional<QString>, ordersStatusFilterProvider, std::nullopt)
KORVALA_HOLDER(std::optional<QString>, ordersSearchQueryProvider, std::nullopt)
// Created at or after "from", before "to".
KORVALA_HOLDER(std::optional<Timestamp>, ordersDateFromFilterProvider, std::nullopt)
KORVALA_HOLDER(std::optional<Timestamp>, ordersDateToFilterProvider, std::nullopt)
KORVALA_HOLDER(bool, ordersOverdueOnlyFilterProvider, false)

#undef KORVALA_HOLDER

// The loaded orders, rebuilt when the order repository changes (a switch of database). The
// sync pass and the product list invalidate it by this name.
inline const StateNotifierProvider<OrdersController> ordersControllerProvider{
    QStringLiteral("ordersControllerProvider"), order_provider_detail::orders};

// The order screens' print and payment steps; each reads its collaborators at its use.
inline const Provider<OrderDetailsActions> orderDetailsActionsProvider{QStringLiteral("orderDetailsActionsProvider"),
                                                                       order_provider_detail::detailsActions};

// What an order write makes stale, in this order: the orders' details and payment figures,
// the customer list, each customer's record, ledger and balance, the balance summary, the
// product lists when stock came back, the dashboard; then a sync request.
void invalidateAfterOrderWrite(ProviderContainer& container, const OrderWriteEffects& effects);

// The sync pass's screen actions with the orders list's refresh that keeps the loaded count.
[[nodiscard]] ProviderOverride syncedScreenActionsOnScreens();

}  // namespace korvala
