#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/errors.h"
#include "platform/json.h"

// The core pipeline's own answer records; the legacy sync keeps records of the same names in
// `korvala`, and the two are never mixed.
namespace korvala::core_next {

// Null: 0; a number: truncated toward zero; a text: an integer, else a decimal truncated;
// anything else 0.
std::int64_t lenientSyncInt(const Json* value);
// Strings as they are, other scalars in their plain form; null or missing: none.
std::optional<QString> syncTextOf(const Json& object, const char* key);

// An answer whose revision or cursor is no whole number of 0 or more.
class SyncAnswerFormatError : public AppError {
public:
    using AppError::AppError;
};

struct SyncPullChange {
    std::int64_t revision = 0;
    QString mutationId;
    QString deviceId;
    QString entityType;
    QString entityId;
    QString operation = QStringLiteral("UPSERT");
    Json payload = Json::object();
    QString createdAt;

    // Throws SyncAnswerFormatError for a revision that is no whole number of 0 or more.
    static SyncPullChange fromJson(const Json& object);
    // The stored form of a parked change; fromJson reads it back.
    Json toJson() const;
    bool operator==(const SyncPullChange&) const = default;
};

struct SyncPullResponseDto {
    std::vector<SyncPullChange> changes;
    std::int64_t nextCursor = 0;

    // Throws AppError when `changes` is present and not a list, SyncAnswerFormatError for a
    // revision or cursor that is no whole number of 0 or more. A missing cursor reads as
    // `missingCursor`.
    static SyncPullResponseDto fromJson(const Json& object, std::int64_t missingCursor = 0);
    bool operator==(const SyncPullResponseDto&) const = default;
};

struct SyncBootstrapResponseDto {
    std::vector<SyncPullChange> changes;
    std::int64_t nextCursor = 0;

    static SyncBootstrapResponseDto fromJson(const Json& object);
    bool operator==(const SyncBootstrapResponseDto&) const = default;
};

struct SyncPushAckResult {
    QString mutationId;
    std::int64_t revision = 0;
    bool operator==(const SyncPushAckResult&) const = default;
};

struct SyncPushConflict {
    QString mutationId;
    std::int64_t serverRevision = 0;
    bool operator==(const SyncPushConflict&) const = default;
};

struct SyncPushRejected {
    // An entry without one stays listed but matches no row.
    std::optional<QString> mutationId;
    QString error = QStringLiteral("rejected");
    bool operator==(const SyncPushRejected&) const = default;
};

struct SyncPushResponseDto {
    std::vector<SyncPushAckResult> results;
    std::vector<SyncPushConflict> conflicts;
    std::vector<SyncPushRejected> rejected;

    // Throws AppError when a list key holds something other than a list.
    static SyncPushResponseDto fromJson(const Json& object);
    bool operator==(const SyncPushResponseDto&) const = default;
};

}  // namespace korvala::core_next
