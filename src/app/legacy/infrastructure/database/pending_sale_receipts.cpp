/*
 * Keeps the list of sales whose receipt still has to reach the print queue. ensure creates the
 * table, the three statement getters hand out SQL that the caller prepares and binds itself, and
 * breakdownValue and breakdownOf turn the payment breakdown into its column value and back.
 */
#include "infrastructure/database/pending_sale_receipts.h"

namespace korvala {

bool PendingSaleReceipts::ensure(SqliteConnection& db) {
    // Counted first because CREATE TABLE IF NOT EXISTS does not tell whether it made the table.
    if (db.queryInt64(QStringLiteral(
            "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = 'pending_sale_receipts'")) != 0) {
        return false;
    }
    db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS pending_sale_receipts (sale_id TEXT PRIMARY KEY NOT NULL, "
                           "payment_breakdown TEXT, created_at TEXT NOT NULL)"));
    return true;
}

const QString& PendingSaleReceipts::insertStatement() {
    static const QString sql = QStringLiteral(
        "INSERT OR IGNORE INTO pending_sale_receipts (sale_id, payment_breakdown, created_at) VALUES (?, ?, ?)");
    return sql;
}

const QString& PendingSaleReceipts::selectStatement() {
    // The rowid settles the order of rows with the same created_at.
    static const QString sql =
        QStringLiteral("SELECT sale_id, payment_breakdown FROM pending_sale_receipts ORDER BY created_at, rowid");
    return sql;
}

const QString& PendingSaleReceipts::deleteStatement() {
    static const QString sql = QStringLiteral("DELETE FROM pending_sale_receipts WHERE sale_id = ?");
    return sql;
}

SqliteValue PendingSaleReceipts::breakdownValue(const std::optional<Json>& breakdown) {
    // A missing breakdown and a JSON null both become SQL NULL, so the text "null" is not stored.
    if (!breakdown || breakdown->is_null()) return std::monostate{};
    return dumpJson(*breakdown);
}

std::optional<Json> PendingSaleReceipts::breakdownOf(const SqliteRow& row) {
    const std::optional<QString> text = row.text(QStringLiteral("payment_breakdown"));
    if (!text) return std::nullopt;
    return tryParseJson(text->toUtf8());
}

}  // namespace korvala
