#pragma once

#include <utility>
#include <vector>

#include "domain/repositories/hazelnut_entities.h"

namespace korvala {

// A warehouse's ledger read straight from its statement, row by row, by the rules of
// `WarehouseHazelnutMovementEntity::fromRow`: a ledger holds tens of thousands of rows, and a
// row record each (its column names copied per row) cost more than the movements themselves.
class WarehouseMovementReader {
public:
    explicit WarehouseMovementReader(const Clock& clock) : clock_(clock) {}

    // The statement's current row; every row must come from the same statement.
    void read(const SqliteStatement& statement);
    std::vector<WarehouseHazelnutMovementEntity> take() { return std::move(movements_); }

    // Where a column is, or -1; found once per column and remembered.
    int position(const char* column) const;

private:
    const Clock& clock_;
    std::vector<QString> names_;
    mutable std::vector<std::pair<const char*, int>> positions_;
    std::vector<SqliteValue> values_;
    std::vector<WarehouseHazelnutMovementEntity> movements_;
};

}  // namespace korvala
