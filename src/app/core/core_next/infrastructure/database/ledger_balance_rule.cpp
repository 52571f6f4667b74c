/*
 * Turns ledger entry types into signs and sums signed amounts into customer balances. The two name
 * lists feed both the SQL sign and the C++ sign functions, so a type added to a list changes sums
 * in the database and in memory together. One path sums and stores a single customer; the other
 * first deletes artefact rows, then corrects the customers in one UPDATE. The walk-in id is kept
 * out of both.
 */
#include "core_next/infrastructure/database/ledger_balance_rule.h"

#include <QStringList>

#include "platform/sqlite.h"
#include "platform/timestamp.h"

namespace korvala {

namespace {

// Names are kept upper-case and without underscores because types are folded that way before the
// comparison: "manual_debt" and "manualDebt" both meet "MANUALDEBT". An entry written here with an
// underscore or a lower-case letter could not match a folded type.
const char* const kDebitTypes[] = {"DEBIT", "DEBITSALE", "DEBT", "MANUALDEBT", "SALE", "DEBITADJUSTMENT"};
const char* const kCreditTypes[] = {"COLLECTION", "PAYMENT",      "CREDITCOLLECTION", "CREDITADJUSTMENT",
                                    "CANCELLATION", "REFUND", "CREDITREFUND"};

// Taking the array by reference keeps its length for the loop. Names go between the quotes
// unescaped, so they must contain no apostrophe.
template <size_t N>
QString quotedList(const char* const (&names)[N]) {
    QStringList quoted;
    for (const char* name : names) quoted << QStringLiteral("'%1'").arg(QString::fromLatin1(name));
    return quoted.join(QStringLiteral(", "));
}

std::int64_t nowMilliseconds() { return SystemClock::instance().now().epochMilliseconds(); }

}  // namespace

const QString LedgerBalanceRule::walkInCustomerId = QStringLiteral("walkin-customer");

// The result is pasted into a query, so the column is an identifier chosen by code, not a bound
// value. 'PAYMENT' gives 1 at the second WHEN; 'debitSale' misses both raw lists, folds to
// 'DEBITSALE' and gives -1 at the third. NULL makes no WHEN true and gives 0.
QString LedgerBalanceRule::signSql(const QString& entryTypeColumn) {
    const QString normalized = QStringLiteral("UPPER(REPLACE(%1, '_', ''))").arg(entryTypeColumn);
    // The writers' own spellings are matched as stored first: the text functions per row
    // cost more than the sum over a long ledger.
    return QStringLiteral("(CASE WHEN %1 IN (%3) THEN -1 WHEN %1 IN (%4) THEN 1 "
                          "WHEN %2 IN (%3) THEN -1 WHEN %2 IN (%4) THEN 1 ELSE 0 END)")
        .arg(entryTypeColumn, normalized, quotedList(kDebitTypes), quotedList(kCreditTypes));
}

int LedgerBalanceRule::signOf(const QString& entryType) {
    // This folds by Unicode rules, so "collectıon" with a dotless ı becomes "COLLECTION" and gives
    // 1 here, but 0 in signSql and storedSignOf.
    const QByteArray normalized = entryType.toUpper().remove(QLatin1Char('_')).toLatin1();
    for (const char* name : kDebitTypes) {
        if (normalized == name) return -1;
    }
    for (const char* name : kCreditTypes) {
        if (normalized == name) return 1;
    }
    return 0;
}

int LedgerBalanceRule::storedSignOf(QByteArrayView entryType) {
    QByteArray normalized;
    normalized.reserve(entryType.size());
    for (const char c : entryType) {
        // Bytes outside a-z pass unchanged, which keeps UTF-8 sequences whole and leaves a
        // non-ASCII spelling without a match, as in SQL.
        if (c != '_') normalized.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
    }
    for (const char* name : kDebitTypes) {
        if (normalized == name) return -1;
    }
    for (const char* name : kCreditTypes) {
        if (normalized == name) return 1;
    }
    return 0;
}

// SUM over no rows is NULL, which COALESCE turns into 0, so an unknown customer has balance 0 and
// is no error. A DEBIT of 5000 and a PAYMENT of 3000 give -5000 + 3000 = -2000: the customer owes
// 2000.
std::int64_t LedgerBalanceRule::computeLedgerBalanceCents(SqliteConnection& executor, const QString& customerId) {
    const QString id = customerId.trimmed();
    if (id.isEmpty() || id == walkInCustomerId) return 0;
    // Asked once per ledger entry written: the statement is kept by the connection.
    static const QString sql =
        QStringLiteral("SELECT COALESCE(SUM(amount_cents * %1), 0) AS balance FROM ledger_entries WHERE customer_id = ?")
            .arg(signSql(QStringLiteral("entry_type")));
    const std::optional<SqliteRow> row = executor.queryOneCached(sql, {id});
    return row ? row->int64Or(QStringLiteral("balance"), 0) : 0;
}

// The sum and the UPDATE are separate statements, so a caller that needs them to agree despite
// other writers holds a transaction around both. An id with no customers row updates nothing, yet
// its ledger sum is still returned.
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

// Two "debitSale" rows of one sale do not delete each other: the EXISTS needs a plain DEBIT or
// SALE row beside them. In the UPDATE, the LEFT JOIN gives customers without entries a total of 0,
// and IS NOT also catches a NULL balance. Rows already equal are skipped, so their updated_at
// stays and the returned count holds real changes only. The deletion and the UPDATE land together
// only inside a caller's transaction.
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
    // Counted after the deletion: when no entries remain, cached balances stay as they are instead
    // of all being set to 0 by the LEFT JOIN below.
    if (connection.queryInt64(QStringLiteral("SELECT COUNT(*) FROM ledger_entries")).value_or(0) == 0) return 0;
    // The sign is worked out once per distinct entry type rather than once per row: the text
    // functions dominated the cost on large ledgers.
    return connection.execute(
        QStringLiteral("WITH signs AS MATERIALIZED (SELECT entry_type, %1 AS sign "
                       "FROM (SELECT DISTINCT entry_type FROM ledger_entries)), "
                       "totals AS (SELECT l.customer_id, SUM(l.amount_cents * s.sign) AS total FROM ledger_entries l "
                       "JOIN signs s ON s.entry_type = l.entry_type GROUP BY l.customer_id) "
                       "UPDATE customers SET balance_cents = sums.total, updated_at = ? "
                       "FROM (SELECT c.id AS customer_id, COALESCE(t.total, 0) AS total FROM customers c "
                       "LEFT JOIN totals t ON t.customer_id = c.id) AS sums "
                       "WHERE customers.id = sums.customer_id AND customers.id <> ? "
                       "AND customers.balance_cents IS NOT sums.total")
            .arg(signSql(QStringLiteral("entry_type"))),
        {nowMs.value_or(nowMilliseconds()), walkInCustomerId});
}

}  // namespace korvala
