#pragma once

#include <QString>
#include <cstdint>

#include "infrastructure/database/db_executor.h"
#include "platform/json.h"

namespace korvala {

// Paths and bodies of the sync service's requests. Query values are percent-encoded, so a
// device id holding "&", "+" or a blank arrives as it is.
class SyncRequests {
public:
    static constexpr int kMaxPushMutations = 100;
    static constexpr int kPullLimit = 200;
    static inline const QString kPushPath = QStringLiteral("/api/v4/sync/push");
    static inline const QString kOperationalResetPath = QStringLiteral("/api/v4/sync/operational-reset");
    static inline const QString kCatalogResetPath = QStringLiteral("/api/v4/sync/catalog-reset");

    SyncRequests() = delete;

    // From outbox rows (mutation_id, entity_type, entity_id, operation, base_revision,
    // payload), in the order given. Throws ArgumentError("too_many_mutations") past 100 and
    // ArgumentError("invalid_outbox_payload") for a payload that is not a JSON object.
    static Json pushBody(const QString& deviceId, const DbRows& outboxRows);
    // "/api/v4/sync/pull?cursor=..&limit=200&device_id=.."
    static QString pullPath(std::int64_t cursor, const QString& deviceId);
    static QString bootstrapPath(const QString& deviceId);
    static Json resetBody(const QString& deviceId);
    // `reset_revision` by the loose integer rule; 0 or less throws StateError(refusal).
    static std::int64_t resetRevision(const Json& answer, const QString& refusal);
};

}  // namespace korvala
