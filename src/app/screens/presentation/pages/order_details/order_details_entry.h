#pragma once

#include <QCoro/QCoroTask>
#include <optional>

#include "domain/models/money_cents.h"
#include "domain/repositories/order_entity.h"

class QWidget;

namespace korvala {

class ProviderContainer;
class Router;

// Marks the pushed page of "/orders/detail/:id" as the modal form.
struct OrderDetailsModalRoute {};

// Queues the delivery receipt of a handed-over order ("Sipariş" as its payment, one copy, the
// drawer shut). True once queued; never fails: a failure is logged and the delivery stands.
// Holds only the container, so it ends even when the calling page has closed.
QCoro::Task<bool> triggerOrderDeliveryPrint(ProviderContainer* container, OrderEntity order,
                                            std::optional<MoneyCents> paidAmount = std::nullopt);

// "/orders/detail/:id": the routed page, or the pushed modal form of a narrow screen.
void registerOrderDetailsPage(Router& router, ProviderContainer& container);

}  // namespace korvala
