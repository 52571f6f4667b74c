#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <exception>
#include <memory>
#include <vector>

#include "domain/models/money_cents.h"
#include "domain/repositories/sale_entity.h"
#include "presentation/controllers/orders_controller.h"

namespace korvala {

// The orders page's writes over several orders, and the refund of one. Orders are written one
// after another, each in its own transactions; a delivered order is never touched. A failure
// part-way leaves the orders written before it written, and the list is read again so it shows
// them. Main thread; the controller is kept alive by each call.
class OrdersControllerBulkOps {
public:
    explicit OrdersControllerBulkOps(std::shared_ptr<OrdersController> controller);

    // The number of orders changed, in selection order. Skips missing and delivered orders and
    // those already in `status`; "cancelled" is bulkCancelOrders; "delivered" is refused.
    QCoro::Task<int> bulkUpdateStatus(std::vector<QString> orderIds, QString status);
    // Skips missing, delivered and cancelled orders; a refused cancellation ends the call.
    QCoro::Task<int> bulkCancelOrders(std::vector<QString> orderIds);
    // Cancels each undelivered order first; one whose cancellation is refused is logged and
    // left. Refused as a whole while a cut-over holds the lock.
    QCoro::Task<int> bulkDeleteOrders(std::vector<QString> orderIds);
    // Takes `items` back (all of the order when empty) and pays "cash" out or credits the
    // customer's "balance"; the amount refunded. Refusals of the store are rethrown.
    QCoro::Task<MoneyCents> refundOrder(std::vector<SaleItemInput> items, QString orderId, QString reason,
                                        QString method);

private:
    QCoro::Task<> awaitListOrLoad();
    // The orders written before `failure` are announced and shown; then it is rethrown.
    QCoro::Task<> endPartWay(std::exception_ptr failure, OrderWrite write, std::vector<QString> written,
                             std::vector<QString> customers, QString context);

    const std::shared_ptr<OrdersController> controller_;
};

}  // namespace korvala
