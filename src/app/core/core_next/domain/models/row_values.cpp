/*
 * Reads typed values out of loosely typed SQLite cells. The column readers go through cell(),
 * which folds a missing column into NULL, and then accept the kinds they can convert or end in
 * fail(). parseDate() is more lenient: it takes the value itself and falls back to the clock,
 * throwing only for a time out of range.
 */
#include "core_next/domain/models/row_values.h"

#include <cmath>

namespace korvala::row_values {

namespace {

const SqliteValue& cell(const SqliteRow& row, const QString& column) {
    static const SqliteValue nullValue;
    return row.contains(column) ? row.value(column) : nullValue;
}

// Marked noreturn so that readers can end with it without returning a value.
[[noreturn]] void fail(const QString& column) {
    throw StateError(QStringLiteral("invalid_row_value: ") + column);
}

// 100,000,000 days of 86,400,000 ms each, counted on either side of the epoch.
constexpr std::int64_t maxDateMilliseconds = 8'640'000'000'000'000;

Timestamp fromMilliseconds(std::int64_t millis) {
    if (millis > maxDateMilliseconds || millis < -maxDateMilliseconds) {
        throw ArgumentError(QStringLiteral("date_out_of_range"));
    }
    return Timestamp::fromMilliseconds(millis);
}

}  // namespace

QString requiredText(const SqliteRow& row, const QString& column) {
    const SqliteValue& value = cell(row, column);
    if (const auto* text = std::get_if<QString>(&value)) return *text;
    fail(column);
}

std::optional<QString> optionalText(const SqliteRow& row, const QString& column) {
    const SqliteValue& value = cell(row, column);
    if (isNull(value)) return std::nullopt;
    if (const auto* text = std::get_if<QString>(&value)) return *text;
    fail(column);
}

std::optional<std::int64_t> optionalInteger(const SqliteRow& row, const QString& column) {
    const SqliteValue& value = cell(row, column);
    if (isNull(value)) return std::nullopt;
    if (const auto* integer = std::get_if<std::int64_t>(&value)) return *integer;
    if (const auto* real = std::get_if<double>(&value)) {
        // Checked before the cast, since converting infinity or NaN to an integer is undefined.
        // Finite values drop their fraction: -2.7 becomes -2.
        if (!std::isfinite(*real)) fail(column);
        return static_cast<std::int64_t>(std::trunc(*real));
    }
    fail(column);
}

std::int64_t requiredInteger(const SqliteRow& row, const QString& column) {
    const auto value = optionalInteger(row, column);
    if (!value) fail(column);
    return *value;
}

std::optional<double> optionalReal(const SqliteRow& row, const QString& column) {
    const SqliteValue& value = cell(row, column);
    if (isNull(value)) return std::nullopt;
    if (const auto* integer = std::get_if<std::int64_t>(&value)) return static_cast<double>(*integer);
    if (const auto* real = std::get_if<double>(&value)) return *real;
    fail(column);
}

Timestamp parseDate(const SqliteValue& value, const Clock& clock) {
    if (const auto* integer = std::get_if<std::int64_t>(&value)) return fromMilliseconds(*integer);
    if (const auto* text = std::get_if<QString>(&value)) {
        bool isInteger = false;
        const qlonglong millis = text->trimmed().toLongLong(&isInteger);
        // The threshold keeps short digit strings from being taken as milliseconds.
        // "1700000000000" is an epoch time, while "20240101" goes on to the date parser.
        if (isInteger && millis > 1'000'000'000) return fromMilliseconds(millis);
        if (auto parsed = Timestamp::parse(*text)) return *parsed;
    }
    // Also reached by NULL, by a real number and by text that does not parse.
    return clock.now();
}

}  // namespace korvala::row_values
