/*
 * Reads one sale line from a row. Identity, price, quantity and total must be present, while the
 * sale id, discount, VAT rate and weighed flag have defaults, so a row lacking those columns still
 * loads.
 */
#include "core_next/domain/models/sale_order_entity.h"

#include "core_next/domain/models/row_values.h"

namespace korvala {

SaleOrderItemEntity SaleOrderItemEntity::fromMap(const SqliteRow& row) {
    using namespace row_values;
    SaleOrderItemEntity item;
    item.id = requiredText(row, QStringLiteral("id"));
    item.saleId = optionalText(row, QStringLiteral("sale_id")).value_or(QString());
    item.productId = requiredText(row, QStringLiteral("product_id"));
    item.barcode = requiredText(row, QStringLiteral("barcode"));
    item.productName = requiredText(row, QStringLiteral("product_name"));
    item.unitPrice = MoneyCents(requiredInteger(row, QStringLiteral("unit_price_cents")));
    // Whole pieces or grams: a stored 2.5 is truncated to 2.
    item.quantity = requiredInteger(row, QStringLiteral("quantity"));
    item.discount = MoneyCents(optionalInteger(row, QStringLiteral("discount_cents")).value_or(0));
    item.vatRate = static_cast<int>(optionalInteger(row, QStringLiteral("vat_rate")).value_or(20));
    item.total = MoneyCents(requiredInteger(row, QStringLiteral("total_cents")));
    // Only 1 counts as true; NULL, a missing column, 0 and 2 all give false.
    item.isWeighed = optionalInteger(row, QStringLiteral("is_weighed")).value_or(0) == 1;
    return item;
}

}  // namespace korvala
