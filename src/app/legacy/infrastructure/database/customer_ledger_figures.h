#pragma once

#include <QString>
#include <cstdint>
#include <optional>

#include "platform/sqlite.h"

namespace korvala {

// Each customer's ledger figures summed in whole kuruş, so the account's cards, open debt and
// debt dates read a row instead of the whole ledger. Legacy files keep one row a customer in
// `customer_ledger_figures`; core files one row a customer, entry type, amount sign and refund
// tag in `customer_ledger_groups`, since core's open-debt rule is asked of one row per group;
// both keep each customer's debts by day in `customer_ledger_days` for the debt dates.
// Plain-SQL triggers add and take off each written row's share whoever writes it (the
// repositories, a pull, a migration, a statement run by hand); a row written over an existing
// id marks its customer, whose figures `ready` works out again before a read.
class CustomerLedgerFigures {
public:
    // Tables and triggers where missing or changed; then every figure is summed again from the
    // ledger, since writes may have gone unseen. Speed only: a failure is logged and the file
    // opens. True when it summed them again.
    static bool ensure(SqliteConnection& db);
    // Whether the file keeps the figures.
    static bool present(SqliteConnection& db);
    // Whether a reader may take the figures: they are kept and the customers marked since the
    // last read were summed again. Without them readers sum the ledger.
    static bool ready(SqliteConnection& db);
    // The stored time of the customer's oldest debt that `owedCents` still leaves unpaid, debts
    // being paid oldest first; none when nothing is owed. Walks the days newer than it and one
    // day's rows, from `customer_ledger_days`, so the figures must be ready.
    static std::optional<SqliteValue> oldestUnpaidDebtAt(SqliteConnection& db, const QString& customerId, std::int64_t owedCents);

    // A legacy posting's share of the open debt in kuruş (the open-debt rule), 0 for a removed
    // row or one with an amount kept as text, which the rule reads as the entity does.
    static QString legacyUnsettledCentsSql(const QString& alias = {});
    static QString legacyTextualSql(const QString& alias = {});
    // A core entry read whole by the open-debt rule: a refund carrying its figures in a tag.
    static QString coreTaggedRefundSql(const QString& alias = {});
    // Whether a core entry's type is a debit the debt dates weigh.
    static QString coreDebitTypesSql(const QString& alias = {});
};

}  // namespace korvala
