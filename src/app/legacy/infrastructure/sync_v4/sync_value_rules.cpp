/*
 * Turns loosely typed JSON members into integers or text. The by-key readers fetch through
 * member(), so an absent key, a null and a non-object all end in the caller's fallback. The cursor
 * and revision readers throw on a value they can't read, while syncInt() settles for 0.
 */
#include "infrastructure/sync_v4/sync_value_rules.h"

#include <cmath>
#include <limits>

#include "domain/utils/pulled_value_rules.h"

namespace korvala {

namespace {

// Needs a JSON number. Fractions are cut towards zero (41.9 gives 41, -2.7 gives -2); a value
// outside the int64 range gives none instead of wrapping round.
std::optional<std::int64_t> integerPart(const Json& number) {
    if (number.is_number_integer()) {
        if (number.is_number_unsigned() && number.get<std::uint64_t>() > std::numeric_limits<std::int64_t>::max())
            return std::nullopt;
        return number.get<std::int64_t>();
    }
    const double value = std::trunc(number.get<double>());
    // Beyond ±2^63 a double has no int64 value.
    if (!std::isfinite(value) || std::fabs(value) >= 9.2e18) return std::nullopt;
    return static_cast<std::int64_t>(value);
}

std::optional<std::int64_t> integerText(const QString& text) {
    bool ok = false;
    const std::int64_t value = text.trimmed().toLongLong(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

}  // namespace

// The pointer leads into `object`, so it's good only while that object lives unchanged.
const Json* SyncValueRules::member(const Json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) return nullptr;
    return &*found;
}

std::int64_t SyncValueRules::parseSyncCursor(const Json* value, std::int64_t fallback) {
    if (value == nullptr || value->is_null()) return fallback;
    std::optional<std::int64_t> read;
    if (value->is_number()) read = integerPart(*value);
    if (value->is_string()) read = integerText(fromStd(value->get<std::string>()));
    // Reached by booleans, arrays, objects, numbers out of range and texts such as "12.5".
    if (!read) throw SyncFormatError(QStringLiteral("Sync cursor must be an integer."));
    return *read;
}

std::int64_t SyncValueRules::cursorOf(const Json& object, const char* key, std::int64_t fallback) {
    return parseSyncCursor(member(object, key), fallback);
}

std::int64_t SyncValueRules::revisionOf(const Json& object, const char* key, std::int64_t fallback) {
    const Json* value = member(object, key);
    if (value == nullptr) return fallback;
    const std::optional<std::int64_t> read = PulledValueRules::revisionOf(*value);
    if (!read) throw SyncFormatError(QStringLiteral("Sync cursor must be an integer."));
    return *read;
}

// The number 12.5 gives 12, but the text "12.5" gives 0, because integerText() accepts whole
// numbers only.
std::int64_t SyncValueRules::syncInt(const Json* value) {
    if (value == nullptr || value->is_null()) return 0;
    if (value->is_number()) return integerPart(*value).value_or(0);
    const QString text = value->is_string() ? fromStd(value->get<std::string>()) : fromStd(value->dump());
    return integerText(text).value_or(0);
}

QString SyncValueRules::syncText(const Json& object, const char* key, const QString& fallback) {
    const Json* value = member(object, key);
    if (value == nullptr) return fallback;
    return value->is_string() ? fromStd(value->get<std::string>()) : fromStd(value->dump());
}

}  // namespace korvala
