#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "platform/errors.h"
#include "platform/json.h"
#include "platform/timestamp.h"

namespace korvala {

// Stored codes; never renamed.
enum class GibInvoiceStatus { draft, pendingSms, signed_, cancelled, failed };

QString gibInvoiceStatusCode(GibInvoiceStatus status);
QString gibInvoiceStatusLabel(GibInvoiceStatus status);
// Unknown or missing codes read as draft.
GibInvoiceStatus gibInvoiceStatusFromCode(const QString& code);

enum class GibInvoiceType { satis, iade, istisna, tevkifat, mustahsil };

QString gibInvoiceTypeCode(GibInvoiceType type);
QString gibInvoiceTypeLabel(GibInvoiceType type);
// The document kind the portal expects when signing, deleting or cancelling.
QString gibPortalBelgeTuru(GibInvoiceType type);
// Exact codes only; anything else reads as satis.
GibInvoiceType gibInvoiceTypeFromCode(const QString& code);

enum class GibRecipientType { individual, corporate, consumer };

QString gibRecipientTypeCode(GibRecipientType type);
QString gibRecipientTypeLabel(GibRecipientType type);
// Unknown or missing codes read as consumer.
GibRecipientType gibRecipientTypeFromCode(const QString& code);

// Typed view of a record's `recipient` map: the buyer of an invoice or the producer of a
// producer receipt. Missing keys read as the final consumer.
struct GibInvoiceRecipient {
    static inline const QString kConsumerIdentifier = QStringLiteral("11111111111");

    QString identifier = kConsumerIdentifier;
    QString titleOrName = QStringLiteral("Nihai Tüketici");
    QString taxOffice;
    QString address;
    QString district;
    QString city;
    std::optional<QString> phone;
    std::optional<QString> email;
    GibRecipientType type = GibRecipientType::consumer;

    // All nine keys, phone and email as null when absent.
    Json toMap() const;
    static GibInvoiceRecipient fromMap(const Json& map);

    bool operator==(const GibInvoiceRecipient&) const = default;
};

// Typed view of one map of a record's `items`. Amounts in lira, never rounded here.
struct GibInvoiceItem {
    // A rate at or below this marks a VAT-exempt line.
    static constexpr double kExemptRateLimit = 0.0001;

    QString name;
    double quantity = 1.0;
    // "KGM", "GRM", "LTR", "PK" or "C62" (pieces).
    QString unit = QStringLiteral("C62");
    double unitPrice = 0.0;
    double vatRate = 20.0;
    double discountAmount = 0.0;
    std::optional<QString> exemptionCode;
    std::optional<QString> exemptionReason;

    // The line's VAT as the invoice states it, when its maker settled it to the kuruş (the gross
    // less the rounded net); else it is reckoned from the rate. Read back from "vatAmount" when
    // the rate does not give it.
    std::optional<double> statedVatAmount;

    double lineTotalWithoutVat() const { return quantity * unitPrice - discountAmount; }
    double vatAmount() const { return statedVatAmount.value_or(lineTotalWithoutVat() * (vatRate / 100.0)); }
    double lineTotalWithVat() const { return lineTotalWithoutVat() + vatAmount(); }
    bool isVatExempt() const { return vatRate <= kExemptRateLimit; }

    // The exemption keys only when set, then the three derived amounts (of which only the VAT is read back).
    Json toMap() const;
    static GibInvoiceItem fromMap(const Json& map);

    bool operator==(const GibInvoiceItem&) const = default;
};

// What the producer-receipt dialog asks the document flow to issue; amounts in lira.
struct GibMustahsilDraftRequest {
    GibInvoiceRecipient recipient;
    QString productName;
    double quantityKg = 0.0;
    double unitPrice = 0.0;
    double grossAmount = 0.0;
    double stopajRate = 0.0;
    double stopajAmount = 0.0;
    double borsaRate = 0.0;
    double borsaAmount = 0.0;
    double netAmount = 0.0;
    Timestamp deliveryDate;
    QString note;
    // None lets the document flow make one.
    std::optional<QString> ettn;

    bool operator==(const GibMustahsilDraftRequest&) const = default;
};

// A portal login failed or the portal could not be reached for it. The message (`what`) is
// "GİB Giriş Hatası: " + reason; neither ever holds a password or a token.
class GibAuthException : public AppError {
public:
    explicit GibAuthException(QString reason, AppErrorCode code = AppErrorCode::refusedByRule);
    const QString& reason() const { return reason_; }

private:
    QString reason_;
};

// A portal command failed: "GİB Fatura Hatası: " + reason.
class GibInvoiceException : public AppError {
public:
    explicit GibInvoiceException(QString reason, AppErrorCode code = AppErrorCode::refusedByRule);
    const QString& reason() const { return reason_; }

private:
    QString reason_;
};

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

    GibInvoiceType type() const { return gibInvoiceTypeFromCode(invoiceType); }
    GibInvoiceRecipient recipientView() const { return GibInvoiceRecipient::fromMap(recipient); }
    std::vector<GibInvoiceItem> itemViews() const;

    bool operator==(const GibInvoiceRecord&) const = default;
};

}  // namespace korvala
