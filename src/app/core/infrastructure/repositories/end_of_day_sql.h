#pragma once

#include <QString>

#include "infrastructure/repositories/end_of_day_repository.h"
#include "infrastructure/repositories/end_of_day_words.h"

// The counter-sale filter the sales and totals reads share, and the ledger card test of the
// order and account reads.
namespace korvala::end_of_day {

// A counter sale of the day: not cancelled, not a refund receipt, on the day (legacy: not deleted).
inline QString legacyCounterSaleFilter(const DayBounds& day, DbArguments& arguments) {
    return QStringLiteral("LOWER(COALESCE(s.status, '')) NOT IN ('cancelled', 'iptal', 'refund') "
                          "AND (s.receipt_no IS NULL OR s.receipt_no NOT LIKE 'REF-%') "
                          "AND COALESCE(s.is_deleted, 0) = 0 AND ") +
           day.filter(QStringLiteral("s.created_at"), arguments);
}
inline QString coreCounterSaleFilter(const DayBounds& day, DbArguments& arguments) {
    return QStringLiteral("LOWER(COALESCE(s.status, '')) NOT IN ('cancelled', 'iptal', 'refund') "
                          "AND (s.receipt_no IS NULL OR s.receipt_no NOT LIKE 'REF-%') AND ") +
           day.filter(QStringLiteral("s.created_at"), arguments);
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
