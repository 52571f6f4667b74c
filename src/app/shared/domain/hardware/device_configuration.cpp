/*
 * Reads single settings out of a device's JSON map and makes a copy stripped of credential keys.
 * The typed readers share one lookup that treats missing and null alike, then either convert the
 * value, fall back or throw.
 */
#include "domain/hardware/device_configuration.h"

#include <algorithm>
#include <iterator>

#include "platform/errors.h"

namespace korvala {

namespace {

// The result points into the configuration, so it is valid only while that object lives and stays
// unchanged.
const Json* present(const Json& configuration, const char* key) {
    if (!configuration.is_object()) return nullptr;
    const auto found = configuration.find(key);
    if (found == configuration.end() || found->is_null()) return nullptr;
    return &*found;
}

QString textForm(const Json& value) {
    // Strings are taken directly because dump() would keep their JSON quotes, and a quoted "80"
    // would not parse as a number.
    return value.is_string() ? fromStd(value.get<std::string>()) : fromStd(value.dump());
}

[[noreturn]] void refuse(const char* key, const char* kind) {
    throw ArgumentError(QStringLiteral("Cihaz ayarı okunamadı: \"%1\" %2 olmalı.")
                            .arg(QString::fromLatin1(key), QString::fromUtf8(kind)));
}

}  // namespace

std::int64_t readConfigInt(const Json& configuration, const char* key, std::int64_t fallback) {
    const Json* value = present(configuration, key);
    if (value == nullptr) return fallback;
    if (value->is_number_integer()) return value->get<std::int64_t>();
    bool parsed = false;
    // The text " 9100 " gives 9100, while 58.0 and true become "58.0" and "true", fail to parse
    // and give the fallback.
    const qlonglong number = textForm(*value).trimmed().toLongLong(&parsed, 10);
    return parsed ? number : fallback;
}

bool readConfigBool(const Json& configuration, const char* key, bool fallback) {
    const Json* value = present(configuration, key);
    if (value == nullptr) return fallback;
    // No conversion is tried here: the string "true" is refused, not read as true.
    if (!value->is_boolean()) refuse(key, "doğru/yanlış değeri");
    return value->get<bool>();
}

QString readConfigText(const Json& configuration, const char* key, const QString& fallback) {
    const Json* value = present(configuration, key);
    if (value == nullptr) return fallback;
    if (!value->is_string()) refuse(key, "metin");
    return fromStd(value->get<std::string>());
}

QString readConfigTextForm(const Json& configuration, const char* key, const QString& fallback) {
    const Json* value = present(configuration, key);
    return value == nullptr ? fallback : textForm(*value);
}

Json withoutSecretKeys(const Json& configuration) {
    static const char* const kSecretWords[] = {"password", "secret", "apikey", "api_key", "pin", "token"};
    Json safe = Json::object();
    if (!configuration.is_object()) return safe;
    for (auto entry = configuration.begin(); entry != configuration.end(); ++entry) {
        const QString key = fromStd(entry.key()).toLower();
        // Matches anywhere in the name, so "ApiKey" is dropped, and so is "shippingMode", which
        // contains "pin".
        const bool isSecret = std::any_of(std::begin(kSecretWords), std::end(kSecretWords),
                                          [&](const char* word) { return key.contains(QLatin1String(word)); });
        if (!isSecret) safe[entry.key()] = entry.value();
    }
    return safe;
}

}  // namespace korvala
