#include "domain/repositories/base_repository.h"

#include <charconv>
#include <cmath>

namespace korvala::map_read {

const Json* present(const Json& map, const char* key) {
    if (!map.is_object()) return nullptr;
    const auto found = map.find(key);
    if (found == map.end() || found->is_null()) return nullptr;
    return &*found;
}

QString textOf(const Json& value) {
    if (value.is_string()) return QString::fromStdString(value.get<std::string>());
    if (value.is_null()) return {};
    return QString::fromStdString(value.dump());
}

QString text(const Json& map, const char* key, const QString& fallback) {
    const Json* value = present(map, key);
    return value ? textOf(*value) : fallback;
}

std::optional<QString> optionalText(const Json& map, const char* key) {
    const Json* value = present(map, key);
    if (!value) return std::nullopt;
    return textOf(*value);
}

std::optional<QString> trimmedText(const Json& map, const char* key) {
    const Json* value = present(map, key);
    if (!value) return std::nullopt;
    const QString trimmed = textOf(*value).trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    return trimmed;
}

std::optional<double> parseDecimal(const QString& input) {
    const QByteArray ascii = input.trimmed().toLatin1();
    if (ascii.isEmpty()) return std::nullopt;
    const char* first = ascii.constData();
    if (*first == '+') ++first;
    double value = 0.0;
    const char* last = ascii.constData() + ascii.size();
    const auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc() || end != last || first == last) return std::nullopt;
    return value;
}

std::optional<std::int64_t> parseInteger(const QString& input) {
    bool isInteger = false;
    const qlonglong value = input.trimmed().toLongLong(&isInteger);
    if (!isInteger) return std::nullopt;
    return value;
}

std::optional<double> optionalDouble(const Json& map, const char* key) {
    const Json* value = present(map, key);
    if (!value) return std::nullopt;
    if (value->is_number()) return value->get<double>();
    return parseDecimal(textOf(*value));
}

double number(const Json& map, const char* key, double fallback) {
    return optionalDouble(map, key).value_or(fallback);
}

std::optional<std::int64_t> optionalInteger(const Json& map, const char* key) {
    const Json* value = present(map, key);
    if (!value) return std::nullopt;
    if (value->is_number_integer()) return value->get<std::int64_t>();
    if (value->is_number_unsigned()) return static_cast<std::int64_t>(value->get<std::uint64_t>());
    if (value->is_number_float()) {
        const double real = value->get<double>();
        if (!std::isfinite(real) || std::fabs(real) > 9.0e18) return std::nullopt;
        return static_cast<std::int64_t>(std::trunc(real));
    }
    return parseInteger(textOf(*value));
}

std::int64_t integer(const Json& map, const char* key, std::int64_t fallback) {
    return optionalInteger(map, key).value_or(fallback);
}

}  // namespace korvala::map_read
