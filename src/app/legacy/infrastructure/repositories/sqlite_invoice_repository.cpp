/*
 * Keeps invoices as rows of `gib_invoices` and, where a queue table exists, queues a sync change
 * for each write. Saves, status changes and reads first pass through ensureTable, so a caller
 * needs no setup step. A write and its announcement share one gateway transaction, and the
 * announcement carries the whole invoice even after a partial update. Reads run through records,
 * which turns rows back into GibInvoiceRecord values.
 */
#include "infrastructure/repositories/sqlite_invoice_repository.h"

#include "infrastructure/database/db_gateway.h"
#include "infrastructure/repositories/repository_sql.h"
#include "infrastructure/sync_v4/sync_outbox_v4.h"
#include "platform/uuid.h"

namespace korvala {

namespace {

// Asks sqlite_master on each call, so a table created or rolled back since the last call is
// noticed.
bool hasTable(DbGateway& db, const QString& name) {
    return !db.rawQuery(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ? LIMIT 1"), {name})
                .empty();
}

}  // namespace

// The first call runs the script even if the table is already there, which adds any missing index
// to it. Later calls run it only when the table is gone.
void SqliteInvoiceRepository::ensureTable() {
    // The flag alone could outlive a caller's transaction that rolled the creation back.
    if (tableReady_ && hasTable(db_, QStringLiteral("gib_invoices"))) return;
    db_.execute(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS gib_invoices (id TEXT PRIMARY KEY, gib_uuid TEXT, invoice_number TEXT, "
        "sale_id TEXT, customer_id TEXT, recipient_json TEXT NOT NULL, items_json TEXT NOT NULL, "
        "total_without_vat REAL NOT NULL, total_vat REAL NOT NULL, total_amount REAL NOT NULL, "
        "invoice_type TEXT NOT NULL, status TEXT NOT NULL, note TEXT, html_content TEXT, created_at TEXT NOT NULL, "
        "signed_at TEXT);"
        "CREATE INDEX IF NOT EXISTS idx_gib_invoices_sale_id ON gib_invoices(sale_id);"
        "CREATE INDEX IF NOT EXISTS idx_gib_invoices_customer_id ON gib_invoices(customer_id);"
        "CREATE INDEX IF NOT EXISTS idx_gib_invoices_created_at ON gib_invoices(created_at);"));
    tableReady_ = true;
}

// Puts the change in one queue: sync_events where that table exists, otherwise sync_outbox_v4.
// With neither table the write still stands and nothing is queued. Callers run this inside their
// transaction, so a write that rolls back leaves no queued change.
void SqliteInvoiceRepository::announce(const QString& id, const Json& map) {
    if (hasTable(db_, QStringLiteral("sync_events"))) {
        db_.rawInsert(QStringLiteral("INSERT OR REPLACE INTO sync_events (event_id, entity_type, entity_id, operation, "
                                     "payload_json, base_revision, client_timestamp, sync_state, attempts) "
                                     "VALUES (?, 'gib_invoice', ?, 'UPSERT', ?, 0, ?, 'PENDING', 0)"),
                      {uuidV4(), id, dumpJson(map), clock_.now().epochMilliseconds()});
        return;
    }
    if (hasTable(db_, QStringLiteral("sync_outbox_v4"))) {
        SyncOutboxV4::enqueue(db_, id, QStringLiteral("gib_invoice"), QStringLiteral("UPSERT"), map);
    }
}

void SqliteInvoiceRepository::saveInvoice(const GibInvoiceRecord& record) {
    ensureTable();
    const Json map = record.toMap();
    db_.transaction([&] {
        insertMap(db_, QStringLiteral("gib_invoices"), map, QStringLiteral("INSERT OR REPLACE"));
        announce(record.id, map);
    });
}

// The status is written on each call; number, HTML and signing time keep their stored values when
// the change does not carry them.
void SqliteInvoiceRepository::updateStatus(const QString& id, const GibInvoiceStatusChange& change) {
    ensureTable();
    Json changes = Json::object();
    changes["status"] = toStd(gibInvoiceStatusCode(change.status));
    if (change.invoiceNumber) changes["invoice_number"] = toStd(*change.invoiceNumber);
    if (change.htmlContent) changes["html_content"] = toStd(*change.htmlContent);
    if (change.signedAt) changes["signed_at"] = toStd(change.signedAt->toLocalIso());
    db_.transaction([&] {
        updateMap(db_, QStringLiteral("gib_invoices"), changes, QStringLiteral("id = ?"), {id});
        // Read back after the update because the announcement needs the whole invoice, while
        // `changes` holds only the touched columns. An unknown id gives no row and ends here
        // without an announcement or an error.
        const auto rows = queryMaps(db_, QStringLiteral("SELECT * FROM gib_invoices WHERE id = ? LIMIT 1"), {id});
        if (rows.empty()) return;
        announce(id, GibInvoiceRecord::fromMap(rows.front()).toMap());
    });
}

std::vector<GibInvoiceRecord> SqliteInvoiceRepository::records(const QString& sql,
                                                               const std::vector<SqliteValue>& args) {
    ensureTable();
    std::vector<GibInvoiceRecord> found;
    for (const Json& row : queryMaps(db_, sql, args)) found.push_back(GibInvoiceRecord::fromMap(row));
    return found;
}

std::optional<GibInvoiceRecord> SqliteInvoiceRepository::findById(const QString& id) {
    auto found = records(QStringLiteral("SELECT * FROM gib_invoices WHERE id = ? LIMIT 1"), {id});
    if (found.empty()) return std::nullopt;
    return found.front();
}

std::optional<GibInvoiceRecord> SqliteInvoiceRepository::findBySaleId(const QString& saleId) {
    auto found =
        records(QStringLiteral("SELECT * FROM gib_invoices WHERE sale_id = ? ORDER BY created_at DESC LIMIT 1"), {saleId});
    if (found.empty()) return std::nullopt;
    return found.front();
}

// SQLite takes a negative LIMIT as no limit, so -1 returns every invoice and 0 returns none.
std::vector<GibInvoiceRecord> SqliteInvoiceRepository::getAllInvoices(int limit) {
    return records(QStringLiteral("SELECT * FROM gib_invoices ORDER BY created_at DESC LIMIT ?"),
                   {static_cast<std::int64_t>(limit)});
}

}  // namespace korvala
