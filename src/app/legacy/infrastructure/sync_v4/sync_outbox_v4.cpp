#include "infrastructure/sync_v4/sync_outbox_v4.h"

#include "infrastructure/database/db_executor.h"
#include "platform/crypto.h"
#include "platform/errors.h"
#include "platform/timestamp.h"
#include "platform/uuid.h"

namespace korvala {

namespace {

void createTables(DbExecutor& db);
std::int64_t firstInteger(const std::vector<SqliteRow>& rows, std::int64_t fallback = 0);

struct OutboxColumns {
    bool hasBaseRevision = false;
    bool hasSentPayloadHash = false;
};

OutboxColumns outboxColumns(DbExecutor& db) {
    OutboxColumns columns;
    for (const SqliteRow& column : db.rawQuery(QStringLiteral("PRAGMA table_info(sync_outbox_v4)"))) {
        const QString name = column.textOr(QStringLiteral("name"));
        if (name == QLatin1String("base_revision")) columns.hasBaseRevision = true;
        else if (name == QLatin1String("sent_payload_hash")) columns.hasSentPayloadHash = true;
    }
    return columns;
}

void createSchema(DbExecutor& db) {
    createTables(db);
    const OutboxColumns columns = outboxColumns(db);
    if (!columns.hasBaseRevision) {
        db.execute(QStringLiteral("ALTER TABLE sync_outbox_v4 ADD COLUMN base_revision INTEGER NOT NULL DEFAULT 0"));
    }
    if (!columns.hasSentPayloadHash) {
        db.execute(QStringLiteral("ALTER TABLE sync_outbox_v4 ADD COLUMN sent_payload_hash TEXT"));
        // Whether these rows went out, and with which payload, was never written down: they
        // count as sent with a payload nobody knows.
        db.rawUpdate(QStringLiteral("UPDATE sync_outbox_v4 SET sent_payload_hash = ''"));
    }
}

void createTables(DbExecutor& db) {
    db.execute(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS sync_outbox_v4 ("
        "id INTEGER PRIMARY KEY AUTOINCREMENT, "
        "mutation_id TEXT NOT NULL UNIQUE, "
        "entity_type TEXT NOT NULL, "
        "entity_id TEXT NOT NULL, "
        "operation TEXT NOT NULL, "
        "payload TEXT NOT NULL, "
        "base_revision INTEGER NOT NULL DEFAULT 0, "
        "state TEXT NOT NULL, "
        "attempts INTEGER NOT NULL DEFAULT 0, "
        "created_at TEXT NOT NULL, "
        "sent_payload_hash TEXT)"));
    db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_sync_outbox_v4_state ON sync_outbox_v4(state, id)"));
    db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_sync_outbox_v4_entity "
                              "ON sync_outbox_v4(entity_type, entity_id, state)"));
    db.execute(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS sync_cursor_v4 (key TEXT PRIMARY KEY, cursor INTEGER NOT NULL DEFAULT 0)"));
}

// What enqueue needs of the catalogue, as seen at one schema version of one connection.
struct SchemaFacts {
    std::uint64_t connectionSerial = 0;
    std::int64_t schemaVersion = -1;
    bool hasSyncEvents = false;
    bool hasAppSettings = false;
};

// Per thread, because each thread keeps its own connections; a handful of connections at most.
thread_local std::vector<SchemaFacts> knownSchemas;
constexpr std::size_t kKnownSchemaLimit = 8;

std::int64_t schemaVersionOf(SqliteConnection& connection) {
    const auto row = connection.queryOneCached(QStringLiteral("PRAGMA schema_version"));
    return row && row->size() > 0 ? std::get<std::int64_t>(row->at(0)) : -1;
}

// Looks the catalogue up only when this connection's schema changed since the last look, and
// creates what is missing. Facts seen right after a creation are not kept: the creation may
// still roll back with the caller's transaction.
SchemaFacts schemaFacts(DbExecutor& db) {
    SqliteConnection& connection = db.sqliteConnection();
    const std::int64_t version = schemaVersionOf(connection);
    for (const SchemaFacts& known : knownSchemas) {
        if (known.connectionSerial == connection.serial() && known.schemaVersion == version) return known;
    }
    SchemaFacts facts{connection.serial(), version};
    int outboxParts = 0;
    for (const SqliteRow& row : db.rawQuery(QStringLiteral(
             "SELECT name FROM sqlite_master WHERE name IN ('sync_outbox_v4', 'sync_cursor_v4', "
             "'idx_sync_outbox_v4_entity', 'sync_events', 'app_settings')"))) {
        const QString name = row.textOr(QStringLiteral("name"));
        if (name == QLatin1String("sync_events")) facts.hasSyncEvents = true;
        else if (name == QLatin1String("app_settings")) facts.hasAppSettings = true;
        else ++outboxParts;
    }
    if (outboxParts < 3 || !outboxColumns(db).hasSentPayloadHash) {
        createSchema(db);
        return facts;
    }
    const auto forgetConnection = [serial = facts.connectionSerial] {
        std::erase_if(knownSchemas, [serial](const SchemaFacts& known) { return known.connectionSerial == serial; });
    };
    forgetConnection();
    if (knownSchemas.size() >= kKnownSchemaLimit) knownSchemas.erase(knownSchemas.begin());
    knownSchemas.push_back(facts);
    // A rollback takes the schema version back, and a later change can reach the same number
    // with other tables: what was seen inside the transaction goes with it.
    if (SqliteTransaction* open = connection.currentTransaction()) open->onRollback(forgetConnection);
    return facts;
}

std::int64_t firstInteger(const std::vector<SqliteRow>& rows, std::int64_t fallback) {
    if (rows.empty() || rows.front().size() == 0) return fallback;
    const SqliteValue& value = rows.front().at(0);
    if (const auto* integer = std::get_if<std::int64_t>(&value)) return *integer;
    if (const auto* real = std::get_if<double>(&value)) return static_cast<std::int64_t>(*real);
    if (const auto* text = std::get_if<QString>(&value)) {
        bool ok = false;
        const qlonglong parsed = text->trimmed().toLongLong(&ok);
        return ok ? parsed : fallback;
    }
    return fallback;
}

// The core pipeline's own pull cursor wins where the database keeps one.
std::int64_t coreBaseRevision(DbExecutor& db, const SchemaFacts& schema, std::int64_t legacyCursor) {
    if (!schema.hasAppSettings) return legacyCursor;
    const auto rows =
        db.rawQuery(QStringLiteral("SELECT value FROM app_settings WHERE key = 'sync_pull_cursor' LIMIT 1"));
    if (rows.empty()) return legacyCursor;
    bool ok = false;
    const qlonglong cursor = rows.front().textOr(QStringLiteral("value")).trimmed().toLongLong(&ok);
    return ok ? cursor : legacyCursor;
}

void mirrorIntoCoreOutbox(DbExecutor& db, const QString& entityId, const QString& entityType, const QString& operation,
                          const QString& payloadText, std::int64_t baseRevision) {
    const std::int64_t clientTimestamp = SystemClock::instance().now().epochMilliseconds();
    // The newest pending event of the entity, picked here rather than by ORDER BY: sorting
    // even no row opens a temporary tree, and "+sync_state" keeps the planner off the state
    // index, whose walk visits every pending event of the shop.
    SqliteValue pendingId;
    std::int64_t newestTime = 0;
    std::int64_t newestRow = 0;
    db.rawQueryEach(QStringLiteral("SELECT event_id, client_timestamp, rowid FROM sync_events WHERE entity_type = ? "
                                   "AND entity_id = ? AND +sync_state = 'PENDING'"),
                    {entityType, entityId}, [&](const SqliteStatement& row) {
                        const std::int64_t time = row.columnInt64(1);
                        const std::int64_t rowId = row.columnInt64(2);
                        if (std::holds_alternative<std::monostate>(pendingId) || time > newestTime ||
                            (time == newestTime && rowId > newestRow)) {
                            pendingId = row.columnValue(0);
                            newestTime = time;
                            newestRow = rowId;
                        }
                    });
    if (!std::holds_alternative<std::monostate>(pendingId)) {
        db.rawUpdate(QStringLiteral("UPDATE sync_events SET operation = ?, payload_json = ?, base_revision = ?, "
                                    "client_timestamp = ?, attempts = 0 WHERE event_id = ?"),
                     {operation, payloadText, baseRevision, clientTimestamp, pendingId});
        return;
    }
    db.rawInsert(QStringLiteral("INSERT OR REPLACE INTO sync_events (event_id, entity_type, entity_id, operation, "
                                "payload_json, base_revision, client_timestamp, sync_state, attempts, causal_sequence) "
                                "VALUES (?, ?, ?, ?, ?, ?, ?, 'PENDING', 0, 0)"),
                 {uuidV4(), entityType, entityId, operation, payloadText, baseRevision, clientTimestamp});
}

void checkOperation(const QString& operation) {
    if (operation != QStringLiteral("UPSERT") && operation != QStringLiteral("DELETE")) {
        throw ArgumentError(QStringLiteral("unsupported_outbox_operation"));
    }
}

void enqueueEncoded(DbExecutor& db, const SchemaFacts& schema, std::int64_t cursor, std::int64_t baseRevision,
                    const QString& entityId, const QString& entityType, const QString& operation,
                    const QString& payloadText) {
    const QString now = SystemClock::instance().now().toUtcIso();
    const auto pending = db.rawQuery(
        QStringLiteral("SELECT id, sent_payload_hash FROM sync_outbox_v4 WHERE state = 'PENDING' AND entity_type = ? "
                       "AND entity_id = ? ORDER BY id DESC LIMIT 1"),
        {entityType, entityId});
    // The cloud may already hold a row that went out under its mutation id: a new payload
    // under that id would be refused, so the change becomes a mutation of its own after it.
    if (!pending.empty() && pending.front().isNull(QStringLiteral("sent_payload_hash"))) {
        db.rawUpdate(QStringLiteral("UPDATE sync_outbox_v4 SET operation = ?, payload = ?, base_revision = ?, "
                                    "attempts = 0, created_at = ? WHERE id = ?"),
                     {operation, payloadText, cursor, now, pending.front().value(QStringLiteral("id"))});
    } else {
        db.rawInsert(QStringLiteral("INSERT INTO sync_outbox_v4 (mutation_id, entity_type, entity_id, operation, "
                                    "payload, base_revision, state, attempts, created_at) "
                                    "VALUES (?, ?, ?, ?, ?, ?, 'PENDING', 0, ?)"),
                     {uuidV4(), entityType, entityId, operation, payloadText, cursor, now});
    }
    if (schema.hasSyncEvents) mirrorIntoCoreOutbox(db, entityId, entityType, operation, payloadText, baseRevision);
}

struct Encoded {
    const QString* entityId;
    const QString* entityType;
    const QString* operation;
    QString payloadText;
};

// Every payload is encoded first, so one that cannot be written fails before any row is.
void enqueueEncodedAll(DbExecutor& db, const std::vector<Encoded>& encoded) {
    if (encoded.empty()) return;
    const SchemaFacts schema = schemaFacts(db);
    const std::int64_t cursor =
        firstInteger(db.rawQuery(QStringLiteral("SELECT cursor FROM sync_cursor_v4 WHERE key = 'global' LIMIT 1")));
    const std::int64_t baseRevision = schema.hasSyncEvents ? coreBaseRevision(db, schema, cursor) : cursor;
    for (const Encoded& entry : encoded) {
        enqueueEncoded(db, schema, cursor, baseRevision, *entry.entityId, *entry.entityType, *entry.operation,
                       entry.payloadText);
    }
}

}  // namespace

