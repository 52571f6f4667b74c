#pragma once

#include <QString>
#include <cstdint>
#include <optional>

#include "platform/sqlite.h"
#include "platform/timestamp.h"

namespace korvala {

// Readers of core rows. A missing column reads as NULL; a value of the wrong kind in a
// column, or NULL in a required one, throws StateError("invalid_row_value: <column>").
namespace row_values {

QString requiredText(const SqliteRow& row, const QString& column);
std::optional<QString> optionalText(const SqliteRow& row, const QString& column);
// A number, truncated toward zero.
std::int64_t requiredInteger(const SqliteRow& row, const QString& column);
std::optional<std::int64_t> optionalInteger(const SqliteRow& row, const QString& column);
std::optional<double> optionalReal(const SqliteRow& row, const QString& column);

// Stored time: an integer is epoch milliseconds; a text holding an integer above 1000000000
// is too, other text is read as ISO-8601; anything else (or no value) is the clock's now.
// Throws ArgumentError("date_out_of_range") beyond ±8.64e15 ms.
Timestamp parseDate(const SqliteValue& value, const Clock& clock = SystemClock::instance());

}  // namespace row_values
}  // namespace korvala
