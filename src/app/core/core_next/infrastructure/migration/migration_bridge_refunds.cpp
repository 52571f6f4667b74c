/*
 * Moves legacy refunds and customer money movements into the core file. Refunds go through the
 * core refund projection, and their ids join the set of known sale ids; the ledger step only reads
 * that set, so refunds must run first if ledger rows are to find them there. The ledger step then
 * walks the movements in time order and keeps a running balance per customer in memory. Each row
 * ends as a tombstone in the audit trail, as an anonymous movement, or as a ledger entry, unless
 * an error stops the run.
 */
#include <QHash>

#include "core_next/infrastructure/migration/migration_bridge_engine.h"
#include "core_next/infrastructure/migration/migration_bridge_support.h"
#include "core_next/infrastructure/sales/core_refund_projection.h"
#include "platform/errors.h"

namespace korvala {

using namespace migration_bridge;

namespace {

// Stored item rows win; only when there are none are items built from the lines of the sale the
// refund names. If that sale has no lines either, the list comes back empty.
std::vector<Json> refundItems(SqliteConnection& legacy, const SqliteRow& refund, const QString& refundId) {
    std::vector<Json> items;
    for (const SqliteRow& row : legacy.queryCached(QStringLiteral("SELECT * FROM refund_items WHERE refund_id = ?"), {refundId})) {
        items.push_back(rowToJson(row));
    }
    if (!items.empty()) return items;
    // A refund without item rows returned its whole sale.
    for (const SqliteRow& row : legacy.queryCached(QStringLiteral("SELECT * FROM sale_items WHERE sale_id = ?"),
                                                   {textOr(refund, QStringLiteral("sale_id"))})) {
        Json item = Json::object();
        item["sale_item_id"] = toStd(textOr(row, QStringLiteral("id")));
        item["product_id"] = toStd(textOr(row, QStringLiteral("product_id")));
        item["quantity"] = numberOf(row, QStringLiteral("quantity")).value_or(0.0);
        // An item with neither subtotal nor total_amount carries JSON null, which keeps "unknown"
        // apart from a real amount of 0.
        const auto subtotal = hasValue(row, QStringLiteral("subtotal")) ? numberOf(row, QStringLiteral("subtotal"))
                                                                        : numberOf(row, QStringLiteral("total_amount"));
        item["subtotal"] = subtotal ? Json(*subtotal) : Json(nullptr);
        items.push_back(std::move(item));
    }
    return items;
}

// Either sign is enough: a flag of "1" or "true" in any letter case, or a deleted_at that is not
// blank.
bool isDeletedRow(const SqliteRow& row) {
    const auto flag = textOf(row, QStringLiteral("is_deleted"));
    if (flag && (*flag == u"1" || flag->compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0)) return true;
    return !textOr(row, QStringLiteral("deleted_at")).trimmed().isEmpty();
}

// What one movement writes to the ledger. When tagged is set, the amount alone does not tell how
// the total was split, so migrateLedger adds the total, paid and debt parts to the description.
struct Booking {
    std::int64_t amount = 0;
    QString entryType;
    bool tagged = false;
};

// How a legacy posting with paid and debt parts lands in the core ledger.
Booking bookingFor(const SqliteRow& row, const QString& type, std::int64_t total, std::int64_t& paid, std::int64_t& debt) {
    const QString upper = type.toUpper();
    const auto has = [&row](const char* column) { return row.contains(QString::fromLatin1(column)); };
    // With none of the four split columns the full total is booked, and paid and debt keep the
    // zeros the caller gave them.
    if (!has("debt_amount") && !has("paid_amount") && !has("debt_amount_minor") && !has("paid_amount_minor")) {
        return {total, upper, false};
    }
    paid = MigrationBridgeEngine::resolveAmountCents(numberOf(row, QStringLiteral("paid_amount")),
                                                     numberOf(row, QStringLiteral("paid_amount_minor")));
    if (has("debt_amount") || has("debt_amount_minor")) {
        debt = MigrationBridgeEngine::resolveAmountCents(numberOf(row, QStringLiteral("debt_amount")),
                                                         numberOf(row, QStringLiteral("debt_amount_minor")));
    } else {
        // Debt is what the payment leaves open, held between 0 and the total: total 10000 with
        // 12000 paid gives 0, not -2000. The inner max keeps the upper bound at 0 for a negative
        // total, since std::clamp needs low not above high.
        debt = std::clamp<std::int64_t>(total - paid, 0, std::max<std::int64_t>(total, 0));
    }
    // Only the open part of a part-paid sale burdens the customer: total 10000, paid 4000, debt
    // 6000 books SALE 6000, tagged. Fully paid, it becomes SALE_PAID with the whole 10000, which
    // nextBalance ignores. The type must arrive in lower case and trimmed, as migrateLedger passes
    // it.
    if (type == u"sale") {
        if (debt == 0 && paid > 0) return {total, QStringLiteral("SALE_PAID"), false};
        if (paid <= 0 || debt < 0) return {total, QStringLiteral("SALE"), false};
        return {debt, QStringLiteral("SALE"), true};
    }
    if (type == u"cancellation") return debt == total ? Booking{total, upper, false} : Booking{debt, upper, true};
    // A refund paid out in full becomes REFUND_CASH and leaves the balance alone. Otherwise the
    // whole total is booked, tagged when only a part was paid out.
    if (type == u"refund") {
        if (paid == total && paid > 0) return {total, QStringLiteral("REFUND_CASH"), false};
        return {total, upper, paid > 0 && paid != total};
    }
    return {total, upper, false};
}

// Negative means the customer owes; settled-at-once rows leave the balance alone.
std::int64_t nextBalance(std::int64_t balance, const Booking& booking) {
    if (booking.entryType == u"SALE_PAID" || booking.entryType == u"REFUND_CASH") return balance;
    const bool isDebit = booking.entryType.contains(QLatin1String("SALE")) || booking.entryType.contains(QLatin1String("DEBT")) ||
                         booking.entryType.contains(QLatin1String("BORC"));
    return isDebit ? balance - booking.amount : balance + booking.amount;
}

// Returns an empty string for a reference that is neither a known id nor prefixed with "ord-" or
// "refund-"; migrateLedger stores that as NULL. The prefixed ones are kept without a lookup.
QString referenceSaleId(const std::optional<QString>& reference, const QSet<QString>& validSalesSet) {
    if (!reference) return {};
    if (validSalesSet.contains(*reference) || reference->startsWith(QLatin1String("ord-")) ||
        reference->startsWith(QLatin1String("refund-"))) {
        return *reference;
    }
    return {};
}

// Keeps the whole deleted row as JSON, so its content survives although it never reaches the
// ledger. The timestamp is that of the run, not of the deletion.
void writeTombstone(const MigrationRun& run, const SqliteRow& row) {
    const QString id = textOr(row, QStringLiteral("id"));
    run.writer.write(QStringLiteral("INSERT OR IGNORE INTO audit_events (id, event_type, entity_type, entity_id, timestamp, "
                                    "new_value) VALUES (?, 'FINANCIAL_TOMBSTONE_IMPORTED', 'financial_transaction', ?, ?, ?)"),
                     {QStringLiteral("financial-tombstone-") + id, id, run.nowMs(), dumpJson(rowToJson(row))},
                     QStringLiteral("audit_events"), id);
}

}  // namespace

int MigrationBridgeEngine::migrateRefundHistory(const MigrationRun& run, QSet<QString>& validSalesSet) {
    if (!legacyTableExists(run.legacy, QStringLiteral("refunds"))) return 0;
    const std::vector<SqliteRow> refunds = run.legacy.query(QStringLiteral("SELECT * FROM refunds"));
    // Missing item rows for one refund mean a full return, but a missing item table says nothing
    // about any refund, so the run stops. An empty refunds table passes.
    if (!refunds.empty() && !legacyTableExists(run.legacy, QStringLiteral("refund_items"))) {
        throw StateError(QStringLiteral("refund_items_missing"));
    }
    for (const SqliteRow& refund : refunds) {
        const QString id = textOr(refund, QStringLiteral("id"));
        // The projection gets the core connection directly instead of run.writer, so its SQLite
        // errors are handed to failWrite here with the table and refund id.
        try {
            CoreRefundProjection::persist(run.core(), id, refundItems(run.legacy, refund, id), rowToJson(refund));
        } catch (const SqliteError& error) {
            CoreRowWriter::failWrite(error, QStringLiteral("refunds"), id);
        }
        validSalesSet.insert(id);
    }
    return static_cast<int>(refunds.size());
}

void MigrationBridgeEngine::migrateLedger(const MigrationRun& run, const QSet<QString>& customerIds,
                                          const QSet<QString>& validSalesSet, FinancialMigrationResult& result) {
    if (!legacyTableExists(run.legacy, QStringLiteral("financial_transactions"))) return;
    QHash<QString, std::int64_t> balances;
    // The order is part of the result: each entry stores the balance after it, so another order
    // would give other balances. The id settles equal timestamps.
    for (const SqliteRow& row :
         run.legacy.query(QStringLiteral("SELECT * FROM financial_transactions ORDER BY created_at ASC, id ASC"))) {
        // Tested first, so a deleted movement changes no balance and cannot fail on an unknown
        // customer.
        if (isDeletedRow(row)) {
            writeTombstone(run, row);
            ++result.auditCount;
            continue;
        }
        const QString customerId = textOr(row, QStringLiteral("customer_id"));
        const std::int64_t total = resolveAmountCents(numberOf(row, QStringLiteral("amount")).value_or(0.0),
                                                      numberOf(row, QStringLiteral("amount_minor")));
        const QString type = textOf(row, QStringLiteral("type")).value_or(QStringLiteral("ADJUSTMENT")).toLower().trimmed();
        std::int64_t paid = 0;
        std::int64_t debt = 0;
        const Booking booking = bookingFor(row, type, total, paid, debt);
        const std::int64_t createdAt = epochMs(row, QStringLiteral("created_at"), run.nowMs());
        // Movements without a customer have no balance to change. Each one counts as an audit
        // event, and those booked as cash count as a cash movement too.
        if (customerId.trimmed().isEmpty()) {
            const AnonymousMovement written =
                migrateAnonymousMovement(run, total, createdAt, row, validSalesSet, result.skippedMovements);
            if (written == AnonymousMovement::cash) ++result.cashTxCount;
            ++result.auditCount;
            continue;
        }
        // A named but unknown customer is an error, not an anonymous movement.
        if (!customerIds.contains(customerId)) throw StateError(QStringLiteral("financial_customer_missing"));
        const std::int64_t balance = nextBalance(balances.value(customerId, 0), booking);
        balances.insert(customerId, balance);
        QString description = textOf(row, QStringLiteral("description")).value_or(QStringLiteral("Eski Finansal Hareket"));
        // The marker is not added twice if the legacy text already has one. The part-paid sale
        // above ends in "[ft:total=10000,paid=4000,debt=6000]".
        if (booking.tagged && !description.contains(QLatin1String("[ft:total="))) {
            description += QStringLiteral(" [ft:total=") + QString::number(total) + QStringLiteral(",paid=") +
                           QString::number(paid) + QStringLiteral(",debt=") + QString::number(debt) + QLatin1Char(']');
        }
        // lCount grows with each entry written, so rows without an id get different made-up ids
        // within a run.
        const QString id = textOf(row, QStringLiteral("id")).value_or(QStringLiteral("ft-legacy-") + QString::number(result.lCount));
        const QString reference = referenceSaleId(textOf(row, QStringLiteral("reference_id")), validSalesSet);
        run.writer.write(QStringLiteral("INSERT OR IGNORE INTO ledger_entries (id, customer_id, reference_sale_id, entry_type, "
                                        "amount_cents, balance_after_cents, description, created_at) "
                                        "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                         {id, customerId, reference.isEmpty() ? SqliteValue() : SqliteValue(reference), booking.entryType,
                          booking.amount, balance, description, createdAt},
                         QStringLiteral("ledger_entries"), id);
        ++result.lCount;
    }
}

}  // namespace korvala
