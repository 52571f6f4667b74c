/*
 * Converts a label to a JSON object and back. Reading stops at the first field that is missing or
 * of the wrong type and throws an ArgumentError, so a caller gets a complete label or none. To the
 * readers an absent key and an explicit null are the same thing. Whether the time is UTC has no
 * key of its own: writing picks the form of the timestamp text by the flag, and reading works the
 * flag out from that text again.
 */
#include "domain/models/label_model.h"

#include <QRegularExpression>

#include "platform/errors.h"

namespace korvala {

namespace {

[[noreturn]] void refuse(const char* key) {
    throw ArgumentError(QStringLiteral("Etiket alanı geçersiz: %1").arg(QLatin1String(key)));
}

// The pointer aims into `map`, so it is good only while the map lives unchanged.
const Json* valueOf(const Json& map, const char* key) {
    const auto found = map.find(key);
    if (found == map.end() || found->is_null()) return nullptr;
    return &*found;
}

QString requiredText(const Json& map, const char* key) {
    const Json* value = valueOf(map, key);
    if (!value || !value->is_string()) refuse(key);
    return fromStd(value->get<std::string>());
}

double requiredNumber(const Json& map, const char* key) {
    const Json* value = valueOf(map, key);
    if (!value || !value->is_number()) refuse(key);
    return value->get<double>();
}

// Null gives nullopt, but a value of another type is refused, not dropped.
std::optional<QString> optionalText(const Json& map, const char* key) {
    const Json* value = valueOf(map, key);
    if (!value) return std::nullopt;
    if (!value->is_string()) refuse(key);
    return fromStd(value->get<std::string>());
}

Json textOrNull(const std::optional<QString>& text) { return text ? Json(toStd(*text)) : Json(nullptr); }

// A zone letter or offset after the time makes the text a UTC time.
bool namesZone(const QString& text) {
    // `[T ]\d` asks for a time first, so the "-15" that ends the bare date 2024-03-15 is not taken
    // for an offset, while 2024-03-15T10:00+03:00 matches.
    static const QRegularExpression zone(QStringLiteral(R"([T ]\d.*([zZ]|[+-]\d\d(:?\d\d)?)$)"));
    return zone.match(text.trimmed()).hasMatch();
}

}  // namespace

Json LabelModel::toMap() const {
    Json map = Json::object();
    map["productName"] = toStd(productName);
    map["weight"] = weight;
    map["price"] = price;
    map["barcode"] = textOrNull(barcode);
    map["qrData"] = toStd(qrData);
    map["timestamp"] = toStd(isUtcTimestamp ? timestamp.toUtcIso() : timestamp.toLocalIso());
    map["batchNo"] = textOrNull(batchNo);
    map["brand"] = textOrNull(brand);
    map["unit"] = toStd(unit);
    map["shelfCode"] = textOrNull(shelfCode);
    map["businessName"] = textOrNull(businessName);
    map["origin"] = toStd(origin);
    map["vat"] = vat ? Json(*vat) : Json(nullptr);
    map["unitPrice"] = unitPrice ? Json(*unitPrice) : Json(nullptr);
    return map;
}

LabelModel LabelModel::fromMap(const Json& map) {
    if (!map.is_object()) throw ArgumentError(QStringLiteral("Etiket verisi bir nesne olmalı."));
    LabelModel label;
    label.productName = requiredText(map, "productName");
    label.weight = requiredNumber(map, "weight");
    label.price = requiredNumber(map, "price");
    label.barcode = optionalText(map, "barcode");
    label.qrData = requiredText(map, "qrData");
    const QString timestampText = requiredText(map, "timestamp");
    const auto parsed = Timestamp::parse(timestampText);
    if (!parsed) refuse("timestamp");
    label.timestamp = *parsed;
    label.isUtcTimestamp = namesZone(timestampText);
    label.batchNo = optionalText(map, "batchNo");
    label.brand = optionalText(map, "brand");
    // Only a missing or null unit becomes "adet"; an empty text is kept.
    label.unit = optionalText(map, "unit").value_or(QStringLiteral("adet"));
    label.shelfCode = optionalText(map, "shelfCode");
    label.businessName = optionalText(map, "businessName");
    label.origin = optionalText(map, "origin").value_or(QStringLiteral("TÜRKİYE"));
    if (const Json* vat = valueOf(map, "vat")) {
        if (!vat->is_number_integer()) refuse("vat");
        const auto rate = vat->get<std::int64_t>();
        // The range is checked in 64 bits, because a cast to int would silently change a larger
        // value.
        if (rate < std::numeric_limits<int>::min() || rate > std::numeric_limits<int>::max()) refuse("vat");
        label.vat = static_cast<int>(rate);
    }
    if (const Json* unitPrice = valueOf(map, "unitPrice")) {
        if (!unitPrice->is_number()) refuse("unitPrice");
        label.unitPrice = unitPrice->get<double>();
    }
    return label;
}

}  // namespace korvala
