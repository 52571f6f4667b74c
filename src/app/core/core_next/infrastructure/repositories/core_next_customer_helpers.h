#pragma once

#include <QString>
#include <functional>
#include <vector>

#include "domain/repositories/customer_entity.h"
#include "platform/sqlite.h"

namespace korvala {

// Static pieces shared by the core customer queries.
class CoreNextCustomerHelpers {
public:
    // "WITH ranked_debts ..., unpaid_debts ..., active_escrows ..." for the dated customer
    // lists; `extraCondition` (program text, never outside input) narrows the ledger rows.
    static QString unpaidDebtsCte(const QString& extraCondition = {});
    // To follow unpaidDebtsCte: "latest_debts", each debtor's newest debt date.
    static QString latestDebtsCte();
    // The ledger rows (alias "le") that add to a customer's debt.
    static QString debitTypesCondition();
    // Digits only, without one leading "90" or else one leading "0".
    static QString normalizePhone(const QString& phone);
    static CustomerDuplicateCheckResult evaluateDuplicates(
        const QString& name, const QString& phone, const std::function<CustomerEntity(const SqliteRow&)>& readRow,
        const std::vector<SqliteRow>& candidates);
};

}  // namespace korvala
