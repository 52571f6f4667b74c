/*
 * Builds the SQL text that lists, filters and orders customers, and applies matching filters and
 * orders in memory to rows already read. The SQL pieces are meant to be joined: they share the
 * alias c for customers, and the date columns the select produces are the ones the order-by text
 * and the row comparators read by name. Balances are signed, negative for a debt and positive for
 * a credit. The summary functions turn stored balances into whole cents before adding them, then
 * count the escrow on top.
 */
#include "infrastructure/repositories/customer_queries.h"

#include <algorithm>
#include <cmath>

#include "domain/repositories/base_repository.h"
#include "domain/utils/safe_money.h"

namespace korvala::customer_queries {

namespace {

// The SQL below spells this margin out as 0.009, so both must change together or a customer could
// pass the query and fail the in-memory filter. A balance of -0.009 is still clear, while -0.01 is
// a debt.
constexpr double settled = 0.009;

double balanceOf(const Json& row) { return map_read::number(row, "balance"); }
double escrowOf(const Json& row) { return map_read::number(row, "escrow_remaining_kg"); }
QString nameOf(const Json& row) { return map_read::text(row, "name"); }
QString dateOf(const Json& row, const char* key) { return map_read::text(row, key); }

// Lower is better: name start, name part, email start, email part, no match. Only the row's side
// is lower-cased, so the query must arrive folded. An empty query gives every row 0, because every
// string starts with the empty one.
int matchLevel(const Json& row, const QString& query) {
    const QString name = nameOf(row).toLower();
    const QString email = map_read::text(row, "email").toLower();
    if (name.startsWith(query)) return 0;
    if (name.contains(query)) return 1;
    if (email.startsWith(query)) return 2;
    if (email.contains(query)) return 3;
    return 4;
}

// Debtors with a dated debt first; among them by date (ascending or descending); then balance.
bool datedDebtLess(const Json& a, const Json& b, const char* key, bool ascending) {
    const QString dateA = dateOf(a, key);
    const QString dateB = dateOf(b, key);
    // A date counts only while the customer still owes, so a row in credit with an old debt date
    // sorts among the undated.
    const bool datedA = balanceOf(a) < -settled && !dateA.isEmpty();
    const bool datedB = balanceOf(b) < -settled && !dateB.isEmpty();
    if (datedA != datedB) return datedA;
    // Dates are compared as text, which is chronological only while they share one format that
    // sorts that way.
    if (datedA && dateA != dateB) return ascending ? dateA < dateB : dateA > dateB;
    return balanceOf(a) < balanceOf(b);
}

// Ascending puts balances 20, -10, -50 in the order -50, -10, 20; descending gives -10, -50, 20.
// Debtors lead either way, and only the order inside each group turns.
bool debtorsFirstLess(const Json& a, const Json& b, bool ascending) {
    const bool debtorA = balanceOf(a) < -settled;
    const bool debtorB = balanceOf(b) < -settled;
    if (debtorA != debtorB) return debtorA;
    return ascending ? balanceOf(a) < balanceOf(b) : balanceOf(a) > balanceOf(b);
}

}  // namespace

namespace {

// Each customer's oldest debt the later payments have not covered, as "oldest".
QString oldestDebtCtes() {
    // Credits pay the oldest debts first. With debts of 100 and then 50 and credits of 120, the
    // running debt is 100, then 150; the second is the first above 120.001, so its date is the
    // answer. The id breaks ties between equal times, which keeps the running sum repeatable, and
    // the 0.001 absorbs floating-point residue. A customer whose debts are all covered has no row
    // here.
    return QStringLiteral(
        "effects AS ("
        "SELECT id, customer_id, created_at, "
        "CASE WHEN balance_effect < 0 THEN -balance_effect ELSE 0.0 END AS debt_increase, "
        "CASE WHEN balance_effect > 0 THEN balance_effect ELSE 0.0 END AS credit_increase "
        "FROM v_customer_ledger_effect), "
        "credits AS (SELECT customer_id, SUM(credit_increase) AS total_credit FROM effects GROUP BY customer_id), "
        "debts AS (SELECT customer_id, created_at, SUM(debt_increase) OVER (PARTITION BY customer_id "
        "ORDER BY created_at ASC, id ASC ROWS UNBOUNDED PRECEDING) AS cumulative_debt "
        "FROM effects WHERE debt_increase > 0), "
        "oldest AS (SELECT d.customer_id, MIN(d.created_at) AS oldest_debt_date FROM debts d "
        "LEFT JOIN credits cr ON cr.customer_id = d.customer_id "
        "WHERE d.cumulative_debt > COALESCE(cr.total_credit, 0) + 0.001 GROUP BY d.customer_id)");
}

// Each customer's newest debt, as "latest".
QString latestDebtCte() {
    // Payments play no part here: a debt long since paid still gives the latest date, and the
    // order-by text checks the balance itself.
    return QStringLiteral(
        "latest AS (SELECT customer_id, MAX(created_at) AS latest_debt_date FROM financial_transactions "
        "WHERE debt_amount > 0 AND COALESCE(is_deleted, 0) = 0 GROUP BY customer_id)");
}

}  // namespace

QString datedCustomerQuery(const QString& where, const QString& extraColumns) {
    // The left joins keep customers without any debt, with null dates. The text after WHERE comes
    // straight from the caller, so it cannot be empty. Passing all pieces to one arg call replaces
    // them in a single pass, so a percent sign inside one piece is not taken for a placeholder.
    return QStringLiteral(
               "WITH %1, %2 "
               "SELECT c.*, o.oldest_debt_date AS oldest_debt_date, l.latest_debt_date AS latest_debt_date%3 "
               "FROM customers c LEFT JOIN oldest o ON o.customer_id = c.id "
               "LEFT JOIN latest l ON l.customer_id = c.id WHERE %4")
        .arg(oldestDebtCtes(), latestDebtCte(),
             extraColumns.isEmpty() ? QString() : QStringLiteral(", ") + extraColumns, where);
}

QString datedPageIdSelect(CustomerSortOption sort) {
    // Every sort other than oldestDebt gets the latest date. Both texts end in a space, ready for
    // the caller's WHERE, and name their date column as orderBy expects.
    if (sort == CustomerSortOption::oldestDebt) {
        return QStringLiteral("WITH %1 SELECT c.id, o.oldest_debt_date AS oldest_debt_date FROM customers c "
                              "LEFT JOIN oldest o ON o.customer_id = c.id ")
            .arg(oldestDebtCtes());
    }
    return QStringLiteral("WITH %1 SELECT c.id, l.latest_debt_date AS latest_debt_date FROM customers c "
                          "LEFT JOIN latest l ON l.customer_id = c.id ")
        .arg(latestDebtCte());
}

// Correlated with the outer c.id, so it fits only a select where customers is aliased c. No
// matching escrow gives 0 instead of null, and a null status counts as active.
QString escrowFigureColumn() {
    return QStringLiteral(
        "(SELECT COALESCE(SUM(e.remaining_kg), 0) FROM customer_hazelnut_escrow e WHERE e.customer_id = c.id "
        "AND e.remaining_kg > 0.001 AND LOWER(COALESCE(e.status, 'active')) NOT IN ('cancelled', 'iptal')) "
        "AS escrow_remaining_kg");
}

// Each non-empty piece starts with AND, so it must follow a condition that is already there.
QString balanceCondition(CustomerBalanceFilter filter) {
    switch (filter) {
    case CustomerBalanceFilter::all:
        return {};
    case CustomerBalanceFilter::debt:
        return QStringLiteral(" AND c.balance < -0.009");
    case CustomerBalanceFilter::credit:
        return QStringLiteral(" AND c.balance > 0.009");
    case CustomerBalanceFilter::clear:
        return QStringLiteral(" AND ABS(c.balance) <= 0.009");
    case CustomerBalanceFilter::hasEscrow:
        return QStringLiteral(
            " AND EXISTS (SELECT 1 FROM customer_hazelnut_escrow e WHERE e.customer_id = c.id AND e.remaining_kg > "
            "0.001 AND LOWER(COALESCE(e.status, 'active')) NOT IN ('cancelled', 'iptal'))");
    }
    // Reached only by a value outside the enumerators; it adds no condition.
    return {};
}

// The date sorts use unprefixed column names, so the select must supply oldest_debt_date or
// latest_debt_date.
QString orderBy(CustomerSortOption sort) {
    switch (sort) {
    case CustomerSortOption::nameAsc:
        // A null or empty normalized name falls back to the lower-cased name, so such customers
        // are not bunched at one end.
        return QStringLiteral("COALESCE(NULLIF(c.normalized_name, ''), LOWER(c.name)) ASC, c.name ASC");
    case CustomerSortOption::nameDesc:
        return QStringLiteral("COALESCE(NULLIF(c.normalized_name, ''), LOWER(c.name)) DESC, c.name DESC");
    case CustomerSortOption::oldestDebt:
        return QStringLiteral("CASE WHEN c.balance < -0.009 AND oldest_debt_date IS NOT NULL THEN 0 ELSE 1 END, "
                              "oldest_debt_date ASC, c.balance ASC");
    case CustomerSortOption::newestDebt:
        return QStringLiteral("CASE WHEN c.balance < -0.009 AND latest_debt_date IS NOT NULL THEN 0 ELSE 1 END, "
                              "latest_debt_date DESC, c.balance ASC");
    case CustomerSortOption::highestDebt:
        return QStringLiteral("CASE WHEN c.balance < -0.009 THEN 0 ELSE 1 END, c.balance ASC");
    case CustomerSortOption::lowestDebt:
        return QStringLiteral("CASE WHEN c.balance < -0.009 THEN 0 ELSE 1 END, c.balance DESC");
    case CustomerSortOption::highestEscrow:
        return QStringLiteral("(SELECT COALESCE(SUM(e.remaining_kg), 0) FROM customer_hazelnut_escrow e "
                              "WHERE e.customer_id = c.id AND e.remaining_kg > 0.001) DESC, c.name ASC");
    }
    return {};
}

// The escrow case reads escrow_remaining_kg, so rows must come from a select that includes the
// escrow figure column.
bool matchesBalance(const Json& row, CustomerBalanceFilter filter) {
    const double balance = balanceOf(row);
    switch (filter) {
    case CustomerBalanceFilter::all:
        return true;
    case CustomerBalanceFilter::debt:
        return balance < -settled;
    case CustomerBalanceFilter::credit:
        return balance > settled;
    case CustomerBalanceFilter::clear:
        return std::fabs(balance) <= settled;
    case CustomerBalanceFilter::hasEscrow:
        return escrowOf(row) > 0.001;
    }
    return true;
}

// The query matters only for nameAsc, where better matches come before the alphabet; it must
// already be lower-cased.
void sortRows(std::vector<Json>& rows, CustomerSortOption sort, const QString& foldedQuery) {
    const auto less = [&](const Json& a, const Json& b) {
        switch (sort) {
        case CustomerSortOption::nameAsc: {
            const int levelA = matchLevel(a, foldedQuery);
            const int levelB = matchLevel(b, foldedQuery);
            if (levelA != levelB) return levelA < levelB;
            return nameOf(a) < nameOf(b);
        }
        case CustomerSortOption::nameDesc:
            return nameOf(b) < nameOf(a);
        case CustomerSortOption::oldestDebt:
            return datedDebtLess(a, b, "oldest_debt_date", true);
        case CustomerSortOption::newestDebt:
            return datedDebtLess(a, b, "latest_debt_date", false);
        case CustomerSortOption::highestDebt:
            return debtorsFirstLess(a, b, true);
        case CustomerSortOption::lowestDebt:
            return debtorsFirstLess(a, b, false);
        case CustomerSortOption::highestEscrow:
            // Compared exactly on purpose: a tolerance here would break the consistent ordering
            // that the sort requires.
            if (escrowOf(a) != escrowOf(b)) return escrowOf(a) > escrowOf(b);
            return nameOf(a) < nameOf(b);
        }
        return false;
    };
    // Stable, so rows that compare equal keep the order they arrived in.
    std::stable_sort(rows.begin(), rows.end(), less);
}

// The balances go first because summaryFromBalances returns a fresh summary, to which the escrow
// is then added.
CustomerBalanceSummary summaryFromRows(const std::vector<Json>& rows) {
    std::vector<std::int64_t> balances;
    balances.reserve(rows.size());
    for (const Json& row : rows) balances.push_back(storedBalanceCents(balanceOf(row)));
    CustomerBalanceSummary summary = summaryFromBalances(balances);
    for (const Json& row : rows) addEscrow(summary, escrowOf(row));
    return summary;
}

void addEscrow(CustomerBalanceSummary& summary, double remainingKg) {
    if (remainingKg <= 0.001) return;
    summary.totalEscrowKg += remainingKg;
    ++summary.escrowCustomerCount;
}

// The margin is applied before conversion, so a leftover of -0.005 becomes 0 and counts as clear,
// however toCents would round it.
std::int64_t storedBalanceCents(double storedBalance) {
    return std::fabs(storedBalance) <= settled ? 0 : SafeMoney::toCents(storedBalance);
}

// Balances of -500, 0 and 300 cents give a debt of 500, a credit of 300 and one customer in each
// count. Both totals come out positive, and integer sums gather no rounding error.
CustomerBalanceSummary summaryFromBalances(const std::vector<std::int64_t>& balanceCents) {
    CustomerBalanceSummary summary;
    std::int64_t debtCents = 0;
    std::int64_t creditCents = 0;
    for (const std::int64_t balance : balanceCents) {
        if (balance < 0) {
            ++summary.debtorCount;
            debtCents -= balance;
        } else if (balance > 0) {
            ++summary.creditCount;
            creditCents += balance;
        } else {
            ++summary.clearCount;
        }
    }
    summary.totalDebt = SafeMoney::fromCents(debtCents);
    summary.totalCredit = SafeMoney::fromCents(creditCents);
    return summary;
}

}  // namespace korvala::customer_queries
