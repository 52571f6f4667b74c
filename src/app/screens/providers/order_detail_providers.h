#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "domain/models/money_cents.h"
#include "domain/repositories/financial_transaction_entity.h"
#include "domain/repositories/order_entity.h"
#include "platform/state/provider_family.h"

namespace korvala {

// What has been paid on one order, from its ledger rows.
struct OrderPaymentInfo {
    // The sale row walked last (the oldest when the ledger lists newest first).
    std::optional<FinancialTransactionEntity> saleTx;
    // Never below zero.
    MoneyCents totalPaid;
    // None without a customer, or when the customer cannot be read.
    std::optional<MoneyCents> customerBalance;
    // Empty when none is known.
    QString customerId;
};

namespace order_detail_provider_detail {
std::shared_ptr<std::optional<OrderEntity>> detail(Ref& ref, const QString& id);
std::shared_ptr<OrderPaymentInfo> paymentInfo(Ref& ref, const QString& id);
// The running paid amount over rows in the order given: sales, payments and collections add,
// cancellations and refunds subtract and the amount is raised to zero at once when it goes below.
// Rows of another reference are skipped. The result depends on the order, as the ledger's does.
OrderPaymentInfo walkOrderLedger(const QString& orderId, const std::vector<FinancialTransactionEntity>& rows);
inline QString plainKey(const QString& id) { return id; }
}  // namespace order_detail_provider_detail

// Keyed by order id. Screens hear a member through the family's listen, so it is dropped when
// the last of them closes; the sync pass invalidates both families by name after orders changed.
// The order of the loaded list when it has lines there, else the stored order; a failing read
// is the member's error.
inline const ProviderFamily<std::optional<OrderEntity>, QString> orderDetailProvider{
    QStringLiteral("orderDetailProvider"), order_detail_provider_detail::detail, order_detail_provider_detail::plainKey};
// A failing ledger read is the member's error; the customer's part is left empty on failure.
inline const ProviderFamily<OrderPaymentInfo, QString> orderPaymentInfoProvider{
    QStringLiteral("orderPaymentInfoProvider"), order_detail_provider_detail::paymentInfo,
    order_detail_provider_detail::plainKey};

}  // namespace korvala
