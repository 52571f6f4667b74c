// Pulled e-archive invoices, cash records and instalments.
#include <algorithm>
#include <cmath>

#include "core_next/infrastructure/sync/sync_v4_pull_auxiliary_ingestors.h"
#include "core_next/infrastructure/sync/sync_v4_pull_ingestion_service.h"
#include "platform/sqlite.h"
#include "platform/timestamp.h"

namespace korvala::core_next {

namespace {

using Engine = SyncV4PullIngestionService;

std::int64_t ingestionNowMs() { return SystemClock::instance().now().epochMilliseconds(); }

// An absent member and a JSON null both become a default SqliteValue, while an empty string stays
// an empty string.
SqliteValue ingestionTextOrNull(const Json& payload, const char* key) {
    const auto text = pulledText(payload, key);
    return text ? SqliteValue(*text) : SqliteValue();
}


// The fallback also covers a value that is present but cannot be read as a time. Calls can be
// nested to try several keys in order, as the expense and count dates do.
std::int64_t epochOr(const Json& payload, const char* key, std::int64_t fallback) {
    return Engine::parseEpochMs(pulledValue(payload, key)).value_or(fallback);
}

// Tries the payload's created_at, then the time on the change itself, then now. The change's time
// is wrapped in a Json string because parseEpochMs reads Json values.
std::int64_t createdMs(const SyncPullChange& change, std::int64_t now) {
    const Json changeTime(toStd(change.createdAt));
    return Engine::parseEpochMs(pulledValue(change.payload, "created_at")).value_or(Engine::parseEpochMs(&changeTime).value_or(now));
}

// A string is taken as JSON already serialised and returned unchanged; dumping it again would add
// quotes and escapes. So the string [] is stored as [], and a real array is serialised once. The
// fallback keeps the NOT NULL columns filled.
QString jsonText(const Json& payload, const char* key, const char* fallback) {
    const Json* value = pulledValue(payload, key);
    if (!value) return QString::fromLatin1(fallback);
    return value->is_string() ? fromStd(value->get<std::string>()) : dumpJson(*value);
}

// A soft delete: the row stays, marked cancelled, so rows that refer to it keep their target. An
// id the table lacks matches no row and nothing happens. The table name is spliced in because SQL
// parameters cannot stand for identifiers; the values are bound.
void cancel(SqliteConnection& transaction, const QString& table, const QString& id) {
    // Table names are the two fixed ones of the callers.
    transaction.execute(QStringLiteral("UPDATE %1 SET status = 'cancelled', is_deleted = 1, updated_at = ? WHERE id = ?").arg(table),
                        {ingestionNowMs(), id});
}

}  // namespace

void SyncV4PullAuxiliaryIngestors::ingestGibInvoice(SqliteConnection& transaction, const SyncPullChange& change, bool isDelete) {
    const QString id = change.entityId.trimmed();
    if (id.isEmpty()) return;
    // Runs before the delete branch too, since a DELETE on a table that does not exist would fail.
    // IF NOT EXISTS leaves an existing table as it is, so a column added to this text does not
    // reach databases that already have the table.
    transaction.exec(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS gib_invoices (id TEXT PRIMARY KEY, gib_uuid TEXT, invoice_number TEXT, sale_id TEXT, "
        "customer_id TEXT, recipient_json TEXT NOT NULL, items_json TEXT NOT NULL, total_without_vat NUMERIC NOT NULL, "
        "total_vat NUMERIC NOT NULL, total_amount NUMERIC NOT NULL, invoice_type TEXT NOT NULL, status TEXT NOT NULL, note TEXT, "
        "html_content TEXT, created_at TEXT NOT NULL, signed_at TEXT);"));
    if (isDelete) {
        transaction.executeCached(QStringLiteral("DELETE FROM gib_invoices WHERE id = ?"), {id});
        return;
    }
    const Json& payload = change.payload;
    // Lira kept as whole kuruş over 100, never a fraction of a kuruş.
    const auto lira = [&](const char* centsKey, const char* liraKey) { return static_cast<double>(pulledKurus(payload, centsKey, {liraKey})) / 100.0; };
    // REPLACE writes the whole row anew: a member missing from this change becomes NULL or its
    // default and does not keep the earlier value. Amounts pass through kuruş first, so a lira
    // value of 10.006 becomes 1001 kuruş and is stored as 10.01. created_at is kept as text here,
    // unlike the epoch milliseconds of the cash and instalment tables.
    transaction.executeCached(
        QStringLiteral("INSERT OR REPLACE INTO gib_invoices (id, gib_uuid, invoice_number, sale_id, customer_id, recipient_json, "
                       "items_json, total_without_vat, total_vat, total_amount, invoice_type, status, note, html_content, created_at, "
                       "signed_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {id, ingestionTextOrNull(payload, "gib_uuid"), ingestionTextOrNull(payload, "invoice_number"), ingestionTextOrNull(payload, "sale_id"),
         ingestionTextOrNull(payload, "customer_id"), jsonText(payload, "recipient_json", "{}"), jsonText(payload, "items_json", "[]"),
         lira("total_without_vat_cents", "total_without_vat"), lira("total_vat_cents", "total_vat"),
         lira("total_amount_cents", "total_amount"), pulledText(payload, "invoice_type").value_or(QStringLiteral("SATIS")),
         pulledText(payload, "status").value_or(QStringLiteral("draft")), ingestionTextOrNull(payload, "note"),
         ingestionTextOrNull(payload, "html_content"), pulledText(payload, "created_at").value_or(change.createdAt),
         ingestionTextOrNull(payload, "signed_at")});
}

void SyncV4PullAuxiliaryIngestors::ingestCashExpense(SqliteConnection& transaction, const SyncPullChange& change, bool isDelete) {
    const QString id = change.entityId.trimmed();
    if (id.isEmpty()) return;
    // Expenses are removed outright, unlike plans and instalments, which are only marked
    // cancelled. Deleting an unknown id changes nothing.
    if (isDelete) {
        transaction.executeCached(QStringLiteral("DELETE FROM cash_expenses WHERE id = ?"), {id});
        return;
    }
    const Json& payload = change.payload;
    // The clock is read once, so columns that fall back to the present time in one row hold the
    // same value.
    const std::int64_t now = ingestionNowMs();
    // The expense date falls back to the payload's created_at and then to now, whereas the
    // created_at column also tries the change's own time. With neither date in the payload the two
    // columns can therefore differ.
    transaction.executeCached(
        QStringLiteral("INSERT OR REPLACE INTO cash_expenses (id, amount_cents, category, description, expense_date, created_by, "
                       "created_at) VALUES (?, ?, ?, ?, ?, ?, ?)"),
        {id, pulledKurus(payload, "amount_cents", {"amount"}), pulledText(payload, "category").value_or(QStringLiteral("Genel")),
         ingestionTextOrNull(payload, "description"), epochOr(payload, "expense_date", epochOr(payload, "created_at", now)),
         ingestionTextOrNull(payload, "created_by"), createdMs(change, now)});
}

void SyncV4PullAuxiliaryIngestors::ingestCashCount(SqliteConnection& transaction, const SyncPullChange& change, bool isDelete) {
    const QString id = change.entityId.trimmed();
    if (id.isEmpty()) return;
    if (isDelete) {
        transaction.executeCached(QStringLiteral("DELETE FROM cash_counts WHERE id = ?"), {id});
        return;
    }
    const Json& payload = change.payload;
    const std::int64_t now = ingestionNowMs();
    // The kuruş key wins over both lira keys, and of those the first one present wins:
    // expected_cash is used before expected_amount, and counted_cash before actual_amount.
    const std::int64_t expected = pulledKurus(payload, "expected_amount_cents", {"expected_cash", "expected_amount"});
    const std::int64_t actual = pulledKurus(payload, "actual_amount_cents", {"counted_cash", "actual_amount"});
    // A difference that was sent is stored as it came, even if it does not match the two amounts.
    // When it is absent or null it is computed as actual minus expected: 49500 counted against
    // 50000 expected gives -500, so a shortage is negative.
    const Json* difference = pulledValue(payload, "difference_cents");
    transaction.executeCached(
        QStringLiteral("INSERT OR REPLACE INTO cash_counts (id, count_date, opening_balance_cents, expected_amount_cents, "
                       "actual_amount_cents, difference_cents, notes, created_by, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {id, epochOr(payload, "count_date", epochOr(payload, "date", now)), pulledKurus(payload, "opening_balance_cents", {"opening_balance"}),
         expected, actual, difference ? Engine::numInt(difference) : actual - expected, ingestionTextOrNull(payload, "notes"),
         ingestionTextOrNull(payload, "created_by"), createdMs(change, now)});
}

void SyncV4PullAuxiliaryIngestors::ingestInstallmentPlan(SqliteConnection& transaction, const SyncPullChange& change,
                                                        bool isDelete) {
    const QString id = change.entityId.trimmed();
    if (id.isEmpty()) return;
    if (isDelete) {
        cancel(transaction, QStringLiteral("customer_installment_plans"), id);
        return;
    }
    const Json& payload = change.payload;
    const std::int64_t now = ingestionNowMs();
    // The row uses the id ensureCustomer returns, not the payload's own customer_id, so this call
    // has to come before the plan is written.
    const QString customer = ensureCustomer(transaction, pulledText(payload, "customer_id"), now, pulledText(payload, "customer_name"));
    // One value list serves both statements below. The id stands last because the UPDATE binds it
    // in its WHERE clause, and the INSERT names id last to match; reordering one means reordering
    // all three. The count is kept at 1 or more, so 0 or -3 is stored as 1.
    const std::vector<SqliteValue> columns{
        customer, pulledKurus(payload, "total_amount_cents", {"total_amount"}), pulledKurus(payload, "down_payment_cents", {"down_payment"}),
        std::max<std::int64_t>(Engine::numInt(pulledValue(payload, "installment_count"), 1), 1),
        pulledText(payload, "description").value_or(QString()), pulledText(payload, "status").value_or(QStringLiteral("active")),
        createdMs(change, now), epochOr(payload, "updated_at", now), id};
    // A placeholder row made by ingestInstallment is found here as well, and gets its real amounts
    // when the plan itself arrives. The update also sets is_deleted to 0, so a later change
    // revives a cancelled plan.
    if (transaction.queryOneCached(QStringLiteral("SELECT id FROM customer_installment_plans WHERE id = ?"), {id})) {
        // Updated in place: deleting the row would take its instalments with it.
        transaction.executeCached(
            QStringLiteral("UPDATE customer_installment_plans SET customer_id = ?, total_amount_cents = ?, down_payment_cents = ?, "
                           "installment_count = ?, description = ?, status = ?, is_deleted = 0, created_at = ?, updated_at = ? "
                           "WHERE id = ?"),
            columns);
        return;
    }
    transaction.executeCached(
        QStringLiteral("INSERT INTO customer_installment_plans (customer_id, total_amount_cents, down_payment_cents, installment_count, "
                       "description, status, is_deleted, created_at, updated_at, id) VALUES (?, ?, ?, ?, ?, ?, 0, ?, ?, ?)"),
        columns);
}

void SyncV4PullAuxiliaryIngestors::ingestInstallment(SqliteConnection& transaction, const SyncPullChange& change, bool isDelete) {
    const QString id = change.entityId.trimmed();
    if (id.isEmpty()) return;
    // Returns before the customer and plan steps, so deleting an instalment this database never
    // had creates no placeholder rows.
    if (isDelete) {
        cancel(transaction, QStringLiteral("customer_installments"), id);
        return;
    }
    const Json& payload = change.payload;
    const std::int64_t now = ingestionNowMs();
    QString plan = pulledText(payload, "plan_id").value_or(QString()).trimmed();
    // An instalment without a plan gets one of its own, named after its id: instalment k7 belongs
    // to plan-orphan-k7. The name is the same each time, so applying the change again reuses that
    // plan.
    if (plan.isEmpty()) plan = QStringLiteral("plan-orphan-") + id;
    const QString customer = ensureCustomer(transaction, pulledText(payload, "customer_id"), now);
    // The instalment may arrive before its plan, so a plan row is made sure of first. OR IGNORE
    // leaves an existing plan untouched, a cancelled one included; a new one holds zero amounts
    // and a count of 1 until its own change comes.
    transaction.executeCached(
        QStringLiteral("INSERT OR IGNORE INTO customer_installment_plans (id, customer_id, total_amount_cents, down_payment_cents, "
                       "installment_count, description, status, is_deleted, created_at, updated_at) "
                       "VALUES (?, ?, 0, 0, 1, '', 'active', 0, ?, ?)"),
        {plan, customer, now, now});
    // No fallback to now here: an absent or unreadable paid_at is stored as NULL, so an unpaid
    // instalment does not gain a payment date.
    const auto paidAt = Engine::parseEpochMs(pulledValue(payload, "paid_at"));
    // Replacing the row writes is_deleted as 0, so an instalment cancelled earlier becomes live
    // again when a new change for it is applied.
    transaction.executeCached(
        QStringLiteral("INSERT OR REPLACE INTO customer_installments (id, plan_id, customer_id, installment_no, amount_cents, "
                       "paid_amount_cents, due_date, status, paid_at, financial_transaction_id, is_deleted, created_at, updated_at) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?)"),
        {id, plan, customer, Engine::numInt(pulledValue(payload, "installment_no"), 1), pulledKurus(payload, "amount_cents", {"amount"}),
         pulledKurus(payload, "paid_amount_cents", {"paid_amount"}), epochOr(payload, "due_date", now),
         pulledText(payload, "status").value_or(QStringLiteral("pending")), paidAt ? SqliteValue(*paidAt) : SqliteValue(),
         ingestionTextOrNull(payload, "financial_transaction_id"), createdMs(change, now), epochOr(payload, "updated_at", now)});
}

}  // namespace korvala::core_next
