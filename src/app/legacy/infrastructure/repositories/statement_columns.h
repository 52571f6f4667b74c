#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/json.h"

struct sqlite3_stmt;

namespace korvala {

class SqliteStatement;

// A row read straight from a statement's columns, each value as the row's map form would give
// it: numbers in their JSON form as text, blobs as Base64 text, a missing column (-1) as NULL.
namespace statement_columns {

std::optional<QString> textOf(const SqliteStatement& row, int column);
QString textOr(const SqliteStatement& row, int column, const QString& fallback = {});
double numberOr(const SqliteStatement& row, int column, double fallback = 0.0);
std::optional<std::int64_t> integerOf(const SqliteStatement& row, int column);
Json jsonOf(const SqliteStatement& row, int column);
// The column's stored UTF-8 bytes, not copied: valid until the statement moves on. None unless
// the column holds text.
std::optional<QByteArray> storedTextOf(const SqliteStatement& row, int column);

}  // namespace statement_columns

// Where each of a reader's named columns sits, found on the first row and again only when the
// statement is a different one or was prepared anew. The last column of a name wins, as in the
// map form; a missing one is -1.
class StatementColumnIndex {
public:
    // `names` outlives the index.
    StatementColumnIndex(const char* const* names, int count) : names_(names), index_(static_cast<std::size_t>(count), -1) {}

    void locate(const SqliteStatement& statement);
    int at(int field) const { return index_[static_cast<std::size_t>(field)]; }

private:
    const char* const* names_;
    sqlite3_stmt* located_ = nullptr;
    int reprepares_ = -1;
    int columns_ = -1;
    std::vector<int> index_;
};

}  // namespace korvala
