#pragma once

#include <array>

#include "domain/repositories/product_entity.h"

struct sqlite3_stmt;

namespace korvala {

class SqliteStatement;

// Reads a `products` row straight from a statement's columns into a product, giving exactly
// what ProductEntity::fromMap gives for the row's map form (tolerant of older files: missing
// columns take the defaults, numbers stored as text are read). The column indexes are found
// on the first row and again only when the statement is a different one or was prepared anew.
class ProductRowReader {
public:
    ProductEntity read(const SqliteStatement& statement);

private:
    enum Field { id, name, description, price, purchasePrice, quantity, minStock, brand, unit, shelfCode,
                 category, vat, imageUrl, imagePath, saleType, minimumWeightGrams, origin, trackStock, fieldCount };
    void locate(const SqliteStatement& statement);

    sqlite3_stmt* located_ = nullptr;
    int reprepares_ = -1;
    int columns_ = -1;
    std::array<int, fieldCount> index_{};
};

}  // namespace korvala
