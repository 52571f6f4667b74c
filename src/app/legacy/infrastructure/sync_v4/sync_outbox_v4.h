#pragma once

#include <QString>
#include <cstdint>
#include <vector>

#include "platform/json.h"

namespace korvala {

class DbExecutor;

// The legacy outbox: one pending mutation per entity until it is pushed. Writes run on the
// executor given, so inside the caller's transaction they commit or roll back with it;
// database errors pass to the caller.
class SyncOutboxV4 {
public:
    SyncOutboxV4() = delete;

    // A PENDING row of the same entity that never went out is rewritten in place
    // (operation, payload, base revision, attempts 0, created_at now); otherwise a new row
    // with a new mutation id, after the rows already there.
    // Where the database also holds `sync_events`, the change is mirrored there as a
    // pending event. `operation` is "UPSERT" or "DELETE".
    static void enqueue(DbExecutor& db, const QString& entityId, const QString& entityType, const QString& operation,
                        const Json& payload);
    struct Entry {
        QString entityId;
        QString entityType;
        QString operation;
        Json payload;
    };
    // The same for several changes of one write, in order, as if enqueued one by one: the
    // outbox's schema, the cursor and the base revision are read once for all of them.
    static void enqueueAll(DbExecutor& db, const std::vector<Entry>& entries);
    // What `sent_payload_hash` holds for a row first sent with this payload text. The
    // column is null until the row first goes out, and empty for rows older than the column.
    static QString payloadHash(const QString& payloadText);
    // Whether enqueue writes one row only here (no core outbox to mirror into), so that a
    // failed enqueue leaves nothing of its own. May create the outbox tables.
    static bool writesOneRow(DbExecutor& db);
    // Rows in state PENDING or SENDING.
    static std::int64_t getPendingCount(DbExecutor& db);

    // Creates the outbox and cursor tables where missing and adds an old outbox's missing
    // base_revision column.
    static void ensureSchema(DbExecutor& db);
};

}  // namespace korvala
