/*
 * Checks a new password against either of two rules in one pass each, gathering what it contains
 * and judging only at the end, so any miss gives the same full message. The ordinary rule takes
 * letters and digits of any script; the stronger one lists its own.
 */
#include "domain/utils/password_rule.h"

#include <QList>

namespace korvala {

std::optional<QString> passwordRuleError(const QString& password) {
    // Code points, so a letter outside the basic plane counts once.
    const QList<uint> characters = password.toUcs4();
    bool hasLetter = false;
    bool hasDigit = false;
    for (const uint c : characters) {
        if (QChar::isLetter(c)) hasLetter = true;
        if (QChar::isDigit(c)) hasDigit = true;
    }
    if (characters.size() < passwordMinimumLength || !hasLetter || !hasDigit) return passwordRuleText;
    return std::nullopt;
}

namespace {

bool isUpperLetter(QChar c) {
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || QStringView(u"ÇĞİÖŞÜ").contains(c);
}

bool isLowerLetter(QChar c) {
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || QStringView(u"çğıöşü").contains(c);
}

}  // namespace

std::optional<QString> strongPasswordRuleError(const QString& password) {
    bool hasUpper = false;
    bool hasLower = false;
    bool hasDigit = false;
    bool hasSymbol = false;
    for (const QChar c : password) {
        const bool isDigit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
        hasUpper = hasUpper || isUpperLetter(c);
        hasLower = hasLower || isLowerLetter(c);
        hasDigit = hasDigit || isDigit;
        // Whatever is not listed above counts as a symbol, so "é" does too.
        hasSymbol = hasSymbol || (!isUpperLetter(c) && !isLowerLetter(c) && !isDigit && !c.isSpace());
    }
    // Twelve units still meet the ordinary rule's eight characters: upper, lower and digit take
    // one unit each, and the nine left hold at least five characters even when paired.
    const bool isLongEnough = password.size() >= strongPasswordMinimumLength;
    if (!isLongEnough || !hasUpper || !hasLower || !hasDigit || !hasSymbol) return strongPasswordRuleText;
    return std::nullopt;
}

}  // namespace korvala
