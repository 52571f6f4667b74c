#pragma once

#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <vector>

#include "domain/models/money_cents.h"
#include "domain/repositories/financial_transaction_entity.h"
#include "domain/repositories/order_entity.h"
#include "platform/json.h"

namespace korvala {

class EventPublisher;

// The customer notices of an order's status changes and the texts they carry.
namespace OrdersNotificationOps {

// What an order still owes at a status change.
struct OrderSettlement {
    MoneyCents netTotal;  // subtotal less discount, never below 0
    MoneyCents discount;
    MoneyCents paid;
    MoneyCents openRest;  // net total less paid, never below 0
    QString paymentStatus;
};

// "Ödendi" when at most a kuruş is open, else "Vadeli" while at most a kuruş is paid, else
// "Kısmi Ödeme".
QString paymentStatusLabel(MoneyCents openRest, MoneyCents paid);

// One text per item: "2 x Fındık — 100,00 ₺", or "2 x Fındık" without a line total above 0.
QStringList formatOrderItems(const std::vector<Json>& items);

// What was paid on the order: its sale, payment and collection rows; refunds and
// cancellations do not lower it. The one place the ledger's REAL paid amounts become kuruş.
// Stops at a row whose paid amount is not a finite number: the sum so far, `failure` set.
MoneyCents paidOnOrder(const std::vector<FinancialTransactionEntity>& rows, const QString& orderId,
                       std::exception_ptr* failure = nullptr);

OrderSettlement settlementOf(const OrderEntity& order, MoneyCents paid);

// The rows of the order in the ledger; may throw.
using LedgerRowsOf = std::function<std::vector<FinancialTransactionEntity>(const QString& orderId)>;

// Publishes the notice of `status` for `before` (the order as it was): "preparing", "ready",
// "shipped" and "delivered" have one, "cancelled" is published by the cancel road itself,
// other statuses none. The ledger is read only for the three notices with money; when it
// cannot be read the notice goes out with what was summed (0 at worst) and the failure is
// logged. Never throws for the ledger.
void publishStatusChangeEvents(EventPublisher& events, const OrderEntity& before, const QString& status,
                               const LedgerRowsOf& ledgerRows);

// The cancel road's notice.
void publishCancelled(EventPublisher& events, const OrderEntity& before);

}  // namespace OrdersNotificationOps

}  // namespace korvala
