#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "infrastructure/database/db_executor.h"
#include "platform/json.h"
#include "platform/timestamp.h"

namespace korvala {

struct SyncPushAckResult {
    QString mutationId;
    std::int64_t revision = 0;

    static SyncPushAckResult fromJson(const Json& object);
    bool operator==(const SyncPushAckResult&) const = default;
};

struct SyncPushConflict {
    QString mutationId;
    QString entityType;
    QString entityId;
    std::int64_t serverRevision = 0;

    static SyncPushConflict fromJson(const Json& object);
    // A row of `sync_conflicts_v4`, detected now (UTC text).
    DbValues toDbRow(const Clock& clock = SystemClock::instance()) const;
    bool operator==(const SyncPushConflict&) const = default;
};

struct SyncPushRejected {
    std::optional<QString> mutationId;
    QString error = QStringLiteral("rejected");

    static SyncPushRejected fromJson(const Json& object);
    bool operator==(const SyncPushRejected&) const = default;
};

struct SyncPushResponseDto {
    std::vector<SyncPushAckResult> results;
    std::vector<SyncPushConflict> conflicts;
    std::vector<SyncPushRejected> rejected;

    // Throws SyncFormatError for an answer that is not an object, a list member that is not a
    // list, or a revision that is not an integer.
    static SyncPushResponseDto fromJson(const Json& answer);
    bool operator==(const SyncPushResponseDto&) const = default;
};

}  // namespace korvala
