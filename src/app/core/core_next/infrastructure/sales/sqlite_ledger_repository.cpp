/*
 * Reads customers and writes ledger rows and balances through the connection it was given,
 * starting and committing nothing itself. The entry and the new balance are separate statements,
 * so a caller that needs both must run both inside its one transaction.
 */
#include "core_next/infrastructure/sales/sqlite_ledger_repository.h"

namespace korvala {

std::optional<core_next::CustomerEntity> SqliteLedgerRepository::getCustomer(const QString& customerId) const {
    const auto row = transaction_.queryOneCached(
        QStringLiteral("SELECT * FROM customers WHERE id = ? AND is_deleted = 0 LIMIT 1"), {customerId});
    if (!row) return std::nullopt;
    return core_next::CustomerEntity::fromMap(*row, clock_);
}

void SqliteLedgerRepository::insertLedgerEntry(const LedgerEntryEntity& entry) const {
    // Values are bound by position and the column names are dropped, so `toMap` must yield exactly
    // these eight columns in the order of the INSERT list.
    std::vector<SqliteValue> values;
    for (auto& [column, value] : entry.toMap()) values.push_back(std::move(value));
    transaction_.executeCached(QStringLiteral("INSERT INTO ledger_entries (id, customer_id, reference_sale_id, entry_type, "
                                        "amount_cents, balance_after_cents, description, created_at) "
                                        "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                         values);
}

void SqliteLedgerRepository::updateCustomerBalance(const QString& customerId, MoneyCents newBalance) const {
    transaction_.executeCached(QStringLiteral("UPDATE customers SET balance_cents = ?, updated_at = ? WHERE id = ?"),
                         {newBalance.value(), clock_.now().epochMilliseconds(), customerId});
}

}  // namespace korvala
