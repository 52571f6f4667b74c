/*
 * Reads a typed number in stages: currency marks and blanks are stripped, a sign is taken off, the
 * remaining characters are checked, the separators are rewritten to one decimal point, and
 * from_chars converts the result. Each stage may end in an empty optional, and no partial number
 * is returned. The currency and money readers are thin layers over this path that differ in how
 * they read a lone dot and in the type they return.
 */
#include "domain/utils/turkish_number_parser.h"

#include <QRegularExpression>
#include <QStringList>
#include <cmath>
#include <charconv>

#include "platform/errors.h"

namespace korvala {

namespace {

// The first group has one to three digits and each later one exactly three: "1.234.567" passes,
// "12.34.567" does not.
bool isGroupedThousands(const QStringList& pieces) {
    if (pieces.size() < 2) return false;
    if (pieces.first().isEmpty() || pieces.first().size() > 3) return false;
    for (qsizetype i = 1; i < pieces.size(); ++i) {
        if (pieces.at(i).size() != 3) return false;
    }
    return true;
}

QString cleaned(QString text) {
    static const QRegularExpression tlWord(QStringLiteral("\\btl\\b"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    // Without the Unicode properties option \s does not match a no-break space, so it is made a
    // plain one first.
    text.replace(QChar(0x00A0), QChar(u' '));
    text.remove(QStringLiteral("₺"));
    // The word must go while the blanks still stand: once "100 TL" were joined to "100TL", there
    // would be no word boundary before TL to match.
    text.remove(tlWord);
    text.remove(blanks);
    return text.trimmed();
}

// Rewrites the separators to one decimal point; empty when they do not form a number.
std::optional<QString> withDecimalPoint(const QString& body, bool singleDotGroupsThousands) {
    const bool hasComma = body.contains(QChar(u','));
    const bool hasDot = body.contains(QChar(u'.'));
    if (hasComma && hasDot) {
        // The separator that comes last is the decimal mark and the other one groups: "1.250,50"
        // and "1,250.50" both become 1250.50. A decimal mark may occur only once.
        const QChar mark = body.lastIndexOf(QChar(u',')) > body.lastIndexOf(QChar(u'.')) ? QChar(u',') : QChar(u'.');
        if (body.count(mark) > 1) return std::nullopt;
        QString result = body;
        if (mark == QChar(u',')) {
            result.remove(QChar(u'.'));
            result.replace(QChar(u','), QChar(u'.'));
        } else {
            result.remove(QChar(u','));
        }
        return result;
    }
    if (hasComma) {
        const QStringList pieces = body.split(QChar(u','));
        // A single comma is a decimal mark whatever follows it, so "1,250" is 1.25; only two or
        // more commas can group, as in "1,250,000".
        if (pieces.size() == 2) return pieces.join(QChar(u'.'));
        if (!isGroupedThousands(pieces)) return std::nullopt;
        return pieces.join(QString());
    }
    if (hasDot) {
        const QStringList pieces = body.split(QChar(u'.'));
        if (pieces.size() >= 3) {
            if (!isGroupedThousands(pieces)) return std::nullopt;
            return pieces.join(QString());
        }
        const QString& before = pieces.at(0);
        const QString& after = pieces.at(1);
        // "1.250" becomes 1250 when the caller asks for it. A leading "0" or nothing before the
        // dot cannot be a thousands group, so "0.250" and ".250" stay fractions.
        if (singleDotGroupsThousands && !before.isEmpty() && before.size() <= 3 && before != QStringLiteral("0") &&
            after.size() == 3) {
            return before + after;
        }
        return body;
    }
    return body;
}

}  // namespace

std::optional<double> parseTurkishDouble(const std::optional<QString>& input,
                                         bool treatSingleDotThreeDigitsAsThousands) {
    if (!input) return std::nullopt;
    QString text = cleaned(*input);
    if (text.isEmpty()) return std::nullopt;

    bool negative = false;
    // One sign is taken off here, so a second one, as in "--5", fails the character check below.
    if (text.startsWith(QChar(u'+')) || text.startsWith(QChar(u'-'))) {
        negative = text.startsWith(QChar(u'-'));
        text.remove(0, 1);
        if (text.isEmpty()) return std::nullopt;
    }
    // Also keeps out forms that from_chars would accept, such as "1e5", "inf" and "nan".
    for (const QChar c : text) {
        if (!(c.unicode() >= u'0' && c.unicode() <= u'9') && c != QChar(u'.') && c != QChar(u',')) {
            return std::nullopt;
        }
    }
    const std::optional<QString> decimal = withDecimalPoint(text, treatSingleDotThreeDigitsAsThousands);
    if (!decimal) return std::nullopt;
    // A lone separator (or none at all) carries no digit.
    if (decimal->count(QChar(u'.')) > 1 || QString(*decimal).remove(QChar(u'.')).isEmpty()) return std::nullopt;

    // from_chars, unlike strtod, ignores the process locale (Qt sets it from the environment).
    const QByteArray ascii = (negative ? QStringLiteral("-") : QString()).append(*decimal).toLatin1();
    double value = 0.0;
    const char* last = ascii.constData() + ascii.size();
    const auto [end, error] = std::from_chars(ascii.constData(), last, value);
    // The whole text must be consumed; a number too large for a double comes back as an error and
    // counts as a miss.
    if (error != std::errc() || end != last || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<double> parseTurkishCurrency(const std::optional<QString>& text) {
    return parseTurkishDouble(text, true);
}

std::optional<MoneyCents> parseTurkishMoney(const std::optional<QString>& text,
                                            bool treatSingleDotThreeDigitsAsThousands) {
    const std::optional<double> lira = parseTurkishDouble(text, treatSingleDotThreeDigitsAsThousands);
    if (!lira) return std::nullopt;
    try {
        return MoneyCents::fromLira(*lira);
    } catch (const ArgumentError&) {
        return std::nullopt;  // too large for kuruş: as unreadable as letters
    }
}

}  // namespace korvala
