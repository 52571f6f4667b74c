#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core_next/domain/services/mixed_payment_calculator.h"
#include "domain/models/money_cents.h"
#include "domain/models/settings.h"
#include "domain/repositories/customer_entity.h"
#include "domain/repositories/financial_transaction_entity.h"
#include "domain/repositories/order_entity.h"
#include "platform/json.h"
#include "presentation/controllers/order_payment_booking.h"

namespace korvala {

class CashierQuestion;
struct OrderReceiptOptions;

// What a cash-out is handed by the wiring; each is read at its use.
struct CashOutServices {
    OrderPaymentBookingServices booking;
    // The orders list's status change: the delivery notice, the audit row and the sync request.
    std::function<QCoro::Task<>(QString orderId, QString status)> updateStatus;
    // Every view of the order's and the customer's money, the dashboard and a sync pass.
    std::function<QCoro::Task<>(QString orderId, QString customerId)> refresh;
    // The shop's settings, loaded first when none are there yet; none when they cannot be had.
    std::function<std::optional<Settings>()> settings;
    // None when it cannot be read.
    std::function<std::optional<CustomerEntity>(const QString& customerId)> findCustomer;
    std::function<QCoro::Task<>(OrderEntity order, std::vector<Json> items, std::optional<CustomerEntity> customer,
                                Settings settings, OrderReceiptOptions options)>
        queueReceipt;
};

// The delivery receipt a finished cash-out leaves to its follow-up.
struct CashOutReceipt {
    OrderEntity order;
    QString method;
    bool isPrinted = true;
    int copies = 1;
    MoneyCents paidAmount;
    std::optional<MixedPaymentResult> split;
};

struct CashOutOutcome {
    // False: the cashier answered "Hayır" for a card without a terminal; nothing recorded.
    bool isDelivered = false;
    // The green notice once delivered.
    QString notice;
    CashOutReceipt receipt;
};

// The money of an order delivered with something still due: cash, card, left on the account
// ("debt") or split ("karma"), recorded on the order's ledger, then the order delivered. One
// per opening of the cash-out sheet; no widget. A retry after a failure records only the parts
// this opening has not yet recorded, and the method and split are fixed once one is. Main thread.
class CashOutController {
public:
    static inline const QString cash = QStringLiteral("cash");
    static inline const QString card = QStringLiteral("card");
    static inline const QString debt = QStringLiteral("debt");
    static inline const QString karma = QStringLiteral("karma");
    static inline const QString failurePrefix = QStringLiteral("Hata oluştu: ");
    static inline const QString receiptFailurePrefix = QStringLiteral("Yazdırma kuyruğa alınamadı: ");
    static inline const QString copiesRefusal = QStringLiteral("Kopya sayısı 1 ile 20 arasında olmalıdır.");
    static constexpr int kMaxCopies = 20;

    enum class SplitField { cash, card, debt };

    // `saleTx` is the order's sale row (a stand-in with the order's total when the ledger has
    // none); `totalPaid` what was paid on the order before.
    CashOutController(CashOutServices services, OrderEntity order, FinancialTransactionEntity saleTx, MoneyCents totalPaid);

    const OrderEntity& order() const { return order_; }
    MoneyCents totalPaid() const { return totalPaid_; }
    // The sale row's amount, or the order's net total when that row books 0.
    MoneyCents bookedTotal() const;
    // Never below 0.
    MoneyCents remainingAmount() const;

    const QString& method() const { return method_; }
    // Choosing "karma" (again) fills the split: all in cash, nothing on card or account.
    void selectMethod(const QString& method);
    const QString& splitText(SplitField field) const;
    // Keeps digits, commas and dots only.
    void setSplitText(SplitField field, const QString& text);
    static QString amountCharacters(const QString& text);
    // The split of the remaining amount, each typed part rounded to the kuruş.
    MixedPaymentResult split() const;
    // The account part needs a customer to owe it.
    bool isDebtFieldEnabled() const { return !order_.customerId.trimmed().isEmpty(); }
    // True once a part of this opening is on the ledger: the inputs stay as they were.
    bool hasRecordedParts() const { return booking_.hasBookedParts(); }

    bool isPrinted() const { return isPrinted_; }
    void setPrinted(bool isPrinted) { isPrinted_ = isPrinted; }
    int copies() const { return copies_; }
    // A whole number from 1 to 20 is taken; past 20 the queue's refusal comes back and the
    // count stays; any other text leaves the count as it was.
    std::optional<QString> commitCopiesText(const QString& text);

    bool isSubmitting() const { return isSubmitting_; }
    bool canSubmit() const;
    // The card approval's key: the order and what was paid before this opening.
    QString cardKey() const;

    // Records the parts, commits an approval and delivers the order. A failure is logged,
    // marks an approval unreconciled and comes back as it was thrown (failureText shows it).
    QCoro::Task<CashOutOutcome> submit(std::shared_ptr<CashierQuestion> question);
    static QString failureText(const std::exception& error);
    static QString noticeFor(const QString& method, bool isPrinted);

    // After the sheet has gone: the refreshes, then the receipt when asked for. Never throws;
    // why the receipt was not queued, when it was asked for and was not.
    static QCoro::Task<std::optional<QString>> followUp(CashOutServices services, CashOutReceipt receipt);

private:
    MoneyCents cardPart() const;
    MoneyCents cashPart() const;
    CashOutReceipt receiptOf(const MixedPaymentResult& split) const;

    const CashOutServices services_;
    const OrderEntity order_;
    const FinancialTransactionEntity saleTx_;
    const MoneyCents totalPaid_;
    QString method_ = cash;
    QString cashText_, cardText_, debtText_;
    bool isPrinted_ = true;
    int copies_ = 1;
    bool isSubmitting_ = false;
    bool isDelivered_ = false;
    OrderPaymentBooking booking_;
};

}  // namespace korvala
