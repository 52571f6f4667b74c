#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "platform/json.h"
#include "platform/timestamp.h"

namespace korvala {

enum class GibInvoiceStatus { draft, pendingSms, signed_, cancelled, failed };

QString gibInvoiceStatusCode(GibInvoiceStatus status);
// Unknown or missing codes read as draft.
GibInvoiceStatus gibInvoiceStatusFromCode(const QString& code);

// The local record of one e-archive document (an invoice or a producer receipt).
struct GibInvoiceRecord {
    QString id;
    std::optional<QString> gibUuid;
    std::optional<QString> invoiceNumber;
    std::optional<QString> saleId;
    std::optional<QString> customerId;
    // identifier, titleOrName, taxOffice, address, district, city, phone, email, type.
    Json recipient = Json::object();
    std::vector<Json> items;
    double totalWithoutVat = 0.0;
    double totalVat = 0.0;
    double totalAmount = 0.0;
    // "SATIS", "IADE", "ISTISNA", "TEVKIFAT" or "MUSTAHSIL".
    QString invoiceType = QStringLiteral("SATIS");
    GibInvoiceStatus status = GibInvoiceStatus::draft;
    std::optional<QString> note;
    std::optional<QString> htmlContent;
    Timestamp createdAt;
    std::optional<Timestamp> signedAt;

    Json toMap() const;
    // Throws ArgumentError when `id` or `created_at` is missing.
    static GibInvoiceRecord fromMap(const Json& map);

    bool operator==(const GibInvoiceRecord&) const = default;
};

}  // namespace korvala
