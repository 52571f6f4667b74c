#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "platform/json.h"
#include "platform/sqlite.h"

namespace korvala {

// One outbox record of the core database (`sync_events` row): a change to one entity with
// its payload and push bookkeeping. Writers create it "PENDING" and store it in their own
// transaction; only the sync pipeline changes it afterwards.
struct SyncMutation {
    QString eventId;
    QString entityType;
    QString entityId;
    QString operation;
    Json payload = Json::object();
    std::int64_t baseRevision = 0;
    std::int64_t clientTimestamp = 0;
    QString syncState = QStringLiteral("PENDING");
    int attempts = 0;
    std::optional<QString> lastError;
    std::optional<QString> groupId;
    int causalSequence = 0;

    // Columns for an insert into `sync_events`, in table order; the payload as JSON text.
    std::vector<std::pair<QString, SqliteValue>> toDbRow() const;
    // Inserts `toDbRow` with the default conflict rule: a duplicate event id throws.
    void insertInto(SqliteConnection& connection) const;
    // Tolerant of loose rows; a missing or non-text required column throws StateError.
    static SyncMutation fromDbRow(const SqliteRow& row);
    // One element of the push request's `mutations` list; the payload nested, not as text.
    Json toServerMutationDto() const;

    [[nodiscard]] SyncMutation withBaseRevision(std::int64_t revision) const;

    // Canonical UUID of versions 1 to 5 with the RFC variant, any letter case.
    static bool isCanonicalUuid(const QString& text);

    bool operator==(const SyncMutation&) const = default;
};

}  // namespace korvala
