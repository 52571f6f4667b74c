/*
 * Writes a label to a JSON map and reads it back with its types checked. toMap() writes each key,
 * with null for an absent value, and fromMap() takes null and a missing key alike. Required fields
 * and wrong types are refused with an error, while a missing unit or origin gets a default.
 */
#include "domain/models/label_model.h"

#include <QRegularExpression>

#include "domain/printing/print_record_fields.h"
#include "platform/errors.h"

namespace korvala {

namespace {

[[noreturn]] void refuse(const char* key) {
    throw ArgumentError(QStringLiteral("Yazdırma kaydında geçersiz veya eksik alan: %1").arg(QLatin1String(key)));
}

// The pointer leads into `map` itself, so it is valid only while that map lives unchanged.
const Json* valueOf(const Json& map, const char* key) {
    const auto found = map.find(key);
    if (found == map.end() || found->is_null()) return nullptr;
    return &*found;
}

double requiredNumber(const Json& map, const char* key) {
    const Json* value = valueOf(map, key);
    // Whole numbers pass too, so 2 reads as 2.0, but the text "2" is refused.
    if (!value || !value->is_number()) refuse(key);
    return value->get<double>();
}

// A zone letter or offset after the time makes the text a UTC time.
bool namesZone(const QString& text) {
    // The zone must follow a "T" or space and a digit; otherwise the last hyphen and day of a bare
    // date would pass for an offset. "T10:00Z" and "T10:00+03:00" match, "T10:00" does not.
    static const QRegularExpression zone(QStringLiteral(R"([T ]\d.*([zZ]|[+-]\d\d(:?\d\d)?)$)"));
    return zone.match(text.trimmed()).hasMatch();
}

}  // namespace

Json LabelModel::toMap() const {
    Json map = Json::object();
    map["productName"] = toStd(productName);
    map["weight"] = weight;
    map["price"] = price;
    map["barcode"] = print_fields::nullable(barcode);
    map["qrData"] = toStd(qrData);
    // The flag keeps the kind of time across a round trip. A text read with "+03:00" counts as UTC
    // and is written back in the UTC form.
    map["timestamp"] = toStd(isUtcTimestamp ? timestamp.toUtcIso() : timestamp.toLocalIso());
    map["batchNo"] = print_fields::nullable(batchNo);
    map["brand"] = print_fields::nullable(brand);
    map["unit"] = toStd(unit);
    map["shelfCode"] = print_fields::nullable(shelfCode);
    map["businessName"] = print_fields::nullable(businessName);
    map["origin"] = toStd(origin);
    map["vat"] = vat ? Json(*vat) : Json(nullptr);
    map["unitPrice"] = unitPrice ? Json(*unitPrice) : Json(nullptr);
    return map;
}

LabelModel LabelModel::fromMap(const Json& map) {
    if (!map.is_object()) throw ArgumentError(QStringLiteral("Etiket verisi bir nesne olmalı."));
    LabelModel label;
    label.productName = print_fields::requiredText(map, "productName");
    label.weight = requiredNumber(map, "weight");
    label.price = requiredNumber(map, "price");
    label.barcode = print_fields::optionalText(map, "barcode");
    label.qrData = print_fields::requiredText(map, "qrData");
    // The text is kept, because both the moment and the UTC flag are read from it.
    const QString timestampText = print_fields::requiredText(map, "timestamp");
    const auto parsed = Timestamp::parse(timestampText);
    if (!parsed) refuse("timestamp");
    label.timestamp = *parsed;
    label.isUtcTimestamp = namesZone(timestampText);
    label.batchNo = print_fields::optionalText(map, "batchNo");
    label.brand = print_fields::optionalText(map, "brand");
    // The default becomes part of the label, so a later toMap() writes "adet" where the source had
    // nothing.
    label.unit = print_fields::optionalText(map, "unit").value_or(QStringLiteral("adet"));
    label.shelfCode = print_fields::optionalText(map, "shelfCode");
    label.businessName = print_fields::optionalText(map, "businessName");
    label.origin = print_fields::optionalText(map, "origin").value_or(QStringLiteral("TÜRKİYE"));
    // The helper is meant for required keys, so it is asked only when a value is there; otherwise
    // vat stays none.
    if (valueOf(map, "vat")) {
        const auto rate = print_fields::requiredInteger(map, "vat");
        // Checked before the cast, which would otherwise change a number such as 3,000,000,000
        // without notice where int has 32 bits.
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
