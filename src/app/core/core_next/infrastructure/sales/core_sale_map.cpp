/*
 * Flattens a core sale order into one JSON map with lira amounts and decimal quantities, building
 * the line array first and moving it into the header.
 */
#include "core_next/infrastructure/sales/core_sale_recorder.h"

namespace korvala {

Json CoreSaleRecorder::legacySaleMap(const SaleOrderEntity& sale, const std::optional<QString>& createdBy,
                                     const QString& paymentMethod, const std::optional<QString>& idempotencyKey) {
    Json lines = Json::array();
    for (const auto& item : sale.items) {
        Json line = Json::object();
        line["product_id"] = toStd(item.productId);
        line["product_name"] = toStd(item.productName);
        // Grams go back to kilograms, so 1250 becomes 1.25; pieces stay integers. unit and
        // sale_type follow the same flag and tell a reader which scale applies.
        if (item.isWeighed) line["quantity"] = static_cast<double>(item.quantity) / 1000.0;
        else line["quantity"] = item.quantity;
        line["unit"] = item.isWeighed ? "kg" : "adet";
        line["sale_type"] = item.isWeighed ? "weighed" : "piece";
        line["vat_rate"] = item.vatRate;
        line["unit_price"] = item.unitPrice.toLira();
        line["total"] = item.total.toLira();
        lines.push_back(std::move(line));
    }
    Json map = Json::object();
    map["id"] = toStd(sale.id);
    // A sale without a customer gets an empty string here, whereas a missing idempotency key below
    // becomes null; readers have to test each in its own way.
    map["customer_id"] = toStd(sale.customerId.value_or(QString()));
    map["total_amount"] = sale.total.toLira();
    map["paid_amount"] = sale.paid.toLira();
    map["discount_amount"] = sale.discount.toLira();
    map["payment_method"] = toStd(paymentMethod);
    map["status"] = "completed";
    map["created_at"] = toStd(sale.createdAt.toLocalIso());
    map["items"] = std::move(lines);
    map["idempotency_key"] = idempotencyKey ? Json(toStd(*idempotencyKey)) : Json(nullptr);
    map["is_synced"] = 0;
    map["created_by"] = toStd(createdBy.value_or(QStringLiteral("Kasiyer")));
    return map;
}

}  // namespace korvala
