/*
 * Brings product codes to one canonical text, derives the 12 or 13 digit twin of a code, and
 * builds check-digited codes of its own from the clock. normalize is the base that
 * normalizeReadyCatalog and lookupCandidates build on. No state is kept between calls.
 */
#include "domain/services/barcode_standard.h"

#include <cstdlib>

#include "platform/timestamp.h"

namespace korvala {

// By hand: this runs on every scan.
bool BarcodeStandard::isAllDigits(const QString& text) {
    if (text.isEmpty()) return false;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9') return false;
    }
    return true;
}

// Digits weigh 1 and 3 in turn: "200000000001" sums to 2 + 1 * 3 = 5 and gives 5. The outer % 10
// turns the 10 of a round sum into 0.
int BarcodeStandard::ean13CheckDigit(const QString& firstTwelve) {
    if (firstTwelve.size() != 12 || !isAllDigits(firstTwelve)) return -1;
    int sum = 0;
    for (int index = 0; index < 12; ++index) {
        const int digit = firstTwelve[index].unicode() - u'0';
        sum += index % 2 == 0 ? digit : digit * 3;
    }
    return (10 - sum % 10) % 10;
}

QString BarcodeStandard::normalize(const QString& code) {
    QString text = code.trimmed();
    // Must run before the zero rule, which counts 13 characters: "0036000291452.0" becomes
    // "0036000291452", then "036000291452".
    if (text.endsWith(QLatin1String(".0")) && text.size() > 2 && isAllDigits(text.left(text.size() - 2))) text.chop(2);
    if (text.size() == 13 && text.startsWith(u'0') && isAllDigits(text)) text.remove(0, 1);
    return text;
}

QString BarcodeStandard::normalizeReadyCatalog(const QString& code) {
    const QString normalized = normalize(code);
    if (normalized.size() == 7 && isAllDigits(normalized)) return QStringLiteral("0") + normalized;
    return normalized;
}

std::optional<QString> BarcodeStandard::equivalent(const QString& code) {
    const QString text = code.trimmed();
    if (!isAllDigits(text)) return std::nullopt;
    if (text.size() == 12) return QStringLiteral("0") + text;
    if (text.size() == 13 && text.startsWith(u'0')) return text.mid(1);
    return std::nullopt;
}

// A blank code still yields one candidate, the empty text.
QStringList BarcodeStandard::lookupCandidates(const QString& code) {
    const QString raw = code.trimmed();
    const QString normalized = normalize(raw);
    QStringList candidates{normalized};
    if (!raw.isEmpty() && raw != normalized) candidates.append(raw);
    if (const std::optional<QString> other = equivalent(normalized); other && !candidates.contains(*other)) {
        candidates.append(*other);
    }
    return candidates;
}

QString BarcodeStandard::generateInternalEan13(const Clock& clock) {
    QString digits = QString::number(std::llabs(clock.now().microseconds()));
    // Padding or cutting to nine digits makes the body exactly twelve long; otherwise
    // ean13CheckDigit would return -1 and "-1" would be appended.
    digits = digits.size() < 9 ? digits.rightJustified(9, u'0') : digits.right(9);
    const QString body = QStringLiteral("200") + digits;
    return body + QString::number(ean13CheckDigit(body));
}

}  // namespace korvala
