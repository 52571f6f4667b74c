/*
 * Holds the input of a manual debt entry and writes it either as a one-off debt or as an
 * instalment plan. The setters keep raw text and checked choices, while the totals, shares and
 * summary lines are worked out from them again on each call, so nothing derived can go stale.
 * confirm() runs validate() first, then one of the two write paths through the handed-in services,
 * and reports the end as an Outcome. The plan path may first ask the cashier about a card payment,
 * and it prints a receipt only once the plan exists.
 */
#include "presentation/controllers/manual_debt_form.h"

#include <QDateTime>
#include <QDebug>
#include <QTime>
#include <algorithm>
#include <utility>

#include "config/number_formatting.h"
#include "domain/utils/safe_money.h"
#include "platform/turkish_locale.h"
#include "presentation/controllers/cashier_question.h"
#include "presentation/controllers/collection_form.h"
#include "presentation/controllers/controller_errors.h"
#include "presentation/controllers/installments_notifier.h"

namespace korvala {

namespace {

constexpr std::int64_t kDayMicros = 86'400'000'000LL;

QString debtLira(MoneyCents amount) { return NumberFormatting::kurusToTurkishCurrency(amount.value()); }

QDateTime localDateTimeOf(Timestamp at) { return QDateTime::fromMSecsSinceEpoch(at.epochMilliseconds()); }

// Works in milliseconds, so anything finer is dropped when a date passes through QDateTime and
// back.
Timestamp timestampOf(const QDateTime& local) {
    return Timestamp::fromMilliseconds(local.toMSecsSinceEpoch());
}

}  // namespace

// The list is also the gate for setMethod: a value missing here cannot be chosen. It is built
// once, so the returned reference stays valid between calls.
const std::vector<PaymentMethodChoice>& installmentPaymentMethods() {
    static const std::vector<PaymentMethodChoice> methods{
        {QStringLiteral("cash"), QStringLiteral("Nakit (Kasa)")},
        {QStringLiteral("credit_card"), QStringLiteral("Kredi Kartı / POS")},
        {QStringLiteral("bank_transfer"), QStringLiteral("Havale / EFT")},
    };
    return methods;
}

std::optional<QString> amountRoundingHint(const QString& text) {
    QString plain = text.trimmed();
    plain.replace(u',', u'.');
    const qsizetype dot = plain.indexOf(u'.');
    const std::optional<MoneyCents> amount = CollectionForm::readAmount(text);
    // The decimals are counted in the typed text, not in the rounded amount: "0,125" has 5 - 1 - 1
    // = 3 and gives the hint for ₺0,13, while "12,50" has 2 and gives none. An unreadable text
    // gives none either.
    if (!amount || dot < 0 || plain.size() - dot - 1 <= 2) return std::nullopt;
    return QStringLiteral("Kaydedilecek tutar: ") + debtLira(*amount);
}

// Members are initialised in the order the class declares them, not the order of this list. keys_
// needs services_ before it, and firstDueDate_ needs openedAt_, so those declarations must keep
// their order. The due date starts 30 times 24 hours after opening.
ManualDebtForm::ManualDebtForm(CustomerEntity customer, ManualDebtServices services)
    : customer_(std::move(customer)),
      services_(std::move(services)),
      keys_(*services_.clock),
      openedAt_(services_.clock->now()),
      firstDueDate_(openedAt_.plusMicroseconds(30 * kDayMicros)) {}

std::optional<MoneyCents> ManualDebtForm::readAmount(const QString& text) { return CollectionForm::readAmount(text); }

void ManualDebtForm::setCount(int count) {
    if (std::find(kCounts.begin(), kCounts.end(), count) != kCounts.end()) count_ = count;
}

void ManualDebtForm::setMethod(const QString& method) {
    const auto& methods = installmentPaymentMethods();
    if (std::any_of(methods.begin(), methods.end(), [&](const PaymentMethodChoice& m) { return m.value == method; })) {
        method_ = method;
    }
}

QDate ManualDebtForm::firstDueDay() const { return localDateTimeOf(firstDueDate_).date(); }

// The window is measured from openedAt_, not from the current time, so it does not move while the
// form stays open.
QDate ManualDebtForm::earliestDueDay() const { return localDateTimeOf(openedAt_.plusMicroseconds(-kDaysBack * kDayMicros)).date(); }

QDate ManualDebtForm::latestDueDay() const { return localDateTimeOf(openedAt_.plusMicroseconds(kDaysAhead * kDayMicros)).date(); }

void ManualDebtForm::setFirstDueDay(const QDate& day) {
    // An invalid day is dropped before the clamp, which could otherwise turn it into a real date
    // at one end of the window.
    if (!day.isValid()) return;
    const QDate kept = std::clamp(day, earliestDueDay(), latestDueDay());
    firstDueDate_ = timestampOf(QDateTime(kept, localDateTimeOf(firstDueDate_).time()));
}

MoneyCents ManualDebtForm::total() const { return readAmount(amountText_).value_or(MoneyCents::zero); }

MoneyCents ManualDebtForm::downPayment() const { return readAmount(downPaymentText_).value_or(MoneyCents::zero); }

// The floor at zero matters while typing, since the summary is built before validate() has passed:
// a total of 100 with 150 down shows 0 left, not -50.
MoneyCents ManualDebtForm::financed() const { return std::max(total() - downPayment(), MoneyCents::zero); }

std::vector<MoneyCents> ManualDebtForm::split() const {
    std::vector<MoneyCents> shares;
    // SafeMoney splits in lira as doubles, so each share is turned back into whole kuruş before it
    // is compared or shown.
    for (const double share : SafeMoney::splitInstallments(financed().toLira(), count_)) {
        shares.emplace_back(SafeMoney::toCents(share));
    }
    return shares;
}

QString ManualDebtForm::title() const {
    return isPlan() ? QStringLiteral("Taksitli Borç Planı Ekle") : QStringLiteral("Elle Borç Ekle");
}

QString ManualDebtForm::amountLabel() const {
    return isPlan() ? QStringLiteral("Toplam Tutar (₺)") : QStringLiteral("Borç Tutarı (₺)");
}

QString ManualDebtForm::notePlaceholder() const {
    return isPlan() ? QStringLiteral("Örn. Çeyiz Paketi / Mobilya") : QStringLiteral("Örn. Önceki dönem devri");
}

QString ManualDebtForm::confirmLabel() const {
    return isPlan() ? QStringLiteral("Planı Başlat") : QStringLiteral("Borcu Ekle");
}

QString ManualDebtForm::introText() const {
    return customer_.name + QStringLiteral(" için cari hesaba borç kaydı oluşturulur.");
}

QString ManualDebtForm::dueDayText() const {
    return turkishLocale().toString(firstDueDay(), QStringLiteral("dd MMMM yyyy"));
}

std::array<QString, 3> ManualDebtForm::summaryLines() const {
    std::array<QString, 3> lines;
    const MoneyCents down = downPayment();
    lines[0] = down > MoneyCents::zero ? QStringLiteral("Peşinat: ") + debtLira(down) + QStringLiteral(" • Kalan: ") +
                                             debtLira(financed())
                                       : QStringLiteral("Kalan Tutar: ") + debtLira(financed());
    const std::vector<MoneyCents> shares = split();
    const MoneyCents each = shares.empty() ? MoneyCents::zero : shares.front();
    const MoneyCents last = shares.empty() ? MoneyCents::zero : shares.back();
    // Only the first and last shares are compared; the line relies on those between being equal to
    // the first. With count_ 3 and shares of 33,33, 33,33 and 33,34 it reads "2 x" the first and
    // "Son:" the last. Equal ends give the short form with the full count.
    if (each != last) {
        lines[1] = QStringLiteral("Aylık Taksit: ") + QString::number(count_ - 1) + QStringLiteral(" x ") + debtLira(each) +
                   QStringLiteral(" • Son: ") + debtLira(last);
    } else {
        lines[1] = QStringLiteral("Aylık Taksit: ") + QString::number(count_) + QStringLiteral(" x ") + debtLira(each);
    }
    const QDate day = firstDueDay();
    lines[2] = QStringLiteral("İlk Ödeme: ") + day.toString(QStringLiteral("dd.MM.yyyy")) +
               QStringLiteral(" (Her ayın ") + QString::number(day.day()) + QStringLiteral(". günü)");
    return lines;
}

ManualDebtForm::Errors ManualDebtForm::validate() const {
    Errors errors;
    const std::optional<MoneyCents> amount = readAmount(amountText_);
    if (!amount || *amount <= MoneyCents::zero) errors.amount = QStringLiteral("Sıfırdan büyük bir tutar girin");
    if (isPlan()) {
        const MoneyCents down = downPayment();
        const MoneyCents whole = total();
        if (down < MoneyCents::zero) {
            errors.downPayment = QStringLiteral("Peşinat negatif olamaz");
        } else if (whole > MoneyCents::zero && down >= whole) {
            errors.downPayment = QStringLiteral("Peşinat toplam tutardan az olmalıdır");
        }
    }
    return errors;
}

QCoro::Task<ManualDebtForm::Outcome> ManualDebtForm::confirm(std::shared_ptr<CashierQuestion> question) {
    // A busy form and a refused field both end in the default Outcome, whose result is invalid.
    // The flag is set before the first co_await, so a second call made during a wait stops here.
    if (isSubmitting_ || validate() != Errors{}) co_return Outcome{};
    isSubmitting_ = true;
    Outcome outcome;
    // Amount and note are taken before the first wait, so edits made during it do not alter them.
    const MoneyCents amount = total();
    const QString note = note_.trimmed();
    try {
        if (!isPlan()) {
            co_await services_.recordManualDebt(customer_.id, note, amount);
            outcome.result = Result::recorded;
            outcome.notice = oneOffSuccess;
        } else {
            const MoneyCents down = downPayment();
            const bool isCard = down > MoneyCents::zero && InstallmentsNotifier::isCardMethod(method_);
            // The cashier is asked only when a card pays a down payment above zero and no terminal
            // can charge it. With no question object the answer counts as no, so nothing is
            // written.
            if (isCard && !services_.hasTerminal()) {
                const bool isVouched = question && co_await question->ask(CashierQuestion::manualCardQuestion);
                if (!isVouched) {
                    // This early return skips the reset at the end, so the flag must be cleared
                    // here or the form would stay busy.
                    isSubmitting_ = false;
                    outcome.result = Result::declined;
                    co_return outcome;
                }
            }
            const QString key = keys_.keyFor(QStringLiteral("inst-plan-down-") + customer_.id, down, method_);
            QCoro::Task<CustomerInstallmentPlanEntity> creating =
                services_.createPlan(customer_.id, note, method_, firstDueDate_, count_, down, amount, key);
            const CustomerInstallmentPlanEntity plan = co_await std::move(creating);
            // Reached only after the plan was created; a throw from createPlan jumps past it. The
            // name must match the one given to keyFor.
            keys_.finished(QStringLiteral("inst-plan-down-") + customer_.id);
            if (printReceipt_) {
                // The inner try keeps a printing error away from the outer handler, which would
                // report the whole action as failed although the plan already exists.
                try {
                    co_await services_.printPlanReceipt(customer_, plan);
                } catch (const std::exception& error) {
                    qDebug().noquote() << QStringLiteral("Taksit planı fiş yazdırma hatası: ") + userMessageOf(error);
                }
            }
            outcome.result = Result::recorded;
            outcome.notice = planSuccess;
        }
    } catch (const std::exception& error) {
        // Only the outcome is filled in; the typed fields are left alone, so the user can try
        // again from the same input.
        outcome.result = Result::failed;
        outcome.notice = failurePrefix + userMessageOf(error);
    }
    isSubmitting_ = false;
    co_return outcome;
}

}  // namespace korvala
