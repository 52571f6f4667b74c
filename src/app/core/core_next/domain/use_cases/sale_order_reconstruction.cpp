/*
 * Rebuilds a sale entity from its stored rows, reading the header first, then the lines, then the
 * payments. Each line is joined to its product as it stands now, and the weighed flag worked out
 * from that is added to the row before the row becomes an entity. The three reads open no
 * transaction here, so a caller that needs them from one moment must hold one.
 */
#include "core_next/domain/use_cases/sale_order_reconstruction.h"

#include "core_next/domain/models/product_entity.h"
#include "core_next/domain/models/row_values.h"

namespace korvala {

namespace {

bool lineIsWeighed(const SqliteRow& row) {
    using row_values::optionalText;
    // The product's current name wins over the name stored on the line, which still serves when
    // the product is gone.
    QString name = optionalText(row, QStringLiteral("current_product_name"))
                       .value_or(optionalText(row, QStringLiteral("product_name")).value_or(QString()));
    const QString saleType = optionalText(row, QStringLiteral("current_sale_type")).value_or(QString()).toLower();
    const QString unit = optionalText(row, QStringLiteral("current_unit")).value_or(QString()).toLower();
    // The order of the tests matters: a package word in the name beats a sale type of "weighed",
    // and the unit is consulted only when the sale type is neither weighed nor piece. An empty
    // type with unit "kg" is therefore weighed.
    if (core_next::nameHasPackageWord(name)) return false;
    if (saleType == u"weighed" || saleType == u"weight") return true;
    if (saleType == u"piece") return false;
    return unit == u"kg" || unit == u"gram" || unit == u"gr";
}

}  // namespace

SaleOrderEntity reconstructSaleOrder(SqliteConnection& connection, const QString& saleId) {
    using namespace row_values;
    const auto sale = connection.queryOne(QStringLiteral("SELECT * FROM sales WHERE id = ?"), {saleId});
    if (!sale) throw StateError(QStringLiteral("Satış bulunamadı: ") + saleId);

    SaleOrderEntity order;
    order.id = requiredText(*sale, QStringLiteral("id"));
    order.receiptNo = requiredText(*sale, QStringLiteral("receipt_no"));
    order.customerId = optionalText(*sale, QStringLiteral("customer_id"));
    order.subtotal = MoneyCents(requiredInteger(*sale, QStringLiteral("subtotal_cents")));
    order.total = MoneyCents(requiredInteger(*sale, QStringLiteral("total_cents")));
    order.paid = MoneyCents(requiredInteger(*sale, QStringLiteral("paid_cents")));
    // Discount, VAT and debt may be absent and then count as 0.
    order.discount = MoneyCents(optionalInteger(*sale, QStringLiteral("discount_cents")).value_or(0));
    order.vatTotal = MoneyCents(optionalInteger(*sale, QStringLiteral("vat_total_cents")).value_or(0));
    order.debt = MoneyCents(optionalInteger(*sale, QStringLiteral("debt_cents")).value_or(0));
    order.createdAt = Timestamp::fromMilliseconds(requiredInteger(*sale, QStringLiteral("created_at")));

    // The left join keeps lines whose product was deleted. The aliases keep the product's columns
    // apart from those of si.*.
    const auto lines = connection.query(
        QStringLiteral("SELECT si.*, p.sale_type AS current_sale_type, p.unit AS current_unit, "
                       "p.name AS current_product_name FROM sale_items si "
                       "LEFT JOIN products p ON p.id = si.product_id WHERE si.sale_id = ?"),
        {saleId});
    for (SqliteRow line : lines) {
        line.append(QStringLiteral("is_weighed"), std::int64_t{lineIsWeighed(line) ? 1 : 0});
        order.items.push_back(SaleOrderItemEntity::fromMap(line));
    }

    for (const SqliteRow& row :
         connection.query(QStringLiteral("SELECT * FROM sale_payments WHERE sale_id = ?"), {saleId})) {
        const QString typeName = requiredText(row, QStringLiteral("payment_type"));
        // An unknown payment name stops the whole read, so no order is returned with a payment
        // part left out.
        const auto type = paymentTypeFromName(typeName);
        if (!type) throw StateError(QStringLiteral("invalid_payment_type: ") + typeName);
        order.payments.push_back({*type, MoneyCents(requiredInteger(row, QStringLiteral("amount_cents"))),
                                  optionalText(row, QStringLiteral("reference_note"))});
    }
    return order;
}

}  // namespace korvala
