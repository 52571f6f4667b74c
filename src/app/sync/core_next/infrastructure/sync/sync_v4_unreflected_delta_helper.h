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
    // already applied after that revision.
    static double calculateUnreflectedSoldQty(SqliteConnection& transaction, const QString& productId,
                                              std::int64_t revision, const QString& createdAt);
    // Signed kuruş the customer's unpushed local sales and ledger movements add to a balance.
    static std::int64_t calculateUnreflectedCustomerDelta(SqliteConnection& transaction, const QString& customerId);
};

}  // namespace korvala::core_next
