#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "platform/state/provider_container.h"
#include "platform/state/state_notifier_provider.h"
#include "platform/timestamp.h"
#include "presentation/controllers/list_controller_support.h"
#include "presentation/controllers/order_details_actions.h"
#include "presentation/controllers/orders_controller.h"

class QWidget;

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
// Where the orders list was scrolled to, so a page built again opens at the same place.
KORVALA_HOLDER(int, ordersScrollOffsetProvider, 0)

#undef KORVALA_HOLDER

// The loaded orders, rebuilt when the order repository changes (a switch of database). The
// sync pass and the product list invalidate it by this name.
inline const StateNotifierProvider<OrdersController> ordersControllerProvider{
    QStringLiteral("ordersControllerProvider"), order_provider_detail::orders};

// The order screens' print and payment steps; each reads its collaborators at its use.
inline const Provider<OrderDetailsActions> orderDetailsActionsProvider{QStringLiteral("orderDetailsActionsProvider"),
                                                                       order_provider_detail::detailsActions};

// Opens one order's details over `context`; ends when they are closed.
struct OrderDetailsOpener {
    std::function<QCoro::Task<>(QWidget* context, QString orderId)> open;
};
// Opens the order wizard over `context`, for a new order or to revise `order`; each ends when
// the wizard is closed.
struct OrderCreationOpener {
    std::function<QCoro::Task<>(QWidget* context)> open;
    std::function<QCoro::Task<>(QWidget* context, OrderEntity order)> revise;
};
namespace order_provider_detail {
std::shared_ptr<OrderCreationOpener> creationOpener(Ref& ref);
std::shared_ptr<OrderDetailsOpener> detailsOpener(Ref& ref);
}  // namespace order_provider_detail
inline const Provider<OrderDetailsOpener> orderDetailsOpenerProvider{QStringLiteral("orderDetailsOpenerProvider"),
                                                                     order_provider_detail::detailsOpener};
// The order wizard; a slot overridden with none hides the orders page's add buttons and the
// details' edit action.
inline const Provider<OrderCreationOpener> orderCreationOpenerProvider{QStringLiteral("orderCreationOpenerProvider"),
                                                                       order_provider_detail::creationOpener};

// What an order write makes stale, in this order: the orders' details and payment figures,
// the customer list, each customer's record, ledger and balance, the balance summary, the
// product lists when stock came back, the dashboard; then a sync request.
void invalidateAfterOrderWrite(ProviderContainer& container, const OrderWriteEffects& effects);

// The sync pass's screen actions with the orders list's refresh that keeps the loaded count.
[[nodiscard]] ProviderOverride syncedScreenActionsOnScreens();

}  // namespace korvala
