/*
 * Takes one instalment payment from the typed amount to the queued receipt. `confirm` validates,
 * asks the cashier to vouch for a card when there is no terminal, pays under a terminal key and
 * then queues the receipt. An error up to the payment makes the outcome failed; one in the receipt
 * is only reported beside a recorded payment.
 */
#include "presentation/controllers/installment_payment_form.h"

#include <QDate>
#include <QDebug>
#include <algorithm>
#include <utility>

#include "config/number_formatting.h"
#include "domain/utils/safe_money.h"
#include "platform/errors.h"
#include "platform/guarded_task_runner.h"
#include "presentation/controllers/cashier_question.h"
#include "presentation/controllers/controller_errors.h"
#include "presentation/controllers/installment_section_model.h"
#include "presentation/controllers/installments_notifier.h"

namespace korvala {

namespace {

// The prefilled amount, the upper limit and the info line all take the remainder from here, so
// they agree to the kuruş.
MoneyCents paymentRemainingOf(const CustomerInstallmentEntity& installment) {
    return MoneyCents(SafeMoney::toCents(installment.remainingAmount()));
}

}  // namespace

// Members are initialised in the order the class declares them: `keys_` needs `services_` and
// `amountText_` needs `installment_`, so those must stay declared first. The clock must not be
// null, as it is dereferenced here.
InstallmentPaymentForm::InstallmentPaymentForm(CustomerEntity customer, CustomerInstallmentEntity installment,
                                               InstallmentPaymentServices services)
    : customer_(std::move(customer)),
      installment_(std::move(installment)),
      services_(std::move(services)),
      keys_(*services_.clock),
      amountText_(NumberFormatting::kurusToEditable(paymentRemainingOf(installment_).value())) {}

InstallmentReceiptFigures InstallmentPaymentForm::receiptFigures(const std::vector<CustomerInstallmentEntity>& fresh,
                                                                 const CustomerInstallmentEntity& opened) {
    InstallmentReceiptFigures figures;
    // Stands in when `fresh` does not hold the paid instalment.
    figures.paid = opened;
    std::int64_t rest = 0;
    for (const CustomerInstallmentEntity& row : fresh) {
        // Matched before the skip below, because the instalment just paid may already be closed
        // and would otherwise be missed.
        if (row.id == opened.id) figures.paid = row;
        const std::int64_t left = SafeMoney::toCents(row.remainingAmount());
        if (row.isPaid() || left <= 0) continue;
        ++figures.remainingCount;
        rest += left;
        // The first open row sets the date, so `fresh` must come in due order. Rows with 0, 50.00
        // and 75.00 left give a count of 2, a rest of 12500 and the second row's date.
        if (!figures.nextDueDate) figures.nextDueDate = row.dueDate;
    }
    figures.remainingDebt = MoneyCents(rest);
    return figures;
}

QString InstallmentPaymentForm::title() const {
    return QString::number(installment_.installmentNo) + QStringLiteral(". Taksit Tahsilatı");
}

std::vector<QString> InstallmentPaymentForm::infoLines() const {
    const std::optional<QDate> due = installment_.parsedDueDate();
    // A due date that cannot be parsed is shown as today's date by the clock.
    const QDate shown = due ? *due : QDateTime::fromMSecsSinceEpoch(services_.clock->now().epochMilliseconds()).date();
    return {
        QStringLiteral("Müşteri: ") + customer_.name,
        QStringLiteral("Vade: ") + shown.toString(QStringLiteral("dd.MM.yyyy")),
        QStringLiteral("Kalan Taksit: ") + NumberFormatting::kurusToTurkishCurrency(paymentRemainingOf(installment_).value()),
    };
}

void InstallmentPaymentForm::setMethod(const QString& method) {
    const auto& methods = installmentPaymentMethods();
    // A method that is not among the offered choices is ignored and the earlier one stays.
    if (std::any_of(methods.begin(), methods.end(), [&](const PaymentMethodChoice& m) { return m.value == method; })) {
        method_ = method;
    }
}

std::optional<QString> InstallmentPaymentForm::validationMessage() const {
    const std::optional<MoneyCents> amount = ManualDebtForm::readAmount(amountText_);
    if (!amount || *amount <= MoneyCents::zero) return QStringLiteral("Geçerli bir tutar girin");
    // One kuruş over the remainder is tolerated: with 100.00 left, 100.01 passes and 100.02 is
    // refused.
    if (*amount > paymentRemainingOf(installment_) + MoneyCents(1)) return QStringLiteral("Kalan tutardan fazla girilemez");
    return std::nullopt;
}

QCoro::Task<InstallmentPaymentForm::Outcome> InstallmentPaymentForm::confirm(std::shared_ptr<CashierQuestion> question) {
    Outcome outcome;
    // A second press while a payment runs ends here, as does invalid input; both return `invalid`
    // with no notice and charge nothing.
    if (isSubmitting_ || validationMessage()) co_return outcome;
    isSubmitting_ = true;
    // Fixed before the first wait, so that typing while the question is open does not change the
    // sum charged.
    const MoneyCents amount = *ManualDebtForm::readAmount(amountText_);
    const QString action = QStringLiteral("inst-pay-") + installment_.id;
    try {
        if (InstallmentsNotifier::isCardMethod(method_) && !services_.hasTerminal()) {
            // Without a question to ask, nobody can vouch for the card, and the payment is
            // declined.
            const bool isVouched = question && co_await question->ask(CashierQuestion::manualCardQuestion);
            if (!isVouched) {
                isSubmitting_ = false;
                outcome.result = Result::declined;
                co_return outcome;
            }
        }
        const QString key = keys_.keyFor(action, amount, method_);
        QCoro::Task<> paying = services_.pay(customer_.id, installment_.id, note_.trimmed(), method_, amount, key);
        co_await std::move(paying);
        // Reached only when the payment went through; a throw skips it, so a failed attempt does
        // not mark its key as finished.
        keys_.finished(action);
    } catch (const std::exception& error) {
        // Lowered on failure too, else the form would refuse every further try.
        isSubmitting_ = false;
        outcome.result = Result::failed;
        outcome.notice = failurePrefix + userMessageOf(error);
        co_return outcome;
    }
    // The payment is stored: from here on nothing fails it.
    if (printReceipt_) outcome.receiptError = co_await queueReceipt(amount);
    // Still raised while the receipt is queued, so a press during that wait cannot pay a second
    // time.
    isSubmitting_ = false;
    outcome.result = Result::recorded;
    outcome.notice = success;
    co_return outcome;
}

// Gives none once the receipt is queued, else the reason as text. Standard exceptions are caught
// here, because one reaching `confirm` would hide that the money was already taken.
QCoro::Task<std::optional<QString>> InstallmentPaymentForm::queueReceipt(MoneyCents amount) {
    QString failure;
    try {
        std::optional<Settings> settings = services_.settings();
        // Caught below, so missing settings become a receipt message like other failures.
        if (!settings) throw StateError(QStringLiteral("Ayarlar yüklenemedi."));
        // Read after the payment, so the count and rest on the receipt already take it into
        // account.
        const InstallmentReceiptFigures figures =
            receiptFigures(services_.planInstallments(installment_.planId), installment_);
        QCoro::Task<> queued = services_.queueReceipt(customer_, figures.paid, figures.nextDueDate, method_,
                                                      figures.remainingCount, amount, figures.remainingDebt,
                                                      std::move(*settings));
        co_await GuardedTaskRunner::guarded(this, std::move(queued), services_.receiptLimit);
        co_return std::nullopt;
    } catch (const std::exception& error) {
        // A timeout gets a text about the printer queue; other errors keep their own message.
        failure = errorCodeOf(error) == AppErrorCode::timeout ? QStringLiteral("Yazıcı kuyruğu yanıt vermedi.")
                                                              : userMessageOf(error);
    }
    qDebug().noquote() << QStringLiteral("Taksit tahsilatı fiş yazdırma hatası: ") + failure;
    co_return failure;
}

}  // namespace korvala
