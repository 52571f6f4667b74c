#include <QDebug>
#include <algorithm>
#include <QRegularExpression>
#include <map>

#include "core_next/infrastructure/database/core_schema_definitions.h"
#include "platform/errors.h"
#include "platform/sqlite.h"

namespace korvala {

namespace {

// Creation-list positions (1-based) as the ladder names them.
constexpr int kSyncAppliedEventsItem = 13;
constexpr int kBranchesItem = 23;
constexpr int kWarehousesItem = 25;
constexpr int kSyncEntityVersionsItem = 30;
constexpr int kTriggerItem = 33;

void runCreationItems(SqliteConnection& executor, int first, int last) {
    const auto& statements = CoreSchemaDefinitions::creationStatements();
    for (int item = first; item <= last; ++item) executor.exec(statements.at(static_cast<size_t>(item - 1)));
}

void requireIdentifier(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!pattern.match(text).hasMatch()) throw ArgumentError(QStringLiteral("invalid_schema_identifier"));
}

void requireSchemaText(const QString& text) {
    // Column lists and column definitions come from code, never from outside; still, nothing
    // that could end the statement or start another gets through.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_ ,.'()-]+$"));
    if (!pattern.match(text).hasMatch()) throw ArgumentError(QStringLiteral("invalid_schema_text"));
}

std::vector<QString> tableColumns(SqliteConnection& executor, const QString& table) {
    std::vector<QString> names;
    for (const SqliteRow& row : executor.query(QStringLiteral("SELECT name FROM pragma_table_info(?)"), {table})) {
        names.push_back(row.textOr(QStringLiteral("name")));
    }
    return names;
}

bool contains(const std::vector<QString>& names, const QString& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

void upgradeToVersion2(SqliteConnection& executor) {
    if (!coreTableExists(executor, QStringLiteral("sync_events"))) return;
    const std::vector<QString> columns = tableColumns(executor, QStringLiteral("sync_events"));
    const std::pair<const char*, const char*> added[] = {
        {"base_revision", "base_revision INTEGER NOT NULL DEFAULT 0"},
        {"attempts", "attempts INTEGER NOT NULL DEFAULT 0"},
        {"last_error", "last_error TEXT"},
        {"group_id", "group_id TEXT"},
        {"causal_sequence", "causal_sequence INTEGER NOT NULL DEFAULT 0"},
    };
    for (const auto& [name, definition] : added) {
        if (contains(columns, QString::fromLatin1(name))) continue;
        executor.exec(QStringLiteral("ALTER TABLE sync_events ADD COLUMN %1;").arg(QString::fromLatin1(definition)));
    }
    executor.exec(QStringLiteral(
        "UPDATE sync_events SET entity_type = LOWER(entity_type) WHERE entity_type IN ('SALE', 'PRODUCT', 'CUSTOMER');"));
    executor.exec(createIndexStatement(QStringLiteral("idx_sync_events_queue"), QStringLiteral("sync_events"),
                                       QStringLiteral("sync_state, causal_sequence, client_timestamp")));
    executor.exec(createIndexStatement(QStringLiteral("idx_sync_events_group"), QStringLiteral("sync_events"),
                                       QStringLiteral("group_id")));
}

void upgradeToVersion3(SqliteConnection& executor) {
    runCreationItems(executor, kSyncAppliedEventsItem, kSyncAppliedEventsItem);
    executor.exec(createIndexStatement(QStringLiteral("idx_sync_applied_entity"), QStringLiteral("sync_applied_events"),
                                       QStringLiteral("entity_type, entity_id")));
    executor.exec(createIndexStatement(QStringLiteral("idx_sync_applied_product_rev"),
                                       QStringLiteral("sync_applied_events"), QStringLiteral("product_id, revision")));
}

void upgradeToVersion4(SqliteConnection& executor) {
    if (!coreTableExists(executor, QStringLiteral("ledger_entries"))) return;
    executor.exec(CoreSchemaDefinitions::ledgerEntriesRebuildStatement());
    const std::vector<QString> columns = tableColumns(executor, QStringLiteral("ledger_entries"));
    // A NULL in a column the new table declares NOT NULL would make INSERT OR IGNORE skip the
    // whole row, silently dropping a ledger entry; those values take the same fallback as a
    // missing column instead.
    const QString reference = contains(columns, QStringLiteral("reference_sale_id")) ? QStringLiteral("reference_sale_id")
                                                                                       : QStringLiteral("NULL");
    const QString balanceAfter = contains(columns, QStringLiteral("balance_after_cents"))
                                     ? QStringLiteral("COALESCE(balance_after_cents, 0)")
                                     : QStringLiteral("0");
    const QString description = contains(columns, QStringLiteral("description"))
                                    ? QStringLiteral("COALESCE(description, '')")
                                    : QStringLiteral("''");
    executor.exec(QStringLiteral("INSERT OR IGNORE INTO ledger_entries_new (id, customer_id, reference_sale_id, "
                                 "entry_type, amount_cents, balance_after_cents, description, created_at) "
                                 "SELECT id, customer_id, %1, entry_type, amount_cents, %2, %3, created_at "
                                 "FROM ledger_entries;")
                      .arg(reference, balanceAfter, description));
    executor.exec(QStringLiteral("DROP TABLE ledger_entries;"));
    executor.exec(QStringLiteral("ALTER TABLE ledger_entries_new RENAME TO ledger_entries;"));
    executor.exec(createIndexStatement(QStringLiteral("idx_ledger_customer"), QStringLiteral("ledger_entries"),
                                       QStringLiteral("customer_id")));
    executor.exec(createIndexStatement(QStringLiteral("idx_ledger_sale"), QStringLiteral("ledger_entries"),
                                       QStringLiteral("reference_sale_id")));
    executor.exec(createIndexStatement(QStringLiteral("idx_ledger_created"), QStringLiteral("ledger_entries"),
                                       QStringLiteral("created_at")));
}

void upgradeToVersion5(SqliteConnection& executor) {
    executor.exec(CoreSchemaDefinitions::stockMovementsVersion5Statement());
    executor.exec(createIndexStatement(QStringLiteral("idx_stock_movements_product"), QStringLiteral("stock_movements"),
                                       QStringLiteral("product_id")));
    executor.exec(createIndexStatement(QStringLiteral("idx_stock_movements_ref"), QStringLiteral("stock_movements"),
                                       QStringLiteral("reference_type, reference_id")));
    executor.exec(createIndexStatement(QStringLiteral("idx_stock_movements_created"), QStringLiteral("stock_movements"),
                                       QStringLiteral("created_at")));
}

void upgradeToVersion6(SqliteConnection& executor) {
    runCreationItems(executor, kBranchesItem, kBranchesItem);
    for (const char* table : {"sales", "orders", "stock_movements", "cash_transactions"}) {
        coreSafeAddColumn(executor, QString::fromLatin1(table), QStringLiteral("branch_id TEXT"));
    }
    coreSafeCreateIndex(executor, QStringLiteral("idx_branches_active"), QStringLiteral("branches"), QStringLiteral("is_active"));
    coreSafeCreateIndex(executor, QStringLiteral("idx_sales_branch"), QStringLiteral("sales"), QStringLiteral("branch_id"));
    coreSafeCreateIndex(executor, QStringLiteral("idx_orders_branch"), QStringLiteral("orders"), QStringLiteral("branch_id"));
    coreSafeCreateIndex(executor, QStringLiteral("idx_stock_movements_branch"), QStringLiteral("stock_movements"),
                        QStringLiteral("branch_id"));
}

void upgradeToVersion7(SqliteConnection& executor) {
    coreSafeAddColumn(executor, QStringLiteral("products"), QStringLiteral("sale_type TEXT NOT NULL DEFAULT 'piece'"));
    coreSafeAddColumn(executor, QStringLiteral("products"),
                      QStringLiteral("minimum_weight_grams INTEGER NOT NULL DEFAULT 20"));
    coreSafeAddColumn(executor, QStringLiteral("cash_counts"),
                      QStringLiteral("opening_balance_cents INTEGER NOT NULL DEFAULT 0"));
    executor.exec(CoreSchemaDefinitions::terminalPaymentIntentsVersion7Statement());
    coreSafeCreateIndex(executor, QStringLiteral("idx_terminal_payment_intents_state"),
                        QStringLiteral("terminal_payment_intents"), QStringLiteral("state, updated_at"));
    runCreationItems(executor, kWarehousesItem, kTriggerItem);
}

void rebuildTerminalPaymentIntents(SqliteConnection& executor, bool hasAmount, bool hasAmountCents) {
    executor.exec(CoreSchemaDefinitions::terminalPaymentIntentsVersion9Statement());
    const QString amount = hasAmount ? QStringLiteral("COALESCE(amount, CAST(COALESCE(amount_cents, 0) AS REAL) / 100.0)")
                                     : QStringLiteral("CAST(COALESCE(amount_cents, 0) AS REAL) / 100.0");
    const QString amountCents = hasAmountCents ? QStringLiteral("COALESCE(amount_cents, 0)")
                                               : QStringLiteral("CAST(ROUND(COALESCE(amount, 0.0) * 100) AS INTEGER)");
    executor.exec(QStringLiteral("INSERT OR IGNORE INTO terminal_payment_intents_v9 (id, idempotency_key, "
                                 "terminal_transaction_id, amount, amount_cents, currency, authorization_code, state, "
                                 "context_type, context_id, error_message, created_at, updated_at) "
                                 "SELECT id, idempotency_key, terminal_transaction_id, %1, %2, COALESCE(currency, 'TRY'), "
                                 "authorization_code, state, context_type, context_id, error_message, "
                                 "CAST(created_at AS TEXT), CAST(updated_at AS TEXT) FROM terminal_payment_intents;")
                      .arg(amount, amountCents));
    executor.exec(QStringLiteral("DROP TABLE terminal_payment_intents;"));
    executor.exec(QStringLiteral("ALTER TABLE terminal_payment_intents_v9 RENAME TO terminal_payment_intents;"));
    executor.exec(createIndexStatement(QStringLiteral("idx_terminal_payment_intents_state"),
                                       QStringLiteral("terminal_payment_intents"), QStringLiteral("state, updated_at")));
}

std::int64_t pullCursor(SqliteConnection& executor) {
    if (!coreTableExists(executor, QStringLiteral("app_settings"))) return 0;
    return executor
        .queryInt64(QStringLiteral("SELECT CAST(value AS INTEGER) FROM app_settings WHERE key = 'sync_pull_cursor'"))
        .value_or(0);
}

void backfillSoldQuantities(SqliteConnection& executor) {
    if (executor.queryInt64(QStringLiteral("SELECT 1 FROM products WHERE sold_quantity > 0 LIMIT 1"))) return;
    // Weighed lines of 10 or more are grams; smaller ones were already kilograms.
    executor.exec(QStringLiteral(
        "UPDATE products SET sold_quantity = COALESCE((SELECT SUM(CASE "
        "WHEN (products.sale_type = 'weighed' OR products.unit IN ('kg', 'gram')) AND si.quantity >= 10 "
        "THEN si.quantity / 1000.0 ELSE si.quantity END) "
        "FROM sale_items si JOIN sales s ON s.id = si.sale_id "
        "WHERE si.product_id = products.id AND UPPER(s.status) = 'COMPLETED'), 0.0);"));
}

void repairOutbox(SqliteConnection& executor) {
    executor.exec(QStringLiteral("DROP TRIGGER IF EXISTS sync_event_capture_revision;"));
    runCreationItems(executor, kTriggerItem, kTriggerItem);
    const std::int64_t cursor = pullCursor(executor);
    if (coreTableExists(executor, QStringLiteral("products")) &&
        coreTableExists(executor, QStringLiteral("sync_entity_versions"))) {
        executor.execute(QStringLiteral("INSERT OR IGNORE INTO sync_entity_versions (entity_type, entity_id, revision, "
                                        "payload_json) SELECT 'product', id, ?, '{}' FROM products"),
                         {cursor});
    }
    if (coreTableExists(executor, QStringLiteral("sync_events"))) {
        executor.execute(QStringLiteral("UPDATE sync_events SET sync_state = 'PENDING', base_revision = MAX(base_revision, ?), "
                                        "attempts = 0, last_error = NULL "
                                        "WHERE last_error = 'stale_before_operational_reset' OR last_error LIKE '%stale%'"),
                         {cursor});
        executor.execute(QStringLiteral("UPDATE sync_events SET base_revision = ? WHERE base_revision = 0"), {cursor});
    }
}

}  // namespace

bool coreTableExists(SqliteConnection& executor, const QString& table) {
    return executor.queryInt64(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"), {table})
        .has_value();
}

void coreSafeCreateIndex(SqliteConnection& executor, const QString& index, const QString& table, const QString& columns) {
    requireIdentifier(index);
    requireIdentifier(table);
    requireSchemaText(columns);
    if (!coreTableExists(executor, table)) return;
    executor.exec(createIndexStatement(index, table, columns));
}

void coreSafeAddColumn(SqliteConnection& executor, const QString& table, const QString& definition) {
    requireIdentifier(table);
    requireSchemaText(definition);
    if (!coreTableExists(executor, table)) return;
    const QString column = definition.section(QLatin1Char(' '), 0, 0).trimmed();
    if (contains(tableColumns(executor, table), column)) return;
    executor.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2;").arg(table, definition));
}

void applyCoreV9SchemaUpgrade(SqliteConnection& executor) {
    if (coreTableExists(executor, QStringLiteral("users"))) {
        for (const char* definition : {"email TEXT", "password_hash TEXT", "business_code TEXT", "permissions TEXT",
                                       "failed_pin_attempts INTEGER NOT NULL DEFAULT 0", "locked_until TEXT"}) {
            coreSafeAddColumn(executor, QStringLiteral("users"), QString::fromLatin1(definition));
        }
    }
    if (coreTableExists(executor, QStringLiteral("terminal_payment_intents"))) {
        std::map<QString, SqliteRow> info;
        for (SqliteRow& row : executor.query(QStringLiteral("PRAGMA table_info(terminal_payment_intents);"))) {
            info.emplace(row.textOr(QStringLiteral("name")), row);
        }
        const auto cents = info.find(QStringLiteral("amount_cents"));
        const bool hasAmount = info.count(QStringLiteral("amount")) > 0;
        const bool isVersion7Cents = cents != info.end() && cents->second.int64Or(QStringLiteral("notnull"), 0) == 1 &&
                                     cents->second.isNull(QStringLiteral("dflt_value"));
        if (!hasAmount || isVersion7Cents) rebuildTerminalPaymentIntents(executor, hasAmount, cents != info.end());
    }
    if (coreTableExists(executor, QStringLiteral("hazelnut_price_cuts"))) {
        for (const char* definition :
             {"is_direct_purchase INTEGER NOT NULL DEFAULT 0", "gross_amount NUMERIC NOT NULL DEFAULT 0",
              "stopaj_rate NUMERIC NOT NULL DEFAULT 0", "stopaj_amount NUMERIC NOT NULL DEFAULT 0",
              "borsa_rate NUMERIC NOT NULL DEFAULT 0", "borsa_amount NUMERIC NOT NULL DEFAULT 0"}) {
            coreSafeAddColumn(executor, QStringLiteral("hazelnut_price_cuts"), QString::fromLatin1(definition));
        }
    }
    coreSafeAddColumn(executor, QStringLiteral("products"), QStringLiteral("track_stock INTEGER NOT NULL DEFAULT 1"));
}

void CoreSchemaDefinitions::migrate(SqliteConnection& executor, int oldVersion, int newVersion) {
    const auto reaches = [&](int version) { return oldVersion < version && newVersion >= version; };
    // Files of version 7 lack only the sync bookkeeping tables; older files get them in step 7.
    if (oldVersion == 7 && newVersion >= 8) runCreationItems(executor, kSyncEntityVersionsItem, kTriggerItem);
    if (reaches(2)) upgradeToVersion2(executor);
    if (reaches(3)) upgradeToVersion3(executor);
    if (reaches(4)) upgradeToVersion4(executor);
    if (reaches(5)) upgradeToVersion5(executor);
    if (reaches(6)) upgradeToVersion6(executor);
    if (reaches(7)) upgradeToVersion7(executor);
    if (reaches(9)) applyCoreV9SchemaUpgrade(executor);
}

void CoreSchemaDefinitions::ensureProjections(SqliteConnection& executor) {
    applyCoreV9SchemaUpgrade(executor);
    coreSafeAddColumn(executor, QStringLiteral("products"), QStringLiteral("sold_quantity REAL NOT NULL DEFAULT 0.0"));
    coreSafeCreateIndex(executor, QStringLiteral("idx_products_sold_qty"), QStringLiteral("products"),
                        QStringLiteral("sold_quantity DESC"));
    coreSafeCreateIndex(executor, QStringLiteral("idx_products_price_cents"), QStringLiteral("products"),
                        QStringLiteral("price_cents ASC"));
    coreSafeCreateIndex(executor, QStringLiteral("idx_products_stock_qty"), QStringLiteral("products"),
                        QStringLiteral("stock_quantity ASC"));
    coreSafeCreateIndex(executor, QStringLiteral("idx_sale_items_product"), QStringLiteral("sale_items"),
                        QStringLiteral("product_id"));
    coreSafeCreateIndex(executor, QStringLiteral("idx_order_items_product"), QStringLiteral("order_items"),
                        QStringLiteral("product_id"));
    // The orders list pages newest first; without it every page sorts the whole table.
    coreSafeCreateIndex(executor, QStringLiteral("idx_orders_created"), QStringLiteral("orders"), QStringLiteral("created_at"));
    // The status chips count every live order by status after each new list: this holds both,
    // so the count walks the index alone.
    coreSafeCreateIndex(executor, QStringLiteral("idx_orders_status_live"), QStringLiteral("orders"),
                        QStringLiteral("status, is_deleted"));
    // The live orders alone: each chip's count is one range of it, with no deleted entry to
    // step over and no flag to test.
    if (coreTableExists(executor, QStringLiteral("orders"))) {
        executor.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_orders_live_status ON orders(status, is_deleted) "
                                     "WHERE COALESCE(is_deleted, 0) = 0;"));
        // The orders delivered in a day or a period, by the delivery day the end of day and the
        // reports read: a range of this instead of a pass over every order ever taken.
        executor.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_orders_delivery_day ON orders "
                                     "(COALESCE(actual_delivery_date, updated_at, created_at));"));
    }
    // Queuing a row looks for its pending event by entity; the state index alone scans every
    // pending event while the outbox is not drained. The pull makes the same index.
    coreSafeCreateIndex(executor, QStringLiteral("idx_sync_events_entity"), QStringLiteral("sync_events"),
                        QStringLiteral("entity_type, entity_id"));
    // Every sync pass heals the failed events; without it the heal scans every event ever queued.
    if (coreTableExists(executor, QStringLiteral("sync_events"))) {
        executor.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_sync_events_errors ON sync_events(last_error) "
                                     "WHERE last_error IS NOT NULL;"));
        // The push batch walks the unsent events without a group in time order and stops at the
        // batch's size, instead of sorting every unsent event on each pass.
        executor.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_sync_events_pending ON sync_events(group_id, "
                                     "client_timestamp, event_id) WHERE sync_state IN ('PENDING', 'TRANSIENT_ERROR') "
                                     "OR sync_state IS NULL;"));
        // The pass's closing breakdown counts the unresolved events by state, kind and error:
        // this holds all it reads, in its grouping order, so no event row is read or sorted.
        executor.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_sync_events_unresolved ON sync_events(sync_state, "
                                     "entity_type, last_error, attempts) WHERE sync_state IS NULL "
                                     "OR sync_state NOT IN ('SYNCED', 'RESOLVED_LOCAL');"));
    }
    // A customer's ledger is walked in time order (the open advances, the statement): the
    // index holds that order, so no read sorts the customer's rows.
    coreSafeCreateIndex(executor, QStringLiteral("idx_ledger_customer_time"), QStringLiteral("ledger_entries"),
                        QStringLiteral("customer_id, created_at"));
    // Every ledger row written sums its customer's rows for the balance: this holds what the sum
    // reads, so no ledger row is read for it.
    coreSafeCreateIndex(executor, QStringLiteral("idx_ledger_customer_balance"), QStringLiteral("ledger_entries"),
                        QStringLiteral("customer_id, entry_type, amount_cents"));
    // The due figures walk every open instalment up to a week ahead and check its plan and its
    // customer: these hold what they check, so no row of the three tables is read for it.
    coreSafeCreateIndex(executor, QStringLiteral("idx_customer_installments_due_open"), QStringLiteral("customer_installments"),
                        QStringLiteral("due_date, status, is_deleted, plan_id, customer_id"));
    // The due list reads every column of the open instalments in due order: this holds them all,
    // and the customer it is listed for, and no closed one, so the list reads neither the table
    // nor closed rows, nor works out each row's customer again.
    if (coreTableExists(executor, QStringLiteral("customer_installments"))) {
        executor.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_customer_installments_due_list ON customer_installments "
                                     "(due_date, status, created_at, id, plan_id, customer_id, installment_no, amount_cents, "
                                     "paid_amount_cents, paid_at, financial_transaction_id, is_deleted, updated_at, "
                                     "NULLIF(TRIM(customer_id), '')) "
                                     "WHERE COALESCE(status, 'pending') COLLATE NOCASE NOT IN ('paid', 'cancelled') "
                                     "AND (is_deleted = 0 OR is_deleted IS NULL);"));
    }
    coreSafeCreateIndex(executor, QStringLiteral("idx_installment_plans_live"), QStringLiteral("customer_installment_plans"),
                        QStringLiteral("id, is_deleted, status, customer_id"));
    coreSafeCreateIndex(executor, QStringLiteral("idx_customers_live"), QStringLiteral("customers"), QStringLiteral("id, is_deleted"));
    // The balance summary counts and sums each side of zero over this index's ranges alone,
    // instead of reading every customer's whole row. Led by the balance, so a list filtered on
    // the flags alone never takes it and then reads each row for its name.
    coreSafeCreateIndex(executor, QStringLiteral("idx_customers_live_balance"), QStringLiteral("customers"),
                        QStringLiteral("balance_cents, is_deleted, is_active, id"));
    // A warehouse's ledger is read newest first, one moment's rows in writing order: the index
    // holds that order, so no page scans or sorts the table.
    coreSafeCreateIndex(executor, QStringLiteral("idx_hazelnut_movements_warehouse_time"),
                        QStringLiteral("warehouse_hazelnut_movements"), QStringLiteral("warehouse_id, created_at DESC"));

    try {
        for (const char* table : {"products", "sale_items", "sales"}) {
            if (!coreTableExists(executor, QString::fromLatin1(table))) return;
        }
        backfillSoldQuantities(executor);
    } catch (const std::exception& error) {
        qDebug().noquote() << "[SchemaDefinitions] ensureProjections backfill warning:" << error.what() << "\n";
    }
    try {
        repairOutbox(executor);
    } catch (const std::exception& error) {
        qDebug().noquote() << "[SchemaDefinitions] sync safety trigger backfill warning:" << error.what() << "\n";
    }
}

}  // namespace korvala
