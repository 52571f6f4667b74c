/*
 * Reduces a scanned or imported barcode to one form and lists the other forms a lookup should try.
 */
#include "infrastructure/repositories/product_barcodes.h"


namespace korvala::product_barcodes {

namespace {

// By hand on the scan path; the texts are trimmed, so no trailing newline needs care.
bool allDigits(QStringView text) {
    // Empty text is no number, so ".0" alone is not shortened to nothing.
    if (text.isEmpty()) return false;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9') return false;
    }
    return true;
}

}  // namespace

QString normalize(const QString& barcode) {
    QString text = barcode.trimmed();
    // "123.0" as a spreadsheet writes a number.
    if (text.endsWith(QLatin1String(".0")) && allDigits(QStringView(text).chopped(2))) text.chop(2);
    // Runs after the ".0" is gone, as the length counts: "0123456789012.0" first becomes 13
    // digits, then "123456789012".
    if (text.size() == 13 && text.startsWith(QChar(u'0')) && allDigits(text)) text.remove(0, 1);
    return text;
}

QStringList lookupCandidates(const QString& barcode) {
    const QString trimmed = barcode.trimmed();
    const QString normalized = normalize(trimmed);
    QStringList candidates{normalized};
    if (!trimmed.isEmpty() && trimmed != normalized) candidates.append(trimmed);
    if (allDigits(normalized)) {
        QString equivalent;
        // "123456789012" also yields "0123456789012"; when that was the scanned text it is already
        // listed and not added twice.
        if (normalized.size() == 12) equivalent = QStringLiteral("0") + normalized;
        if (normalized.size() == 13 && normalized.startsWith(QChar(u'0'))) equivalent = normalized.mid(1);
        if (!equivalent.isEmpty() && !candidates.contains(equivalent)) candidates.append(equivalent);
    }
    return candidates;
}

}  // namespace korvala::product_barcodes
