#pragma once

#include <QCoro/QCoroTask>
#include <QDate>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "domain/models/money_cents.h"
#include "domain/repositories/customer_entity.h"
#include "domain/repositories/customer_installment_entity.h"
#include "platform/timestamp.h"
#include "presentation/controllers/terminal_action_keys.h"

namespace korvala {

class CashierQuestion;

// What the manual debt dialog's form is handed by the wiring.
struct ManualDebtServices {
    std::function<QCoro::Task<>(QString customerId, QString note, MoneyCents amount)> recordManualDebt;
    // Charges a card down payment under `terminalKey` when a terminal is configured.
    std::function<QCoro::Task<CustomerInstallmentPlanEntity>(QString customerId, QString description, QString method,
                                                             Timestamp firstDueDate, int count, MoneyCents downPayment,
                                                             MoneyCents total, QString terminalKey)>
        createPlan;
    std::function<QCoro::Task<>(CustomerEntity customer, CustomerInstallmentPlanEntity plan)> printPlanReceipt;
    std::function<bool()> hasTerminal;
    const Clock* clock = &SystemClock::instance();
};

// A payment method offered for a down payment or an instalment.
struct PaymentMethodChoice {
    QString value;
    QString label;
};
const std::vector<PaymentMethodChoice>& installmentPaymentMethods();
// "Kaydedilecek tutar: ₺0,13" when the typed amount has more decimals than kuruş, else none.
std::optional<QString> amountRoundingHint(const QString& text);

// The manual debt dialog without widgets: one debt on the ledger, or an instalment plan with a
// down payment. Typed amounts are rounded to whole kuruş (halves away from zero) before they are
// shown in the summary, charged or stored; the summary's instalments are the split the plan will
// be stored with. Everything typed is kept across the two modes. Main thread; one per opening.
class ManualDebtForm {
public:
    enum class Mode { oneOff, plan };
    enum class Result {
        invalid,   // a field refused; its message stands under it
        declined,  // the cashier answered "Hayır" for a card without a terminal: nothing written
        failed,    // the write failed; everything typed is kept
        recorded,
    };
    struct Outcome {
        Result result = Result::invalid;
        // The notice: the success or "Hata oluştu: " and the error.
        QString notice;
    };
    struct Errors {
        std::optional<QString> amount;
        std::optional<QString> downPayment;
        bool operator==(const Errors&) const = default;
    };

    static constexpr std::array<int, 9> kCounts{2, 3, 4, 5, 6, 9, 12, 18, 24};
    static constexpr int kDaysBack = 30;
    static constexpr int kDaysAhead = 1095;
    static inline const QString oneOffSuccess = QStringLiteral("Borç hareketi eklendi.");
    static inline const QString planSuccess = QStringLiteral("Taksitli borç planı başarıyla oluşturuldu.");
    static inline const QString failurePrefix = QStringLiteral("Hata oluştu: ");

    ManualDebtForm(CustomerEntity customer, ManualDebtServices services);

    // The Part's reading: trimmed, "," read as ".", a plain decimal number, then rounded to
    // the kuruş; none when it does not read ("1.250,50" does not).
    static std::optional<MoneyCents> readAmount(const QString& text);
    static QString countLabel(int count) { return QString::number(count) + QStringLiteral(" Taksit"); }

    const CustomerEntity& customer() const { return customer_; }
    Mode mode() const { return mode_; }
    void setMode(Mode mode) { mode_ = mode; }
    bool isPlan() const { return mode_ == Mode::plan; }
    void setAmountText(const QString& text) { amountText_ = text; }
    const QString& amountText() const { return amountText_; }
    void setDownPaymentText(const QString& text) { downPaymentText_ = text; }
    const QString& downPaymentText() const { return downPaymentText_; }
    void setNote(const QString& text) { note_ = text; }
    const QString& note() const { return note_; }
    // Anything not offered stays as it was.
    void setCount(int count);
    int count() const { return count_; }
    void setMethod(const QString& method);
    const QString& method() const { return method_; }
    void setPrintReceipt(bool isOn) { printReceipt_ = isOn; }
    bool printReceipt() const { return printReceipt_; }
    bool isSubmitting() const { return isSubmitting_; }

    // The first due date; a picked day keeps the time of day. A day outside the window is
    // brought to its nearer end.
    Timestamp firstDueDate() const { return firstDueDate_; }
    QDate firstDueDay() const;
    void setFirstDueDay(const QDate& day);
    QDate earliestDueDay() const;
    QDate latestDueDay() const;

    // T, D and F of the summary, 0 for what does not read.
    MoneyCents total() const;
    MoneyCents downPayment() const;
    MoneyCents financed() const;
    // The financed amount as the plan will store it, one share per instalment.
    std::vector<MoneyCents> split() const;
    bool showsMethod() const { return isPlan() && downPayment() > MoneyCents::zero; }

    QString title() const;
    QString amountLabel() const;
    QString notePlaceholder() const;
    QString confirmLabel() const;
    QString introText() const;
    // "dd MMMM yyyy" in Turkish.
    QString dueDayText() const;
    // The three lines of "Ödeme Özeti".
    std::array<QString, 3> summaryLines() const;
    // The kuruş the typed amount will be stored as, when it has more decimals than kuruş.
    std::optional<QString> roundingHint() const { return amountRoundingHint(amountText_); }

    Errors validate() const;
    // Validates, then writes (the one-off debt, or the plan and its receipt). A receipt's
    // failure is only logged: the plan stands. Busy meanwhile; a call while busy is invalid.
    QCoro::Task<Outcome> confirm(std::shared_ptr<CashierQuestion> question);

private:
    const CustomerEntity customer_;
    const ManualDebtServices services_;
    TerminalActionKeys keys_;
    Timestamp openedAt_;
    Mode mode_ = Mode::oneOff;
    QString amountText_;
    QString downPaymentText_ = QStringLiteral("0");
    QString note_;
    int count_ = 3;
    Timestamp firstDueDate_;
    QString method_ = QStringLiteral("cash");
    bool printReceipt_ = true;
    bool isSubmitting_ = false;
};

}  // namespace korvala
