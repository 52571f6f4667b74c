/*
 * Keeps a cart discount as three linked values: the text of the field, the amount limited to the
 * subtotal, and a flag that the typed value was too high. Typed text and presets become an amount
 * and pass through take(), which sets the amount and the flag together. Switching the mode keeps
 * the amount and rewrites the text instead.
 */
#include "presentation/widgets/sales/discount_model.h"

#include <QRegularExpression>
#include <algorithm>

#include "config/number_formatting.h"
#include "domain/utils/turkish_number_parser.h"

namespace korvala {

namespace {

// The field takes at most two decimals and "." or "," as the point, never thousands.
MoneyCents typedAmount(const QString& text) {
    // Text that does not parse, such as an empty field, counts as no discount rather than as an
    // error.
    return parseTurkishMoney(text, false).value_or(MoneyCents::zero);
}

}  // namespace

// A negative subtotal becomes zero, which also keeps the range in take() valid. If the existing
// discount is above the subtotal, the text shows it in full while the amount is limited and
// refusal() speaks up from the start.
DiscountModel::DiscountModel(MoneyCents currentDiscount, MoneyCents subtotal)
    : current_(currentDiscount), subtotal_(std::max(MoneyCents::zero, subtotal)) {
    take(currentDiscount);
    text_ = amountText(currentDiscount);
}

void DiscountModel::take(MoneyCents typed) {
    discount_ = std::clamp(typed, MoneyCents::zero, subtotal_);
    exceeds_ = typed > subtotal_;
}

MoneyCents DiscountModel::shareOfSubtotal(std::int64_t hundredths) const {
    // The 128-bit product cannot overflow. 15% of 9,99 is 999 * 1500 + 5000 = 1503500, which
    // divided by 10000 gives 150 kuruş.
    const __int128 share = (static_cast<__int128>(subtotal_.value()) * hundredths + 5000) / 10000;
    return share > subtotal_.value() ? MoneyCents(INT64_MAX) : MoneyCents(static_cast<std::int64_t>(share));
}

QString DiscountModel::refusal() const {
    if (!exceeds_) return {};
    if (mode_ == Mode::percentage) return QStringLiteral("İndirim oranı %100'ü aşamaz.");
    return QStringLiteral("İndirim sepet tutarını (") + NumberFormatting::kurusToTurkishCurrency(subtotal_.value()) +
           QStringLiteral(") aşamaz.");
}

QString DiscountModel::amountText(MoneyCents amount) {
    if (amount <= MoneyCents::zero) return {};
    const std::int64_t kurus = amount.value() % 100;
    QString text = QString::number(amount.value() / 100);
    // The kuruş are padded to two digits, so 1205 becomes "12,05" and not "12,5".
    if (kurus != 0) text += QLatin1Char(',') + QStringLiteral("%1").arg(kurus, 2, 10, QLatin1Char('0'));
    return text;
}

QString DiscountModel::filtered(const QString& text) {
    // Every part is optional, so the pattern always matches, if need be with an empty text;
    // "12,345" is cut to "12,34".
    static const QRegularExpression leading(QStringLiteral("^\\d*[\\.,]?\\d{0,2}"));
    return leading.match(text).captured(0);
}

void DiscountModel::setText(const QString& text) {
    text_ = filtered(text);
    const MoneyCents typed = typedAmount(text_);
    if (mode_ == Mode::fixedAmount) {
        take(typed);
        return;
    }
    // A percentage of two decimals reads as hundredths of a percent, like kuruş of a lira.
    const std::int64_t hundredths = typed.value();
    // Rates above 100% are caught before rounding could hide them: 100,01% of 10,00 would round
    // back to exactly 10,00.
    take(hundredths > 10000 ? MoneyCents(INT64_MAX) : shareOfSubtotal(hundredths));
}

void DiscountModel::setPreset(int percent) {
    mode_ = Mode::percentage;
    text_ = QString::number(percent);
    take(shareOfSubtotal(std::int64_t{percent} * 100));
}

void DiscountModel::setMode(Mode mode) {
    if (mode == mode_) return;
    mode_ = mode;
    // The field is rewritten from the limited amount, which the cart can take.
    exceeds_ = false;
    if (mode == Mode::percentage) {
        const std::int64_t sub = subtotal_.value();
        const std::int64_t off = discount_.value();
        // Rounds to a whole percent, halves up, and leaves the field empty when the subtotal is
        // zero, which also avoids dividing by it. discount_ stays as it was, so switching straight
        // back shows the same lira amount.
        text_ = sub > 0 && off > 0
                    ? QString::number(static_cast<std::int64_t>((static_cast<__int128>(off) * 200 + sub) / (2 * sub)))
                    : QString();
    } else {
        text_ = amountText(discount_);
    }
}

bool DiscountModel::isPresetHighlighted(int percent) const {
    return mode_ == Mode::percentage && text_ == QString::number(percent);
}

}  // namespace korvala
