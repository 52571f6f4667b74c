/*
 * Puts local rows that have no outbox entry back into the outbox and sorts lists of changes so
 * that parents come before what refers to them. Three one-shot passes go through runOnce, each
 * with its own transaction and preference flag, and a repeating pass first settles conflicts and
 * refusals, then queues rows still unsynced. A row travels as Json: rowToJson reads it, rowPayload
 * adds its items, and the result is enqueued or, in the snapshot, inserted directly. The snapshot
 * has to come first, since it sets up the outbox schema that the later passes query.
 */
#include "infrastructure/sync_v4/sync_v4_recovery.h"

#include <algorithm>
#include <map>

#include "infrastructure/database/database_manager.h"
#include "infrastructure/database/db_executor_impl.h"
#include "infrastructure/repositories/sql_text.h"
#include "infrastructure/sync_v4/sync_outbox_v4.h"
#include "infrastructure/sync_v4/sync_v4_materializer.h"
#include "platform/shared_preferences.h"
#include "platform/sqlite.h"
#include "platform/timestamp.h"
#include "platform/uuid.h"

namespace korvala {

namespace {

// The order in which the repeating pass visits types, so products, customers and warehouses are
// queued before sales and orders. It is separate from levelOf, which for instance ranks order
// before sale. A name added here must be one that tableOf maps, because the result is dereferenced
// directly.
const QStringList kRecoveryOrder{
    QStringLiteral("product"), QStringLiteral("customer"), QStringLiteral("warehouse"), QStringLiteral("sale"),
    QStringLiteral("order"), QStringLiteral("financial_transaction"), QStringLiteral("refund"),
    QStringLiteral("customer_hazelnut_escrow"), QStringLiteral("warehouse_hazelnut_movement"),
    QStringLiteral("hazelnut_price_cut"), QStringLiteral("customer_installment_plan"),
    QStringLiteral("customer_installment"), QStringLiteral("cash_count"), QStringLiteral("cash_expense"),
    QStringLiteral("gib_invoice")};

// Gives an empty string for a non-object, a missing key or a value that is not text. A numeric id
// therefore reads as empty, and the queueing code skips such a row.
QString textOfMember(const Json& entry, const char* key) {
    if (!entry.is_object()) return {};
    const auto found = entry.find(key);
    if (found == entry.end() || !found->is_string()) return {};
    return fromStd(found->get<std::string>());
}

// The mark may arrive as a number or as text, so both 1 and "1" count as deleted. A missing or
// null mark means the row is alive.
bool isDeletedRow(const Json& row) {
    const auto found = row.find("is_deleted");
    if (found == row.end()) return false;
    return (found->is_number() && found->get<double>() == 1.0) || (found->is_string() && found->get<std::string>() == "1");
}

// SQLite returns no rows from table_info for an unknown table, so that case gives false rather
// than an error. The name comparison is case-sensitive.
bool hasColumn(SqliteConnection& db, const QString& table, const QString& column) {
    for (const SqliteRow& row : db.query(QStringLiteral("PRAGMA table_info(\"%1\")").arg(table)))
        if (row.textOr(QStringLiteral("name")) == column) return true;
    return false;
}

// Queues one legacy row through the outbox, deletion or upsert by its own mark.
void queueRow(DbExecutor& executor, const QString& entityType, const Json& row) {
    // An outbox entry is addressed by entity id, so a row without one is passed over and the rest
    // of the pass goes on.
    const QString id = textOfMember(row, "id");
    if (id.isEmpty()) return;
    SyncOutboxV4::enqueue(executor, id, entityType, isDeletedRow(row) ? QStringLiteral("DELETE") : QStringLiteral("UPSERT"),
                          SyncV4Recovery::rowPayload(executor, entityType, row));
}

// The flag is written only after the work committed, so a failed run comes again next pass.
template <class Work>
void runOnce(SqliteConnection& db, SharedPreferences& preferences, const QString& flag, Work&& work) {
    // An unset flag counts as not yet run.
    if (preferences.getBool(flag).value_or(false)) return;
    {
        // The inner block ends the transaction object before the flag is set. If the process stops
        // between the commit and the flag, the work runs again, so each work function has to
        // tolerate a second run: two skip entities that already have an entry, and the order
        // catch-up deletes old entries before queueing.
        SqliteTransaction transaction(db);
        TransactionExecutorImpl executor(transaction);
        work(executor);
        transaction.commit();
    }
    preferences.setBool(flag, true);
}

}  // namespace

// Lower levels are applied first among upserts; dependencyOrder negates the level for deletions.
// An unknown type gets 99, which puts it last among upserts and first among deletions.
int SyncV4Recovery::levelOf(const QString& entityType) {
    static const std::map<QString, int> levels{
        {QStringLiteral("product"), 0},
        {QStringLiteral("customer"), 1},
        {QStringLiteral("warehouse"), 2},
        {QStringLiteral("order"), 3},
        {QStringLiteral("sale"), 4},
        {QStringLiteral("refund"), 5},
        {QStringLiteral("customer_hazelnut_escrow"), 6},
        {QStringLiteral("warehouse_hazelnut_movement"), 7},
        {QStringLiteral("hazelnut_price_cut"), 8},
        {QStringLiteral("financial_transaction"), 9},
        {QStringLiteral("customer_installment_plan"), 10},
        {QStringLiteral("customer_installment"), 11},
        {QStringLiteral("cash_count"), 12},
        {QStringLiteral("cash_expense"), 13},
        {QStringLiteral("gib_invoice"), 14},
    };
    const auto found = levels.find(entityType);
    return found == levels.end() ? 99 : found->second;
}

std::vector<Json> SyncV4Recovery::dependencyOrder(const std::vector<Json>& entries) {
    std::vector<Json> ordered;
    ordered.reserve(entries.size());
    const auto sortSegment = [&](std::vector<const Json*> segment) {
        // Later entries overwrite earlier ones, so after this loop the map holds whether each
        // entity's last change in the segment is a DELETE. It must be complete before sorting,
        // because the sort key reads it.
        std::map<std::pair<QString, QString>, bool> endsDeleted;
        for (const Json* entry : segment) {
            endsDeleted[{textOfMember(*entry, "entity_type"), textOfMember(*entry, "entity_id")}] =
                textOfMember(*entry, "operation") == QLatin1String("DELETE");
        }
        // Upserts get (0, level) and deletions (1, -level). Deleting a product, a customer and a
        // sale gives (1, 0), (1, -1) and (1, -4), so the sale goes first, then the customer, then
        // the product.
        const auto key = [&](const Json* entry) {
            const QString type = textOfMember(*entry, "entity_type");
            const bool isDelete = endsDeleted[{type, textOfMember(*entry, "entity_id")}];
            return std::pair{isDelete ? 1 : 0, isDelete ? -levelOf(type) : levelOf(type)};
        };
        // All changes of one entity share a key, so only a stable sort keeps a DELETE ahead of the
        // UPSERT that re-creates it.
        std::stable_sort(segment.begin(), segment.end(), [&](const Json* a, const Json* b) { return key(a) < key(b); });
        for (const Json* entry : segment) ordered.push_back(*entry);
    };
    // Holds pointers into entries, so changes are copied only once, when they are written to the
    // result.
    std::vector<const Json*> segment;
    for (const Json& entry : entries) {
        if (textOfMember(entry, "entity_type") == QLatin1String("system_reset")) {
            // What came before the reset is sorted and written out first, so no change crosses it
            // in either direction. The moved-from vector is then assigned a fresh one before
            // reuse.
            sortSegment(std::move(segment));
            segment = {};
            ordered.push_back(entry);
        } else {
            segment.push_back(&entry);
        }
    }
    // Writes the changes after the last reset, or the whole list when there was none; an empty
    // segment adds nothing.
    sortSegment(std::move(segment));
    return ordered;
}

// Types other than sale and order come back as a plain copy of the row. For those two, items is
// always an array, empty when the parent has no lines, and follows rowid order.
Json SyncV4Recovery::rowPayload(DbExecutor& db, const QString& entityType, const Json& row) {
    Json payload = row;
    const bool isSale = entityType == QLatin1String("sale");
    if (!isSale && entityType != QLatin1String("order")) return payload;
    const QString sql = isSale ? QStringLiteral("SELECT * FROM sale_items WHERE sale_id = ? ORDER BY rowid")
                               : QStringLiteral("SELECT * FROM order_items WHERE order_id = ? ORDER BY rowid");
    Json items = Json::array();
    for (const SqliteRow& item : db.rawQuery(sql, {textOfMember(row, "id")})) items.push_back(sql_text::rowToJson(item));
    payload["items"] = std::move(items);
    return payload;
}

void SyncV4Recovery::runAll(SqliteConnection& db, SharedPreferences& preferences) {
    // An exception in one step keeps the later ones from running in this call.
    snapshotPreV4DataOnce(db, preferences);
    recoverUnsyncedImportedProductsOnce(db, preferences);
    reconcileAllOrdersStatusCatchUpOnce(db, preferences);
    recoverUnsyncedAndRejectedEntities(db);
}

void SyncV4Recovery::snapshotPreV4DataOnce(SqliteConnection& db, SharedPreferences& preferences) {
    runOnce(db, preferences, kSnapshotFlag, [](DbExecutor& executor) {
        // Has to run before the queries below, which name sync_outbox_v4.
        SyncOutboxV4::ensureSchema(executor);
        const QString now = SystemClock::instance().now().toUtcIso();
        for (const QString& type : {QStringLiteral("product"), QStringLiteral("customer"), QStringLiteral("order"),
                                    QStringLiteral("sale"), QStringLiteral("financial_transaction")}) {
            const QString table = *SyncV4Materializer::tableOf(type);
            // An entry in any state keeps a row out, so a repeated run adds no second entry.
            // is_synced is not consulted: rows already marked as synced are included too.
            for (const SqliteRow& stored : executor.rawQuery(
                     QStringLiteral("SELECT t.* FROM \"%1\" t WHERE NOT EXISTS (SELECT 1 FROM sync_outbox_v4 o "
                                    "WHERE o.entity_type = ? AND o.entity_id = t.id)").arg(table),
                     {type})) {
                const Json row = sql_text::rowToJson(stored);
                const QString id = textOfMember(row, "id");
                if (id.isEmpty()) continue;
                // Each entry gets its own mutation id and starts at base revision 0, while all
                // entries of one run share the same created_at.
                executor.rawInsert(QStringLiteral("INSERT INTO sync_outbox_v4 (mutation_id, entity_type, entity_id, operation, "
                                                  "payload, base_revision, state, attempts, created_at) "
                                                  "VALUES (?, ?, ?, ?, ?, 0, 'PENDING', 0, ?)"),
                                   {uuidV4(), type, id, isDeletedRow(row) ? QStringLiteral("DELETE") : QStringLiteral("UPSERT"),
                                    dumpJson(rowPayload(executor, type, row)), now});
            }
        }
    });
}

void SyncV4Recovery::recoverUnsyncedImportedProductsOnce(SqliteConnection& db, SharedPreferences& preferences) {
    runOnce(db, preferences, kImportedProductsFlag, [](DbExecutor& executor) {
        // A null is_synced counts as unsynced, and an outbox entry in any state excludes the
        // product.
        for (const SqliteRow& stored : executor.rawQuery(QStringLiteral(
                 "SELECT p.* FROM products p WHERE (p.is_synced = 0 OR p.is_synced IS NULL) AND NOT EXISTS "
                 "(SELECT 1 FROM sync_outbox_v4 o WHERE o.entity_type = 'product' AND o.entity_id = p.id) ORDER BY p.id"))) {
            queueRow(executor, QStringLiteral("product"), sql_text::rowToJson(stored));
        }
    });
}

void SyncV4Recovery::reconcileAllOrdersStatusCatchUpOnce(SqliteConnection& db, SharedPreferences& preferences) {
    runOnce(db, preferences, kOrderCatchUpFlag, [](DbExecutor& executor) {
        // Takes at most the 500 most recently created live orders; older ones keep their entries
        // and marks as they are.
        for (const SqliteRow& stored : executor.rawQuery(QStringLiteral(
                 "SELECT id FROM orders WHERE (is_deleted = 0 OR is_deleted IS NULL) AND COALESCE(id, '') != '' "
                 "ORDER BY created_at DESC LIMIT 500"))) {
            const QString id = stored.textOr(QStringLiteral("id"));
            // Clears the order's earlier entries in every state, so that what is queued next comes
            // from the current row.
            executor.rawDelete(QStringLiteral("DELETE FROM sync_outbox_v4 WHERE entity_type = 'order' AND entity_id = ?"), {id});
            executor.rawUpdate(QStringLiteral("UPDATE orders SET is_synced = 0 WHERE id = ?"), {id});
            // Read again after the update, so the payload carries is_synced = 0 along with the
            // rest of the row.
            const auto order = executor.rawQuery(QStringLiteral("SELECT * FROM orders WHERE id = ?"), {id});
            SyncOutboxV4::enqueue(executor, id, QStringLiteral("order"), QStringLiteral("UPSERT"),
                                  rowPayload(executor, QStringLiteral("order"), sql_text::rowToJson(order.front())));
        }
    });
}

void SyncV4Recovery::recoverUnsyncedAndRejectedEntities(SqliteConnection& db) {
    // The statements before the transaction select only entries still in their old state, so
    // running the lambda again does not redo what they already changed.
    DatabaseManager::retryOnLock([&] {
        DbExecutorImpl executor(db);
        // A row is settled when it is synced or marked deleted; for sales only is_synced is
        // checked.
        const QString settled = QStringLiteral(
            "SELECT id FROM financial_transactions WHERE is_synced = 1 OR is_deleted = 1 "
            "UNION SELECT id FROM orders WHERE is_synced = 1 OR is_deleted = 1 "
            "UNION SELECT id FROM customers WHERE is_synced = 1 OR is_deleted = 1 "
            "UNION SELECT id FROM products WHERE is_synced = 1 OR is_deleted = 1 "
            "UNION SELECT id FROM sales WHERE is_synced = 1");
        executor.rawUpdate(QStringLiteral("UPDATE sync_conflicts_v4 SET resolved_at = CURRENT_TIMESTAMP "
                                          "WHERE resolved_at IS NULL AND entity_id IN (") + settled + QLatin1Char(')'));
        // Must precede the next update, which would otherwise turn these settled entries back to
        // PENDING.
        executor.rawDelete(QStringLiteral("DELETE FROM sync_outbox_v4 WHERE state = 'CONFLICT' AND entity_id IN (") + settled +
                           QLatin1Char(')'));
        // The remaining conflicts are retried on the highest revision known. With a base of 3,
        // recorded server revisions 7 and 9 and a global cursor of 8, the new base is 9. SQLite's
        // MAX with several arguments returns NULL if one of them is NULL, hence the COALESCE
        // around each.
        executor.rawUpdate(QStringLiteral(
            "UPDATE sync_outbox_v4 SET state = 'PENDING', attempts = 0, base_revision = MAX(COALESCE(base_revision, 0), "
            "COALESCE((SELECT MAX(c.server_revision) FROM sync_conflicts_v4 c WHERE c.mutation_id = sync_outbox_v4.mutation_id "
            "OR (c.entity_type = sync_outbox_v4.entity_type AND c.entity_id = sync_outbox_v4.entity_id)), 0), "
            "COALESCE((SELECT cursor FROM sync_cursor_v4 WHERE key = 'global'), 0)) WHERE state = 'CONFLICT'"));
        // The attempt count divides refused entries: 5 or more are parked as DEAD_LETTER, while 4
        // go back to PENDING. Unlike for conflicts, the count is not reset, so the limit still
        // applies to later refusals.
        executor.rawUpdate(QStringLiteral("UPDATE sync_outbox_v4 SET state = 'DEAD_LETTER' WHERE state = 'REJECTED' AND attempts >= 5"));
        executor.rawUpdate(QStringLiteral("UPDATE sync_outbox_v4 SET state = 'PENDING' WHERE state = 'REJECTED' AND attempts < 5"));

        SqliteTransaction transaction(db);
        TransactionExecutorImpl inTransaction(transaction);
        for (const QString& type : kRecoveryOrder) {
            const QString table = *SyncV4Materializer::tableOf(type);
            // The query below would fail on a missing table or one without is_synced, so such
            // types are skipped. In that query, the plus before o.state keeps SQLite from using an
            // index for that term.
            if (!db.tableExists(table) || !hasColumn(db, table, QStringLiteral("is_synced"))) continue;
            // One seek per row on the entity's index, its few states checked there: seeking each
            // state apart tripled the cost of a pass over a large unsent catalogue.
            for (const SqliteRow& stored : inTransaction.rawQuery(
                     QStringLiteral("SELECT t.* FROM \"%1\" t WHERE (t.is_synced = 0 OR t.is_synced IS NULL) AND NOT EXISTS "
                                    "(SELECT 1 FROM sync_outbox_v4 o WHERE o.entity_type = ? AND o.entity_id = t.id "
                                    "AND +o.state IN ('PENDING', 'SENDING', 'DEAD_LETTER')) LIMIT %2")
                         .arg(table)
                         .arg(kUnsyncedRowsPerType),
                     {type})) {
                // Each type adds at most kUnsyncedRowsPerType rows per pass, leaving the rest of a
                // large backlog to later passes. Entities with a DEAD_LETTER entry are not picked
                // up again here.
                queueRow(inTransaction, type, sql_text::rowToJson(stored));
            }
        }
        // Rows of all types are committed together; an exception before this point queues none of
        // them, while the state changes made above lie outside this transaction.
        transaction.commit();
    });
}

}  // namespace korvala
