#pragma once

#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <optional>

namespace korvala {

class SqliteConnection;

// A customer's balance is the signed sum of the customer's ledger rows in kuruş (negative: the
// customer owes); customers.balance_cents caches it. The walk-in customer is 0 by rule.
// Each call runs on the connection given, inside the caller's open transaction if there is one.
class LedgerBalanceRule {
public:
    static const QString walkInCustomerId;

    // Throws SqliteError on database failure.
    static std::int64_t computeLedgerBalanceCents(SqliteConnection& executor, const QString& customerId);
    // Writes the computed balance (and updated_at) even when unchanged; nothing for the walk-in
    // customer or an empty id.
    static std::int64_t recomputeAndPersistCustomerBalance(SqliteConnection& executor, const QString& customerId,
                                                           std::optional<std::int64_t> nowMs = std::nullopt);
    // Removes known artefact rows, then rewrites every cached balance that differs from the
    // ledger; returns how many customers changed. An empty ledger changes nothing.
    static int reconcileAllCustomerBalancesFromLedger(SqliteConnection& connection,
                                                      std::optional<std::int64_t> nowMs = std::nullopt);

    // -1 for a debit, 1 for a credit, 0 otherwise, as SQL over the given entry-type column.
    static QString signSql(const QString& entryTypeColumn);
    // The same sign for one entry type: -1 for debits, 1 for credits, 0 for anything else.
    static int signOf(const QString& entryType);
    // Exactly the sign signSql gives a stored type, for callers that sum rows they read anyway:
    // SQLite's UPPER folds ASCII letters only.
    static int storedSignOf(QByteArrayView entryType);
};

}  // namespace korvala
