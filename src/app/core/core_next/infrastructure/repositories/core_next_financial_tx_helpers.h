#pragma once

#include <QString>
#include <cstdint>
#include <optional>

#include "domain/repositories/financial_transaction_entity.h"
#include "platform/json.h"
#include "platform/sqlite.h"

namespace korvala {

// How one legacy transaction becomes one ledger row.
struct LedgerWritePlan {
    std::int64_t amountCents = 0;
    std::int64_t balanceDeltaCents = 0;
    QString baseDesc;
    std::int64_t effectiveDebtCents = 0;
    std::int64_t effectivePaidCents = 0;
    QString entryType;
    QString storedDesc;
    std::int64_t totalCents = 0;

    bool operator==(const LedgerWritePlan&) const = default;
};

// Conversions between legacy transactions and `ledger_entries` rows. The figures a ledger row
// has no column for ride at the end of its description as " [ft:total=..,paid=..,debt=..]" and
// " [pm:<method>]" and are cut off again on reading. Pure.
class CoreNextFinancialTxHelpers {
public:
    static LedgerWritePlan resolveLedgerWrite(const FinancialTransactionEntity& entity);
    static FinancialTransactionEntity rowToEntity(const SqliteRow& row, Timestamp now);
    static bool isCardRefundMethod(const std::optional<QString>& method);
    static bool isBalanceRefundMethod(const std::optional<QString>& method);
    // " [ft:total=T,paid=P,debt=D]"
    static QString amountsTag(std::int64_t total, std::int64_t paid, std::int64_t debt);
    // The stored description: the text, the metadata it does not already say after " | META:",
    // the amounts tag when `tagged`, then the method tag.
    static QString storedDescription(const QString& baseDesc, const Json& metadata, bool tagged, std::int64_t total,
                                     std::int64_t paid, std::int64_t debt, const QString& method);
};

}  // namespace korvala
