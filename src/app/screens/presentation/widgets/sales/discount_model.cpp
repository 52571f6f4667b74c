#include "presentation/widgets/sales/discount_model.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

#include "config/number_formatting.h"

namespace korvala {

DiscountModel::DiscountModel(double currentDiscount, double subtotal)
    : current_(currentDiscount), subtotal_(std::max(0.0, subtotal)) {
    take(currentDiscount);
    text_ = amountText(currentDiscount);
}

void DiscountModel::take(double typed) {
    discount_ = clamp(typed);
    exceeds_ = std::isfinite(typed) && std::llround(typed * 100.0) > std::llround(subtotal_ * 100.0);
}

QString DiscountModel::refusal() const {
    if (!exceeds_) return {};
    if (mode_ == Mode::percentage) return QStringLiteral("İndirim oranı %100'ü aşamaz.");
    return QStringLiteral("İndirim sepet tutarını (") + NumberFormatting::toTurkishCurrency(subtotal_) +
           QStringLiteral(") aşamaz.");
}

double DiscountModel::clamp(double amount) const {
    if (!std::isfinite(amount)) return 0.0;
    return std::clamp(amount, 0.0, subtotal_);
}

double DiscountModel::grandTotal() const { return std::max(0.0, subtotal_ - discount_); }

QString DiscountModel::amountText(double amount) {
    if (!(amount > 0)) return {};
    QString text = QString::number(amount, 'f', 2);
    if (text.endsWith(QLatin1String(".00"))) text.chop(3);
    return text;
}

QString DiscountModel::filtered(const QString& text) {
    static const QRegularExpression leading(QStringLiteral("^\\d*[\\.,]?\\d{0,2}"));
    return leading.match(text).captured(0);
}

void DiscountModel::setText(const QString& text) {
    text_ = filtered(text);
    bool isNumber = false;
    const double value = QString(text_).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&isNumber);
    const double number = isNumber ? value : 0.0;
    take(mode_ == Mode::percentage ? number / 100.0 * subtotal_ : number);
    if (mode_ == Mode::percentage && number > 100.0) exceeds_ = true;
}

void DiscountModel::setPreset(int percent) {
    mode_ = Mode::percentage;
    text_ = QString::number(percent);
    take(percent / 100.0 * subtotal_);
}

void DiscountModel::setMode(Mode mode) {
    if (mode == mode_) return;
    mode_ = mode;
    // The field is rewritten from the limited amount, which the cart can take.
    exceeds_ = false;
    if (mode == Mode::percentage) {
        text_ = subtotal_ > 0 && discount_ > 0 ? QString::number(std::lround(discount_ / subtotal_ * 100.0)) : QString();
    } else {
        text_ = amountText(discount_);
    }
}

bool DiscountModel::isPresetHighlighted(int percent) const {
    return mode_ == Mode::percentage && text_ == QString::number(percent);
}

}  // namespace korvala
