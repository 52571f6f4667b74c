#include "presentation/widgets/sales/cash_payment_model.h"

#include <algorithm>
#include <cmath>

namespace korvala {

double CashPaymentModel::given() const {
    bool isNumber = false;
    const double value = QString(text_).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&isNumber);
    return isNumber && std::isfinite(value) ? value : 0.0;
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
    if (!character.isDigit() || character.unicode() > '9') return;
    const qsizetype point = text_.indexOf(QLatin1Char('.'));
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

void CashPaymentModel::choose(double amount) {
    if (!isSubmitted_) text_ = textFormOf(amount);
}

std::optional<double> CashPaymentModel::submit() {
    if (isSubmitted_) return std::nullopt;
    isSubmitted_ = true;
    return hasInput() ? given() : due_;
}

std::optional<double> CashPaymentModel::submitExact() {
    if (isSubmitted_) return std::nullopt;
    text_ = QString::number(due_, 'f', 2);
    isSubmitted_ = true;
    return due_;
}

std::optional<double> CashPaymentModel::enter() {
    if (isSubmitted_ || (hasInput() && change() < -0.001)) return std::nullopt;
    return submit();
}

std::vector<double> CashPaymentModel::quickCashOptions(double amountDue) {
    std::vector<double> options;
    if (!(amountDue > 0)) return options;
    for (const double note : {5.0, 10.0, 20.0, 50.0, 100.0, 200.0, 500.0}) {
        double amount = std::ceil(amountDue / note) * note;
        if (std::abs(amount - amountDue) < 0.01) amount += note;
        if (std::find(options.begin(), options.end(), amount) == options.end()) options.push_back(amount);
    }
    std::sort(options.begin(), options.end());
    if (options.size() > 5) options.resize(5);
    return options;
}

QString CashPaymentModel::textFormOf(double amount) {
    return amount == std::floor(amount) ? QString::number(static_cast<long long>(amount))
                                        : QString::number(amount, 'f', 2);
}

}  // namespace korvala
