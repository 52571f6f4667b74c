#include "infrastructure/repositories/dated_debtor_walk.h"

#include <QSet>
#include <algorithm>

#include "platform/sqlite.h"

namespace korvala::dated_debtor_walk {

std::optional<std::vector<QString>> pageIds(SqliteStatement& walk, int limit, int offset, const Settles& settles) {
    struct Dated {
        QString id;
        int run = 0;  // which date, in walking order
        double balance = 0.0;
    };
    const auto need = static_cast<std::size_t>(std::max(0, offset)) + static_cast<std::size_t>(std::max(0, limit));
    if (need == 0) return std::vector<QString>{};
    // Past this many rows a ledger of long-paid debts would cost more than the set-wide query.
    const std::size_t budget = 64 * need + 4096;
    std::vector<Dated> dated;
    QSet<QString> datedIds;
    SqliteValue lastDate;
    int run = 0;
    std::size_t rows = 0;
    bool settled = false;
    while (walk.step()) {
        if (++rows > budget) return std::nullopt;
        if (walk.isNull(1)) return std::nullopt;
        const QString customer = walk.columnText(0);
        if (datedIds.contains(customer)) continue;
        const SqliteValue date = walk.columnValue(1);
        if (!dated.empty() && date != lastDate) {
            if (dated.size() >= need) {
                settled = true;
                break;
            }
        }
        if (!settles(walk)) continue;
        if (dated.empty() || date != lastDate) {
            ++run;
            lastDate = date;
        }
        datedIds.insert(customer);
        dated.push_back({customer, run, walk.columnDouble(2)});
    }
    if (!settled && dated.size() < need) return std::nullopt;
    // The walk keeps one date's debtors together; within a date the lower balance comes first.
    std::stable_sort(dated.begin(), dated.end(), [](const Dated& a, const Dated& b) {
        return a.run != b.run ? a.run < b.run : a.balance < b.balance;
    });
    std::vector<QString> ids;
    for (std::size_t i = static_cast<std::size_t>(std::max(0, offset)); i < need && i < dated.size(); ++i) {
        ids.push_back(dated[i].id);
    }
    return ids;
}

}  // namespace korvala::dated_debtor_walk
