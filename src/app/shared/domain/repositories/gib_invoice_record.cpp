#include "domain/repositories/gib_invoice_record.h"

#include "domain/repositories/base_repository.h"
#include "domain/utils/flexible_date.h"
#include "platform/errors.h"

namespace korvala {

namespace {

struct StatusCode {
    GibInvoiceStatus status;
    const char* code;
};

constexpr StatusCode statusCodes[] = {
    {GibInvoiceStatus::draft, "draft"},         {GibInvoiceStatus::pendingSms, "pending_sms"},
    {GibInvoiceStatus::signed_, "signed"},      {GibInvoiceStatus::cancelled, "cancelled"},
    {GibInvoiceStatus::failed, "failed"},
};

const char* const invoiceTypes[] = {"SATIS", "IADE", "ISTISNA", "TEVKIFAT", "MUSTAHSIL"};

Json optionalJson(const std::optional<QString>& text) { return text ? Json(toStd(*text)) : Json(nullptr); }

Json decodedOr(const Json& map, const char* key, Json fallback) {
    const std::optional<QString> text = map_read::optionalText(map, key);
    if (!text) return fallback;
    std::optional<Json> decoded = tryParseJson(text->toUtf8());
    if (!decoded || decoded->type() != fallback.type()) return fallback;
    return *decoded;
}

}  // namespace

QString gibInvoiceStatusCode(GibInvoiceStatus status) {
    for (const StatusCode& entry : statusCodes) {
        if (entry.status == status) return QString::fromUtf8(entry.code);
    }
    return QStringLiteral("draft");
}

GibInvoiceStatus gibInvoiceStatusFromCode(const QString& code) {
    for (const StatusCode& entry : statusCodes) {
        if (code == QLatin1String(entry.code)) return entry.status;
    }
    return GibInvoiceStatus::draft;
}

Json GibInvoiceRecord::toMap() const {
    Json map = Json::object();
    map["id"] = toStd(id);
    map["gib_uuid"] = optionalJson(gibUuid);
    map["invoice_number"] = optionalJson(invoiceNumber);
    map["sale_id"] = optionalJson(saleId);
    map["customer_id"] = optionalJson(customerId);
    map["recipient_json"] = toStd(dumpJson(recipient));
    map["items_json"] = toStd(dumpJson(Json(items)));
    map["total_without_vat"] = totalWithoutVat;
    map["total_vat"] = totalVat;
    map["total_amount"] = totalAmount;
    map["invoice_type"] = toStd(invoiceType);
    map["status"] = toStd(gibInvoiceStatusCode(status));
    map["note"] = optionalJson(note);
    map["html_content"] = optionalJson(htmlContent);
    map["created_at"] = toStd(createdAt.toLocalIso());
    map["signed_at"] = signedAt ? Json(toStd(signedAt->toLocalIso())) : Json(nullptr);
    return map;
}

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
    record.invoiceType = QStringLiteral("SATIS");
    for (const char* known : invoiceTypes) {
        if (type == QLatin1String(known)) record.invoiceType = type;
    }
    record.status = gibInvoiceStatusFromCode(text(map, "status"));
    record.note = optionalText(map, "note");
    record.htmlContent = optionalText(map, "html_content");
    const std::optional<Timestamp> createdAt = parseFlexibleNullableDateTime(*created);
    if (!createdAt) throw ArgumentError(QStringLiteral("gib_invoice_record_incomplete"));
    record.createdAt = *createdAt;
    const Json* signedAt = present(map, "signed_at");
    if (signedAt) record.signedAt = parseFlexibleNullableDateTime(*signedAt);
    return record;
}

}  // namespace korvala
