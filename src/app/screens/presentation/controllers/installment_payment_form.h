#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "domain/models/money_cents.h"
#include "domain/models/settings.h"
#include "domain/repositories/customer_entity.h"
#include "domain/repositories/customer_installment_entity.h"
#include "platform/timestamp.h"
#include "presentation/controllers/manual_debt_form.h"
#include "presentation/controllers/terminal_action_keys.h"

namespace korvala {

class CashierQuestion;

// What the pay-instalment dialog's form is handed by the wiring.
struct InstallmentPaymentServices {
    // Charges a card under `terminalKey` when a terminal is configured.
    std::function<QCoro::Task<>(QString customerId, QString installmentId, QString note, QString method,
                                MoneyCents amount, QString terminalKey)>
        pay;
    // The plan's instalments as stored now, by number.
    std::function<std::vector<CustomerInstallmentEntity>(const QString& planId)> planInstallments;
    // The shop's settings; none when they cannot be had.
    std::function<std::optional<Settings>()> settings;
    std::function<QCoro::Task<>(CustomerEntity customer, CustomerInstallmentEntity installment,
                                std::optional<QString> nextDueDate, QString method, int remainingCount,
                                MoneyCents amountPaid, MoneyCents remainingDebt, Settings settings)>
        queueReceipt;
    std::function<bool()> hasTerminal;
    const Clock* clock = &SystemClock::instance();
    // How long the receipt's queueing may take before the payment is reported without it.
    std::chrono::milliseconds receiptLimit{3000};
};

// What the payment receipt says is left on the plan after a payment.
struct InstallmentReceiptFigures {
    CustomerInstallmentEntity paid;
    int remainingCount = 0;
    MoneyCents remainingDebt;
    std::optional<QString> nextDueDate;
    bool operator==(const InstallmentReceiptFigures&) const = default;
};

// The pay-instalment dialog without widgets: the amount (prefilled with what is left, rounded to
// whole kuruş before it is checked, charged or stored), the method, the note, the receipt. One
// per opening; the terminal key is made here, once per amount and method. Main thread; keep it
// alive (shared) until `confirm` has finished.
class InstallmentPaymentForm final : public QObject {
    Q_OBJECT
public:
    enum class Result { invalid, declined, failed, recorded };
    struct Outcome {
        Result result = Result::invalid;
        QString notice;
        // The receipt was asked for but not queued: why.
        std::optional<QString> receiptError;
    };

    static inline const QString success = QStringLiteral("Taksit tahsilatı başarıyla kaydedildi.");
    static inline const QString failurePrefix = QStringLiteral("Tahsilat hatası: ");
    static inline const QString receiptFailurePrefix = QStringLiteral("Yazdırma kuyruğa alınamadı: ");

    InstallmentPaymentForm(CustomerEntity customer, CustomerInstallmentEntity installment,
                           InstallmentPaymentServices services);

    // The open instalments of `fresh` (unpaid, something left to the kuruş): how many, their
    // rest in kuruş and the first one's due date; the paid one from `fresh`, else `opened`.
    static InstallmentReceiptFigures receiptFigures(const std::vector<CustomerInstallmentEntity>& fresh,
                                                    const CustomerInstallmentEntity& opened);

    const CustomerEntity& customer() const { return customer_; }
    const CustomerInstallmentEntity& installment() const { return installment_; }
    QString title() const;
    std::vector<QString> infoLines() const;

    void setAmountText(const QString& text) { amountText_ = text; }
    const QString& amountText() const { return amountText_; }
    void setNote(const QString& text) { note_ = text; }
    void setMethod(const QString& method);
    const QString& method() const { return method_; }
    void setPrintReceipt(bool isOn) { printReceipt_ = isOn; }
    bool printReceipt() const { return printReceipt_; }
    bool isSubmitting() const { return isSubmitting_; }

    // The amount's message when "Tahsil Et" is pressed, none when it passes.
    std::optional<QString> validationMessage() const;
    // The kuruş the typed amount will be stored as, when it has more decimals than kuruş.
    std::optional<QString> roundingHint() const { return amountRoundingHint(amountText_); }

    QCoro::Task<Outcome> confirm(std::shared_ptr<CashierQuestion> question);

private:
    QCoro::Task<std::optional<QString>> queueReceipt(MoneyCents amount);

    const CustomerEntity customer_;
    const CustomerInstallmentEntity installment_;
    const InstallmentPaymentServices services_;
    TerminalActionKeys keys_;
    QString amountText_;
    QString note_;
    QString method_ = QStringLiteral("cash");
    bool printReceipt_ = true;
    bool isSubmitting_ = false;
};

}  // namespace korvala
