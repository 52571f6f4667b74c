/*
 * Creates and revises orders by running stock check, order write, stock move and payment as one
 * transaction, then reading the order back for the caller. Item maps of the incoming order are
 * turned into stock lines before the transaction opens, so bad numbers fail before anything is
 * written. Creation also publishes an event, but only after the transaction has returned, and a
 * failure there is logged without undoing the order.
 */
#include "domain/services/order_lifecycle_service.h"

#include <algorithm>
#include <cmath>

#include "domain/events/event_publisher.h"
#include "domain/events/order_events.h"
#include "domain/repositories/base_repository.h"
#include "domain/repositories/i_db_transaction_runner.h"
#include "domain/repositories/i_order_repository.h"
#include "domain/services/inventory_service.h"
#include "domain/services/payment_service.h"
#include "domain/services/telemetry_sink.h"
#include "platform/errors.h"

namespace korvala {
namespace {

// The order of the keys is their priority: a later spelling is looked at only when the earlier
// ones are absent.
const Json* firstPresent(const Json& map, std::initializer_list<const char*> keys) {
    for (const char* key : keys) {
        if (const Json* value = map_read::present(map, key)) return value;
    }
    return nullptr;
}

double lifecycleNumberOf(const Json& map, std::initializer_list<const char*> keys) {
    const Json* value = firstPresent(map, keys);
    if (!value) return 0.0;
    if (!value->is_number()) throw ArgumentError(QStringLiteral("Sipariş kalemi değeri sayı değil."));
    return value->get<double>();
}

// The caller's entries are written after the two defaults and replace them on equal keys, so
// metadata holding its own "order_id" wins. Metadata that is not a JSON object is ignored.
Json ledgerMetadata(const QString& orderId, const std::optional<Json>& metadata) {
    Json merged{{"reference_type", "order"}, {"order_id", toStd(orderId)}};
    if (metadata && metadata->is_object()) {
        for (const auto& [key, value] : metadata->items()) merged[key] = value;
    }
    return merged;
}

}  // namespace

std::vector<SaleItemInput> OrderLifecycleService::toSaleItemInputs(const std::vector<Json>& items) {
    std::vector<SaleItemInput> lines;
    for (const Json& item : items) {
        SaleItemInput line;
        if (const Json* id = firstPresent(item, {"product_id", "productId"})) line.productId = map_read::textOf(*id);
        if (const Json* name = firstPresent(item, {"product_name", "productName", "name"})) {
            line.productName = map_read::textOf(*name);
        }
        line.saleQuantity = lifecycleNumberOf(item, {"quantity"});
        // Rounds to a whole count but never down to nothing for a real amount: 2.4 gives 2 and 0.3
        // gives 1. Zero or less gives 0, and the line is dropped below.
        if (line.saleQuantity >= 1) {
            line.quantity = std::llround(line.saleQuantity);
        } else {
            line.quantity = line.saleQuantity > 0 ? 1 : 0;
        }
        line.unitPrice = lifecycleNumberOf(item, {"unit_price", "unitPrice", "price"});
        if (!line.productId.isEmpty() && line.saleQuantity > 0) lines.push_back(std::move(line));
    }
    return lines;
}

QString OrderLifecycleService::paymentStatusLabel(double paidAmount, double totalAmount) {
    const double rest = std::max(0.0, totalAmount - paidAmount);
    // Differences up to 0.01 count as settled, which absorbs floating-point remainders. For a
    // total of 100, paying 30 gives "Kısmi Ödeme", 0 gives "Vadeli" and 99.995 gives "Ödendi"; an
    // overpayment is "Ödendi" too.
    if (rest > 0.01) return paidAmount > 0.01 ? QStringLiteral("Kısmi Ödeme") : QStringLiteral("Vadeli");
    return QStringLiteral("Ödendi");
}

OrderEntity OrderLifecycleService::createOrder(const QStringList& itemLines, const OrderEntity& order,
                                               const std::optional<Json>& metadata, const QString& paymentMethod,
                                               double paidAmount, double totalAmount) {
    const std::vector<SaleItemInput> lines = toSaleItemInputs(order.items);
    const Json ledger = ledgerMetadata(order.id, metadata);
    // No step is tried past its failure: the steps join one transaction without savepoints.
    const OrderEntity stored = deps_.transactions.wholeTransaction([&] {
        // Runs before the order is written, and the products it read are handed on to
        // decreaseStock.
        const std::vector<ProductEntity> read = deps_.inventory.verifyStockAvailability(lines);
        deps_.orders.create(order);
        deps_.inventory.decreaseStock(lines, read);
        deps_.payments.processSalePayment(order.customerId, paymentMethod, order.id, ledger, paidAmount, totalAmount);
        auto readBack = deps_.orders.findById(order.id);
        // Thrown inside the transaction, so an order that cannot be read back with a number fails
        // the whole creation, stock and payment included.
        if (!readBack || readBack->orderNumber.isEmpty()) {
            throw StateError(QStringLiteral("Oluşturulan siparişin benzersiz numarası alınamadı."));
        }
        return std::move(*readBack);
    });

    // The order already stands at this point. Letting an exception out would tell the caller that
    // creation failed and invite a second attempt, so standard exceptions are only logged.
    try {
        OrderCreatedEvent event;
        event.customerId = order.customerId;
        // The stored name and phone are preferred; the caller's values fill in when the stored
        // order has none.
        event.customerName = stored.customerName ? stored.customerName : order.customerName;
        event.customerPhone = stored.customerPhone ? stored.customerPhone : order.customerPhone;
        event.items = itemLines;
        event.notes = order.notes;
        // An overpayment is reported as no debt, not as a negative one.
        event.remainingDebt = std::max(0.0, totalAmount - paidAmount);
        event.discountAmount = order.discountAmount;
        event.paidAmount = paidAmount;
        event.totalAmount = totalAmount;
        event.orderNumber = stored.orderNumber;
        event.paymentMethod = paymentMethod;
        event.paymentStatus = paymentStatusLabel(paidAmount, totalAmount);
        deps_.events.publish(std::move(event));
    } catch (const std::exception& error) {
        deps_.telemetry.logRecoveredError(error, QStringLiteral("OrderLifecycleService.createOrder"));
    }
    return stored;
}

OrderEntity OrderLifecycleService::reviseOrder(const OrderEntity& order, const std::optional<Json>& metadata,
                                               const QString& paymentMethod, double paidAmount, double totalAmount) {
    const std::vector<SaleItemInput> newLines = toSaleItemInputs(order.items);
    const Json ledger = ledgerMetadata(order.id, metadata);
    return deps_.transactions.wholeTransaction([&] {
        const auto existing = deps_.orders.findById(order.id);
        if (!existing) throw StateError(QStringLiteral("Düzenlenecek sipariş bulunamadı: ") + order.id);
        // Judged by the stored order's status, not by the one in the revised order passed in.
        const QString status = existing->status.toLower();
        if (status == QLatin1String("cancelled") || status == QLatin1String("delivered") ||
            status == QLatin1String("refunded")) {
            throw StateError(QStringLiteral("İptal edilmiş, teslim edilmiş veya iade alınmış sipariş düzenlenemez."));
        }
        // The old lines come from the order loaded before the update. Reading them afterwards
        // would compare the new items with themselves and lose the stock difference.
        const std::vector<SaleItemInput> oldLines = toSaleItemInputs(existing->items);
        deps_.inventory.verifyStockDeltaAvailability(newLines, oldLines);
        deps_.orders.update(order);
        deps_.inventory.applyStockDelta(newLines, oldLines);
        // Both customer ids are passed because a revision can move the order to another customer.
        deps_.payments.reviseOrderPayment(order.customerId, existing->customerId, order.id, paymentMethod, ledger,
                                          paidAmount, totalAmount);
        auto readBack = deps_.orders.findById(order.id);
        // Unlike createOrder, a failed read-back is not an error here: the caller gets its own
        // order back.
        return readBack ? std::move(*readBack) : order;
    });
}

}  // namespace korvala
