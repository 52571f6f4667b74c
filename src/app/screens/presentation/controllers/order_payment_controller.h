#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "domain/models/money_cents.h"
#include "domain/models/settings.h"
#include "domain/repositories/customer_entity.h"
#include "domain/repositories/financial_transaction_entity.h"
#include "domain/repositories/order_entity.h"
#include "presentation/controllers/order_payment_booking.h"

namespace korvala {

class CashierQuestion;

// What a payment on an order is handed by the wiring; each is read at its use.
struct OrderPaymentServices {
    OrderPaymentBookingServices booking;
    // Every view of the order and the customer, the orders list, the dashboard and a sync pass.
    std::function<void(const QString& orderId, const QString& customerId)> refresh;
    // The shop's settings, loaded first when none are there yet; none when they cannot be had.
    std::function<std::optional<Settings>()> settings;
    // None when it cannot be read.
    std::function<std::optional<CustomerEntity>(const QString& customerId)> findCustomer;
    std::function<QCoro::Task<>(CustomerEntity customer, QString method, std::optional<QString> description,
                                Settings settings, MoneyCents amount)>
        queueReceipt;
};

// The collection receipt a recorded payment leaves to its follow-up.
struct OrderPaymentReceipt {
    OrderEntity order;
    QString method;
    MoneyCents amount;
    MoneyCents cash;
    MoneyCents card;
};

struct OrderPaymentOutcome {
    // False: refused as typed (the red notice is `notice`), or the cashier answered "Hayır" for a
    // card without a terminal; nothing recorded either way.
    bool isRecorded = false;
    QString notice;
    std::optional<OrderPaymentReceipt> receipt;
};

// A payment on an order before or without its delivery: part or all of what is still due, in
// cash, by card or both ("karma"), booked on the order's ledger; the order's status stays. One
// per opening of the payment dialog; no widget. One card key serves every attempt of the
// opening, and a retry books only the parts not yet booked. Main thread.
class OrderPaymentController {
public:
    static inline const QString cash = QStringLiteral("cash");
    static inline const QString card = QStringLiteral("card");
    static inline const QString karma = QStringLiteral("karma");
    static inline const QString failurePrefix = QStringLiteral("Ödeme kaydedilemedi: ");
    static inline const QString receiptFailurePrefix = QStringLiteral("Yazdırma kuyruğa alınamadı: ");

    enum class KarmaField { cash, card };

    // `openedAtMs` names the opening's card key; `isPrinted` starts as the shop's receipt setting.
    OrderPaymentController(OrderPaymentServices services, OrderEntity order, FinancialTransactionEntity saleTx,
                           MoneyCents totalPaid, bool isPrinted, std::int64_t openedAtMs);

    const OrderEntity& order() const { return order_; }
    MoneyCents saleTotal() const { return saleTotal_; }
    MoneyCents totalPaid() const { return totalPaid_; }
    // Never below 0.
    MoneyCents remainingDebt() const;

    const QString& method() const { return method_; }
    // Choosing "karma" with both of its fields empty splits the debt evenly; texts are kept.
    void selectMethod(const QString& method);
    const QString& amountText() const { return amountText_; }
    void setAmountText(const QString& text);
    const QString& karmaText(KarmaField field) const;
    void setKarmaText(KarmaField field, const QString& text);
    // A leading run of digits, one decimal separator (dot or comma) and at most two digits after
    // it; the rest is dropped as typed.
    static QString amountCharacters(const QString& text);

    // The chips under the amount: the whole debt, and each of 50, 100, 200, 500 below it.
    std::vector<MoneyCents> quickAmounts() const;
    void chooseQuickAmount(MoneyCents amount);
    // Cash the debt's half in whole lira (halves away from zero), card the rest.
    void splitEvenly();
    void completeWithCash();
    void completeWithCard();

    MoneyCents effectiveAmount() const;
    // Never below 0.
    MoneyCents newRemainingDebt() const;
    bool isValid() const;
    bool canSubmit() const { return !isSubmitting_ && isValid(); }
    bool isSubmitting() const { return isSubmitting_; }
    bool isPrinted() const { return isPrinted_; }
    void setPrinted(bool isPrinted) { isPrinted_ = isPrinted; }
    QString cardKey() const { return cardKey_; }
    // "₺340.50" style: two decimals and a dot.
    static QString liraText(MoneyCents amount);

    // Refusals of the typed amount come back as the outcome's notice; what a step refused is
    // logged, leaves an approval for reconciling, and is thrown (failureText shows it).
    QCoro::Task<OrderPaymentOutcome> submit(std::shared_ptr<CashierQuestion> question);
    static QString failureText(const std::exception& error);

    // After the dialog has gone: the collection receipt. Never throws; why it was not queued.
    static QCoro::Task<std::optional<QString>> printReceipt(OrderPaymentServices services, OrderPaymentReceipt receipt);

private:
    MoneyCents typed(const QString& text) const;
    void setKarma(KarmaField field, MoneyCents amount);

    const OrderPaymentServices services_;
    const OrderEntity order_;
    const MoneyCents saleTotal_;
    const MoneyCents totalPaid_;
    const QString cardKey_;
    QString method_ = cash;
    QString amountText_, cashText_, cardText_;
    bool isPrinted_ = true;
    bool isSubmitting_ = false;
    OrderPaymentBooking booking_;
};

}  // namespace korvala
