/*
 * Builds the SQL condition that finds one receipt's refund rows, with its four arguments in
 * placeholder order.
 */
#include "core_next/domain/use_cases/refund_request.h"

namespace korvala {

QString refundReceiptLikePattern(const QString& receiptNo) {
    return QStringLiteral("REF-") + escapeLike(receiptNo) + QStringLiteral("-%");
}

QString earlierRefundsCondition() {
    return QStringLiteral("status = 'REFUND' AND (receipt_no = ? OR (receipt_no >= ? AND receipt_no < ? AND "
                          "receipt_no LIKE ? ESCAPE '\\'))");
}

// "." is the character right after "-", so receipt A1 searches from "REF-A1-" up to, but not
// including, "REF-A1.".
std::vector<SqliteValue> earlierRefundsArguments(const QString& receiptNo) {
    const QString exact = QStringLiteral("REF-") + receiptNo;
    return {exact, exact + QStringLiteral("-"), exact + QStringLiteral("."), refundReceiptLikePattern(receiptNo)};
}

}  // namespace korvala
