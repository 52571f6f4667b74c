/*
 * Turns an order and its ledger rows into the events that customer notices are made from. For a
 * status with money, the paid rows are summed, the sum is set against the order's net total, and
 * the result fills the event together with the contact fields; other notices carry the contact
 * fields alone. Sums and comparisons are made in MoneyCents, and lira doubles appear only where
 * values come in or go out. No state is kept between calls.
 */
#include "presentation/controllers/orders_notification_helpers.h"

#include <algorithm>
#include <cmath>

#include "config/number_formatting.h"
#include "domain/events/event_publisher.h"
#include "domain/events/order_events.h"
#include "domain/repositories/base_repository.h"
#include "infrastructure/services/telemetry_service.h"
#include "platform/errors.h"

namespace korvala::OrdersNotificationOps {
namespace {

// The tolerance on both sides of the status: a rest or a payment this small counts as nothing.
const MoneyCents kOneKurus{1};

// Both tests are needed: the rows handed in may belong to other orders, and a type outside these
// three neither adds nor subtracts.
bool isMoneyInRow(const FinancialTransactionEntity& row, const QString& orderId) {
    return row.referenceId == orderId && (row.type == QLatin1String("sale") || row.type == QLatin1String("payment") ||
                                          row.type == QLatin1String("collection"));
}

// The order of `keys` is their rank. A key that is present but gives no number is passed over for
// the next one, while a 0 counts as found and ends the search.
std::optional<double> notificationFirstNumber(const Json& item, std::initializer_list<const char*> keys) {
    for (const char* key : keys) {
        if (map_read::present(item, key)) {
            if (const std::optional<double> value = map_read::optionalDouble(item, key)) return value;
        }
    }
    return std::nullopt;
}

// Text of blanks alone counts as missing, so the next key gets its turn.
QString notificationFirstText(const Json& item, std::initializer_list<const char*> keys) {
    for (const char* key : keys) {
        const QString value = map_read::text(item, key).trimmed();
        if (!value.isEmpty()) return value;
    }
    return {};
}

QString quantityText(double quantity) { return NumberFormatting::toTurkishQuantity(quantity, 1); }

// Rethrows to get the exception's type back, so `failure` must be set; the caller checks that.
// What is not a std::exception is logged with fixed texts.
void logCalcFailure(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        TelemetryService::instance().logError(error, QString(), QStringLiteral("order_notification_calc_failed"),
                                              TelemetryLevel::warning);
    } catch (...) {
        TelemetryService::instance().logError(QStringLiteral("unknown"), QStringLiteral("unknown failure"), QString(),
                                              QStringLiteral("order_notification_calc_failed"),
                                              TelemetryLevel::warning);
    }
}

template <class Event>
Event contactEvent(const OrderEntity& order) {
    Event event;
    event.orderNumber = order.orderNumber;
    event.customerId = order.customerId;
    event.customerName = order.customerName;
    event.customerPhone = order.customerPhone;
    event.notes = order.notes;
    return event;
}

template <class Event>
Event settledEvent(const OrderEntity& order, const OrderSettlement& settlement) {
    Event event = contactEvent<Event>(order);
    event.totalAmount = settlement.netTotal.toLira();
    event.discountAmount = settlement.discount.toLira();
    event.paidAmount = settlement.paid.toLira();
    event.debtAmount = settlement.openRest.toLira();
    event.paymentStatus = settlement.paymentStatus;
    event.itemNames = formatOrderItems(order.items);
    return event;
}

// NaN and infinity on the order become 0 here, whereas paidOnOrder reports such a row as a
// failure.
MoneyCents kurusOrZero(double lira) { return std::isfinite(lira) ? MoneyCents::fromLira(lira) : MoneyCents::zero; }

}  // namespace

// The rest is tested first, so an order with a net total of 0 and nothing paid is "Ödendi", not
// "Vadeli".
QString paymentStatusLabel(MoneyCents openRest, MoneyCents paid) {
    if (openRest <= kOneKurus) return QStringLiteral("Ödendi");
    if (paid <= kOneKurus) return QStringLiteral("Vadeli");
    return QStringLiteral("Kısmi Ödeme");
}

