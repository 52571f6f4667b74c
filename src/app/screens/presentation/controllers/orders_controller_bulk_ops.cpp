/*
 * Applies a status change, a cancellation or a deletion to a selection of orders one at a time,
 * and refunds returned items of a single order. The work runs through the controller's own list,
 * services and audit helpers. Each bulk call makes sure a list or its load is there, drops
 * repeated ids, then gathers the ids it has stored and their customers as it goes. These are
 * announced to the other screens before the list is reloaded or trimmed. When an order fails
 * midway, those before it stay stored: they are still announced, the list is read again and the
 * failure goes on to the caller.
 */
#include "presentation/controllers/orders_controller_bulk_ops.h"

#include <QPointer>
#include <algorithm>
#include <unordered_set>

#include "config/number_formatting.h"
#include "domain/events/event_publisher.h"
#include "domain/events/order_events.h"
#include "domain/repositories/base_repository.h"
#include "domain/repositories/i_order_repository.h"
#include "domain/services/order_cancellation_service.h"
#include "infrastructure/services/telemetry_service.h"
#include "platform/errors.h"
#include "presentation/controllers/orders_notification_helpers.h"

namespace korvala {
namespace {

// Rethrows the held failure to learn its type, so `failure` must not be null. Anything not derived
// from std::exception has no message to read and is logged under a fixed text.
void logBulkFailure(std::exception_ptr failure, const QString& context, TelemetryLevel level) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        TelemetryService::instance().logError(error, QString(), context, level);
    } catch (...) {
        TelemetryService::instance().logError(QStringLiteral("unknown"), QStringLiteral("unknown failure"), QString(),
                                              context, level);
    }
}

// Selection order, each id once.
std::vector<QString> distinct(const std::vector<QString>& ids) {
    std::vector<QString> result;
    std::unordered_set<QString> seen;
    // insert().second is true only the first time an id is seen, so A, B, A gives A, B.
    for (const QString& id : ids) {
        if (seen.insert(id).second) result.push_back(id);
    }
    return result;
}

// Keeps the rule of OrderWriteEffects: no empty ids and no repeats. Orders without a customer
// therefore add nothing, and two orders of one customer add a single entry.
void addCustomer(std::vector<QString>& customers, const QString& customerId) {
    if (customerId.isEmpty()) return;
    if (std::find(customers.begin(), customers.end(), customerId) == customers.end()) customers.push_back(customerId);
}

// The items' own worth: quantity × unit price, without discount or payments.
MoneyCents itemsWorth(const OrderEntity& order) {
    double sum = 0.0;
    for (const Json& item : order.items) {
        double price = 0.0;
        // The first key present decides the price, even when its value is zero; an item with none
        // of the three counts as 0. Two at 15.5 and one at 10 make 41.
        for (const char* key : {"unit_price", "unitPrice", "price"}) {
            if (map_read::present(item, key)) {
                price = map_read::number(item, key);
                break;
            }
        }
        sum += map_read::number(item, "quantity") * price;
    }
    // A sum that overflowed or became NaN cannot be turned into cents, so it is reported as zero.
    return std::isfinite(sum) ? MoneyCents::fromLira(sum) : MoneyCents::zero;
}

// Fills the fields the order events share, so `Event` must be default constructible and have all
// five of them.
template <class Event>
Event contactOf(const OrderEntity& order) {
    Event event;
    event.orderNumber = order.orderNumber;
    event.customerId = order.customerId;
    event.customerName = order.customerName;
    event.customerPhone = order.customerPhone;
    event.notes = order.notes;
    return event;
}

// Adds the items' worth to the contact fields, for events that also carry a totalAmount.
template <class Event>
Event worthOf(const OrderEntity& order) {
    Event event = contactOf<Event>(order);
    event.totalAmount = itemsWorth(order).toLira();
    return event;
}

// Expects a lower-case status, as bulkUpdateStatus passes it. Other statuses publish nothing, and
// "preparing" goes out without an amount.
void publishBulkStatus(EventPublisher& events, const OrderEntity& order, const QString& status) {
    if (status == QLatin1String("preparing")) {
        events.publish(contactOf<OrderPreparingEvent>(order));
    } else if (status == QLatin1String("ready")) {
        events.publish(worthOf<OrderReadyEvent>(order));
    } else if (status == QLatin1String("shipped")) {
        events.publish(worthOf<OrderShippedEvent>(order));
    }
}

}  // namespace

