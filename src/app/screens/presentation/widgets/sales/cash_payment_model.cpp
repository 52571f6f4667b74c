/*
 * Edits one text from keypad input and turns it into a sum in kurus. No parsed amount is stored:
 * given() reads the text anew on each call, and the change and the test for a sufficient sum
 * follow from it. Both submit methods set one flag, after which edits and further confirmations do
 * nothing.
 */
#include "presentation/widgets/sales/cash_payment_model.h"

#include <algorithm>
#include <cmath>

#include "domain/utils/turkish_number_parser.h"

namespace korvala {

MoneyCents CashPaymentModel::given() const {
    // The keypad's "." is its decimal point, never a thousands mark.
    return parseTurkishMoney(text_, false).value_or(MoneyCents::zero);
}

void CashPaymentModel::append(QChar character) {
    if (isSubmitted_) return;
    if (character == QLatin1Char('.') || character == QLatin1Char(',')) {
        if (text_.isEmpty()) {
            text_ = QStringLiteral("0.");
        } else if (!text_.contains(QLatin1Char('.'))) {
            text_ += QLatin1Char('.');
        }
        return;
    }
    // isDigit() also accepts decimal digits of other scripts; the second test leaves only 0 to 9.
    if (!character.isDigit() || character.unicode() > '9') return;
    const qsizetype point = text_.indexOf(QLatin1Char('.'));
    // In "12.34" the point is at 2 and 5 - 2 - 1 = 2 decimals follow, so another digit is dropped.
    if (point >= 0 && text_.size() - point - 1 >= 2) return;
    if (text_ == QLatin1String("0")) {
        text_ = character;
    } else {
        text_ += character;
    }
}

void CashPaymentModel::backspace() {
    if (!isSubmitted_ && !text_.isEmpty()) text_.chop(1);
}

void CashPaymentModel::clearAll() {
    if (!isSubmitted_) text_.clear();
}

void CashPaymentModel::choose(MoneyCents amount) {
    if (!isSubmitted_) text_ = textFormOf(amount);
}

std::optional<MoneyCents> CashPaymentModel::submit() {
    if (isSubmitted_) return std::nullopt;
    isSubmitted_ = true;
    // An empty field counts as paid exactly. A shortfall is not tested here but in enter().
    return hasInput() ? given() : due_;
}

std::optional<MoneyCents> CashPaymentModel::submitExact() {
    if (isSubmitted_) return std::nullopt;
    // Always two decimals, unlike textFormOf(): 4000 gives "40.00" and 3705 gives "37.05".
    text_ = QString::number(due_.value() / 100) + QLatin1Char('.') +
            QStringLiteral("%1").arg(due_.value() % 100, 2, 10, QLatin1Char('0'));
    isSubmitted_ = true;
    return due_;
}

std::optional<MoneyCents> CashPaymentModel::enter() {
    if (isSubmitted_ || !canComplete()) return std::nullopt;
    return submit();
}

std::vector<MoneyCents> CashPaymentModel::quickCashOptions(MoneyCents amountDue) {
    std::vector<MoneyCents> options;
    const std::int64_t due = amountDue.value();
    // The sums below stay far from overflow.
    if (due <= 0 || due > INT64_MAX / 2) return options;
    for (const std::int64_t note : {500, 1000, 2000, 5000, 10000, 20000, 50000}) {
        // Rounds up to a multiple of the note: 3780 with 500 gives 4279 / 500 = 8, so 4000.
        std::int64_t amount = (due + note - 1) / note * note;
        if (amount == due) amount += note;
        if (std::find(options.begin(), options.end(), MoneyCents(amount)) == options.end()) {
            options.emplace_back(amount);
        }
    }
    std::sort(options.begin(), options.end());
    // Cut after sorting, so the smallest sums stay: a due of 20000 yields seven and keeps 20500,
    // 21000, 22000, 25000 and 30000.
    if (options.size() > 5) options.resize(5);
    return options;
}

QString CashPaymentModel::textFormOf(MoneyCents amount) {
    const std::int64_t kurus = amount.value() % 100;
    if (kurus == 0) return QString::number(amount.value() / 100);
    return QString::number(amount.value() / 100) + QLatin1Char('.') +
           QStringLiteral("%1").arg(kurus, 2, 10, QLatin1Char('0'));
}

}  // namespace korvala
