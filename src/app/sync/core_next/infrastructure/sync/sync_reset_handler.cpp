/*
 * Applies a server-ordered wipe in a fixed order: check the request and the stored floor, archive,
 * hold outbox rows, clear, then raise the floor. Archiving has to come before the steps that
 * change or delete the rows. It opens no transaction of its own, so undoing a half-done reset
 * after a throw is up to the caller's transaction.
 */
#include "core_next/infrastructure/sync/sync_reset_handler.h"

#include <QDateTime>
#include <QStringList>

#include "platform/errors.h"
#include "platform/json.h"
#include "platform/sqlite.h"

namespace korvala::core_next {

namespace {

// Covers the tables that apply() clears or marks for each scope. A table added to the wipe needs
// an entry here too, or its rows go without a copy. The two sync tables are archived whole, even
// when a catalog reset touches only their product rows.
const QStringList& archivedTables(bool isOperational) {
    static const QStringList catalog{QStringLiteral("products"), QStringLiteral("sync_events"), QStringLiteral("sync_inbox")};
    static const QStringList operational{
        QStringLiteral("products"),       QStringLiteral("customers"),   QStringLiteral("orders"),
        QStringLiteral("order_items"),    QStringLiteral("sales"),       QStringLiteral("sale_items"),
        QStringLiteral("sale_payments"),  QStringLiteral("ledger_entries"), QStringLiteral("installments"),
        QStringLiteral("stock_movements"), QStringLiteral("sync_applied_events"), QStringLiteral("sync_events"),
        QStringLiteral("sync_inbox")};
    return isOperational ? operational : catalog;
}

// JSON has no binary type, so a blob is stored as Base64 text and looks like any other string in
// the archive.
Json valueToJson(const SqliteValue& value) {
    if (const auto* whole = std::get_if<std::int64_t>(&value)) return *whole;
    if (const auto* real = std::get_if<double>(&value)) return *real;
    if (const auto* text = std::get_if<QString>(&value)) return toStd(*text);
    if (const auto* blob = std::get_if<QByteArray>(&value)) return blob->toBase64().toStdString();
    return nullptr;
}

// Reads the whole table into one JSON array. An empty table is archived as an empty array.
void archive(SqliteConnection& transaction, std::int64_t revision, const QString& table) {
    Json rows = Json::array();
    // Table names come from the fixed list above, never from the payload.
    for (const SqliteRow& row : transaction.query(QStringLiteral("SELECT * FROM ") + table)) {
        Json object = Json::object();
        for (int column = 0; column < row.size(); ++column) object[toStd(row.name(column))] = valueToJson(row.at(column));
        rows.push_back(std::move(object));
    }
    transaction.execute(QStringLiteral("INSERT OR IGNORE INTO sync_reset_archive (revision, table_name, rows_json) VALUES (?, ?, ?)"),
                        {revision, table, dumpJson(rows)});
}

}  // namespace

void SyncResetHandler::apply(SqliteConnection& transaction, std::int64_t revision, const QString& scope) {
    const bool isOperational = scope == QLatin1String("operational");
    if (revision <= 0 || (!isOperational && scope != QLatin1String("catalog"))) {
        throw StateError(QStringLiteral("unsupported_system_reset"));
    }
    // Each scope has its own floor: "catalog" gives "sync_catalog_reset_revision", so a catalog
    // reset does not hold back an operational one.
    const QString floorKey = QStringLiteral("sync_") + scope + QStringLiteral("_reset_revision");
    if (const auto stored = transaction.queryText(QStringLiteral("SELECT value FROM app_settings WHERE key = ?"), {floorKey})) {
        bool isNumber = false;
        const qlonglong floor = stored->trimmed().toLongLong(&isNumber);
        // An unreadable floor stops the reset. Taking it as 0 would let an old reset run again.
        if (!isNumber) throw StateError(QStringLiteral("unsupported_system_reset"));
        // With a floor of 12, revision 12 is skipped and 13 goes on, so a reset delivered twice
        // wipes once.
        if (floor >= revision) return;
    }

    for (const QString& table : archivedTables(isOperational)) archive(transaction, revision, table);
    // A row without a state is still pushed, so it is held like a pending one: data the
    // server wiped must not come back from this device.
    const QString scopeFilter = isOperational ? QString() : QStringLiteral(" AND entity_type = 'product'");
    transaction.execute(QStringLiteral("UPDATE sync_events SET sync_state = 'RESET_REVIEW', last_error = 'server_reset_requires_review' "
                                       "WHERE (sync_state IS NULL OR sync_state NOT IN ('SYNCED', 'RESOLVED_LOCAL')) "
                                       "AND base_revision < ?") + scopeFilter,
                        {revision});
    // The bounds differ on purpose of order: for a reset at 13, a parked change at 13 is removed,
    // while an outbox event with base revision 13 is not held.
    transaction.execute(QStringLiteral("DELETE FROM sync_inbox WHERE revision <= ?") + scopeFilter, {revision});
    // Products are marked, not deleted. A later pull of the same id finds the row and takes the
    // update path, which clears the deleted mark.
    transaction.exec(QStringLiteral("UPDATE products SET is_deleted = 1, is_active = 0;"));
    if (isOperational) {
        // Sale lines and payments go before their sales. Balances are zeroed along with the
        // ledger, because a customer pull does not touch the balance of an existing row.
        transaction.exec(QStringLiteral(
            "DELETE FROM sale_payments; DELETE FROM sale_items; DELETE FROM installments; DELETE FROM ledger_entries; "
            "DELETE FROM sales; DELETE FROM order_items; DELETE FROM stock_movements; DELETE FROM sync_applied_events; "
            "UPDATE orders SET is_deleted = 1; UPDATE customers SET is_deleted = 1, is_active = 0, balance_cents = 0;"));
    }
    // Written last on the same transaction, so a rollback also restores the old floor and the
    // reset can be applied again.
    transaction.execute(QStringLiteral("INSERT OR REPLACE INTO app_settings (key, value, updated_at) VALUES (?, ?, ?)"),
                        {floorKey, QString::number(revision), QDateTime::currentMSecsSinceEpoch()});
}

}  // namespace korvala::core_next
