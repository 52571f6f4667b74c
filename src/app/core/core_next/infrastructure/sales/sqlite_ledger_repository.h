#pragma once

#include <QString>
#include <optional>

#include "core_next/domain/models/customer_entity.h"
#include "core_next/domain/models/ledger_entry_entity.h"
#include "platform/sqlite.h"
#include "platform/timestamp.h"

namespace korvala {

// Ledger rows of the core database, on the connection of the caller's open transaction.
// Made per use by the owner of that transaction and dropped with it.
class SqliteLedgerRepository {
public:
    explicit SqliteLedgerRepository(SqliteConnection& transaction, const Clock& clock = SystemClock::instance())
        : transaction_(transaction), clock_(clock) {}

    // A soft-deleted customer counts as missing.
    std::optional<core_next::CustomerEntity> getCustomer(const QString& customerId) const;
    // A duplicate id fails the insert (and so the caller's transaction).
    void insertLedgerEntry(const LedgerEntryEntity& entry) const;
    // Stamps `updated_at` with the clock's now, not the entry's time.
    void updateCustomerBalance(const QString& customerId, MoneyCents newBalance) const;

private:
    SqliteConnection& transaction_;
    const Clock& clock_;
};

}  // namespace korvala
