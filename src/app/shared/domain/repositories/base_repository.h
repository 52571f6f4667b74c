#pragma once

#include <QString>
#include <cstdint>
#include <optional>

#include "platform/json.h"

// Tolerant readers for the map forms of the legacy records. Rows come from older schema
// versions and from sync, so a value may arrive as a number, as text or not at all; a JSON
// null counts as absent everywhere.
namespace korvala::map_read {

// The value under `key`, or nullptr when it is missing or null.
const Json* present(const Json& map, const char* key);
// Any value as text (numbers in their plain decimal form); the fallback when absent.
QString text(const Json& map, const char* key, const QString& fallback = {});
std::optional<QString> optionalText(const Json& map, const char* key);
// Trimmed text; absent when missing or blank.
std::optional<QString> trimmedText(const Json& map, const char* key);
// A number as a double; anything else read as text with a decimal point ("12.5", not "12,5").
std::optional<double> optionalDouble(const Json& map, const char* key);
double number(const Json& map, const char* key, double fallback = 0.0);
// A number truncated; text read as an integer.
std::optional<std::int64_t> optionalInteger(const Json& map, const char* key);
std::int64_t integer(const Json& map, const char* key, std::int64_t fallback = 0);
// Plain text form of a JSON value (strings unquoted).
QString textOf(const Json& value);
// A decimal text read with a point, trimmed; empty when it is not a number.
std::optional<double> parseDecimal(const QString& text);
std::optional<std::int64_t> parseInteger(const QString& text);

}  // namespace korvala::map_read
