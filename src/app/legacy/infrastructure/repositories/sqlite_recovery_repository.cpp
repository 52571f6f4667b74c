/*
 * Lists, revives and permanently removes rows that carry the is_deleted flag in the products,
 * customers, sales and orders tables. A kind id picks an entry of a fixed table, and that entry
 * supplies the table and column names for the SQL. Restore and purge each check the row, change it
 * and queue the outbox message inside one transaction, so the local change and the message about
 * it belong together.
 */
#include "infrastructure/repositories/sqlite_recovery_repository.h"

#include "infrastructure/database/db_gateway.h"
#include "infrastructure/repositories/sql_text.h"
#include "infrastructure/sync_v4/sync_outbox_v4.h"
#include "platform/errors.h"

namespace korvala {

namespace {

// itemsTable and itemsColumn are set together or both null; code tests itemsTable alone before
// using either. The id is also the entity name sent to the outbox.
struct Kind {
    const char* id;
    const char* table;
    const char* itemsTable;   // nullptr: no item rows
    const char* itemsColumn;
    bool hasIsActive;
};

const Kind kinds[] = {
    {"product", "products", nullptr, nullptr, true},
    {"customer", "customers", nullptr, nullptr, true},
    {"sale", "sales", "sale_items", "sale_id", false},
    {"order", "orders", "order_items", "order_id", false},
};

// Table and column names cannot be bound as SQL parameters, so they are formatted into the
// statements. The caller's text is only compared here and never reaches the SQL; an unknown kind
// throws before a query runs.
const Kind& kindOf(const QString& id) {
    for (const Kind& kind : kinds) {
        if (id == QLatin1String(kind.id)) return kind;
    }
    throw ArgumentError(QStringLiteral("Bilinmeyen varlık tipi"));
}

QString latin(const char* text) { return QString::fromLatin1(text); }

std::vector<Json> maps(const DbRows& rows) {
    std::vector<Json> result;
    result.reserve(rows.size());
    for (const auto& row : rows) result.push_back(sql_text::rowToJson(row));
    return result;
}

// Called inside the caller's transaction, so the check and the writes that follow belong to one
// unit.
void requireDeletedRow(DbGateway& db, const Kind& kind, const QString& id) {
    const DbRows found = db.rawQuery(
        QStringLiteral("SELECT id FROM %1 WHERE id = ? AND is_deleted = 1").arg(latin(kind.table)), {id});
    if (found.empty()) throw StateError(QStringLiteral("Silinmiş kayıt bulunamadı."));
}

}  // namespace

std::vector<Json> SqliteRecoveryRepository::getDeletedItems(const QString& kindId) {
    const Kind& kind = kindOf(kindId);
    return maps(db_.rawQuery(
        QStringLiteral("SELECT * FROM %1 WHERE is_deleted = 1 ORDER BY deleted_at DESC").arg(latin(kind.table))));
}

void SqliteRecoveryRepository::restore(const QString& kindId, const QString& id) {
    const Kind& kind = kindOf(kindId);
    const QString now = clock_.now().toUtcIso();
    db_.transaction([&] {
        requireDeletedRow(db_, kind, id);
        db_.rawUpdate(QStringLiteral("UPDATE %1 SET is_deleted = 0, deleted_at = NULL, is_synced = 0, updated_at = ?%2 "
                                     "WHERE id = ?")
                          .arg(latin(kind.table), kind.hasIsActive ? QStringLiteral(", is_active = 1") : QString()),
                      {now, id});
        if (QLatin1String(kind.id) == QLatin1String("sale")) {
            // The ids are collected before the update, because the update clears the very
            // is_deleted flag this query selects on.
            const DbRows ledger = db_.rawQuery(
                QStringLiteral("SELECT id FROM financial_transactions WHERE reference_id = ? AND is_deleted = 1"), {id});
            db_.rawUpdate(QStringLiteral("UPDATE financial_transactions SET is_deleted = 0, deleted_at = NULL, "
                                         "deleted_by = NULL, is_synced = 0 WHERE reference_id = ? AND is_deleted = 1"),
                          {id});
            for (const auto& row : ledger) {
                const QString transactionId = row.textOr(QStringLiteral("id"));
                const DbRows revived =
                    db_.rawQuery(QStringLiteral("SELECT * FROM financial_transactions WHERE id = ?"), {transactionId});
                SyncOutboxV4::enqueue(db_, transactionId, QStringLiteral("financial_transaction"),
                                      QStringLiteral("UPSERT"), sql_text::rowToJson(revived.front()));
            }
        }
        // Read again after the update, so the payload carries the revived values, such as
        // is_deleted = 0 and the new updated_at, and not the deleted state.
        const DbRows restored =
            db_.rawQuery(QStringLiteral("SELECT * FROM %1 WHERE id = ?").arg(latin(kind.table)), {id});
        Json payload = sql_text::rowToJson(restored.front());
        if (kind.itemsTable) {
            Json items = Json::array();
            for (const auto& item : maps(db_.rawQuery(
                     QStringLiteral("SELECT * FROM %1 WHERE %2 = ?").arg(latin(kind.itemsTable), latin(kind.itemsColumn)),
                     {id}))) {
                items.push_back(item);
            }
            payload["items"] = items;
        }
        SyncOutboxV4::enqueue(db_, id, latin(kind.id), QStringLiteral("UPSERT"), payload);
    });
}

void SqliteRecoveryRepository::purge(const QString& kindId, const QString& id) {
    const Kind& kind = kindOf(kindId);
    // The try surrounds the whole transaction, so a constraint error from either delete leaves the
    // transaction before it is translated.
    try {
        db_.transaction([&] {
            requireDeletedRow(db_, kind, id);
            // Child rows go first, since they point at the parent through itemsColumn.
            if (kind.itemsTable) {
                db_.rawDelete(
                    QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(latin(kind.itemsTable), latin(kind.itemsColumn)),
                    {id});
            }
            db_.rawDelete(QStringLiteral("DELETE FROM %1 WHERE id = ? AND is_deleted = 1").arg(latin(kind.table)), {id});
                SyncOutboxV4::enqueue(db_, id, latin(kind.id), QStringLiteral("DELETE"),
                                  Json{{"id", toStd(id)}, {"is_deleted", 1}});
        });
    } catch (const SqliteError& error) {
        // Only a constraint violation means the row is still in use; other database errors keep
        // their own type, as does the StateError from requireDeletedRow.
        if (!error.isConstraintError()) throw;
        throw StateError(QStringLiteral("Bu kayıt başka kayıtlarda kullanıldığı için kalıcı olarak silinemez."));
    }
}

}  // namespace korvala
