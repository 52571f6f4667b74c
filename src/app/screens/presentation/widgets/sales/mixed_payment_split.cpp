/*
 * Turns the three typed texts and the total into amounts, a verdict and the texts built from them.
 * The constructor does all the reading and calculating once; the other methods only derive from
 * the stored values, so an object never changes its answer.
 */
#include "presentation/widgets/sales/mixed_payment_split.h"

#include <QRegularExpression>
#include <algorithm>

#include "config/number_formatting.h"
#include "domain/utils/turkish_number_parser.h"

namespace korvala {

// Members are initialised in declaration order, so result_ must stay declared after the amounts it
// reads. Note that calculate() takes card before cash.
MixedPaymentSplit::MixedPaymentSplit(MoneyCents total, bool hasCustomer, QString cash, QString card, QString debt)
    : total_(total),
      hasCustomer_(hasCustomer),
      cash_(readAmount(cash)),
      card_(readAmount(card)),
      debt_(hasCustomer ? readAmount(debt) : MoneyCents::zero),
      result_(MixedPaymentCalculator::calculate(card_, cash_, total_, debt_)) {}

// Empty text fails the pattern, as do "-5" and "12a", and gives zero; so does text the parser
// refuses.
MoneyCents MixedPaymentSplit::readAmount(const QString& text) {
    static const QRegularExpression admitted(QStringLiteral("^[\\d,.]+$"));
    const QString trimmed = text.trimmed();
    if (!admitted.match(trimmed).hasMatch()) return MoneyCents::zero;
    const std::optional<MoneyCents> value = parseTurkishMoney(trimmed);
    return value && !value->isNegative() ? *value : MoneyCents::zero;
}

// Leaves the field's own amount out and stops at zero: of ₺100,00 with ₺30,00 on card, cash gets
// ₺70,00; with ₺120,00 on card, nothing.
MoneyCents MixedPaymentSplit::remainderFor(Field field) const {
    const auto rest = [this](MoneyCents a, MoneyCents b) {
        const MoneyCents covered = a + b;
        return covered >= total_ ? MoneyCents::zero : total_ - covered;
    };
    switch (field) {
    case Field::cash: return rest(card_, debt_);
    case Field::card: return rest(cash_, debt_);
    case Field::debt: return rest(cash_, card_);
    }
    return MoneyCents::zero;
}

std::optional<QString> MixedPaymentSplit::quickFillText(Field field) const {
    // A one-kuruş rest is no chip: it fills nothing a cashier would type.
    const MoneyCents remainder = remainderFor(field);
    // Two kuruş is the smallest rest offered.
    if (remainder.value() <= 1) return std::nullopt;
    return NumberFormatting::kurusToEditable(remainder.value());
}

QString MixedPaymentSplit::confirmLine() const {
    const auto money = [](MoneyCents amount) { return NumberFormatting::kurusToTurkishCurrency(amount.value()); };
    QString line = money(cash_) + QStringLiteral(" N + ") + money(card_) + QStringLiteral(" K");
    if (hasCustomer_) line += QStringLiteral(" + ") + money(debt_) + QStringLiteral(" V");
    return line;
}

// An invalid split wins over a debt, so the debt tile appears only once the split is valid.
MixedPaymentSplit::Tile MixedPaymentSplit::thirdTile(bool isValid, MoneyCents remaining, MoneyCents debt) {
    if (!isValid) return {QStringLiteral("KALAN"), remaining, isPresent(remaining) ? QStringLiteral("Eksik") : QString()};
    if (isPresent(debt)) return {QStringLiteral("VADELİ BORÇ"), debt, QStringLiteral("Vadeli")};
    return {QStringLiteral("KALAN"), MoneyCents::zero, QStringLiteral("Tamam")};
}

}  // namespace korvala
