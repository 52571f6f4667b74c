#pragma once

#include "infrastructure/repositories/statement_columns.h"

namespace korvala {

struct ProductEntity;
class SqliteStatement;

// Reads a `products` row straight from a statement's columns into a product, giving exactly
// what ProductEntity::fromMap gives for the row's map form (tolerant of older files: missing
// columns take the defaults, numbers stored as text are read). The column indexes are found
// on the first row and again only when the statement is a different one or was prepared anew.
class ProductRowReader {
public:
    ProductRowReader();
    ProductEntity read(const SqliteStatement& statement);

private:
    StatementColumnIndex columns_;
};

}  // namespace korvala
