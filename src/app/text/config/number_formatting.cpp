#include "config/number_formatting.h"

#include <QByteArray>
#include <QRegularExpression>
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "platform/turkish_locale.h"

namespace korvala {

namespace {

// The exact decimal expansion of |value|, rounded to `digits` decimals with ties away from
// zero (printf alone would round exact ties to even). Returns "123.45" or "123".
QString fixedAwayFromZero(double value, int digits) {
    // A double is M·2^(exponent−53) with a 53-bit M, so its expansion ends within 53 − exponent
    // decimals: asking for no more keeps it exact while a kilogram needs some 45 digits, not 1100.
    int exponent = 0;
    std::frexp(value, &exponent);
    const int precision = std::clamp(53 - exponent, digits + 1, 1100);
    std::array<char, 1500> buffer{};
    // Exact like printf's, without its long arithmetic.
    char* const end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), std::abs(value), std::chars_format::fixed, precision).ptr;
    char* const point = std::find(buffer.data(), end, '.');
    char* const cut = point + 1 + digits;
    const bool roundUp = cut < end && *cut >= '5';
    // The whole part and the kept decimals; a carry past the first digit adds one ("9.99" → "10.0").
    QByteArray all(buffer.data(), point - buffer.data());
    all.append(point + 1, digits);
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
    QString result = QString::fromLatin1(all.constData(), wholeLength);
    if (digits > 0) {
        result += QLatin1Char('.');
        result += QLatin1String(all.constData() + wholeLength, digits);
    }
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
    static const QRegularExpression nonZero(QStringLiteral("[1-9]"));
    const bool negative = value < 0 && number.contains(nonZero);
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

QString NumberFormatting::kurusToEditable(std::int64_t kurus) {
    // Unsigned, so the most negative kuruş count has a magnitude too.
    const std::uint64_t magnitude = kurus < 0 ? 0 - static_cast<std::uint64_t>(kurus) : static_cast<std::uint64_t>(kurus);
    const std::uint64_t fraction = magnitude % 100;
    return (kurus < 0 ? QStringLiteral("-") : QString()) + QString::number(magnitude / 100) + QLatin1Char(',') +
           QChar(char16_t(u'0' + fraction / 10)) + QChar(char16_t(u'0' + fraction % 10));
}

QString NumberFormatting::quantityToEditable(double value, int maxDigits) {
    if (!std::isfinite(value)) value = 0;
    QString fixed = dropTrailingZeros(fixedAwayFromZero(value, std::clamp(maxDigits, 0, 20)));
    const bool negative = value < 0 && !isZeroText(fixed);
    fixed.replace(QLatin1Char('.'), QLatin1Char(','));
    return (negative ? QStringLiteral("-") : QString()) + fixed;
}

QString NumberFormatting::kurusToTurkishCurrency(std::int64_t kurus) {
    // Below 10^15 kuruş the lira double is within 0.001 of the amount, so the general form
    // writes exactly its digits: written here without the locale, as long lists format thousands.
    constexpr std::int64_t exactBelow = 1'000'000'000'000'000;
    if (kurus <= -exactBelow || kurus >= exactBelow) return toTurkishCurrency(static_cast<double>(kurus) / 100.0, 2);
    const std::int64_t magnitude = kurus < 0 ? -kurus : kurus;
    const std::int64_t fraction = magnitude % 100;
    QString text = kurus < 0 ? QStringLiteral("-₺") : QStringLiteral("₺");
    text += groupThousands(QString::number(magnitude / 100));
    text += QLatin1Char(',');
    text += QChar(char16_t(u'0' + fraction / 10));
    text += QChar(char16_t(u'0' + fraction % 10));
    return text;
}

}  // namespace korvala
