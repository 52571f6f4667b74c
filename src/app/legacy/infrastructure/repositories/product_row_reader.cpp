#include "infrastructure/repositories/product_row_reader.h"

#include <cmath>

#include "domain/repositories/base_repository.h"
#include "platform/sqlite.h"

namespace korvala {
namespace {

constexpr const char* kColumnNames[] = {"id", "name", "description", "price", "purchase_price", "quantity",
                                        "min_stock", "brand", "unit", "shelf_code", "category", "vat", "image_url",
                                        "image_path", "sale_type", "minimum_weight_grams", "origin", "track_stock"};

// The value's text as the row's map form gives it: numbers in their JSON form, blobs in Base64.
std::optional<QString> textOf(const SqliteStatement& row, int column) {
    if (column < 0) return std::nullopt;
    const SqliteValue value = row.columnValue(column);
    if (isNull(value)) return std::nullopt;
    if (const auto* text = std::get_if<QString>(&value)) return *text;
    if (const auto* integer = std::get_if<std::int64_t>(&value)) return QString::number(*integer);
    if (const auto* real = std::get_if<double>(&value)) return QString::fromStdString(Json(*real).dump());
    return QString::fromLatin1(std::get<QByteArray>(value).toBase64());
}

QString textOr(const SqliteStatement& row, int column, const QString& fallback = {}) {
    return textOf(row, column).value_or(fallback);
}

double numberOr(const SqliteStatement& row, int column, double fallback = 0.0) {
    if (column < 0) return fallback;
    const SqliteValue value = row.columnValue(column);
    if (const auto* integer = std::get_if<std::int64_t>(&value)) return static_cast<double>(*integer);
    if (const auto* real = std::get_if<double>(&value)) return *real;
    const auto text = textOf(row, column);
    return text ? map_read::parseDecimal(*text).value_or(fallback) : fallback;
}

std::optional<std::int64_t> integerOf(const SqliteStatement& row, int column) {
    if (column < 0) return std::nullopt;
    const SqliteValue value = row.columnValue(column);
    if (const auto* integer = std::get_if<std::int64_t>(&value)) return *integer;
    if (const auto* real = std::get_if<double>(&value)) {
        if (!std::isfinite(*real) || std::fabs(*real) > 9.0e18) return std::nullopt;
        return static_cast<std::int64_t>(std::trunc(*real));
    }
    const auto text = textOf(row, column);
    return text ? map_read::parseInteger(*text) : std::nullopt;
}

// Stored flags are numbers; NULL or text leave stock tracked.
bool trackStockOf(const SqliteStatement& row, int column) {
    if (column < 0) return true;
    const SqliteValue value = row.columnValue(column);
    if (const auto* integer = std::get_if<std::int64_t>(&value)) return *integer != 0;
    if (const auto* real = std::get_if<double>(&value)) return *real != 0.0;
    return true;
}

}  // namespace

void ProductRowReader::locate(const SqliteStatement& statement) {
    index_.fill(-1);
    columns_ = statement.columnCount();
    for (int column = 0; column < columns_; ++column) {
        const QByteArray name = statement.columnName(column).toUtf8();
        for (int field = 0; field < fieldCount; ++field) {
            // The last column of a name wins, as in the map form.
            if (name == kColumnNames[field]) index_[static_cast<size_t>(field)] = column;
        }
    }
    located_ = statement.handle();
    reprepares_ = statement.reprepareCount();
}

ProductEntity ProductRowReader::read(const SqliteStatement& row) {
    if (row.handle() != located_ || row.reprepareCount() != reprepares_ || row.columnCount() != columns_) locate(row);
    const auto at = [this](Field field) { return index_[static_cast<size_t>(field)]; };
    ProductEntity product;
    product.id = textOr(row, at(id));
    product.name = textOr(row, at(name));
    product.description = textOr(row, at(description));
    product.price = numberOr(row, at(price));
    product.purchasePrice = numberOr(row, at(purchasePrice));
    product.quantity = numberOr(row, at(quantity));
    product.minStock = numberOr(row, at(minStock), 5.0);
    product.brand = textOr(row, at(brand));
    product.unit = textOr(row, at(unit), QStringLiteral("adet"));
    product.shelfCode = textOr(row, at(shelfCode));
    product.category = textOr(row, at(category), QStringLiteral("Genel"));
    if (const auto rate = integerOf(row, at(vat))) product.vat = static_cast<int>(*rate);
    product.imageUrl = textOf(row, at(imageUrl));
    if (!product.imageUrl) product.imageUrl = textOf(row, at(imagePath));
    product.saleType = textOr(row, at(saleType), QStringLiteral("piece"));
    product.minimumWeightGrams = static_cast<int>(integerOf(row, at(minimumWeightGrams)).value_or(20));
    product.origin = textOr(row, at(origin), QStringLiteral("TÜRKİYE"));
    product.trackStock = trackStockOf(row, at(trackStock));
    return product;
}

}  // namespace korvala
