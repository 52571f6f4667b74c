/*
 * Builds the two ends of a checkout outcome: a failed result that carries only its message and
 * key, and the flat sale map for a result. A failure leaves `success` at its false default and the
 * sale fields empty. The map is written from whatever the result holds, without looking at
 * `success`, so absent ids turn into empty text and absent amounts into 0.0.
 */
#include "core_next/infrastructure/sales/sales_engine_checkout_result.h"

namespace korvala {

SalesEngineCheckoutResult SalesEngineCheckoutResult::failure(QString errorMessage,
                                                             std::optional<QString> idempotencyKey) {
    SalesEngineCheckoutResult result;
    result.errorMessage = std::move(errorMessage);
    result.idempotencyKey = std::move(idempotencyKey);
    return result;
}

Json SalesEngineCheckoutResult::toSaleEntityMap(const std::optional<QString>& createdBy, const QString& paymentMethod,
                                                const Clock& clock) const {
    const auto lira = [](const std::optional<MoneyCents>& amount) { return amount ? amount->toLira() : 0.0; };
    Json lines = Json::array();
    for (const auto& item : items) {
        Json line = Json::object();
        line["product_id"] = toStd(item.productId);
        line["product_name"] = toStd(item.productName);
        // Weighed quantities are held in thousandths: 1250 goes out as 1.25 with unit "kg", while
        // 3 pieces stay the integer 3.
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
    map["id"] = toStd(saleId.value_or(QString()));
    map["customer_id"] = toStd(customerId.value_or(QString()));
    map["total_amount"] = lira(total);
    map["paid_amount"] = lira(paid);
    map["discount_amount"] = lira(discount);
    map["payment_method"] = toStd(paymentMethod);
    map["status"] = "completed";
    // Without a stored time the sale gets the moment of conversion, so two calls can then differ.
    map["created_at"] = toStd(createdAt.value_or(clock.now()).toLocalIso());
    map["items"] = std::move(lines);
    map["idempotency_key"] = idempotencyKey ? Json(toStd(*idempotencyKey)) : Json(nullptr);
    map["is_synced"] = 0;
    map["created_by"] = toStd(createdBy.value_or(QStringLiteral("Kasiyer")));
    return map;
}

}  // namespace korvala
