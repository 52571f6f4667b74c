/*
 * Turns loosely typed JSON from the cloud into values the sync can rely on. A revision is first
 * read as a whole int64 whatever its JSON type, then refused when negative. Picture texts are
 * judged by their form alone: nothing is opened or fetched.
 */
#include "domain/utils/pulled_value_rules.h"

#include <cmath>
#include <limits>

#include "domain/services/product_picture_id.h"

namespace korvala {

namespace {

std::optional<std::int64_t> wholeNumber(const Json& value) {
    // Unsigned comes first because is_number_integer is also true for it, and reading a value
    // above the int64 maximum as int64 would turn it negative.
    if (value.is_number_unsigned()) {
        const std::uint64_t number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return static_cast<std::int64_t>(number);
    }
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (value.is_number_float()) {
        const double number = value.get<double>();
        // Beyond ±2^63 a double has no int64 value.
        if (!std::isfinite(number) || number != std::trunc(number) || std::fabs(number) >= 9.2e18) return std::nullopt;
        return static_cast<std::int64_t>(number);
    }
    // " 42 " gives 42; "4.0", an empty text or digits past the int64 range fail the conversion and
    // give none.
    if (value.is_string()) {
        bool isInteger = false;
        const qlonglong number = fromStd(value.get<std::string>()).trimmed().toLongLong(&isInteger);
        if (isInteger) return number;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::int64_t> PulledValueRules::revisionOf(const Json& value) {
    const std::optional<std::int64_t> number = wholeNumber(value);
    return number && *number >= 0 ? number : std::nullopt;
}

bool PulledValueRules::isPortablePicture(const QString& text) {
    const QString address = text.trimmed();
    return address.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
           address.startsWith(QLatin1String("https://"), Qt::CaseInsensitive) ||
           address.startsWith(QLatin1String("data:"), Qt::CaseInsensitive) ||
           product_picture_id::idOfDeviceImageUri(address).has_value();
}

}  // namespace korvala
