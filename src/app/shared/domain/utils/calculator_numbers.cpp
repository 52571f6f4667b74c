/*
 * Wraps the shared Turkish number reader, number formatter and money helpers in the rules of a
 * calculator field, where a bad input becomes 0, "0" or no value instead of an error. The
 * functions hold no state and can be called in any order; formatInputNumber and parseTurkishNumber
 * are a pair, so the notation one writes must stay readable to the other.
 */
#include "domain/utils/calculator_numbers.h"

#include <cmath>

#include "config/number_formatting.h"
#include "domain/utils/safe_money.h"
#include "domain/utils/turkish_number_parser.h"
#include "platform/errors.h"

namespace korvala::calculator {

double parseTurkishNumber(const QString& text) {
    // The shared amount reader already drops blanks and reads the thousands point; only its
    // misses and negatives differ here.
    const std::optional<double> value = parseTurkishCurrency(text);
    if (!value || !std::isfinite(*value) || *value < 0) return 0;
    return *value;
}

QString formatInputNumber(double value, int maxDigits) {
    if (!std::isfinite(value) || value <= 0) return QStringLiteral("0");
    QString text = NumberFormatting::toTurkishFixed(value, maxDigits < 0 ? 0 : maxDigits);
    text.remove(QLatin1Char('.'));
    // Zeros are dropped only behind a comma: "1250,50" becomes "1250,5" and "1250,00" becomes
    // "1250", while a whole "1250" without this test would shrink to "125".
    if (text.contains(QLatin1Char(','))) {
        while (text.endsWith(QLatin1Char('0'))) text.chop(1);
        if (text.endsWith(QLatin1Char(','))) text.chop(1);
    }
    return text;
}

QString formatWeightSmart(double grams) {
    if (grams >= 1000) return NumberFormatting::toTurkishQuantity(grams / 1000, 3) + QStringLiteral(" kg");
    return NumberFormatting::toTurkishQuantity(grams, 1) + QStringLiteral(" g");
}

QString formatPercent(double value) {
    return QStringLiteral("%") + NumberFormatting::toTurkishQuantity(value, 2);
}

QString formatGrams(double grams) {
    return NumberFormatting::toTurkishQuantity(grams, 1) + QStringLiteral(" g");
}

double cleanNonNegative(double value) {
    return std::isfinite(value) && value > 0 ? value : 0;
}

double round2(double value) { return SafeMoney::round2(value); }

std::optional<MoneyCents> timesOrNone(MoneyCents money, double factor) {
    try {
        return money * factor;
    } catch (const ArgumentError&) {
        return std::nullopt;  // past the kuruş range: no figure rather than a wrong one
    }
}

}  // namespace korvala::calculator
