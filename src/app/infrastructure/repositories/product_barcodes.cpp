#include "infrastructure/repositories/product_barcodes.h"

#include <QRegularExpression>

namespace korvala::product_barcodes {

namespace {

bool allDigits(const QString& text) {
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    return digits.match(text).hasMatch();
}

}  // namespace

QString normalize(const QString& barcode) {
    QString text = barcode.trimmed();
    static const QRegularExpression spreadsheetNumber(QStringLiteral("^[0-9]+\\.0$"));
    if (spreadsheetNumber.match(text).hasMatch()) text.chop(2);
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
        if (normalized.size() == 12) equivalent = QStringLiteral("0") + normalized;
        if (normalized.size() == 13 && normalized.startsWith(QChar(u'0'))) equivalent = normalized.mid(1);
        if (!equivalent.isEmpty() && !candidates.contains(equivalent)) candidates.append(equivalent);
    }
    return candidates;
}

}  // namespace korvala::product_barcodes
