#pragma once

#include <QString>
#include <cstdint>
#include <vector>

#include "platform/json.h"
#include "platform/sqlite.h"

namespace korvala {

// Writes refunds made elsewhere (another device, the legacy database) into the core tables
// exactly once, in the refund row format of the local refund use case. Both operations run
// on the caller's open transaction and neither catches an error; refusals are machine codes
// (StateError, or ArgumentError("invalid_refund_number") for an unreadable number).
class CoreRefundProjection {
public:
    // Writes one refund with its lines, one payment row and an audit event; a placeholder
    // source sale is written first when the source is unknown. A second call with the same
    // id and amount does nothing.
    static void persist(SqliteConnection& transaction, const QString& refundId, const std::vector<Json>& items,
                        const Json& payload);

    // The stock quantity of a pulled line of the product row (`unit`, `sale_type`): a weighed
    // product's line that is not flagged weighed may carry grams, told by its unit or prices.
    static double stockQuantityOfLine(const SqliteRow& product, const Json& line, double quantity);

    // A pulled refund transaction of another device: gives the goods back to stock (when the
    // revision is above 0), then persists the refund, guarded by markers so it applies once.
    static void applyRemoteRefundTransaction(SqliteConnection& transaction, std::int64_t createdAtMs,
                                             const QString& deviceId, std::int64_t appliedAtMs, const Json& payload,
                                             std::int64_t revision, const QString& transactionId);
};

}  // namespace korvala
