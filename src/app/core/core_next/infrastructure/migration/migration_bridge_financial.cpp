/*
 * Moves the financial part of a full-scope run: the customer ledger, the outbox, orders with their
 * items, instalments, cash records, the audit trail, a few tables both schemas share and the sync
 * cursor. The row writers here use INSERT OR IGNORE, so a row core already holds is kept as it is.
 * References are checked against the id sets of earlier stages, and an unknown one is cleared,
 * dropped or given a placeholder depending on the table. Order items can extend the shared product
 * id set, which later code then sees.
 */
#include <QStringList>

#include "core_next/infrastructure/migration/migration_bridge_engine.h"
#include "core_next/infrastructure/migration/migration_bridge_outbox.h"
#include "core_next/infrastructure/migration/migration_bridge_support.h"

namespace korvala {

using namespace migration_bridge;

namespace {

// Needs the ids of the orders read just before and drops items that belong to none of them. An
// item with an unknown product is kept: a placeholder product is created so that the reference has
// a target.
void migrateOrderItems(const MigrationRun& run, const QSet<QString>& orderIds, QSet<QString>& productIds) {
    if (!legacyTableExists(run.legacy, QStringLiteral("order_items"))) return;
    for (const SqliteRow& item : run.legacy.query(QStringLiteral("SELECT * FROM order_items"))) {
        const QString orderId = textOr(item, QStringLiteral("order_id"));
        if (!orderIds.contains(orderId)) continue;
        QString productId = textOr(item, QStringLiteral("product_id"));
        const double quantity = numberOf(item, QStringLiteral("quantity")).value_or(1.0);
        const auto unitLira = numberOf(item, QStringLiteral("unit_price"));
        const std::int64_t unitPrice = liraCents(unitLira);
        const auto totalLira = numberOf(item, QStringLiteral("total_price"));
        // A stored total wins. Otherwise the multiplication is done in lira and converted once at
        // the end: 4 × 0.125 is 0.50 lira, so 50 cents, while converting the unit price first
        // would give 4 × 12 or 4 × 13.
        const std::int64_t total = totalLira ? liraCents(totalLira) : liraCents(unitLira.value_or(0.0) * quantity);
        // An unknown but nonempty id keeps its own placeholder; items with no id share
        // "p-order-orphaned". The second lookup is needed because that shared id may be in the set
        // already from an earlier item.
        if (!productIds.contains(productId)) {
            if (productId.isEmpty()) productId = QStringLiteral("p-order-orphaned");
            if (!productIds.contains(productId)) {
                // The generated barcode, for example "ORPHAN-p-order-orphaned", is only for the
                // placeholder product. The order item below stores the barcode as the legacy row
                // has it.
                QString barcode = textOr(item, QStringLiteral("barcode"));
                if (barcode.isEmpty()) barcode = QStringLiteral("ORPHAN-") + productId;
                writePlaceholderProduct(run, productId, barcode,
                                        textOr(item, QStringLiteral("product_name"), QStringLiteral("Ürün")), unitPrice,
                                        productIds);
            }
        }
        const QString id = textOr(item, QStringLiteral("id"));
        // The item carries its own product name and prices, so it still shows what was ordered
        // when several items share one placeholder.
        run.writer.write(QStringLiteral("INSERT OR IGNORE INTO order_items (id, order_id, product_id, barcode, product_name, "
                                        "quantity, unit_price_cents, total_cents, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                         {id, orderId, productId, textOr(item, QStringLiteral("barcode")),
                          textOr(item, QStringLiteral("product_name"), QStringLiteral("Ürün")), quantity, unitPrice, total,
                          epochMs(item, QStringLiteral("created_at"), run.nowMs())},
                         QStringLiteral("order_items"), id);
    }
}

// Gives NULL for a missing time instead of the run's time, so an order that was never delivered
// does not acquire a delivery date.
SqliteValue optionalTime(const SqliteRow& row, const QString& column) {
    const auto time = optionalEpochMs(row, column);
    return time ? SqliteValue(*time) : SqliteValue();
}

// Writes all orders first and their items afterwards, since the items are filtered by the ids
// gathered here. The result counts orders read, not items.
int migrateOrders(const MigrationRun& run, const QSet<QString>& customerIds, QSet<QString>& productIds) {
    if (!legacyTableExists(run.legacy, QStringLiteral("orders"))) return 0;
    // Legacy files may lack the order_number column. Such orders, and orders with no number in the
    // column, are numbered after their id: id "42" gives "ORD-42".
    const bool hasNumber = tableColumns(run.legacy, QStringLiteral("orders")).contains(QStringLiteral("order_number"));
    QSet<QString> orderIds;
    int count = 0;
    for (const SqliteRow& row : run.legacy.query(QStringLiteral("SELECT * FROM orders"))) {
        ++count;
        const QString id = textOr(row, QStringLiteral("id"));
        orderIds.insert(id);
        const QString number = hasNumber ? textOr(row, QStringLiteral("order_number"), QStringLiteral("ORD-") + id)
                                         : QStringLiteral("ORD-") + id;
        const QString customer = textOr(row, QStringLiteral("customer_id"));
        // Missing times fall back along a chain: order_date to the run's time, created_at to the
        // order date, and updated_at to created_at. An old order without created_at is thus dated
        // by its order date and not by the migration.
        const std::int64_t orderDate = epochMs(row, QStringLiteral("order_date"), run.nowMs());
        const std::int64_t createdAt = epochMs(row, QStringLiteral("created_at"), orderDate);
        // An order whose customer is unknown to core is kept with a NULL customer, so its amounts
        // are not lost. The result of the write is held for the check that follows.
        const int written = run.writer.write(
            QStringLiteral("INSERT OR IGNORE INTO orders (id, order_number, customer_id, status, total_amount_cents, "
                           "discount_amount_cents, order_date, expected_delivery_date, actual_delivery_date, notes, "
                           "created_by, is_deleted, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {id, number, customerIds.contains(customer) ? SqliteValue(customer) : SqliteValue(),
             textOf(row, QStringLiteral("status")).value_or(QStringLiteral("pending")),
             liraCents(numberOf(row, QStringLiteral("total_amount"))), liraCents(numberOf(row, QStringLiteral("discount_amount"))),
             orderDate, optionalTime(row, QStringLiteral("expected_delivery_date")),
             optionalTime(row, QStringLiteral("actual_delivery_date")), nullable(textOf(row, QStringLiteral("notes"))),
             nullable(textOf(row, QStringLiteral("created_by"))), integerOf(row, QStringLiteral("is_deleted")).value_or(0),
             createdAt, epochMs(row, QStringLiteral("updated_at"), createdAt)},
            QStringLiteral("orders"), id);
        // OR IGNORE would drop an order silently when its number is already taken by another one.
        // Passing the write result on here lets that case be noticed; the text names it as the
        // reason.
        requireRecordKept(run, written, QStringLiteral("orders"), id,
                          QStringLiteral("sipariş numarası başka bir siparişte kullanılıyor"));
    }
    migrateOrderItems(run, orderIds, productIds);
    return count;
}

// Writes the plans before the instalments that point to them. The result counts instalments only,
// so it is 0 when the plans are there but the instalment table is not.
int migrateInstalments(const MigrationRun& run, const QSet<QString>& customerIds) {
    if (!legacyTableExists(run.legacy, QStringLiteral("customer_installment_plans"))) return 0;
    for (const SqliteRow& row : run.legacy.query(QStringLiteral("SELECT * FROM customer_installment_plans"))) {
        // A plan belongs to its customer, so unlike an order it is left out when that customer is
        // not in core.
        if (!customerIds.contains(textOr(row, QStringLiteral("customer_id")))) continue;
        const QString id = textOr(row, QStringLiteral("id"));
        const std::int64_t createdAt = isoEpochMs(row, QStringLiteral("created_at")).value_or(run.nowMs());
        run.writer.write(QStringLiteral("INSERT OR IGNORE INTO customer_installment_plans (id, customer_id, total_amount_cents, "
                                        "down_payment_cents, installment_count, description, status, is_deleted, created_at, "
                                        "updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                         {id, textOr(row, QStringLiteral("customer_id")), liraCents(numberOf(row, QStringLiteral("total_amount"))),
                          liraCents(numberOf(row, QStringLiteral("down_payment"))),
                          integerOf(row, QStringLiteral("installment_count")).value_or(1),
                          nullable(textOf(row, QStringLiteral("description"))),
                          textOf(row, QStringLiteral("status")).value_or(QStringLiteral("active")),
                          integerOf(row, QStringLiteral("is_deleted")).value_or(0), createdAt,
                          isoEpochMs(row, QStringLiteral("updated_at")).value_or(createdAt)},
                         QStringLiteral("customer_installment_plans"), id);
    }
    if (!legacyTableExists(run.legacy, QStringLiteral("customer_installments"))) return 0;
    int count = 0;
    for (const SqliteRow& row : run.legacy.query(QStringLiteral("SELECT * FROM customer_installments"))) {
        ++count;
        const QString id = textOr(row, QStringLiteral("id"));
        const std::int64_t createdAt = isoEpochMs(row, QStringLiteral("created_at")).value_or(run.nowMs());
        // No paid_at stays NULL, which keeps an unpaid instalment apart from a paid one. A missing
        // due date, in contrast, is filled with the run's time.
        const auto paidAt = isoEpochMs(row, QStringLiteral("paid_at"));
        run.writer.write(QStringLiteral("INSERT OR IGNORE INTO customer_installments (id, plan_id, customer_id, installment_no, "
                                        "amount_cents, paid_amount_cents, due_date, status, paid_at, financial_transaction_id, "
                                        "is_deleted, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                         {id, textOr(row, QStringLiteral("plan_id")), textOr(row, QStringLiteral("customer_id")),
                          integerOf(row, QStringLiteral("installment_no")).value_or(1),
                          liraCents(numberOf(row, QStringLiteral("amount"))),
                          liraCents(numberOf(row, QStringLiteral("paid_amount"))),
                          isoEpochMs(row, QStringLiteral("due_date")).value_or(run.nowMs()),
                          textOf(row, QStringLiteral("status")).value_or(QStringLiteral("pending")),
                          paidAt ? SqliteValue(*paidAt) : SqliteValue(),
                          nullable(textOf(row, QStringLiteral("financial_transaction_id"))),
                          integerOf(row, QStringLiteral("is_deleted")).value_or(0), createdAt,
                          isoEpochMs(row, QStringLiteral("updated_at")).value_or(createdAt)},
                         QStringLiteral("customer_installments"), id);
    }
    return count;
}

// The second column is read only when the first gives no number. A stored 0 in the first is a
// number and is used.
std::optional<double> eitherNumber(const SqliteRow& row, const char* first, const char* second) {
    const auto value = numberOf(row, QString::fromLatin1(first));
    return value ? value : numberOf(row, QString::fromLatin1(second));
}

// Handles two independent tables, either of which may be absent. The result counts cash counts
// only; expenses are written without being counted.
int migrateCash(const MigrationRun& run) {
    int count = 0;
    if (legacyTableExists(run.legacy, QStringLiteral("cash_counts"))) {
        for (const SqliteRow& row : run.legacy.query(QStringLiteral("SELECT * FROM cash_counts"))) {
            ++count;
            const QString id = textOr(row, QStringLiteral("id"));
            // Legacy files name this column either date or count_date. If neither gives a time,
            // the run's time is used, and a missing created_at then takes over the date chosen
            // here.
            auto countDate = optionalEpochMs(row, QStringLiteral("date"));
            if (!countDate) countDate = optionalEpochMs(row, QStringLiteral("count_date"));
            const double expected = eitherNumber(row, "expected_amount", "expected_cash").value_or(0.0);
            const double actual = eitherNumber(row, "actual_amount", "counted_cash").value_or(0.0);
            const std::int64_t expectedCents = liraCents(expected);
            const std::int64_t actualCents = liraCents(actual);
            // A recorded difference is kept as stored. Without one it is computed in whole cents
            // as actual minus expected, so a shortage is negative: 480.50 counted against 500.00
            // expected is 48050 - 50000 = -1950.
            const auto difference = numberOf(row, QStringLiteral("difference"));
            const std::int64_t date = countDate.value_or(run.nowMs());
            run.writer.write(QStringLiteral("INSERT OR IGNORE INTO cash_counts (id, count_date, expected_amount_cents, "
                                            "actual_amount_cents, difference_cents, notes, created_by, created_at) "
                                            "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                             {id, date, expectedCents, actualCents,
                              difference ? liraCents(difference) : actualCents - expectedCents,
                              nullable(textOf(row, QStringLiteral("notes"))), nullable(textOf(row, QStringLiteral("created_by"))),
                              epochMs(row, QStringLiteral("created_at"), date)},
                             QStringLiteral("cash_counts"), id);
        }
    }
    if (legacyTableExists(run.legacy, QStringLiteral("cash_expenses"))) {
        for (const SqliteRow& row : run.legacy.query(QStringLiteral("SELECT * FROM cash_expenses"))) {
            const QString id = textOr(row, QStringLiteral("id"));
            // The more specific column is tried first. The chosen date also fills created_at when
            // the row has none.
            auto expenseDate = optionalEpochMs(row, QStringLiteral("expense_date"));
            if (!expenseDate) expenseDate = optionalEpochMs(row, QStringLiteral("date"));
            // Files that keep neither column date an expense by its creation, not by the move.
            if (!expenseDate) expenseDate = optionalEpochMs(row, QStringLiteral("created_at"));
            const std::int64_t date = expenseDate.value_or(run.nowMs());
            run.writer.write(QStringLiteral("INSERT OR IGNORE INTO cash_expenses (id, amount_cents, category, description, "
                                            "expense_date, created_by, created_at) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                             {id, liraCents(numberOf(row, QStringLiteral("amount"))),
                              textOf(row, QStringLiteral("category")).value_or(QStringLiteral("Genel")),
                              nullable(textOf(row, QStringLiteral("description"))), date,
                              nullable(textOf(row, QStringLiteral("created_by"))),
                              epochMs(row, QStringLiteral("created_at"), date)},
                             QStringLiteral("cash_expenses"), id);
        }
    }
    return count;
}

// The hash chain is copied as stored: recomputing it would break the proof it gives.
int migrateAuditTrail(const MigrationRun& run) {
    // Files without an audit table add nothing to the count. Otherwise the count covers every
    // event read.
    if (!legacyTableExists(run.legacy, QStringLiteral("audit_events"))) return 0;
    int count = 0;
    for (const SqliteRow& row : run.legacy.query(QStringLiteral("SELECT * FROM audit_events"))) {
        ++count;
        const QString id = textOr(row, QStringLiteral("id"));
        // Missing hashes and other optional fields go in as NULL, not as empty text, so an event
        // that was never hashed can still be recognised. Only a missing timestamp is filled, with
        // the run's time.
        run.writer.write(QStringLiteral("INSERT OR IGNORE INTO audit_events (id, event_type, entity_type, entity_id, user_id, "
                                        "user_name, old_value, new_value, timestamp, device_id, notes, previous_hash, "
                                        "record_hash) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                         {id, textOr(row, QStringLiteral("event_type")), textOr(row, QStringLiteral("entity_type")),
                          textOr(row, QStringLiteral("entity_id")), nullable(textOf(row, QStringLiteral("user_id"))),
                          nullable(textOf(row, QStringLiteral("user_name"))), nullable(textOf(row, QStringLiteral("old_value"))),
                          nullable(textOf(row, QStringLiteral("new_value"))),
                          epochMs(row, QStringLiteral("timestamp"), run.nowMs()),
                          nullable(textOf(row, QStringLiteral("device_id"))), nullable(textOf(row, QStringLiteral("notes"))),
                          nullable(textOf(row, QStringLiteral("previous_hash"))),
                          nullable(textOf(row, QStringLiteral("record_hash")))},
                         QStringLiteral("audit_events"), id);
    }
    return count;
}

// These tables keep lira, kilograms and text times on both sides: values go across unchanged,
// in the columns both schemas share.
void migrateSharedTables(const MigrationRun& run) {
    // Identifiers cannot be bound as parameters, so the table names go into the statement text.
    // They come from this fixed list and never from the data.
    for (const char* name : {"warehouses", "customer_hazelnut_escrow", "warehouse_hazelnut_movements",
                             "hazelnut_price_cuts", "gib_invoices"}) {
        const QString table = QString::fromLatin1(name);
        if (!legacyTableExists(run.legacy, table)) continue;
        const std::vector<SqliteRow> rows = run.legacy.query(QStringLiteral("SELECT * FROM \"%1\"").arg(table));
        if (rows.empty()) continue;
        // An empty column set means core has no such table; the legacy rows are then passed over
        // without an error.
        const QSet<QString> coreColumns = tableColumns(run.core(), table);
        if (coreColumns.isEmpty()) continue;
        for (const SqliteRow& row : rows) {
            // Only names the core table itself declares reach the statement text.
            QStringList columns;
            std::vector<SqliteValue> values;
            // Takes the columns both sides have, in the order of the legacy row. Legacy (id, note,
            // old_flag) and core (id, note, extra) give an insert of "id" and "note"; old_flag is
            // dropped and extra is left to core's default. Names and values are appended together,
            // so each placeholder meets its own value.
            for (int index = 0; index < row.size(); ++index) {
                if (!coreColumns.contains(row.name(index))) continue;
                columns << QLatin1Char('"') + row.name(index) + QLatin1Char('"');
                values.push_back(row.at(index));
            }
            // With no shared column the insert would have an empty column list, which is not valid
            // SQL.
            if (columns.isEmpty()) continue;
            const QString placeholders = QStringList(columns.size(), QStringLiteral("?")).join(QStringLiteral(", "));
            // The three texts are filled in by a single arg call, which does not expand place
            // markers again inside text it has just inserted. Chained calls would.
            run.writer.write(QStringLiteral("INSERT OR IGNORE INTO \"%1\" (%2) VALUES (%3)")
                                 .arg(table, columns.join(QStringLiteral(", ")), placeholders),
                             values, table, textOr(row, QStringLiteral("id")));
        }
    }
}

// Carries over the position up to which the legacy client had pulled changes. It is stored as text
// under its own settings key, and OR IGNORE means a value from an earlier run is not overwritten.
void migratePullCursor(const MigrationRun& run) {
    if (!legacyTableExists(run.legacy, QStringLiteral("sync_cursor_v4"))) return;
    const auto row = run.legacy.queryOne(QStringLiteral("SELECT * FROM sync_cursor_v4 WHERE key = 'global' LIMIT 1"));
    if (!row) return;
    const auto cursor = integerOf(*row, QStringLiteral("cursor"));
    // Zero or a negative cursor marks no progress, so no setting is written for it.
    if (!cursor || *cursor <= 0) return;
    run.writer.write(QStringLiteral("INSERT OR IGNORE INTO app_settings (key, value, updated_at) VALUES (?, ?, ?)"),
                     {QStringLiteral("legacy_sync_pull_cursor"), QString::number(*cursor), run.nowMs()},
                     QStringLiteral("app_settings"), QStringLiteral("legacy_sync_pull_cursor"));
}

}  // namespace

// Does nothing in the narrow scope and returns an untouched result. Otherwise the steps share one
// result object, which migrateLedger receives by reference and fills first.
FinancialMigrationResult MigrationBridgeEngine::migrateFinancialAndOutbox(const MigrationRun& run,
                                                                          const QSet<QString>& customerIds,
                                                                          QSet<QString>& productIds,
                                                                          const QSet<QString>& validSalesSet) {
    FinancialMigrationResult result;
    if (!run.fullScope) return result;
    migrateLedger(run, customerIds, validSalesSet, result);
    result.syncCount = migrateOutbox(run, LegacyOutboxRows::unsettled);
    // May add placeholder products to productIds, which belongs to the caller.
    result.orderCount = migrateOrders(run, customerIds, productIds);
    result.instCount = migrateInstalments(run, customerIds);
    result.cashCount = migrateCash(run);
    // Added rather than assigned, because migrateLedger has had the same result object and
    // anything it counted there must be kept.
    result.auditCount += migrateAuditTrail(run);
    migrateSharedTables(run);
    migratePullCursor(run);
    return result;
}

}  // namespace korvala
