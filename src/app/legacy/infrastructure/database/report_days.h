#pragma once

#include <QString>

namespace korvala {

class SqliteConnection;

// The tables `report_days` (a local day's sale figures, one row a day, the same columns on both
// engines' files) and `report_days_dirty` (the days whose row no longer holds). Plain-SQL
// triggers mark the day of every sale, sale payment, ledger row and refund whoever writes it (the
// repositories, a pull, a migration, a statement run by hand); the report repository works the
// marked days out again before it reads, so a period sums a row a day instead of every sale.
class ReportDays {
public:
    // Tables and triggers where missing or changed; then every day with a sale is marked for a
    // rebuild (`report_days_rebuild`, which the start works out on a worker), since writes may have
    // gone unseen. Speed only: a failure is logged and the file opens. True when it marked every day.
    static bool ensure(SqliteConnection& db);
    // The local day ("yyyy-MM-dd") of a stored time in any of its forms; NULL for NULL.
    static QString daySql(const QString& column);
};

}  // namespace korvala
