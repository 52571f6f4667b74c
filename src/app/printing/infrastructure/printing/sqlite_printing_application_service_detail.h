#pragma once

#include <QString>
#include <optional>

#include "infrastructure/printing/printing_application_service.h"
#include "platform/json.h"

namespace korvala::print_payload {

// Absent or null gives none; any other kind than a number throws ArgumentError.
std::optional<double> optionalNumber(const Json& object, const char* key);
Json textOrNull(const std::optional<QString>& text);
// Null when absent or blank.
Json trimmedOrNull(const std::optional<QString>& text);

}  // namespace korvala::print_payload
