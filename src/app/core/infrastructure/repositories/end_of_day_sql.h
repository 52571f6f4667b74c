#pragma once

#include <QString>

#include "infrastructure/repositories/end_of_day_reading.h"
#include "infrastructure/repositories/end_of_day_repository.h"
#include "infrastructure/repositories/end_of_day_words.h"

// The counter-sale filter the sales and totals reads share, and the ledger card test of the
// order and account reads.
namespace korvala::end_of_day {

// A counter sale: not cancelled, not a refund receipt. A refund receipt: a sale row that gave
// money back. No row is both.
inline const QString kCounterSaleCondition = QStringLiteral(
    "LOWER(COALESCE(s.status, '')) NOT IN ('cancelled', 'iptal', 'refund') "
    "AND (s.receipt_no IS NULL OR s.receipt_no NOT LIKE 'REF-%')");
inline const QString kRefundReceiptCondition =
    QStringLiteral("(LOWER(COALESCE(s.status, '')) = 'refund' OR s.receipt_no LIKE 'REF-%')");

// A counter sale of the day (legacy: not deleted).
inline QString legacyCounterSaleFilter(const DayBounds& day, DbArguments& arguments) {
    return kCounterSaleCondition + QStringLiteral(" AND COALESCE(s.is_deleted, 0) = 0 AND ") +
           day.filter(QStringLiteral("s.created_at"), arguments);
}
inline QString coreCounterSaleFilter(const DayBounds& day, DbArguments& arguments) {
    return kCounterSaleCondition + QStringLiteral(" AND ") + day.filter(QStringLiteral("s.created_at"), arguments);
}

struct EndOfDayStatement {
    QString sql;
    DbArguments arguments;
};

// The orders delivered in `day`, newest first. The day is the delivery day as
// `idx_orders_delivery_day` holds it (the same expression, so a period reads its range of the index
// instead of every order).
inline EndOfDayStatement deliveredOrdersStatement(bool core, const DayBounds& day) {
    EndOfDayStatement statement;
    const QString onDay = day.filter(QStringLiteral("COALESCE(o.actual_delivery_date, o.updated_at, o.created_at)"), statement.arguments);
    statement.sql = QStringLiteral("SELECT o.id, o.order_number, COALESCE(c.name, '%1') AS customer_name, COALESCE(%2, 0) AS total, "
                                   "o.actual_delivery_date, o.updated_at, o.created_at FROM orders o "
                                   "LEFT JOIN customers c ON c.id = o.customer_id WHERE COALESCE(o.is_deleted, 0) = 0 "
                                   "AND LOWER(COALESCE(o.status, '')) IN ('delivered', 'completed', 'teslim') AND %3 "
                                   "ORDER BY COALESCE(o.actual_delivery_date, o.updated_at) DESC")
                        .arg(kGeneralCustomer, core ? QStringLiteral("o.total_amount_cents") : QStringLiteral("o.total_amount"), onDay);
    return statement;
}

// A core ledger payment is card or cash by its method tag; only an untagged one is judged by the
// words of its description.
inline bool paidByCard(const LedgerTags& tags, const QString& description, bool posCounts = false) {
    if (tags.method) return isCardWord(*tags.method);
    const QString lower = tags.shown.isEmpty() ? description.toLower() : tags.shown.toLower();
    return lower.contains(QStringLiteral("kart")) || lower.contains(QStringLiteral("card")) ||
           (posCounts && lower.contains(QStringLiteral("pos")));
}

}  // namespace korvala::end_of_day
