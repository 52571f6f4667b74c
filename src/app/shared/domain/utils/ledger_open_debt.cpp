/*
 * Sorts each ledger row into a debt, money given back, both or neither, and sums the two sides in
 * kuruş. isDebt and isPaidBack decide which side a row is on, debtSize and paidBack how much it
 * counts; weightsOf repeats their choice of field as signs, so a change to one must be made in the
 * other.
 */
#include "domain/utils/ledger_open_debt.h"

#include "domain/utils/safe_money.h"

namespace korvala::ledger_open_debt {

namespace {

// Lies under one kuruş (0.01), so a real amount counts and a smaller remainder does not.
constexpr double kNoLedgerAmount = 0.009;

MoneyCents openDebtCents(double lira) { return MoneyCents(SafeMoney::toCents(lira)); }

bool isPaidBack(const FinancialTransactionEntity& row) {
    const bool isCollection = row.type == QLatin1String("collection") || row.type == QLatin1String("payment");
    return isCollection || (row.type == QLatin1String("refund") && row.paidAmount <= kNoLedgerAmount);
}

}  // namespace

bool isDebt(const FinancialTransactionEntity& row) {
    return row.type == QLatin1String("manual_debt") || row.debtAmount > kNoLedgerAmount;
}

MoneyCents debtSize(const FinancialTransactionEntity& row) {
    if (row.type == QLatin1String("sale")) return openDebtCents(row.debtAmount);
    return openDebtCents(row.debtAmount > 0 ? row.debtAmount : row.amount);
}

MoneyCents paidBack(const FinancialTransactionEntity& row) {
    if (!isPaidBack(row)) return MoneyCents();
    return openDebtCents(row.paidAmount > 0 ? row.paidAmount : row.amount);
}

Weights weightsOf(const FinancialTransactionEntity& row) {
    Weights weights;
    // A manual debt with 50 in amount and 0 in debtAmount gives amount +1.
    if (isDebt(row)) ++(row.type == QLatin1String("sale") || row.debtAmount > 0 ? weights.debt : weights.amount);
    if (isPaidBack(row)) --(row.paidAmount > 0 ? weights.paid : weights.amount);
    return weights;
}

MoneyCents unsettledOf(const std::vector<FinancialTransactionEntity>& rows) {
    MoneyCents total;
    for (const FinancialTransactionEntity& row : rows) {
        if (isDebt(row)) total = total + debtSize(row);
        total = total - paidBack(row);
    }
    return total;
}

}  // namespace korvala::ledger_open_debt
