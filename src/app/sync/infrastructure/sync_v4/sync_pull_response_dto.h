#pragma once

#include <QString>
#include <cstdint>
#include <vector>

#include "platform/json.h"

namespace korvala {

struct SyncPullChangeDto {
    std::int64_t revision = 0;
    QString mutationId;
    QString deviceId;
    QString entityType;
    QString entityId;
    QString operation = QStringLiteral("UPSERT");
    // Always an object: anything else the server sent reads as an empty one.
    Json payload = Json::object();
    QString createdAt;

    // Throws SyncFormatError when the revision is not a whole number of 0 or more.
    static SyncPullChangeDto fromJson(const Json& object);
    // The normalised change the pass orders, applies and parks.
    Json toMap() const;
    bool operator==(const SyncPullChangeDto&) const = default;
};

struct SyncPullResponseDto {
    std::vector<SyncPullChangeDto> changes;
    std::int64_t nextCursor = 0;

    // Entries that are not objects are skipped; a missing cursor keeps `requestCursor`; a
    // revision or cursor that is no whole number of 0 or more fails the whole answer.
    static SyncPullResponseDto fromJson(const Json& answer, std::int64_t requestCursor);
    bool operator==(const SyncPullResponseDto&) const = default;
};

struct SyncBootstrapResponseDto {
    std::vector<SyncPullChangeDto> changes;
    std::int64_t nextCursor = 0;

    // Stricter than a pull: an entry that is not an object fails the whole answer.
    static SyncBootstrapResponseDto fromJson(const Json& answer);
    bool operator==(const SyncBootstrapResponseDto&) const = default;
};

}  // namespace korvala
