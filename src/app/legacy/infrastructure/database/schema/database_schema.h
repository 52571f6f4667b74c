#pragma once

#include <QString>

#include "platform/timestamp.h"

namespace korvala {

class SqliteConnection;

// The legacy schema at version 66: tables, indexes, views and the seed rows that belong to
// the schema itself. Statements run on the given connection and join its open transaction.
class DatabaseSchema {
public:
    static constexpr int kSchemaVersion = 66;

    // Every table, index and view in file order; seeds are written only when absent, so a
    // repeated run neither duplicates nor resets them. SQLite errors propagate.
    static void createTables(SqliteConnection& db, const Clock& clock = SystemClock::instance());
    // Drops and re-creates `v_financial_ledger` and `v_customer_ledger_effect`.
    static void createViews(SqliteConnection& db);
    // One CASE expression giving a posting's effect on its customer's balance in lira.
    // With an alias ("NEW", "OLD") every column is written as alias.column.
    static QString balanceEffectSql(const QString& alias = {});
    // A live posting's debit and credit in lira, as the ledger view gives them.
    static QString ledgerDebitSql(const QString& alias = {});
    static QString ledgerCreditSql(const QString& alias = {});
};

}  // namespace korvala
