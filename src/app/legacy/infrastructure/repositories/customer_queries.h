#pragma once

#include <QString>
#include <cstdint>
#include <vector>

#include "domain/repositories/customer_entity.h"
#include "platform/json.h"

// The SQL and in-memory rules of the customer lists, shared by the customer repository.
namespace korvala::customer_queries {

// Every customer column plus "oldest_debt_date" (the first debt its credits do not cover,
// oldest debts paid first) and "latest_debt_date"; `extraColumns` adds to the select list.
// The where-clause text is the caller's fixed conditions.
QString datedCustomerQuery(const QString& where, const QString& extraColumns = {});
// For a page by oldest or newest debt: the ids with only the debt date that order reads, up
// to the WHERE; the page's rows are read whole afterwards.
QString datedPageIdSelect(CustomerSortOption sort);
QString escrowFigureColumn();
QString balanceCondition(CustomerBalanceFilter filter);
QString orderBy(CustomerSortOption sort);

bool matchesBalance(const Json& row, CustomerBalanceFilter filter);
void sortRows(std::vector<Json>& rows, CustomerSortOption sort, const QString& foldedQuery);
CustomerBalanceSummary summaryFromRows(const std::vector<Json>& rows);
// The balances as the REAL column holds them; the totals are summed in kuruş.
// A stored REAL balance in kuruş; a balance within the settled margin counts as none.
std::int64_t storedBalanceCents(double storedBalance);
// Counts one customer holding this much escrow; 0.001 kg or less is none.
void addEscrow(CustomerBalanceSummary& summary, double remainingKg);
CustomerBalanceSummary summaryFromBalances(const std::vector<std::int64_t>& balanceCents);

}  // namespace korvala::customer_queries
