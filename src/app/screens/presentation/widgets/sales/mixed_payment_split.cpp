#include "presentation/widgets/sales/mixed_payment_split.h"

#include <QRegularExpression>
#include <algorithm>

#include "config/number_formatting.h"
#include "domain/utils/turkish_number_parser.h"

namespace korvala {

MixedPaymentSplit::MixedPaymentSplit(double total, bool hasCustomer, QString cash, QString card, QString debt)
    : total_(total),
      hasCustomer_(hasCustomer),
      cash_(readAmount(cash)),
      card_(readAmount(card)),
      debt_(hasCustomer ? readAmount(debt) : 0.0),
      result_(MixedPaymentCalculator::calculate(card_, cash_, total_, debt_)) {}

double MixedPaymentSplit::readAmount(const QString& text) {
    static const QRegularExpression admitted(QStringLiteral("^[\\d,.]+$"));
    const QString trimmed = text.trimmed();
    if (!admitted.match(trimmed).hasMatch()) return 0.0;
    const std::optional<double> value = parseTurkishCurrency(trimmed);
    return value && *value >= 0 ? *value : 0.0;
}

double MixedPaymentSplit::paid() const { return result_.paidAmount(); }

double MixedPaymentSplit::remainderFor(Field field) const {
    switch (field) {
    case Field::cash: return std::max(0.0, total_ - card_ - debt_);
    case Field::card: return std::max(0.0, total_ - cash_ - debt_);
    case Field::debt: return std::max(0.0, total_ - cash_ - card_);
    }
    return 0.0;
}

std::optional<QString> MixedPaymentSplit::quickFillText(Field field) const {
    const double remainder = remainderFor(field);
    if (!(remainder > 0.01)) return std::nullopt;
    return QString::number(remainder, 'f', 2);
}

QString MixedPaymentSplit::confirmLine() const {
    QString line = NumberFormatting::toTurkishCurrency(cash_) + QStringLiteral(" N + ") +
                   NumberFormatting::toTurkishCurrency(card_) + QStringLiteral(" K");
    if (hasCustomer_) line += QStringLiteral(" + ") + NumberFormatting::toTurkishCurrency(debt_) + QStringLiteral(" V");
    return line;
}

MixedPaymentSplit::Tile MixedPaymentSplit::thirdTile(bool isValid, double remaining, double debt) {
    if (!isValid) return {QStringLiteral("KALAN"), remaining, isPresent(remaining) ? QStringLiteral("Eksik") : QString()};
    if (isPresent(debt)) return {QStringLiteral("VADELİ BORÇ"), debt, QStringLiteral("Vadeli")};
    return {QStringLiteral("KALAN"), 0.0, QStringLiteral("Tamam")};
}

}  // namespace korvala
