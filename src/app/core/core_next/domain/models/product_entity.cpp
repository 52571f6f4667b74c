/*
 * Builds products from database rows and decides whether they are sold by weight. fromMap()
 * normalizes the unit and sale type, and isWeighed() later weighs these against words in the name,
 * so the answer follows the fields as they stand at the time of the call.
 */
#include "core_next/domain/models/product_entity.h"

#include <QRegularExpression>

#include "core_next/domain/models/row_values.h"

namespace korvala::core_next {

bool nameHasPackageWord(const QString& name) {
    // Static, so the pattern is compiled once. The \b marks demand whole words: "Rice 5 pkt"
    // matches, while "pktx" does not.
    static const QRegularExpression packageWord(QStringLiteral("\\b(pk|pkt|paket|koli|kutu|adet)\\b"),
                                                QRegularExpression::CaseInsensitiveOption);
    return packageWord.match(name.toLower()).hasMatch();
}

ProductUnit ProductEntity::parseUnit(const SqliteValue& value) {
    QString text;
    if (isNull(value)) return ProductUnit::piece;
    if (const auto* stored = std::get_if<QString>(&value)) {
        text = *stored;
    } else if (const auto* integer = std::get_if<std::int64_t>(&value)) {
        // Numbers become text only to share the path below; no unit is spelled as a number, so
        // they end up as piece.
        text = QString::number(*integer);
    } else if (const auto* real = std::get_if<double>(&value)) {
        text = QString::number(*real);
    }
    text = text.trimmed().toLower();
    if (text == u"kg" || text == u"kilogram") return ProductUnit::kg;
    if (text == u"gram" || text == u"gr" || text == u"g") return ProductUnit::gram;
    if (text == u"packet" || text == u"paket" || text == u"pk") return ProductUnit::packet;
    if (text == u"liter" || text == u"litre" || text == u"lt" || text == u"l") return ProductUnit::liter;
    // Unknown text falls back to piece instead of failing, so an unfamiliar unit does not stop the
    // row from loading.
    return ProductUnit::piece;
}

bool ProductEntity::isWeighed() const {
    // The order of these checks is the rule. "Sugar 1 kg paket" stored as weighed with unit kg is
    // still counted by the piece, because the name is tested first.
    if (nameHasPackageWord(name)) return false;
    if (saleType == u"piece") return false;
    if (saleType == u"weighed") return true;
    // Reached only when the sale type is neither "piece" nor "weighed". fromMap() turns a NULL
    // sale type into "piece", so such a row never gets here, even with unit kg.
    return unit == ProductUnit::kg || unit == ProductUnit::gram;
}

ProductEntity ProductEntity::fromMap(const SqliteRow& row, const Clock& clock) {
    using namespace row_values;
    // Static because cell() returns a reference, which must stay valid after the lambda returns.
    static const SqliteValue nullValue;
    const auto cell = [&row](const QString& column) -> const SqliteValue& {
        return row.contains(column) ? row.value(column) : nullValue;
    };
    ProductEntity product;
    product.id = requiredText(row, QStringLiteral("id"));
    product.barcode = requiredText(row, QStringLiteral("barcode"));
    product.name = requiredText(row, QStringLiteral("name"));
    product.categoryId = optionalText(row, QStringLiteral("category_id"));
    product.categoryName = optionalText(row, QStringLiteral("category_name"));
    product.price = MoneyCents(requiredInteger(row, QStringLiteral("price_cents")));
    // Left unset for NULL, so an unknown cost is not mistaken for a cost of zero.
    if (auto cost = optionalInteger(row, QStringLiteral("cost_price_cents"))) product.costPrice = MoneyCents(*cost);
    product.vatRate = static_cast<int>(optionalInteger(row, QStringLiteral("vat_rate")).value_or(20));
    product.unit = parseUnit(cell(QStringLiteral("unit")));
    product.saleType = optionalText(row, QStringLiteral("sale_type")).value_or(QStringLiteral("piece"));
    product.minimumWeightGrams = optionalInteger(row, QStringLiteral("minimum_weight_grams"));
    product.stockQuantity = optionalReal(row, QStringLiteral("stock_quantity"));
    product.criticalThreshold = optionalReal(row, QStringLiteral("critical_threshold"));
    const SqliteValue& track = cell(QStringLiteral("track_stock"));
    // NULL matches none of these branches and keeps the default of true. Text is compared exactly:
    // "0" and "false" switch tracking off, and other text such as "1" leaves it on.
    if (const auto* integer = std::get_if<std::int64_t>(&track)) product.trackStock = *integer != 0;
    else if (const auto* real = std::get_if<double>(&track)) product.trackStock = *real != 0.0;
    else if (const auto* text = std::get_if<QString>(&track)) product.trackStock = *text != u"0" && *text != u"false";
    product.imageUrl = optionalText(row, QStringLiteral("image_url"));
    product.isActive = optionalInteger(row, QStringLiteral("is_active"));
    product.isDeleted = optionalInteger(row, QStringLiteral("is_deleted"));
    product.updatedAt = parseDate(cell(QStringLiteral("updated_at")), clock);
    return product;
}

}  // namespace korvala::core_next
