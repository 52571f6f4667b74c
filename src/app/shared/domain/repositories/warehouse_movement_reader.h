#pragma once

#include <string>
#include <utility>
#include <vector>

#include "domain/repositories/hazelnut_entities.h"

namespace korvala {

// Hazelnut records read straight from their statement, row by row, by the rules of each
// record's `fromRow`: a ledger or an escrow list holds tens of thousands of rows, and a row
// record each (its column names copied per row) cost more than the records themselves.
template <typename Record>
class HazelnutRecordReader {
public:
    explicit HazelnutRecordReader(const Clock& clock) : clock_(clock) {}

    // Room for about this many records, e.g. as many as the same list held the last time.
    void reserve(std::size_t rows) { records_.reserve(rows); }
    // The statement's current row; every row must come from the same statement.
    void read(const SqliteStatement& statement);
    std::vector<Record> take();

    // Where a column is, or -1; found once per column and remembered.
    int position(const char* column) const;

private:
    const Clock& clock_;
    std::vector<QString> names_;
    mutable std::vector<std::pair<const char*, int>> positions_;
    mutable std::size_t nextAsked_ = 0;
    // The current row's values; a text equal to the row before's keeps that row's string.
    std::vector<SqliteValue> values_;
    std::vector<std::string> lastTexts_;
    std::vector<Record> records_;
};

using WarehouseMovementReader = HazelnutRecordReader<WarehouseHazelnutMovementEntity>;
using EscrowRecordReader = HazelnutRecordReader<CustomerHazelnutEscrowEntity>;
using PriceCutRecordReader = HazelnutRecordReader<HazelnutPriceCutEntity>;

extern template class HazelnutRecordReader<WarehouseHazelnutMovementEntity>;
extern template class HazelnutRecordReader<CustomerHazelnutEscrowEntity>;
extern template class HazelnutRecordReader<HazelnutPriceCutEntity>;

}  // namespace korvala
