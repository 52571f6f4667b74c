#include "config/number_formatting.h"

#include <QByteArray>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "platform/turkish_locale.h"

namespace korvala {

namespace {

// The exact decimal expansion of |value|, rounded to `digits` decimals with ties away from
// zero (printf alone would round exact ties to even). Returns "123.45" or "123".
QString fixedAwayFromZero(double value, int digits) {
    // 1100 decimals hold every double's expansion exactly.
    std::vector<char> buffer(1500);
    std::snprintf(buffer.data(), buffer.size(), "%.1100f", std::abs(value));
    QByteArray text(buffer.data());
    const qsizetype point = text.indexOf('.');
    QByteArray whole = text.left(point);
    QByteArray fraction = text.mid(point + 1);
    const bool roundUp = fraction.size() > digits && fraction.at(digits) >= '5';
    fraction.truncate(digits);
    QByteArray all = whole + fraction;
    if (roundUp) {
        qsizetype i = all.size() - 1;
        while (i >= 0 && all.at(i) == '9') all[i--] = '0';
        if (i >= 0) {
            all[i] = static_cast<char>(all.at(i) + 1);
        } else {
            all.prepend('1');
        }
    }
    const qsizetype wholeLength = all.size() - digits;
    QString result = QString::fromLatin1(all.left(wholeLength));
    if (digits > 0) result += QLatin1Char('.') + QString::fromLatin1(all.mid(wholeLength));
    return result;
}

QString dropTrailingZeros(QString fixed) {
    if (!fixed.contains(QLatin1Char('.'))) return fixed;
    while (fixed.endsWith(QLatin1Char('0'))) fixed.chop(1);
    if (fixed.endsWith(QLatin1Char('.'))) fixed.chop(1);
    return fixed;
}

QString groupThousands(const QString& digits) {
    QString grouped;
    const qsizetype length = digits.size();
    for (qsizetype i = 0; i < length; ++i) {
        if (i > 0 && (length - i) % 3 == 0) grouped += QLatin1Char('.');
        grouped += digits.at(i);
    }
    return grouped;
}

// "1234.5" → "1.234,5".
QString toTurkishNotation(const QString& fixed) {
    const qsizetype point = fixed.indexOf(QLatin1Char('.'));
    if (point < 0) return groupThousands(fixed);
    return groupThousands(fixed.left(point)) + QLatin1Char(',') + fixed.mid(point + 1);
}

bool isZeroText(const QString& fixed) {
    return std::all_of(fixed.begin(), fixed.end(), [](QChar c) { return c == QLatin1Char('0') || c == QLatin1Char('.'); });
}

}  // namespace

QString NumberFormatting::toTurkishCurrency(double value, int decimalDigits) {
    if (!std::isfinite(value)) value = 0;
    const QString number = formatTurkishNumber(std::abs(value), std::clamp(decimalDigits, 0, 20));
    const bool negative = value < 0 && number.contains(QRegularExpression(QStringLiteral("[1-9]")));
    return (negative ? QStringLiteral("-₺") : QStringLiteral("₺")) + number.trimmed();
}

QString NumberFormatting::toTurkishQuantity(double value, int maxDigits) {
    if (!std::isfinite(value)) value = 0;
    QString fixed;
    if (value == std::floor(value)) {
        fixed = fixedAwayFromZero(value, 0);
    } else {
        fixed = dropTrailingZeros(fixedAwayFromZero(value, std::clamp(maxDigits, 0, 20)));
        // Never more than three decimals on screen, rounded the same way.
        const qsizetype point = fixed.indexOf(QLatin1Char('.'));
        if (point >= 0 && fixed.size() - point - 1 > 3) {
            fixed = dropTrailingZeros(fixedAwayFromZero(fixed.toDouble(), 3));
        }
    }
    const bool negative = value < 0 && !isZeroText(fixed);
    return (negative ? QStringLiteral("-") : QString()) + toTurkishNotation(fixed);
}

QString NumberFormatting::toTurkishFixed(double value, int decimalDigits) {
    if (!std::isfinite(value)) value = 0;
    const QString fixed = fixedAwayFromZero(value, std::clamp(decimalDigits, 0, 20));
    const bool negative = value < 0 && !isZeroText(fixed);
    return (negative ? QStringLiteral("-") : QString()) + toTurkishNotation(fixed);
}

QString NumberFormatting::typedToTurkish(const QString& typed) {
    static const QRegularExpression number(QStringLiteral("^\\d*([.,]\\d*)?$"));
    if (!number.match(typed).hasMatch()) return typed;
    QString fixed = typed;
    fixed.replace(QLatin1Char(','), QLatin1Char('.'));
    return toTurkishNotation(fixed);
}

QString NumberFormatting::kurusToTurkishCurrency(std::int64_t kurus) {
    // Below 2^53 kuruş the double holds the amount exactly; no till sees more.
    return toTurkishCurrency(static_cast<double>(kurus) / 100.0, 2);
}

}  // namespace korvala
