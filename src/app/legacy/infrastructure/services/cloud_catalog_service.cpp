/*
 * Turns the cloud's loosely typed JSON description into typed metadata and byte counts into
 * display text; fromJson reads its fields through textOf and numberOf, so absent or null values
 * keep the defaults.
 */
#include "infrastructure/services/cloud_catalog_service.h"

#include <cmath>
#include <limits>

#include "platform/errors.h"

namespace korvala {

namespace {

std::optional<QString> textOf(const Json& map, const char* key) {
    const auto found = map.find(key);
    if (found == map.end() || found->is_null()) return std::nullopt;
    return found->is_string() ? QString::fromStdString(found->get<std::string>()) : dumpJson(*found);
}

// Present but not a number: the description cannot be read at all.
std::optional<double> numberOf(const Json& map, const char* key) {
    const auto found = map.find(key);
    if (found == map.end() || found->is_null()) return std::nullopt;
    if (!found->is_number()) {
        throw ArgumentError(QStringLiteral("Hazır katalog bilgisi okunamadı: \"%1\" sayı değil.").arg(QLatin1String(key)));
    }
    return found->get<double>();
}

std::int64_t wholeBytes(double value) {
    // The largest int64 rounds up to 2^63 as a double, which the cast could not hold, so both
    // limits are compared before casting; 1536.9 gives 1536.
    constexpr double largest = static_cast<double>(std::numeric_limits<std::int64_t>::max());
    if (value >= largest) return std::numeric_limits<std::int64_t>::max();
    if (value <= -largest) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(std::trunc(value));
}

}  // namespace

CloudCatalogMetadata CloudCatalogMetadata::fromJson(const Json& map) {
    CloudCatalogMetadata metadata;
    if (const auto name = textOf(map, "name")) metadata.name = *name;
    if (const auto size = numberOf(map, "sizeBytes")) metadata.sizeBytes = wholeBytes(*size);
    // Called for its check alone: a productCount of another type throws, and the number itself is
    // dropped.
    numberOf(map, "productCount");
    metadata.sha256 = textOf(map, "sha256");
    return metadata;
}

QString CloudCatalogService::formatBytes(std::int64_t bytes) {
    constexpr std::int64_t kilobyte = 1024;
    constexpr std::int64_t megabyte = kilobyte * kilobyte;
    // The unit is picked before rounding, so 1048575 bytes stay below a megabyte and show as
    // "1024.0 KB".
    if (bytes >= megabyte) return QString::number(static_cast<double>(bytes) / megabyte, 'f', 1) + QStringLiteral(" MB");
    if (bytes >= kilobyte) return QString::number(static_cast<double>(bytes) / kilobyte, 'f', 1) + QStringLiteral(" KB");
    return QString::number(bytes) + QStringLiteral(" B");
}

}  // namespace korvala
