/*
 * Computes one order's detail and its payment summary for the screens. The detail prefers the
 * loaded list and falls back to the repository. The summary walks the order's ledger rows, then
 * looks for a customer and that customer's balance, each step relying on the one before.
 */
#include "providers/order_detail_providers.h"

#include "domain/repositories/i_customer_repository.h"
#include "domain/repositories/i_financial_transaction_repository.h"
#include "domain/repositories/i_order_repository.h"
#include "providers/customer_repository_providers.h"
#include "providers/ledger_repository_providers.h"
#include "providers/order_providers.h"
#include "providers/order_repository_providers.h"

namespace korvala::order_detail_provider_detail {

namespace {

// The ledger keeps lira in a REAL column.
MoneyCents paidOf(const FinancialTransactionEntity& row) { return MoneyCents::fromLira(row.paidAmount); }

}  // namespace

// Raising to zero at each step makes the order of rows matter. Sale 100, refund 150, payment 30
// runs 100, 0, 30; with the payment before the refund it runs 100, 130, 0.
OrderPaymentInfo walkOrderLedger(const QString& orderId, const std::vector<FinancialTransactionEntity>& rows) {
    OrderPaymentInfo info;
    for (const FinancialTransactionEntity& row : rows) {
        if (row.referenceId.value_or(QString()) != orderId) continue;
        if (row.type == QLatin1String("sale")) {
            // A further sale row replaces this one, yet the amounts of both stay in the total.
            info.saleTx = row;
            info.totalPaid = info.totalPaid + paidOf(row);
        } else if (row.type == QLatin1String("payment") || row.type == QLatin1String("collection")) {
            info.totalPaid = info.totalPaid + paidOf(row);
        } else if (row.type == QLatin1String("cancellation") || row.type == QLatin1String("refund")) {
            info.totalPaid = info.totalPaid - paidOf(row);
            if (info.totalPaid.isNegative()) info.totalPaid = MoneyCents::zero;
        }
    }
    // Only a sale row names the customer here; without one the id stays empty and paymentInfo
    // tries the order itself.
    if (info.saleTx) info.customerId = info.saleTx->customerId;
    return info;
}

std::shared_ptr<std::optional<OrderEntity>> detail(Ref& ref, const QString& id) {
    const std::shared_ptr<const OrderListState> list = ref.watch(ordersControllerProvider.state);
    if (list && list->latest()) {
        for (const OrderEntity& order : *list->latest()) {
            if (order.id != id) continue;
            // A listed order without lines is not good enough for the detail, so the search ends
            // and the repository is asked instead.
            if (!order.items.empty()) return std::make_shared<std::optional<OrderEntity>>(order);
            break;
        }
    }
    // An unknown id yields a valid pointer to an empty optional, so readers check the optional and
    // not just the pointer.
    return std::make_shared<std::optional<OrderEntity>>(ref.watch(orderRepositoryProvider)->findById(id));
}

std::shared_ptr<OrderPaymentInfo> paymentInfo(Ref& ref, const QString& id) {
    auto info = std::make_shared<OrderPaymentInfo>(
        walkOrderLedger(id, ref.watch(financialTransactionRepositoryProvider)->getByReferenceId(id)));
    if (info->customerId.isEmpty()) {
        try {
            const std::optional<OrderEntity> order = ref.watch(orderRepositoryProvider)->findById(id);
            if (order && !order->customerId.isEmpty()) info->customerId = order->customerId;
        } catch (const std::exception&) {
            // The payment part stands without its customer.
        }
    }
    if (!info->customerId.isEmpty()) {
        try {
            // A customer that is not found leaves customerBalance empty, which differs from a
            // balance of zero.
            const std::optional<CustomerEntity> customer =
                ref.watch(customerRepositoryProvider)->findById(info->customerId);
            if (customer) info->customerBalance = MoneyCents::fromLira(customer->balance);
        } catch (const std::exception&) {
        }
    }
    return info;
}

}  // namespace korvala::order_detail_provider_detail
