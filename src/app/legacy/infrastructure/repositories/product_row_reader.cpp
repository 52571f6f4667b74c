/*
 * Fills a product from the current row of a statement by column index instead of building a map
 * first. A table of column names, paired by position with an enum, is resolved to indexes for the
 * statement, and each field is then read with its own default. The reader keeps those indexes
 * between rows, so one reader serves a whole result set.
 */
#include "infrastructure/repositories/product_row_reader.h"

#include <cmath>

#include "domain/repositories/base_repository.h"
#include "domain/repositories/product_entity.h"
#include "platform/sqlite.h"

namespace korvala {
namespace {

using namespace statement_columns;

// The order must match kColumnNames entry by entry: vat is 11 here and "vat" is at index 11 there.
// A column added to one list but not the other shifts the fields after it. fieldCount must stay
// last, as it gives the size.
enum Field { id, name, description, price, purchasePrice, quantity, minStock, brand, unit, shelfCode,
             category, vat, imageUrl, imagePath, saleType, minimumWeightGrams, origin, trackStock, fieldCount };

constexpr const char* kColumnNames[] = {"id", "name", "description", "price", "purchase_price", "quantity",
                                        "min_stock", "brand", "unit", "shelf_code", "category", "vat", "image_url",
                                        "image_path", "sale_type", "minimum_weight_grams", "origin", "track_stock"};

// Stored flags are numbers; NULL or text leave stock tracked.
bool trackStockOf(const SqliteStatement& row, int column) {
    // A negative index stands for a column the row does not have.
    if (column < 0) return true;
    const SqliteValue value = row.columnValue(column);
    if (const auto* integer = std::get_if<std::int64_t>(&value)) return *integer != 0;
    if (const auto* real = std::get_if<double>(&value)) return *real != 0.0;
    return true;
}

}  // namespace

ProductRowReader::ProductRowReader() : columns_(kColumnNames, fieldCount) {}

ProductEntity ProductRowReader::read(const SqliteStatement& row) {
    // Must come before the first at(), which answers from the indexes located here.
    columns_.locate(row);
    const auto at = [this](Field field) { return columns_.at(field); };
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
    // Without a readable number the entity's own initial rate stays.
    if (const auto rate = integerOf(row, at(vat))) product.vat = static_cast<int>(*rate);
    product.imageUrl = textOf(row, at(imageUrl));
    // image_path is consulted only when image_url gives no value.
    if (!product.imageUrl) product.imageUrl = textOf(row, at(imagePath));
    product.saleType = textOr(row, at(saleType), QStringLiteral("piece"));
    product.minimumWeightGrams = static_cast<int>(integerOf(row, at(minimumWeightGrams)).value_or(20));
    product.origin = textOr(row, at(origin), QStringLiteral("TÜRKİYE"));
    product.trackStock = trackStockOf(row, at(trackStock));
    return product;
}

}  // namespace korvala
