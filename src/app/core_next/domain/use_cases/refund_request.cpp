/*
 * Builds the LIKE pattern that matches the refund numbers belonging to one receipt.
 */
#include "core_next/domain/use_cases/refund_request.h"

namespace korvala {

QString refundReceiptLikePattern(const QString& receiptNo) {
    QString escaped;
    for (const QChar character : receiptNo) {
        // SQLite has no default escape character, so the query must add ESCAPE '\'. Receipt "A_1"
        // gives "REF-A\_1-%".
        if (character == u'\\' || character == u'%' || character == u'_') escaped += u'\\';
        escaped += character;
    }
    return QStringLiteral("REF-") + escaped + QStringLiteral("-%");
}

}  // namespace korvala
