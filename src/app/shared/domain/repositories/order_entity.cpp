/*
 * Converts orders between column maps and records and derives their amounts, display number and
 * overdue state. Reading fills the header columns but leaves the items empty, so amounts mean
 * something only once the item rows have been added. Writing recomputes the total from those items
 * at that moment. Times go out as local ISO text, and absent optional values as JSON null.
 */
#include "domain/repositories/order_entity.h"

#include "config/id_shortener.h"
#include "domain/repositories/base_repository.h"
#include "domain/utils/flexible_date.h"

namespace korvala {

namespace {

// Turns an absent column into JSON null, so the date parsers below can be handed a value by
// reference without a pointer check at each call.
Json entityValueOf(const Json& map, const char* key) {
    const Json* value = map_read::present(map, key);
    return value ? *value : Json(nullptr);
}

Json orderOptionalJson(const std::optional<QString>& text) { return text ? Json(toStd(*text)) : Json(nullptr); }

Json entityOptionalTime(const std::optional<Timestamp>& time) {
    return time ? Json(toStd(time->toLocalIso())) : Json(nullptr);
}

}  // namespace

OrderEntity OrderEntity::fromMap(const Json& map, const Clock& clock) {
    using namespace map_read;
    OrderEntity order;
    order.id = text(map, "id");
    order.orderNumber = text(map, "order_number");
    order.customerId = text(map, "customer_id");
    order.customerName = optionalText(map, "customer_name");
    // The snake_case column wins; the camelCase key is read only when the first gave no text. The
    // phone follows the same rule.
    if (!order.customerName) order.customerName = optionalText(map, "customerName");
    order.customerPhone = optionalText(map, "customer_phone");
    if (!order.customerPhone) order.customerPhone = optionalText(map, "customerPhone");
    order.status = text(map, "status", QStringLiteral("created"));
    // The order date comes from "created_at", not "order_date". toMap writes the same time under
    // both keys, so a map it made reads back consistently. The clock goes only to this parser; the
    // two delivery dates may stay none.
    order.orderDate = parseFlexibleDateTime(entityValueOf(map, "created_at"), clock);
    order.expectedDeliveryDate = parseFlexibleNullableDateTime(entityValueOf(map, "expected_delivery_date"));
    order.actualDeliveryDate = parseFlexibleNullableDateTime(entityValueOf(map, "actual_delivery_date"));
    order.notes = optionalText(map, "notes");
    order.createdBy = optionalText(map, "created_by");
    order.discountAmount = number(map, "discount_amount");
    return order;
}

Json OrderEntity::toMap() const {
    Json map = Json::object();
    map["id"] = toStd(id);
    map["order_number"] = toStd(orderNumber);
    map["customer_id"] = toStd(customerId);
    map["customer_name"] = orderOptionalJson(customerName);
    map["customer_phone"] = orderOptionalJson(customerPhone);
    map["status"] = toStd(status);
    map["total_amount"] = totalAmount();
    map["discount_amount"] = discountAmount;
    map["order_date"] = toStd(orderDate.toLocalIso());
    map["expected_delivery_date"] = entityOptionalTime(expectedDeliveryDate);
    map["actual_delivery_date"] = entityOptionalTime(actualDeliveryDate);
    map["notes"] = orderOptionalJson(notes);
    map["created_at"] = toStd(orderDate.toLocalIso());
    map["created_by"] = orderOptionalJson(createdBy);
    map["items"] = Json(items);
    return map;
}

// Without new notes the old ones stay, so this cannot reset notes to none; an empty text does
// replace them.
OrderEntity OrderEntity::copyWith(const QString& newStatus, const std::optional<QString>& newNotes) const {
    OrderEntity copy = *this;
    copy.status = newStatus;
    if (newNotes) copy.notes = newNotes;
    return copy;
}

// A line without a quantity counts as one piece, and its price is "unit_price", else "price", else
// 0. Lines of quantity 2 at unit_price 10 and of price 5 alone give 2 * 10 + 1 * 5 = 25.
double OrderEntity::subtotalAmount() const {
    double sum = 0.0;
    for (const Json& item : items) {
        const double quantity = map_read::optionalDouble(item, "quantity").value_or(1.0);
        std::optional<double> unitPrice = map_read::optionalDouble(item, "unit_price");
        if (!unitPrice) unitPrice = map_read::optionalDouble(item, "price");
        sum += quantity * unitPrice.value_or(0.0);
    }
    return sum;
}

double OrderEntity::totalAmount() const {
    const double total = subtotalAmount() - discountAmount;
    // A discount larger than the items gives 0: a subtotal of 25 less 30 would be -5. A NaN total
    // also fails the comparison and becomes 0.
    return total > 0 ? total : 0.0;
}

QString OrderEntity::displayNumber() const {
    if (orderNumber.isEmpty()) {
        return IdShortener::toShortId(id);
    }
    // Cuts the number at the first "-ord-", so "SP-000001-ord-7" shows as "SP-000001". The test is
    // > 0 because a marker at the very start would leave an empty text; such a number is shown
    // whole.
    const qsizetype marker = orderNumber.indexOf(QStringLiteral("-ord-"));
    if (marker > 0) return orderNumber.left(marker);
    return orderNumber;
}

// An order without an expected date is never overdue. The comparison is strict, so at the exact
// expected moment the order is still on time.
bool OrderEntity::isOverdue(const Clock& clock) const {
    return expectedDeliveryDate && clock.now() > *expectedDeliveryDate && status != QStringLiteral("delivered");
}

}  // namespace korvala