OrdersControllerBulkOps::OrdersControllerBulkOps(std::shared_ptr<OrdersController> controller)
    : controller_(std::move(controller)) {}

// Waits only when no list is held yet. The repository is then asked for just so that it throws
// here, before a bulk call has changed anything, even when an older list is still shown.
QCoro::Task<> OrdersControllerBulkOps::awaitListOrLoad() {
    if (!controller_->hasOrdersValue()) co_await controller_->awaitPendingLoad();
    controller_->requireRepository();
}

// Never returns normally: it ends by rethrowing `failure`, so callers may move their vectors into
// it and rely on the code after the call running only on success. The arguments are taken by value
// because they must outlive the wait for the refresh.
QCoro::Task<> OrdersControllerBulkOps::endPartWay(std::exception_ptr failure, OrderWrite write,
                                                  std::vector<QString> written, std::vector<QString> customers,
                                                  QString context) {
    logBulkFailure(failure, context, TelemetryLevel::error);
    if (!written.empty()) {
        controller_->announce({write, std::move(written), std::move(customers)}, context);
    }
    // What is stored decides the list, never the copy taken before.
    co_await controller_->refresh(true);
    std::rethrow_exception(failure);
}

QCoro::Task<int> OrdersControllerBulkOps::bulkUpdateStatus(std::vector<QString> orderIds, QString status) {
    // Holds the controller in the coroutine's frame, so that the `list` reference below stays
    // valid across each wait.
    const std::shared_ptr<OrdersController> keep = controller_;
    // Statuses are compared and stored in lower case, so "Ready" is handled as "ready".
    status = status.toLower();
    if (status == QLatin1String("delivered")) {
        throw ArgumentError(QStringLiteral("Teslim işlemi toplu olarak yapılamaz; satış ve ödeme adımları gerektirir."));
    }
    // A cancellation is more than a status write, so it takes the path through the cancellation
    // service.
    if (status == QLatin1String("cancelled")) co_return co_await bulkCancelOrders(std::move(orderIds));
    co_await awaitListOrLoad();
    const std::vector<QString> ids = distinct(orderIds);
    if (ids.empty()) co_return 0;
    OrdersController& list = *controller_;
    // Taken before the new status is shown. The loop below reads each order's former status from
    // it; read from the changed list, every selected order would seem to have the status already
    // and be skipped.
    const std::optional<OrderList> remembered = list.ordersValueOrNull();
    if (remembered) {
        const std::unordered_set<QString> selected(ids.begin(), ids.end());
        std::vector<OrderEntity> shown = remembered->items();
        for (OrderEntity& order : shown) {
            if (selected.count(order.id) && order.status.toLower() != QLatin1String("delivered")) {
                order = order.copyWith(status);
            }
        }
        list.setOrdersData(std::move(shown));
    }
    std::vector<QString> written;
    std::vector<QString> customers;
    std::exception_ptr failure;
    try {
        IOrderRepository& repository = list.requireRepository();
        for (const QString& id : ids) {
            std::optional<OrderEntity> order;
            // Orders on the loaded pages come from the remembered list and save a query; a
            // selected order outside it is read from the repository.
            if (remembered) {
                for (const OrderEntity& shown : *remembered) {
                    if (shown.id == id) {
                        order = shown;
                        break;
                    }
                }
            }
            if (!order) order = repository.findById(id);
            if (!order) continue;
            const QString current = order->status.toLower();
            // Skipped orders are not written, audited, announced or counted. With A "created", B
            // "delivered" and C "ready", a change to "ready" writes A alone and returns 1.
            if (current == QLatin1String("delivered") || current == status) continue;
            list.writeAudited([&] { repository.updateStatus(id, status); },
                              [&] {
                                  list.auditEvent(QStringLiteral("order_status_updated"), id, status,
                                                  QStringLiteral("Toplu Sipariş Durumu Güncellendi: ") + id +
                                                      QStringLiteral(" -> ") + status,
                                                  QStringLiteral("orders_controller:bulkUpdateStatus"));
                              });
            // Reached only once the write has gone through, so a failing order is never among
            // those announced.
            written.push_back(id);
            addCustomer(customers, order->customerId);
            // The status is stored by now, so a notice that fails is logged as a warning and the
            // loop goes on to the next order.
            try {
                if (const std::shared_ptr<EventPublisher> events = list.services_.events ? list.services_.events()
                                                                                          : nullptr) {
                    publishBulkStatus(*events, *order, status);
                }
            } catch (...) {
                logBulkFailure(std::current_exception(), QStringLiteral("orders_controller:bulkUpdateStatus"),
                               TelemetryLevel::warning);
            }
        }
    } catch (...) {
        // co_await is not allowed inside a catch handler, so the failure is carried out of it and
        // dealt with below.
        failure = std::current_exception();
    }
    if (failure) {
        co_await endPartWay(failure, OrderWrite::statusChanged, std::move(written), std::move(customers),
                            QStringLiteral("orders_controller:bulkUpdateStatus"));
    }
    const int count = static_cast<int>(written.size());
    if (count > 0) {
        list.announce({OrderWrite::statusChanged, written, customers},
                      QStringLiteral("orders_controller:bulkUpdateStatus"));
        // Under a held filter such as "created", orders that are now "ready" no longer belong in
        // the list.
        if (list.filterStatus_ && *list.filterStatus_ != status) list.removeFromList(ids);
    }
    co_return count;
}

