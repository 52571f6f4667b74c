#pragma once

#include <QString>
#include <optional>

#include "platform/json.h"
#include "platform/timestamp.h"

namespace korvala {

// The shop's settings record: business data, receipt, label printer, SMS and debt-reminder
// options. Each field is the snake_case column of the legacy `settings` row. A record built
// with only some fields set takes these defaults for the rest.
//
// The SMS provider's API key is not part of it: that credential lives only in the secure
// token storage, never in this record, its map form or a settings JSON.
struct Settings {
    QString businessName = QStringLiteral("Korvala OS");
    QString businessPhone;
    QString businessAddress;
    std::optional<QString> businessTaxId;
    // A data URI, an http(s) address or a file path; none and "" both mean no logo.
    std::optional<QString> businessLogo;
    QString currency = QStringLiteral("₺");
    QString ownerName;
    std::optional<QString> businessEmail;
    QString businessCity;
    QString businessDistrict;
    QString businessType;
    std::optional<QString> printerName;
    std::optional<QString> printerIp;
    int printerPort = 9100;
    int paperWidth = 80;
    bool printReceipt = true;
    bool printQRCode = true;
    bool printProductDetails = true;
    bool printBarcode = true;
    int printCopies = 1;
    bool printLogo = true;
    bool printCustomerBalance = true;
    QString receiptFont = QStringLiteral("a");
    QString receiptTextSize = QStringLiteral("normal");
    QString receiptItemLayout = QStringLiteral("auto");
    QString receiptFooterText = QStringLiteral("Bizi tercih ettiğiniz için teşekkür ederiz!");
    int receiptFeedLines = 2;
    bool autoCutReceipt = true;
    bool openCashDrawer = true;
    // JSON array text of {"name", "rate"}; blank means no categories.
    QString vatCategories = QStringLiteral("[]");
    bool smsEnabled = false;
    std::optional<QString> smsProvider;
    std::optional<QString> smsTemplate;
    bool qrEnabled = true;
    QString qrFormat = QStringLiteral("type|id|timestamp|customerId|amount|hash");
    bool debugMode = false;
    Timestamp createdAt = SystemClock::instance().now();
    std::optional<Timestamp> updatedAt;
    bool soundNotificationEnabled = false;
    bool smsAutoDebtReminderEnabled = false;
    int smsAutoDebtReminderDays = 15;
    double smsAutoDebtReminderMinAmount = 100.0;  // lira
    QString autoDebtReminderChannel = QStringLiteral("both");  // "whatsapp", "sms" or "both"
    int autoDebtReminderRepeatDays = 7;
    std::optional<Timestamp> autoDebtReminderLastRun;
    int autoDebtReminderStartMinute = 600;  // minutes after midnight
    int autoDebtReminderEndMinute = 1200;
    bool labelPrinterEnabled = false;
    std::optional<QString> labelPrinterName;
    std::optional<QString> labelPrinterIp;
    int labelPrinterPort = 9100;
    int labelPrinterCopies = 1;
    QString labelPrinterLanguage = QStringLiteral("tspl");
    int labelWidthMm = 50;
    int labelHeightMm = 30;
    int labelGapMm = 2;
    bool labelAutoDetectGap = false;
    int labelDpi = 203;
    // The stored hash of the administrator PIN (never the PIN itself); none when unset.
    std::optional<QString> adminPinCode;
    std::optional<int> smsSimSubscriptionId;
    std::optional<int> smsSimSlotIndex;
    std::optional<int> smsMonthlyLimit;  // none for no limit
    int smsSentThisMonth = 0;
    std::optional<int> smsLimitResetMonth;
    bool labelShowBrand = true;
    bool labelShowBusinessName = true;
    bool labelShowBarcode = true;
    bool labelShowPrice = true;
    bool labelShowVat = true;
    QString labelFontSize = QStringLiteral("Orta");
    bool labelOrderShowBusinessName = true;
    bool labelOrderShowCustomerName = true;
    bool labelOrderShowOrderNo = true;
    bool labelOrderShowDate = true;
    bool labelOrderShowTotalAmount = true;
    bool labelOrderShowItemsCount = true;
    QString labelOrderFontSize = QStringLiteral("Orta");
    QString activeReceiptPrinterId = QStringLiteral("receipt-printer-primary");
    QString activeLabelPrinterId = QStringLiteral("label-printer-primary");

    // Snake_case keys in column order, truth values as 1/0, times as ISO-8601 text, none as
    // null. JSON-encodable; pure.
    Json toMap() const;
    // Reads the toMap form. Missing or null keys take the defaults (created_at: now from
    // `clock`); "company_name", "company_phone", "company_address" and "company_tax_number"
    // stand in for missing business keys. A value of the wrong type or an unreadable
    // "created_at" throws ArgumentError with a Turkish message naming the key.
    static Settings fromMap(const Json& map, const Clock& clock = SystemClock::instance());

    // A copy changed by `edit`, e.g. s.copyWith([](Settings& c) { c.businessEmail.reset(); }).
    template <typename Edit>
    [[nodiscard]] Settings copyWith(Edit&& edit) const {
        Settings copy = *this;
        edit(copy);
        return copy;
    }

    bool hasBusinessLogo() const { return businessLogo && !businessLogo->trimmed().isEmpty(); }

    bool operator==(const Settings&) const = default;
};

}  // namespace korvala
