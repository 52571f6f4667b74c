/*
 * Gives the core repositories their shared ground: a context built on an open core database, and
 * free functions that turn SQLite column values into text, integers, times, money and JSON. The
 * column readers take the expected storage class straight from the statement and hand anything
 * else to a general conversion, so a value stored under another type can still be read. Stored
 * times that need converting end in parseTimestampMs(), and both money converters go to SafeMoney,
 * so rounding is settled in one place.
 */
#include "core_next/infrastructure/repositories/core_next_repository_support.h"

#include "core_next/infrastructure/database/core_app_database.h"
#include "domain/utils/safe_money.h"
#include "platform/sqlite_value_text.h"

#include <sqlite3.h>

namespace korvala {

CoreNextRepositoryContext CoreNextRepositoryContext::fromCoreAppDatabase(const CoreAppDatabase& database) {
    // Only the connection comes from the database; the clock and the id source keep the defaults
    // of the struct.
    CoreNextRepositoryContext context;
    context.connection = database.targetDb();
    return context;
}

namespace core_repo {

void forEachRow(SqliteConnection& db, const QString& sql, const std::vector<SqliteValue>& args,
                const std::function<void(const SqliteRow&)>& onRow) {
    std::vector<QString> names;
    db.queryEachCached(sql, args, [&](const SqliteStatement& statement) {
        // Names are taken at the first row and reused for the rest, so a result without rows never
        // asks for them.
        if (names.empty()) {
            for (int column = 0; column < statement.columnCount(); ++column) names.push_back(statement.columnName(column));
        }
        SqliteRow row;
        for (std::size_t column = 0; column < names.size(); ++column) {
            row.append(names[column], statement.columnValue(static_cast<int>(column)));
        }
        onRow(row);
    });
}

std::optional<QString> textAt(const SqliteStatement& row, int column) {
    // The storage class is asked first, so a text column skips the SqliteValue in between; a
    // number or NULL goes through sqliteValueText().
    if (sqlite3_column_type(row.handle(), column) == SQLITE_TEXT) return row.columnText(column);
    return sqliteValueText(row.columnValue(column));
}

std::int64_t int64At(const SqliteStatement& row, int column, std::int64_t fallback) {
    if (sqlite3_column_type(row.handle(), column) == SQLITE_INTEGER) return row.columnInt64(column);
    return sqliteValueInt64(row.columnValue(column), row.columnName(column)).value_or(fallback);
}

std::optional<std::int64_t> timeAt(const SqliteStatement& row, int column) {
    if (sqlite3_column_type(row.handle(), column) == SQLITE_INTEGER) return row.columnInt64(column);
    return parseTimestampMs(row.columnValue(column));
}

std::int64_t toCents(double lira) { return SafeMoney::toCents(lira); }

double toLira(std::int64_t cents) { return SafeMoney::fromCents(cents); }

std::optional<std::int64_t> parseTimestampMs(const SqliteValue& value) {
    if (const auto* integer = std::get_if<std::int64_t>(&value)) return *integer;
    // The fraction is dropped toward zero: 1500.9 becomes 1500.
    if (const auto* real = std::get_if<double>(&value)) return static_cast<std::int64_t>(*real);
    if (const auto* text = std::get_if<QString>(&value)) {
        bool ok = false;
        // Whole numbers come before dates: the text "1500" is 1500 ms, and only a text that does
        // not read as a whole number reaches Timestamp::parse().
        const qlonglong number = text->trimmed().toLongLong(&ok);
        if (ok) return number;
        if (const auto parsed = Timestamp::parse(*text)) return parsed->epochMilliseconds();
    }
    return std::nullopt;
}

Timestamp timestampOr(const SqliteValue& value, Timestamp fallback) {
    const auto ms = parseTimestampMs(value);
    return ms ? Timestamp::fromMilliseconds(*ms) : fallback;
}

std::optional<QString> trimmedOrNull(const std::optional<QString>& text) {
    if (!text) return std::nullopt;
    const QString trimmed = text->trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    return trimmed;
}

SqliteValue nullableText(const std::optional<QString>& text) {
    if (!text) return std::monostate{};
    return *text;
}

Json toJson(const SqliteValue& value) {
    if (const auto* integer = std::get_if<std::int64_t>(&value)) return *integer;
    if (const auto* real = std::get_if<double>(&value)) return *real;
    if (const auto* text = std::get_if<QString>(&value)) return text->toStdString();
    // NULL, and whatever else is not one of the three types above, becomes JSON null.
    return nullptr;
}

QDate localDate(Timestamp time) { return QDate::fromString(time.toLocalDate(), Qt::ISODate); }

Timestamp localMidnight(QDate date) { return Timestamp::fromLocal(date.year(), date.month(), date.day()); }

}  // namespace core_repo
}  // namespace korvala