void SyncOutboxV4::ensureSchema(DbExecutor& db) { schemaFacts(db); }

bool SyncOutboxV4::writesOneRow(DbExecutor& db) { return !schemaFacts(db).hasSyncEvents; }

void SyncOutboxV4::enqueue(DbExecutor& db, const QString& entityId, const QString& entityType, const QString& operation,
                           const Json& payload) {
    checkOperation(operation);
    enqueueEncodedAll(db, {{&entityId, &entityType, &operation, dumpJson(payload)}});
}

void SyncOutboxV4::enqueueAll(DbExecutor& db, const std::vector<Entry>& entries) {
    std::vector<Encoded> encoded;
    encoded.reserve(entries.size());
    for (const Entry& entry : entries) {
        checkOperation(entry.operation);
        encoded.push_back({&entry.entityId, &entry.entityType, &entry.operation, dumpJson(entry.payload)});
    }
    enqueueEncodedAll(db, encoded);
}

QString SyncOutboxV4::payloadHash(const QString& payloadText) {
    return crypto::sha256Hex(payloadText.toUtf8());
}

std::int64_t SyncOutboxV4::getPendingCount(DbExecutor& db) {
    ensureSchema(db);
    return firstInteger(
        db.rawQuery(QStringLiteral("SELECT COUNT(*) FROM sync_outbox_v4 WHERE state IN ('PENDING', 'SENDING')")));
}

}  // namespace korvala
