#pragma once

#include <QString>
#include <cstdint>

namespace korvala {
class SqliteConnection;
}

namespace korvala::core_next {

// What local outbox rows have changed that a pulled snapshot cannot show yet. Both read on
// the page transaction they are given and write nothing.
class SyncV4UnreflectedDeltaHelper {
public:
    // Quantity of the product that local sales and orders took and the snapshot of the given
    // revision and creation time (ISO text) does not yet reflect, less remote stock effects
    // already applied after that revision. A snapshot carrying the mutation id of this
    // device's own outbox row is placed by where that row was written instead.
    static double calculateUnreflectedSoldQty(SqliteConnection& transaction, const QString& productId,
                                              std::int64_t revision, const QString& createdAt,
                                              const QString& mutationId = QString());
    // Signed kuruş the customer's unpushed local sales and ledger movements add to a balance.
    static std::int64_t calculateUnreflectedCustomerDelta(SqliteConnection& transaction, const QString& customerId);
    // False when the outbox's sync_state column is NOT NULL (every file this version makes):
    // SQLite cannot search an index for IS NULL on such a column and reads the whole outbox
    // instead, so the searches for rows without a state are skipped.
    static bool outboxStateMayBeNull(SqliteConnection& connection);
};

}  // namespace korvala::core_next
