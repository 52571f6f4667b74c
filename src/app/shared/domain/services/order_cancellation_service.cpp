/*
 * Undoes orders inside one runner transaction per call, so status, stock and ledger change
 * together. Both public operations load the order, refuse statuses that rule the operation out,
 * work out the money, write the new status, put the goods back and only then hand the amounts to
 * the payment service. The rows already in the ledger are the shared source of truth: moneyOf
 * collects what came in for an order, while refund also looks up its own earlier refund rows to
 * cap the amount and number the next one. Sums from the ledger are added in whole cents, and the
 * optional ledger check runs last.
 */
#include "domain/services/order_cancellation_service.h"

#include <algorithm>
#include <cmath>

#include "domain/repositories/base_repository.h"
#include "domain/repositories/i_db_transaction_runner.h"
#include "domain/repositories/i_financial_transaction_repository.h"
#include "domain/repositories/i_order_repository.h"
#include "domain/services/inventory_service.h"
#include "domain/services/payment_service.h"
#include "domain/utils/safe_money.h"
#include "platform/errors.h"

namespace korvala {
namespace {

// Tries the keys in the order given and stops at the first one present, so a present but
// non-numeric value throws instead of falling through to the next spelling. With no key present
// the result is 0.0, which for a quantity makes stockLines drop the line.
double cancellationNumberOf(const Json& map, std::initializer_list<const char*> keys) {
    for (const char* key : keys) {
        if (const Json* value = map_read::present(map, key)) {
            if (!value->is_number()) throw ArgumentError(QStringLiteral("Sipariş kalemi değeri sayı değil."));
            return value->get<double>();
        }
    }
    return 0.0;
}

QString money(double amount) { return QString::number(amount, 'f', 2); }

// An unset reference never equals the id. The reference test matters most when moneyOf falls back
// to all rows of a customer, where other orders' sales and payments are in the list too.
bool isOrderMoneyRow(const FinancialTransactionEntity& row, const QString& orderId) {
    return row.referenceId == orderId &&
           (row.type == QLatin1String("sale") || row.type == QLatin1String("payment") ||
            row.type == QLatin1String("collection"));
}

}  // namespace

std::vector<SaleItemInput> OrderCancellationService::stockLines(const OrderEntity& order) {
    std::vector<SaleItemInput> lines;
    for (const Json& item : order.items) {
        SaleItemInput line;
        for (const char* key : {"product_id", "productId"}) {
            if (const Json* id = map_read::present(item, key)) {
                // Both callers run this inside their transaction, so one malformed item stops the
                // whole cancellation or refund.
                if (!id->is_string()) throw ArgumentError(QStringLiteral("Sipariş kalemi ürün kimliği metin değil."));
                line.productId = QString::fromStdString(id->get<std::string>());
                break;
            }
        }
        line.saleQuantity = cancellationNumberOf(item, {"quantity"});
        line.unitPrice = cancellationNumberOf(item, {"unit_price", "unitPrice"});
        // The whole-number quantity is rounded and at least 1, while saleQuantity keeps the exact
        // figure: 2.5 gives 3, and 0.4 gives 1. Zero and negative amounts also get 1 here, but the
        // next check drops them.
        line.quantity = line.saleQuantity >= 1 ? std::llround(line.saleQuantity) : 1;
        if (!line.productId.isEmpty() && line.saleQuantity > 0) lines.push_back(std::move(line));
    }
    return lines;
}

void OrderCancellationService::cancel(const QString& orderId) {
    deps_.transactions.transaction([&] {
        const auto order = deps_.orders.findById(orderId);
        // A repeated cancellation ends here without touching stock or money, so calling cancel
        // twice returns the goods once.
        if (!order || order->status == QLatin1String("cancelled")) return;
        if (order->status == QLatin1String("delivered")) {
            throw StateError(QStringLiteral("Teslim edilmiş sipariş iptal edilemez; satış iadesi kullanılmalıdır."));
        }
        // Its goods and money came back, wholly or in part: cancelling would return them again.
        const QString status = order->status.toLower();
        if (status == QLatin1String("refunded") || status == QLatin1String("partially_refunded")) {
            throw StateError(QStringLiteral("İade alınmış sipariş iptal edilemez veya silinemez."));
        }
        // Read before the first write, so the figures below describe the ledger as it stood before
        // this cancellation.
        const OrderMoney money = moneyOf(*order);
        const bool hasSaleRow = money.saleRow.has_value();
        const std::int64_t total = SafeMoney::toCents(hasSaleRow ? money.saleRow->amount : order->totalAmount());
        // Without a live sale row nothing records an upfront payment, so the whole total is
        // taken as left on account at creation; the payments on record then settle it.
        const std::int64_t debtAtSale = hasSaleRow ? SafeMoney::toCents(money.saleRow->debtAmount) : total;
        // Example: a sale of 100 with 30 paid and 70 owed, then 20 paid later, leaves an open debt
        // of 50, so paidInAll is 50 and creditBack is 30 + 20 = 50. With 90 paid later the debt
        // stops at 0 and paidInAll at 100, but creditBack is 120: the customer gets the
        // overpayment back as well.
        const std::int64_t openDebt = std::max<std::int64_t>(0, debtAtSale - money.laterPaymentsCents);
        // The inner max keeps the upper bound from falling below the lower one, which std::clamp
        // requires, even if the total is negative.
        const std::int64_t paidInAll = std::clamp<std::int64_t>(total - openDebt, 0, std::max<std::int64_t>(total, 0));
        const std::int64_t creditBack = money.paidInCents();

        deps_.orders.updateStatus(orderId, QStringLiteral("cancelled"));
        const auto lines = stockLines(*order);
        if (!lines.empty()) deps_.inventory.increaseStock(lines);
        // An order that left no sale or payment row has no charge to withdraw, so only its status
        // and stock change.
        if (hasSaleRow || money.hasPaymentRow) {
            deps_.payments.processSaleCancellation(order->customerId, orderId, SafeMoney::fromCents(paidInAll),
                                                   SafeMoney::fromCents(total));
            // The credit goes to the customer's balance, so it needs a customer. Its
            // "refund-cancel-" reference stays outside the "refund-order-" series that refund
            // counts.
            if (creditBack > 0 && !order->customerId.isEmpty()) {
                deps_.payments.processRefund(order->customerId, QStringLiteral("refund-cancel-") + orderId,
                                             QStringLiteral("balance"), orderId, SafeMoney::fromCents(creditBack));
            }
        }
        verifyLedger(order->customerId);
    });
}

double OrderCancellationService::refund(const std::vector<SaleItemInput>& lines, const QString& orderId,
                                        const QString& reason, const QString& refundMethod) {
    const QString trimmedReason = reason.trimmed();
    // Checked before the transaction opens; the trimmed text is what ends up in the order's notes.
    if (trimmedReason.isEmpty()) throw ArgumentError(QStringLiteral("İade gerekçesi boş olamaz."));
    return deps_.transactions.transaction([&] {
        const auto order = deps_.orders.findById(orderId);
        if (!order) throw StateError(QStringLiteral("Sipariş bulunamadı: ") + orderId);
        const QString status = order->status.toLower();
        // A delivered order is let through, since returning goods is the way to undo it. A
        // partially refunded one may also come back for more.
        if (status == QLatin1String("cancelled") || status == QLatin1String("refunded")) {
            throw StateError(QStringLiteral("Bu sipariş zaten iptal edilmiş veya iade alınmış (%1).").arg(orderId));
        }
        const bool wholeOrder = lines.empty();
        const std::vector<SaleItemInput> stock = wholeOrder ? stockLines(*order) : lines;
        double amount = 0.0;
        for (const SaleItemInput& line : stock) amount += line.saleQuantity * line.unitPrice;

        const QString baseReference = QStringLiteral("refund-order-") + orderId;
        // Matches the first refund, whose reference is the bare base, and the later ones, which
        // end in "-p2", "-p3" and so on.
        const auto isOrderRefund = [&](const FinancialTransactionEntity& row) {
            const QString reference = row.referenceId.value_or(QString());
            return row.type == QLatin1String("refund") &&
                   (reference == baseReference || reference.startsWith(baseReference + QStringLiteral("-p")));
        };
        std::vector<FinancialTransactionEntity> earlier;
        if (!order->customerId.isEmpty()) {
            for (const auto& row : deps_.ledger.getByCustomerId(order->customerId)) {
                if (isOrderRefund(row)) earlier.push_back(row);
            }
        } else {
            // Without a customer there is no list to filter, so the references are probed one by
            // one until an ordinal has no refund row. This relies on the numbering below leaving
            // no gaps.
            for (int ordinal = 1;; ++ordinal) {
                const QString reference =
                    ordinal == 1 ? baseReference : baseReference + QStringLiteral("-p%1").arg(ordinal);
                const auto rows = deps_.ledger.getByReferenceId(reference);
                bool found = false;
                for (const auto& row : rows) {
                    if (!isOrderRefund(row)) continue;
                    earlier.push_back(row);
                    found = true;
                }
                if (!found) break;
            }
        }
        double alreadyRefunded = 0.0;
        for (const auto& row : earlier) alreadyRefunded += row.amount;

        const double total = order->totalAmount();
        // Example: on an order of 100 with 60 already returned, asking for the whole order again
        // gives 160, so the amount is cut to the remaining 40. Explicit lines worth more than 40
        // are refused instead of being cut. An order whose total is 0 has no cap.
        if (total > 0 && SafeMoney::compare(alreadyRefunded + amount, total, SafeMoney::Margin::overpayment) > 0) {
            const double rest = std::clamp(total - alreadyRefunded, 0.0, total);
            if (!wholeOrder) {
                throw StateError(QStringLiteral("Toplam iade tutarı sipariş tutarını (₺%1) aşamaz. Kalan iade edilebilir "
                                                "tutar: ₺%2")
                                     .arg(money(total), money(rest)));
            }
            amount = rest;
        }
        // Also ends a whole-order request when the cap above left nothing to return.
        if (SafeMoney::compare(amount, 0, SafeMoney::Margin::settled) <= 0) throw StateError(QStringLiteral("İade tutarı sıfırdan büyük olmalıdır."));

        // Taking back part of every line is still a partial return: only the money reaching
        // the total closes the order.
        const bool reachesTotal = SafeMoney::compare(alreadyRefunded + amount, total, SafeMoney::Margin::overpayment) >= 0;
        const QString newStatus =
            wholeOrder || reachesTotal ? QStringLiteral("cancelled") : QStringLiteral("partially_refunded");
        // The three-argument arg fills all places in one pass, so a reason that itself contains
        // "%1" is kept as typed.
        const QString noteLine =
            QStringLiteral("İade Alındı: ₺%1 (%2) - %3").arg(money(amount), refundMethod, trimmedReason);
        const QString notes = order->notes && !order->notes->isEmpty() ? *order->notes + QLatin1Char('\n') + noteLine
                                                                       : noteLine;
        deps_.orders.update(order->copyWith(newStatus, notes));
        if (!stock.empty()) deps_.inventory.increaseStock(stock);
        // The ordinal is the count of earlier refund rows plus one: none gives the bare base, one
        // gives "-p2".
        const QString reference = earlier.empty()
                                      ? baseReference
                                      : baseReference + QStringLiteral("-p%1").arg(earlier.size() + 1);
        // Money goes out only up to what came in for the order and was not paid back yet; the
        // rest of a return on an order left on account lowers the debt instead.
        std::optional<std::int64_t> cashLimit;
        if (!order->customerId.isEmpty()) {
            std::int64_t paidOutBefore = 0;
            for (const auto& row : earlier) paidOutBefore += SafeMoney::toCents(row.paidAmount);
            // Example: 30 came in, nothing was paid out yet and 50 is being returned, so the
            // arguments are 3000, 0 and 5000 cents. Without a customer the limit stays unset.
            cashLimit = SafeMoney::cashRefundShareCents(moneyOf(*order).paidInCents(), paidOutBefore,
                                                        SafeMoney::toCents(amount));
        }
        deps_.payments.processRefund(order->customerId, reference, refundMethod, orderId, amount, cashLimit);
        if (!order->customerId.isEmpty()) verifyLedger(order->customerId);
        return amount;
    });
}

OrderCancellationService::OrderMoney OrderCancellationService::moneyOf(const OrderEntity& order) {
    auto rows = deps_.ledger.getByReferenceId(order.id);
    // The customer's full list is read only when no row at all carries the order's reference; the
    // filter in the loop then picks out this order's rows.
    if (rows.empty() && !order.customerId.isEmpty()) rows = deps_.ledger.getByCustomerId(order.customerId);
    OrderMoney money;
    for (const auto& row : rows) {
        if (!isOrderMoneyRow(row, order.id)) continue;
        if (row.type == QLatin1String("sale")) {
            // The first sale row in the repository's order wins and further ones are ignored, so a
            // change to that order changes which sale is used.
            if (!money.saleRow) money.saleRow = row;
            continue;
        }
        money.laterPaymentsCents += SafeMoney::toCents(row.paidAmount);
        money.hasPaymentRow = true;
    }
    return money;
}

std::int64_t OrderCancellationService::OrderMoney::paidInCents() const {
    // Upfront money plus later payments, not capped at the order total.
    return (saleRow ? SafeMoney::toCents(saleRow->paidAmount) : 0) + laterPaymentsCents;
}

void OrderCancellationService::verifyLedger(const QString& customerId) const {
    // An empty std::function throws when called, so an unset check has to be skipped.
    if (deps_.verifyLedgerInvariant) deps_.verifyLedgerInvariant(customerId);
}

}  // namespace korvala
