#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "domain/notifications/template_variables.h"
#include "platform/timestamp.h"

namespace korvala {

// Who sends the notice and in which currency, from the shop's settings.
struct NoticeShop {
    QString businessName;
    QString currency = QStringLiteral("₺");
};

struct SaleNoticeFacts {
    QString customerName;
    QStringList itemLines;  // "2 x Elma — 25,00 ₺"
    QString saleId;
    double discount = 0;  // lira
    double paid = 0;
    double total = 0;
};

struct DebtNoticeFacts {
    QString customerName;
    std::optional<QString> note;
    QString id;
    double customerBalance = 0;  // negative while the customer owes
    double paid = 0;
    double amount = 0;
    double discountAmount = 0;
};

struct CollectionNoticeFacts {
    QString customerName;
    QString transactionId;
    double collected = 0;
    double remainingDebt = 0;
};

struct OrderNoticeFacts {
    QString customerName;
    QStringList itemLines;
    std::optional<QString> note;
    QString orderId;
    double debt = 0;
    double discount = 0;
    double paid = 0;
    double total = 0;
    std::optional<QString> paymentMethod;
    std::optional<QString> paymentStatus;
};

struct HazelnutEscrowNoticeFacts {
    QString customerName;
    std::optional<QString> note;
    QString receiptNumber;
    int sackCount = 0;
    QString warehouseName;
    double grossKg = 0;
    double netKg = 0;
    double rendiment = 0;
    double tareKg = 0;
    double escrowTotalKg = 0;
};

struct HazelnutPriceCutNoticeFacts {
    QString customerName;
    std::optional<QString> note;
    QString settlementType;  // "CASH_PAID", "OFFSET_DEBT", "ACCOUNT_CREDIT" or any other text
    double basePrice = 0;
    double cutKg = 0;
    double effectivePrice = 0;
    double remainingEscrowKg = 0;
    double rendiment = 0;
    double totalAmount = 0;
};

// The placeholder values of each kind of notice, formatted the Turkish way: money "1234,50 ₺",
// kilograms "1.234,50", rendiment "52,0", the date "05.03.2025" (local, from `clock`).
class SmsTemplateVars {
public:
    SmsTemplateVars() = delete;

    static TemplateVariables forSale(const NoticeShop& shop, const SaleNoticeFacts& facts, const Clock& clock);
    static TemplateVariables forDebt(const NoticeShop& shop, const DebtNoticeFacts& facts, const Clock& clock);
    static TemplateVariables forCollection(const NoticeShop& shop, const CollectionNoticeFacts& facts,
                                           const Clock& clock);
    static TemplateVariables forOrder(const NoticeShop& shop, const OrderNoticeFacts& facts, const Clock& clock);
    static TemplateVariables forHazelnutEscrow(const NoticeShop& shop, const HazelnutEscrowNoticeFacts& facts,
                                               const Clock& clock);
    static TemplateVariables forHazelnutPriceCut(const NoticeShop& shop, const HazelnutPriceCutNoticeFacts& facts,
                                                 const Clock& clock);
    static TemplateVariables forBalanceReminder(const NoticeShop& shop, const QString& customerName, double balance,
                                                const Clock& clock);
    // The small map of an order being prepared or cancelled.
    static TemplateVariables forOrderStep(const NoticeShop& shop, const QString& customerName, const QString& orderId,
                                          const std::optional<QString>& note, const Clock& clock);

    static QString money(double amount, const QString& currency);
    static QString kilograms(double kg);
    static QString rendiment(double value);
    static QString date(const Clock& clock);
    static QString smsItems(const QStringList& lines);
    static QString whatsAppItems(const QStringList& lines);
    // The order's own status when given, else from what is left to pay.
    static QString paymentStatus(const std::optional<QString>& given, double debt, double paid);
    static QString settlementLabel(const QString& settlementType);
};

}  // namespace korvala