QStringList formatOrderItems(const std::vector<Json>& items) {
    QStringList lines;
    for (const Json& item : items) {
        QString name = notificationFirstText(item, {"product_name", "name"});
        if (name.isEmpty()) name = QStringLiteral("Ürün");
        const double quantity = notificationFirstNumber(item, {"quantity"}).value_or(1.0);
        // A line total on the item wins over unit price times quantity, even where the two differ.
        // Without one, 3 at 25 gives 75, and a missing quantity counts as 1.
        std::optional<double> lineTotal = notificationFirstNumber(item, {"total_price", "total"});
        if (!lineTotal) {
            if (const std::optional<double> unit = notificationFirstNumber(item, {"unit_price", "unitPrice", "price"})) {
                lineTotal = *unit * quantity;
            }
        }
        QString line = quantityText(quantity) + QStringLiteral(" x ") + name;
        // An unknown, non-finite, zero or negative total leaves the amount off; the item is still
        // listed.
        if (lineTotal && std::isfinite(*lineTotal) && *lineTotal > 0) {
            line += QStringLiteral(" — ") + MoneyCents::fromLira(*lineTotal).formatTL();
        }
        lines.push_back(line);
    }
    return lines;
}

MoneyCents paidOnOrder(const std::vector<FinancialTransactionEntity>& rows, const QString& orderId,
                       std::exception_ptr* failure) {
    MoneyCents paid;
    for (const FinancialTransactionEntity& row : rows) {
        if (!isMoneyInRow(row, orderId)) continue;
        try {
            paid = paid + MoneyCents::fromLira(row.paidAmount);
        } catch (...) {
            // Written only on failure and never cleared, so the caller must start with an empty
            // pointer. Rows paying 40, 25, NaN and 10 give 65.
            if (failure) *failure = std::current_exception();
            break;
        }
    }
    return paid;
}

// Subtotal 120, discount 20 and 70 paid give a net total of 100, an open rest of 30 and "Kısmi
// Ödeme". An overpayment leaves the rest at 0 but stays visible in `paid`.
OrderSettlement settlementOf(const OrderEntity& order, MoneyCents paid) {
    OrderSettlement settlement;
    settlement.discount = kurusOrZero(order.discountAmount);
    settlement.netTotal = std::max(MoneyCents::zero, kurusOrZero(order.subtotalAmount()) - settlement.discount);
    settlement.paid = paid;
    settlement.openRest = std::max(MoneyCents::zero, settlement.netTotal - paid);
    settlement.paymentStatus = paymentStatusLabel(settlement.openRest, paid);
    return settlement;
}

void publishStatusChangeEvents(EventPublisher& events, const OrderEntity& before, const QString& status,
                               const LedgerRowsOf& ledgerRows) {
    const bool carriesMoney = status == QLatin1String("ready") || status == QLatin1String("shipped") ||
                              status == QLatin1String("delivered");
    if (!carriesMoney) {
        // Carries no amounts, so it goes out without touching the ledger.
        if (status == QLatin1String("preparing")) events.publish(contactEvent<OrderPreparingEvent>(before));
        return;
    }
    MoneyCents paid;
    std::exception_ptr failure;
    try {
        if (!ledgerRows) throw StateError(QStringLiteral("financial_transaction_repository_unavailable"));
        // A bad row sets `failure` through the pointer and keeps the partial sum. If reading the
        // rows throws, the assignment never happens and `paid` stays 0.
        paid = paidOnOrder(ledgerRows(before.id), before.id, &failure);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) logCalcFailure(failure);
    const OrderSettlement settlement = settlementOf(before, paid);
    // The last branch means "delivered" only because `carriesMoney` let three statuses through; a
    // further status with money needs a change in both places.
    if (status == QLatin1String("ready")) {
        events.publish(settledEvent<OrderReadyEvent>(before, settlement));
    } else if (status == QLatin1String("shipped")) {
        events.publish(settledEvent<OrderShippedEvent>(before, settlement));
    } else {
        events.publish(settledEvent<OrderDeliveredEvent>(before, settlement));
    }
}

void publishCancelled(EventPublisher& events, const OrderEntity& before) {
    events.publish(contactEvent<OrderCancelledEvent>(before));
}

}  // namespace korvala::OrdersNotificationOps
