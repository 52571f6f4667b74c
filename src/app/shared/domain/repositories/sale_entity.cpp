/*
 * Converts sales between column maps and records, and sale line inputs into maps. Neither
 * direction handles a sale's lines, which have to be read and written separately. Amounts are lira
 * doubles in the record, and the row form adds a minor-unit column computed from each, so the two
 * cannot drift apart within one map.
 */
#include "domain/repositories/sale_entity.h"

#include "domain/repositories/base_repository.h"
#include "domain/utils/flexible_date.h"
#include "domain/utils/safe_money.h"

namespace korvala {

namespace {

Json saleOptionalJson(const std::optional<QString>& text) { return text ? Json(toStd(*text)) : Json(nullptr); }

}  // namespace

SaleEntity SaleEntity::fromMap(const Json& map, const Clock& clock) {
    using namespace map_read;
    SaleEntity sale;
    sale.id = text(map, "id");
    sale.customerId = text(map, "customer_id");
    sale.totalAmount = number(map, "total_amount");
    sale.paidAmount = number(map, "paid_amount");
    sale.discountAmount = number(map, "discount_amount");
    sale.paymentMethod = text(map, "payment_method", QStringLiteral("cash"));
    sale.status = text(map, "status", QStringLiteral("completed"));
    const Json* createdAt = present(map, "created_at");
    // The parser needs a value, so an absent column is passed as JSON null; the clock is handed
    // along with it.
    sale.createdAt = parseFlexibleDateTime(createdAt ? *createdAt : Json(nullptr), clock);
    sale.idempotencyKey = optionalText(map, "idempotency_key");
    sale.isSynced = static_cast<int>(integer(map, "is_synced"));
    sale.createdBy = optionalText(map, "created_by");
    sale.refundedAmount = number(map, "refunded_amount");
    // The refund state is stored in the "fsm_state" column and is separate from "status"; both
    // fall back to "completed".
    sale.refundState = text(map, "fsm_state", QStringLiteral("completed"));
    return sale;
}

// Leaves out refundedAmount and refundState although fromMap reads them, so a row built from this
// map alone does not carry the refund figures.
Json SaleEntity::toMap() const {
    Json map = Json::object();
    map["id"] = toStd(id);
    map["customer_id"] = toStd(customerId);
    map["total_amount"] = totalAmount;
    map["total_amount_minor"] = SafeMoney::toCents(totalAmount);
    map["paid_amount"] = paidAmount;
    map["paid_amount_minor"] = SafeMoney::toCents(paidAmount);
    map["discount_amount"] = discountAmount;
    map["discount_amount_minor"] = SafeMoney::toCents(discountAmount);
    map["payment_method"] = toStd(paymentMethod);
    map["status"] = toStd(status);
    map["created_at"] = toStd(createdAt.toLocalIso());
    map["idempotency_key"] = saleOptionalJson(idempotencyKey);
    map["is_synced"] = isSynced;
    map["created_by"] = saleOptionalJson(createdBy);
    return map;
}

// Only the paid amount and the status change; the id, idempotency key and total stay, so the copy
// still stands for the same sale.
SaleEntity SaleEntity::copyWith(double newPaidAmount, const QString& newStatus) const {
    SaleEntity copy = *this;
    copy.paidAmount = newPaidAmount;
    copy.status = newStatus;
    return copy;
}

Json SaleItemInput::toMap() const {
    Json map = Json::object();
    // The key is left out entirely when there is no line id, whereas a missing product name is
    // written as null. Readers must therefore test for this key's presence.
    if (saleItemId) map["sale_item_id"] = toStd(*saleItemId);
    map["product_id"] = toStd(productId);
    map["product_name"] = saleOptionalJson(productName);
    map["quantity"] = saleQuantity;
    map["unit_price"] = unitPrice;
    return map;
}

}  // namespace korvala
