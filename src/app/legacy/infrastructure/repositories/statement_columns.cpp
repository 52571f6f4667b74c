/*
 * Reads typed values from the current row of a statement without building a map of it first.
 * Callers resolve column positions once through StatementColumnIndex and pass them to the readers,
 * which take a negative position as a missing column. Most readers test the column's storage type
 * first for a direct read, and fall back to the general value and its conversions when the type
 * differs.
 */
#include "infrastructure/repositories/statement_columns.h"

#include <sqlite3.h>

#include <cmath>

#include "domain/repositories/base_repository.h"
#include "platform/sqlite.h"

namespace korvala {
namespace statement_columns {

std::optional<QString> textOf(const SqliteStatement& row, int column) {
    if (column < 0) return std::nullopt;
    if (sqlite3_column_type(row.handle(), column) == SQLITE_TEXT) return row.columnText(column);
    const SqliteValue value = row.columnValue(column);
    if (isNull(value)) return std::nullopt;
    if (const auto* text = std::get_if<QString>(&value)) return *text;
    if (const auto* integer = std::get_if<std::int64_t>(&value)) return QString::number(*integer);
    if (const auto* real = std::get_if<double>(&value)) return QString::fromStdString(Json(*real).dump());
    // A blob is the one kind left at this point, so std::get relies on the tests above having
    // covered NULL, text, integer and real.
    return QString::fromLatin1(std::get<QByteArray>(value).toBase64());
}

QString textOr(const SqliteStatement& row, int column, const QString& fallback) { return textOf(row, column).value_or(fallback); }

double numberOr(const SqliteStatement& row, int column, double fallback) {
    if (column < 0) return fallback;
    if (sqlite3_column_type(row.handle(), column) == SQLITE_FLOAT) return row.columnDouble(column);
    const SqliteValue value = row.columnValue(column);
    if (const auto* integer = std::get_if<std::int64_t>(&value)) return static_cast<double>(*integer);
    if (const auto* real = std::get_if<double>(&value)) return *real;
    // Text is parsed as a decimal, so a stored "12.5" reads as 12.5. NULL and text that doesn't
    // parse give the fallback.
    const auto text = textOf(row, column);
    return text ? map_read::parseDecimal(*text).value_or(fallback) : fallback;
}

std::optional<std::int64_t> integerOf(const SqliteStatement& row, int column) {
    if (column < 0) return std::nullopt;
    if (sqlite3_column_type(row.handle(), column) == SQLITE_INTEGER) return row.columnInt64(column);
    const SqliteValue value = row.columnValue(column);
    if (const auto* integer = std::get_if<std::int64_t>(&value)) return *integer;
    if (const auto* real = std::get_if<double>(&value)) {
        // Casting a double beyond the 64-bit range is undefined, so NaN, infinities and magnitudes
        // above 9.0e18 are refused; the limit lies a little below the largest int64, about
        // 9.22e18. Other values lose their fraction toward zero: -2.7 gives -2.
        if (!std::isfinite(*real) || std::fabs(*real) > 9.0e18) return std::nullopt;
        return static_cast<std::int64_t>(std::trunc(*real));
    }
    const auto text = textOf(row, column);
    return text ? map_read::parseInteger(*text) : std::nullopt;
}

Json jsonOf(const SqliteStatement& row, int column) {
    if (column < 0) return nullptr;
    const SqliteValue value = row.columnValue(column);
    if (const auto* integer = std::get_if<std::int64_t>(&value)) return *integer;
    if (const auto* real = std::get_if<double>(&value)) return *real;
    if (const auto* text = std::get_if<QString>(&value)) return text->toStdString();
    if (const auto* blob = std::get_if<QByteArray>(&value)) return blob->toBase64().toStdString();
    return nullptr;
}

std::optional<QByteArray> storedTextOf(const SqliteStatement& row, int column) {
    if (column < 0 || sqlite3_column_type(row.handle(), column) != SQLITE_TEXT) return std::nullopt;
    // The text pointer is fetched before the byte count, so the count belongs to the UTF-8 form.
    // The returned array merely points at SQLite's buffer, so copy it to keep it past the next
    // step or reset.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(row.handle(), column));
    return QByteArray::fromRawData(text, sqlite3_column_bytes(row.handle(), column));
}

}  // namespace statement_columns

// Call it for the row's statement before at(). When handle, reprepare count and column count are
// all unchanged it returns at once, which keeps per-row calls cheap.
void StatementColumnIndex::locate(const SqliteStatement& statement) {
    if (statement.handle() == located_ && statement.reprepareCount() == reprepares_ && statement.columnCount() == columns_) return;
    std::fill(index_.begin(), index_.end(), -1);
    columns_ = statement.columnCount();
    for (int column = 0; column < columns_; ++column) {
        const QByteArray name = statement.columnName(column).toUtf8();
        for (std::size_t field = 0; field < index_.size(); ++field) {
            // There is no break, so later columns overwrite earlier ones: for the fields id and
            // name over the columns id, name, id the positions become 2 and 1. The comparison is
            // exact, including case.
            if (name == names_[field]) index_[field] = column;
        }
    }
    located_ = statement.handle();
    reprepares_ = statement.reprepareCount();
}

}  // namespace korvala
