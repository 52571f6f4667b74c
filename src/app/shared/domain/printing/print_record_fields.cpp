#include "domain/printing/print_record_fields.h"

#include "platform/errors.h"

namespace korvala::print_fields {

namespace {

[[noreturn]] void missing(const char* key) {
    throw ArgumentError(QStringLiteral("Yazdırma kaydında geçersiz veya eksik alan: %1").arg(QLatin1String(key)));
}

const Json* find(const Json& map, const char* key) {
    if (!map.is_object()) return nullptr;
    const auto found = map.find(key);
    if (found == map.end() || found->is_null()) return nullptr;
    return &*found;
}

}  // namespace

QString requiredText(const Json& map, const char* key) {
    const Json* value = find(map, key);
    if (!value || !value->is_string()) missing(key);
    return fromStd(value->get<std::string>());
}

std::optional<QString> optionalText(const Json& map, const char* key) {
    const Json* value = find(map, key);
    if (!value) return std::nullopt;
    if (!value->is_string()) missing(key);
    return fromStd(value->get<std::string>());
}

std::int64_t requiredInteger(const Json& map, const char* key) {
    const Json* value = find(map, key);
    if (!value || !value->is_number_integer()) missing(key);
    return value->get<std::int64_t>();
}

Timestamp requiredTime(const Json& map, const char* key) {
    const auto time = optionalTime(map, key);
    if (!time) missing(key);
    return *time;
}

std::optional<Timestamp> optionalTime(const Json& map, const char* key) {
    const auto text = optionalText(map, key);
    if (!text) return std::nullopt;
    const auto time = Timestamp::parse(*text);
    if (!time) missing(key);
    return time;
}

bool isExactlyOne(const Json& map, const char* key) {
    const Json* value = find(map, key);
    return value && value->is_number_integer() && value->get<std::int64_t>() == 1;
}

Json objectFromText(const Json& map, const char* key) {
    const QString text = requiredText(map, key);
    if (text.trimmed().isEmpty()) return Json::object();
    const auto parsed = tryParseJson(text.toUtf8());
    if (!parsed || !parsed->is_object()) missing(key);
    return *parsed;
}

Json nullable(const std::optional<QString>& value) { return value ? Json(toStd(*value)) : Json(nullptr); }

Json nullable(const std::optional<Timestamp>& value) {
    return value ? Json(toStd(value->toLocalIso())) : Json(nullptr);
}

}  // namespace korvala::print_fields
