/*
 * Screens typed contact details by shape alone; each check trims its own copy of the text and
 * gives up at the first thing that breaks its rule.
 */
#include "domain/utils/contact_checks.h"

namespace korvala {

bool isPlausibleEmail(const QString& typed) {
    const QString text = typed.trimmed();
    const qsizetype at = text.indexOf(QLatin1Char('@'));
    // Covers a missing "@" (-1), one with nothing before it (0) and a second one further on.
    if (at <= 0 || at != text.lastIndexOf(QLatin1Char('@'))) return false;
    for (const QChar c : text) {
        if (c.isSpace()) return false;
    }
    const QString domain = text.mid(at + 1);
    const qsizetype dot = domain.lastIndexOf(QLatin1Char('.'));
    // "a@b." and "a@.b" name no host.
    return dot > 0 && dot < domain.size() - 1 && !domain.contains(QStringLiteral(".."));
}

bool isPlausiblePhone(const QString& typed) {
    const QString text = typed.trimmed();
    int digits = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            ++digits;
        } else if (c == QLatin1Char('+')) {
            // The index counts from the trimmed text, so "+90 (532)" may go on while "(+90" fails.
            if (i != 0) return false;
        } else if (c != QLatin1Char(' ') && c != QLatin1Char('-') && c != QLatin1Char('(') && c != QLatin1Char(')')) {
            return false;
        }
    }
    return digits >= 10 && digits <= 15;
}

}  // namespace korvala
