/*
 * Derives customer balances in cents from the ledger rows. Debts count as negative and payments or
 * other credits as positive, so a customer who owes money has a balance below zero.
 * contributionSql() holds this sign rule once, and both the sum for one customer and the bulk
 * reconciliation build their SQL from it. The walk-in customer is left out of both.
 */
#include "core_next/infrastructure/database/ledger_balance_rule.h"

#include <QStringList>

#include "platform/sqlite.h"
#include "platform/timestamp.h"

namespace korvala {

namespace {

// Both lists are in upper case without underscores, the form contributionSql() gives entry_type
// before comparing; a name added in any other form would never match.
const char* const kDebitTypes[] = {"DEBIT", "DEBITSALE", "DEBT", "MANUALDEBT", "SALE", "DEBITADJUSTMENT"};
const char* const kCreditTypes[] = {"COLLECTION", "PAYMENT",      "CREDITCOLLECTION", "CREDITADJUSTMENT",
                                    "CANCELLATION", "REFUND", "CREDITREFUND"};

template <size_t N>
QString quotedList(const char* const (&names)[N]) {
    // The names go into the SQL text as they stand, so they must not contain a quote.
    QStringList quoted;
    for (const char* name : names) quoted << QStringLiteral("'%1'").arg(QString::fromLatin1(name));
    return quoted.join(QStringLiteral(", "));
}

std::int64_t nowMilliseconds() { return SystemClock::instance().now().epochMilliseconds(); }

}  // namespace

const QString LedgerBalanceRule::walkInCustomerId = QStringLiteral("walkin-customer");

// Gives the signed value of one ledger row as an SQL expression; the alias is needed when the
// query reads more than one table with these columns.
QString LedgerBalanceRule::contributionSql(const QString& alias) {
    const QString prefix = alias.isEmpty() ? QString() : alias + QLatin1Char('.');
    const QString normalized = QStringLiteral("UPPER(REPLACE(%1entry_type, '_', ''))").arg(prefix);
    // 'manual_debt' becomes MANUALDEBT and counts as minus its amount. A type in neither list, or
    // NULL, counts as 0. A debt of 5000 and a payment of 2000 thus sum to -3000.
    return QStringLiteral("CASE WHEN %1 IN (%2) THEN -%4amount_cents WHEN %1 IN (%3) THEN %4amount_cents ELSE 0 END")
        .arg(normalized, quotedList(kDebitTypes), quotedList(kCreditTypes), prefix);
}

std::int64_t LedgerBalanceRule::computeLedgerBalanceCents(SqliteConnection& executor, const QString& customerId) {
    const QString id = customerId.trimmed();
    // A blank id and the walk-in customer have no balance to compute, so the ledger is not read
    // for them.
    if (id.isEmpty() || id == walkInCustomerId) return 0;
    return executor
        .queryInt64(QStringLiteral("SELECT COALESCE(SUM(%1), 0) FROM ledger_entries WHERE customer_id = ?")
                        .arg(contributionSql()),
                    {id})
        .value_or(0);
}

// Stores a fresh sum of the whole ledger instead of adjusting the old figure, so calling it again
// cannot drift. For a blank or walk-in id it returns 0 and touches no row.
std::int64_t LedgerBalanceRule::recomputeAndPersistCustomerBalance(SqliteConnection& executor,
                                                                   const QString& customerId,
                                                                   std::optional<std::int64_t> nowMs) {
    const QString id = customerId.trimmed();
    if (id.isEmpty() || id == walkInCustomerId) return 0;
    const std::int64_t balance = computeLedgerBalanceCents(executor, id);
    executor.execute(QStringLiteral("UPDATE customers SET balance_cents = ?, updated_at = ? WHERE id = ?"),
                     {balance, nowMs.value_or(nowMilliseconds()), id});
    return balance;
}

int LedgerBalanceRule::reconcileAllCustomerBalancesFromLedger(SqliteConnection& connection,
                                                              std::optional<std::int64_t> nowMs) {
    // No part of the system writes these ids; a "debitSale" row beside the sale's own debit
    // row counts the same debt twice.
    connection.exec(QStringLiteral(
        "DELETE FROM ledger_entries WHERE id LIKE 'adj-zero-credit-%' OR id LIKE 'adj-del-zero-%' "
        "OR (entry_type = 'debitSale' AND reference_sale_id IS NOT NULL AND reference_sale_id <> '' "
        "AND EXISTS (SELECT 1 FROM ledger_entries other WHERE other.reference_sale_id = ledger_entries.reference_sale_id "
        "AND other.customer_id = ledger_entries.customer_id AND other.id <> ledger_entries.id "
        "AND UPPER(other.entry_type) IN ('DEBIT', 'SALE')));"));
    // Counted after the delete above. Without this stop, an empty ledger would make the update
    // below set the balance of every customer but the walk-in one to 0.
    if (connection.queryInt64(QStringLiteral("SELECT COUNT(*) FROM ledger_entries")).value_or(0) == 0) return 0;
    // The LEFT JOIN keeps customers without ledger rows, whose total becomes 0. IS NOT also treats
    // a NULL balance as different from the total, where <> would skip it, and balances that
    // already match keep their updated_at.
    return connection.execute(
        QStringLiteral("UPDATE customers SET balance_cents = sums.total, updated_at = ? "
                       "FROM (SELECT c.id AS customer_id, COALESCE(grouped.total, 0) AS total FROM customers c "
                       "LEFT JOIN (SELECT customer_id, SUM(%1) AS total FROM ledger_entries GROUP BY customer_id) grouped "
                       "ON grouped.customer_id = c.id) AS sums "
                       "WHERE customers.id = sums.customer_id AND customers.id <> ? "
                       "AND customers.balance_cents IS NOT sums.total")
            .arg(contributionSql()),
        {nowMs.value_or(nowMilliseconds()), walkInCustomerId});
}

}  // namespace korvala
