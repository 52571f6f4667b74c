#pragma once

#include <vector>

#include "domain/models/money_cents.h"
#include "domain/repositories/financial_transaction_entity.h"

namespace korvala::ledger_open_debt {

// How a customer's account reads what of each debt is still open: collections, payments and
// refunds to the balance are given to the debts oldest first. Kuruş of each row's lira.

bool isDebt(const FinancialTransactionEntity& row);
// What a debt row asks to be paid; meaningful only where isDebt holds.
MoneyCents debtSize(const FinancialTransactionEntity& row);
// What the row gives back against the debts; zero for a row that gives nothing back.
MoneyCents paidBack(const FinancialTransactionEntity& row);
// What a row's amount, paid and debt each count for in unsettledOf: -1, 0 or 1 of its kuruş.
// Rows of one type whose amounts sit on the same sides of the rule's thresholds count alike, so a
// store may sum each such group's kuruş and weigh the sums.
struct Weights {
    int amount = 0;
    int paid = 0;
    int debt = 0;
};
Weights weightsOf(const FinancialTransactionEntity& row);
// The debts' sizes less everything given back: what of the debts the oldest-first rule leaves
// open over the whole account (negative when more came back than was owed).
MoneyCents unsettledOf(const std::vector<FinancialTransactionEntity>& rows);

}  // namespace korvala::ledger_open_debt
