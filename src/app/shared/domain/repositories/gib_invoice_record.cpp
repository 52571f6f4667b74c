/*
 * Maps GİB invoice records, their recipients and their lines to and from JSON, and translates the
 * status, type and recipient enums to codes and labels. Three constant tables hold the
 * translations, searched by value in one direction and by code in the other. A record keeps its
 * recipient and lines as raw JSON, stored as text columns; itemViews turns the lines into typed
 * items on demand. Most unreadable values fall back to a default, but a record without an id or a
 * readable creation time is refused.
 */
#include "domain/repositories/gib_invoice_record.h"

#include "domain/repositories/base_repository.h"
#include "domain/utils/flexible_date.h"
#include "platform/errors.h"

#include <cmath>
#include <type_traits>

namespace korvala {

namespace {

struct StatusEntry {
    GibInvoiceStatus status;
    const char* code;
    const char* label;
};

// Every status needs a row here, because the code and label functions use the found row without a
// null check. The codes are what toMap stores, so changing one makes existing rows read as draft.
constexpr StatusEntry statusEntries[] = {
    {GibInvoiceStatus::draft, "draft", "Taslak"},
    {GibInvoiceStatus::pendingSms, "pending_sms", "SMS Onayı Bekliyor"},
    {GibInvoiceStatus::signed_, "signed", "İmzalandı (Resmi)"},
    {GibInvoiceStatus::cancelled, "cancelled", "İptal Edildi"},
    {GibInvoiceStatus::failed, "failed", "Hata Oluştu"},
};

struct TypeEntry {
    GibInvoiceType type;
    const char* code;
    const char* label;
    const char* belgeTuru;
};

// As with the statuses, each type needs its row. The last column is the document kind for the
// portal, which differs from "FATURA" only for the mustahsil type.
constexpr TypeEntry typeEntries[] = {
    {GibInvoiceType::satis, "SATIS", "Satış", "FATURA"},
    {GibInvoiceType::iade, "IADE", "İade", "FATURA"},
    {GibInvoiceType::istisna, "ISTISNA", "İstisna", "FATURA"},
    {GibInvoiceType::tevkifat, "TEVKIFAT", "Tevkifat", "FATURA"},
    {GibInvoiceType::mustahsil, "MUSTAHSIL", "e-Müstahsil Makbuzu", "MÜSTAHSİL MAKBUZU"},
};

struct RecipientTypeEntry {
    GibRecipientType type;
    const char* code;
    const char* label;
};

// These codes are stored in the recipient JSON, while the labels serve only as text for
// gibRecipientTypeLabel.
constexpr RecipientTypeEntry recipientTypeEntries[] = {
    {GibRecipientType::individual, "individual", "Şahıs (TCKN)"},
    {GibRecipientType::corporate, "corporate", "Tüzel Kişi / Şirket (VKN)"},
    {GibRecipientType::consumer, "consumer", "Nihai Tüketici (11111111111)"},
};

// One linear search serves all three tables, with the array size deduced from the argument.
// StatusEntry names its key `status` and the others `type`; the branch must be `if constexpr`,
// since a plain `if` would also compile the access to the member that the entry lacks.
template <typename Entry, std::size_t size, typename Value>
const Entry* findEntry(const Entry (&entries)[size], Value value) {
    for (const Entry& entry : entries) {
        if constexpr (std::is_same_v<Value, GibInvoiceStatus>) {
            if (entry.status == value) return &entry;
        } else {
            if (entry.type == value) return &entry;
        }
    }
    return nullptr;
}

// The match is exact and case-sensitive, so "satis" does not find "SATIS". QLatin1String is enough
// because the codes are ASCII; the labels are not, and go through fromUtf8. An unknown code gives
// nullptr, and the caller picks the default.
template <typename Entry, std::size_t size>
const Entry* findCode(const Entry (&entries)[size], const QString& code) {
    for (const Entry& entry : entries) {
        if (code == QLatin1String(entry.code)) return &entry;
    }
    return nullptr;
}

Json optionalTextJson(const std::optional<QString>& text) { return text ? Json(toStd(*text)) : Json(nullptr); }

// The fallback also states the expected JSON type. With an empty array as fallback, the text "[1]"
// is decoded, while "{}", broken JSON and a missing key all give the empty array. Callers can thus
// iterate or store the result without checking its type.
Json decodedOr(const Json& map, const char* key, Json fallback) {
    const std::optional<QString> text = map_read::optionalText(map, key);
    if (!text) return fallback;
    std::optional<Json> decoded = tryParseJson(text->toUtf8());
    if (!decoded || decoded->type() != fallback.type()) return fallback;
    return *decoded;
}

}  // namespace

QString gibInvoiceStatusCode(GibInvoiceStatus status) {
    return QString::fromUtf8(findEntry(statusEntries, status)->code);
}

QString gibInvoiceStatusLabel(GibInvoiceStatus status) {
    return QString::fromUtf8(findEntry(statusEntries, status)->label);
}

// An unknown or empty code reads as draft, so a damaged row is not taken for a signed invoice.
GibInvoiceStatus gibInvoiceStatusFromCode(const QString& code) {
    const StatusEntry* entry = findCode(statusEntries, code);
    return entry ? entry->status : GibInvoiceStatus::draft;
}

QString gibInvoiceTypeCode(GibInvoiceType type) { return QString::fromUtf8(findEntry(typeEntries, type)->code); }

QString gibInvoiceTypeLabel(GibInvoiceType type) { return QString::fromUtf8(findEntry(typeEntries, type)->label); }

QString gibPortalBelgeTuru(GibInvoiceType type) { return QString::fromUtf8(findEntry(typeEntries, type)->belgeTuru); }

GibInvoiceType gibInvoiceTypeFromCode(const QString& code) {
    const TypeEntry* entry = findCode(typeEntries, code);
    return entry ? entry->type : GibInvoiceType::satis;
}

QString gibRecipientTypeCode(GibRecipientType type) {
    return QString::fromUtf8(findEntry(recipientTypeEntries, type)->code);
}

QString gibRecipientTypeLabel(GibRecipientType type) {
    return QString::fromUtf8(findEntry(recipientTypeEntries, type)->label);
}

// A missing type reaches this as empty text, which matches no row and so gives the consumer type.
GibRecipientType gibRecipientTypeFromCode(const QString& code) {
    const RecipientTypeEntry* entry = findCode(recipientTypeEntries, code);
    return entry ? entry->type : GibRecipientType::consumer;
}

Json GibInvoiceRecipient::toMap() const {
    Json map = Json::object();
    map["identifier"] = toStd(identifier);
    map["titleOrName"] = toStd(titleOrName);
    map["taxOffice"] = toStd(taxOffice);
    map["address"] = toStd(address);
    map["district"] = toStd(district);
    map["city"] = toStd(city);
    map["phone"] = optionalTextJson(phone);
    map["email"] = optionalTextJson(email);
    map["type"] = toStd(gibRecipientTypeCode(type));
    return map;
}

// Input that is no object gives a default-constructed recipient. The identifier and name fall back
// to the anonymous consumer's only when their keys are missing or null.
GibInvoiceRecipient GibInvoiceRecipient::fromMap(const Json& map) {
    using namespace map_read;
    GibInvoiceRecipient recipient;
    if (!map.is_object()) return recipient;
    recipient.identifier = text(map, "identifier", kConsumerIdentifier);
    recipient.titleOrName = text(map, "titleOrName", QStringLiteral("Nihai Tüketici"));
    recipient.taxOffice = text(map, "taxOffice");
    recipient.address = text(map, "address");
    recipient.district = text(map, "district");
    recipient.city = text(map, "city");
    recipient.phone = optionalText(map, "phone");
    recipient.email = optionalText(map, "email");
    recipient.type = gibRecipientTypeFromCode(text(map, "type"));
    return recipient;
}

// The exemption keys are left out when unset, unlike the recipient's phone and email, which are
// written as null. The line totals are computed on each call and are there for readers of the
// JSON; fromMap does not read them back.
Json GibInvoiceItem::toMap() const {
    Json map = Json::object();
    map["name"] = toStd(name);
    map["quantity"] = quantity;
    map["unit"] = toStd(unit);
    map["unitPrice"] = unitPrice;
    map["vatRate"] = vatRate;
    map["discountAmount"] = discountAmount;
    if (exemptionCode) map["exemptionCode"] = toStd(*exemptionCode);
    if (exemptionReason) map["exemptionReason"] = toStd(*exemptionReason);
    map["lineTotalWithoutVat"] = lineTotalWithoutVat();
    map["vatAmount"] = vatAmount();
    map["lineTotalWithVat"] = lineTotalWithVat();
    return map;
}

GibInvoiceItem GibInvoiceItem::fromMap(const Json& map) {
    using namespace map_read;
    GibInvoiceItem item;
    if (!map.is_object()) return item;
    item.name = text(map, "name");
    item.quantity = number(map, "quantity", 1.0);
    item.unit = text(map, "unit", QStringLiteral("C62"));
    item.unitPrice = number(map, "unitPrice");
    item.vatRate = number(map, "vatRate", 20.0);
    item.discountAmount = number(map, "discountAmount");
    item.exemptionCode = optionalText(map, "exemptionCode");
    item.exemptionReason = optionalText(map, "exemptionReason");
    // Only a VAT the rate does not give was settled by the line's maker; the rest is derived again.
    const std::optional<double> stated = optionalDouble(map, "vatAmount");
    // Must come after the quantity, price, rate and discount are set, as vatAmount is derived from
    // the item at this point. If it gives 20, a stated 20 leaves the field unset and a stated
    // 19.99 is kept. The tolerance stops floating-point noise from being taken for a settled
    // amount.
    if (stated && std::abs(*stated - item.vatAmount()) > 1e-9) item.statedVatAmount = stated;
    return item;
}

// Gives one view for each stored line in the same order, even for a line that is no object, so
// indexes match `items`. The views are copies: changing one does not alter the record.
std::vector<GibInvoiceItem> GibInvoiceRecord::itemViews() const {
    std::vector<GibInvoiceItem> views;
    views.reserve(items.size());
    for (const Json& item : items) views.push_back(GibInvoiceItem::fromMap(item));
    return views;
}

// The base is initialised before the member, so the message is built from `reason` before it is
// moved into reason_.
GibAuthException::GibAuthException(QString reason, AppErrorCode code)
    : AppError(code, QStringLiteral("GİB Giriş Hatası: ") + reason), reason_(std::move(reason)) {}

GibInvoiceException::GibInvoiceException(QString reason, AppErrorCode code)
    : AppError(code, QStringLiteral("GİB Fatura Hatası: ") + reason), reason_(std::move(reason)) {}

Json GibInvoiceRecord::toMap() const {
    Json map = Json::object();
    map["id"] = toStd(id);
    map["gib_uuid"] = optionalTextJson(gibUuid);
    map["invoice_number"] = optionalTextJson(invoiceNumber);
    map["sale_id"] = optionalTextJson(saleId);
    map["customer_id"] = optionalTextJson(customerId);
    map["recipient_json"] = toStd(dumpJson(recipient));
    // Wrapping the vector makes a JSON array, so a record without lines stores "[]", which fromMap
    // reads back as an empty list.
    map["items_json"] = toStd(dumpJson(Json(items)));
    map["total_without_vat"] = totalWithoutVat;
    map["total_vat"] = totalVat;
    map["total_amount"] = totalAmount;
    map["invoice_type"] = toStd(invoiceType);
    map["status"] = toStd(gibInvoiceStatusCode(status));
    map["note"] = optionalTextJson(note);
    map["html_content"] = optionalTextJson(htmlContent);
    map["created_at"] = toStd(createdAt.toLocalIso());
    map["signed_at"] = signedAt ? Json(toStd(signedAt->toLocalIso())) : Json(nullptr);
    return map;
}

// Throws ArgumentError when the id or creation time is missing or null, or when the time cannot be
// read. Other columns fall back: damaged recipient text gives an empty object, and damaged line
// text gives no lines.
GibInvoiceRecord GibInvoiceRecord::fromMap(const Json& map) {
    using namespace map_read;
    const std::optional<QString> id = optionalText(map, "id");
    const Json* created = present(map, "created_at");
    if (!id || !created) throw ArgumentError(QStringLiteral("gib_invoice_record_incomplete"));
    GibInvoiceRecord record;
    record.id = *id;
    record.gibUuid = optionalText(map, "gib_uuid");
    record.invoiceNumber = optionalText(map, "invoice_number");
    record.saleId = optionalText(map, "sale_id");
    record.customerId = optionalText(map, "customer_id");
    record.recipient = decodedOr(map, "recipient_json", Json::object());
    const Json items = decodedOr(map, "items_json", Json::array());
    record.items.assign(items.begin(), items.end());
    record.totalWithoutVat = number(map, "total_without_vat");
    record.totalVat = number(map, "total_vat");
    record.totalAmount = number(map, "total_amount");
    const QString type = text(map, "invoice_type");
    // The record keeps the type as text, unlike the status, so the code is checked against the
    // table here. An unknown code becomes "SATIS", the same default that gibInvoiceTypeFromCode
    // uses.
    record.invoiceType = findCode(typeEntries, type) ? type : QStringLiteral("SATIS");
    record.status = gibInvoiceStatusFromCode(text(map, "status"));
    record.note = optionalText(map, "note");
    record.htmlContent = optionalText(map, "html_content");
    const std::optional<Timestamp> createdAt = parseFlexibleNullableDateTime(*created);
    // A creation time that is present but unreadable is treated like a missing one; the current
    // time is not put in its place.
    if (!createdAt) throw ArgumentError(QStringLiteral("gib_invoice_record_incomplete"));
    record.createdAt = *createdAt;
    const Json* signedAt = present(map, "signed_at");
    // An unreadable signing time is simply left absent, and the status is not adjusted to match
    // it.
    if (signedAt) record.signedAt = parseFlexibleNullableDateTime(*signedAt);
    return record;
}

}  // namespace korvala