// Shows nothing ahead of the writes: each order is read afresh from the repository, and the list
// changes only through the refresh at the end.
QCoro::Task<int> OrdersControllerBulkOps::bulkCancelOrders(std::vector<QString> orderIds) {
    const std::shared_ptr<OrdersController> keep = controller_;
    co_await awaitListOrLoad();
    const std::vector<QString> ids = distinct(orderIds);
    if (ids.empty()) co_return 0;
    OrdersController& list = *controller_;
    std::vector<QString> written;
    std::vector<QString> customers;
    std::exception_ptr failure;
    try {
        IOrderRepository& repository = list.requireRepository();
        // Read once before the loop, so a missing service fails the call while nothing has been
        // cancelled.
        const std::shared_ptr<OrderCancellationService> cancellation =
            list.services_.cancellation ? list.services_.cancellation() : nullptr;
        if (!cancellation) throw StateError(QStringLiteral("order_cancellation_service_unavailable"));
        for (const QString& id : ids) {
            const std::optional<OrderEntity> order = repository.findById(id);
            if (!order) continue;
            const QString current = order->status.toLower();
            if (current == QLatin1String("delivered") || current == QLatin1String("cancelled")) continue;
            // A throw here ends the batch; orders cancelled earlier stay cancelled and are
            // announced by endPartWay.
            cancellation->cancel(id);
            written.push_back(id);
            addCustomer(customers, order->customerId);
            try {
                if (const std::shared_ptr<EventPublisher> events = list.services_.events ? list.services_.events()
                                                                                          : nullptr) {
                    OrdersNotificationOps::publishCancelled(*events, *order);
                }
            } catch (...) {
                logBulkFailure(std::current_exception(), QStringLiteral("orders_controller:bulkCancel"),
                               TelemetryLevel::warning);
            }
            list.auditEvent(QStringLiteral("order_cancelled"), id, QStringLiteral("cancelled"),
                            QStringLiteral("Toplu Sipariş İptal Edildi - ID: ") + id,
                            QStringLiteral("orders_controller:bulkCancel"));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        co_await endPartWay(failure, OrderWrite::cancelled, std::move(written), std::move(customers),
                            QStringLiteral("orders_controller:bulkCancel"));
    }
    const int count = static_cast<int>(written.size());
    // When every order was skipped nothing has changed, so neither the other screens nor the list
    // are read again.
    if (count > 0) {
        list.announce({OrderWrite::cancelled, written, customers}, QStringLiteral("orders_controller:bulkCancel"));
        co_await list.refresh(true);
    }
    co_return count;
}

QCoro::Task<int> OrdersControllerBulkOps::bulkDeleteOrders(std::vector<QString> orderIds) {
    const std::shared_ptr<OrdersController> keep = controller_;
    co_await awaitListOrLoad();
    OrdersController& list = *controller_;
    // Checked after the wait and before the first write. It stands outside the try block, so a
    // refusal goes straight to the caller without a reload.
    if (list.services_.assertWritable) list.services_.assertWritable(QStringLiteral("OrdersController.bulkDeleteOrders"));
    const std::vector<QString> ids = distinct(orderIds);
    if (ids.empty()) co_return 0;
    std::vector<QString> written;
    std::vector<QString> customers;
    std::exception_ptr failure;
    try {
        IOrderRepository& repository = list.requireRepository();
        for (const QString& id : ids) {
            const std::optional<OrderEntity> order = repository.findById(id);
            if (!order) continue;
            const QString current = order->status.toLower();
            if (current == QLatin1String("delivered")) continue;
            // An order still open is cancelled before its row is removed, since the cancellation
            // works from the order's id.
            if (current != QLatin1String("cancelled")) {
                try {
                    const std::shared_ptr<OrderCancellationService> cancellation =
                        list.services_.cancellation ? list.services_.cancellation() : nullptr;
                    if (!cancellation) throw StateError(QStringLiteral("order_cancellation_service_unavailable"));
                    cancellation->cancel(id);
                } catch (...) {
                    logBulkFailure(std::current_exception(), QStringLiteral("orders_controller:bulkDelete:cancel"),
                                   TelemetryLevel::error);
                    // An order that could not be cancelled is kept, and the batch moves on.
                    // Without a cancellation service, a "created" and a "cancelled" order selected
                    // together give 1: only the second is deleted.
                    continue;
                }
            }
            addCustomer(customers, order->customerId);
            repository.remove(id);
            written.push_back(id);
            // `order` is a copy read before the removal, so its customer id can still be named
            // here.
            list.auditDelete(id,
                             QStringLiteral("Toplu Sipariş Silindi - ID: ") + id + QStringLiteral(" (Müşteri ID: ") +
                                 order->customerId + QLatin1Char(')'),
                             QStringLiteral("orders_controller:bulkDelete"));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        co_await endPartWay(failure, OrderWrite::deleted, std::move(written), std::move(customers),
                            QStringLiteral("orders_controller:bulkDelete"));
    }
    const int count = static_cast<int>(written.size());
    if (count > 0) {
        list.announce({OrderWrite::deleted, written, customers}, QStringLiteral("orders_controller:bulkDelete"));
        // Takes the rows out at once, so they are gone even if the refresh fails and keeps the
        // list as it stands.
        list.removeFromList(written);
        co_await list.refresh(true);
    }
    co_return count;
}

// Returns the amount the cancellation service reports, turned from lira into cents: 12.5 becomes
// 1250. A refund that throws leaves through writeAudited, before anything is announced or
// reloaded.
QCoro::Task<MoneyCents> OrdersControllerBulkOps::refundOrder(std::vector<SaleItemInput> items, QString orderId,
                                                             QString reason, QString method) {
    const std::shared_ptr<OrdersController> keep = controller_;
    OrdersController& list = *controller_;
    co_await list.awaitPendingLoad();
    if (list.services_.assertWritable) list.services_.assertWritable(QStringLiteral("OrdersController.refundOrder"));
    const std::shared_ptr<OrderCancellationService> cancellation =
        list.services_.cancellation ? list.services_.cancellation() : nullptr;
    if (!cancellation) throw StateError(QStringLiteral("order_cancellation_service_unavailable"));
    MoneyCents refunded;
    // Declared out here because the audit step fills it and the announcement below needs its
    // customer.
    std::optional<OrderEntity> order;
    list.writeAudited([&] { refunded = MoneyCents::fromLira(cancellation->refund(items, orderId, reason, method)); },
                      [&] {
                          // The lookup has its own handler because this step may share the
                          // refund's transaction, where an escaping error would reach the refund
                          // as well.
                          try {
                              order = list.requireRepository().findById(orderId);
                          } catch (...) {
                              // The refund is stored; the audit then names the order by its id.
                              logBulkFailure(std::current_exception(), QStringLiteral("orders_controller"),
                                             TelemetryLevel::warning);
                          }
                          const QString number =
                              order && !order->orderNumber.isEmpty() ? order->orderNumber : orderId;
                          list.auditEvent(QStringLiteral("items_returned"), orderId,
                                          NumberFormatting::kurusToTurkishCurrency(refunded.value()),
                                          QStringLiteral("Sipariş İadesi Yapıldı (") + number +
                                              QStringLiteral(") - Yöntem: ") + method + QStringLiteral(", Gerekçe: ") +
                                              reason,
                                          QStringLiteral("orders_controller"));
                      });
    OrderWriteEffects effects;
    effects.write = OrderWrite::refunded;
    effects.orderIds = {orderId};
    // Stays empty when the lookup failed or the order has no customer; the order itself is
    // announced either way.
    if (order && !order->customerId.isEmpty()) effects.customerIds = {order->customerId};
    list.announce(std::move(effects), QStringLiteral("orders_controller:refundOrder"));
    co_await list.refresh(true);
    co_return refunded;
}

}  // namespace korvala
