#pragma once

#include <QString>
#include <cstdint>
#include <optional>

#include "platform/json.h"
#include "platform/timestamp.h"

// Strict readers of the print tables' map form. Unlike the tolerant legacy readers, a
// missing NOT NULL value or a wrong type throws ArgumentError naming the column: a job row
// that cannot be read must stop its caller, not become a half-empty job.
namespace korvala::print_fields {

QString requiredText(const Json& map, const char* key);
std::optional<QString> optionalText(const Json& map, const char* key);
std::int64_t requiredInteger(const Json& map, const char* key);
Timestamp requiredTime(const Json& map, const char* key);
std::optional<Timestamp> optionalTime(const Json& map, const char* key);
// True only for the integer 1.
bool isExactlyOne(const Json& map, const char* key);
// A JSON object stored as text; an empty text reads as an empty object.
Json objectFromText(const Json& map, const char* key);

Json nullable(const std::optional<QString>& value);
Json nullable(const std::optional<Timestamp>& value);

}  // namespace korvala::print_fields
