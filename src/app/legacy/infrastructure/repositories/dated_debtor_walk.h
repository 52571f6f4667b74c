#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace korvala {

class SqliteStatement;

namespace dated_debtor_walk {

// Whether this ledger row dates its customer; asked only of customers not dated yet.
using Settles = std::function<bool(const SqliteStatement& row)>;

// The ids of the page [offset, offset + limit) of debtors ordered by a debt date, then by
// balance ascending, from `walk`: debtors' ledger rows in that date's order, columns customer
// id, date, balance. A debtor's date is that of the first row `settles` accepts. The walk stops
// once the page and the ties of its last date are settled, so a page reads only the rows
// before its last date rather than every debtor's ledger. None when the page reaches past the
// dated debtors, a date is NULL, or the walk runs past its budget: the set-wide query answers.
std::optional<std::vector<QString>> pageIds(SqliteStatement& walk, int limit, int offset, const Settles& settles);

}  // namespace dated_debtor_walk
}  // namespace korvala
