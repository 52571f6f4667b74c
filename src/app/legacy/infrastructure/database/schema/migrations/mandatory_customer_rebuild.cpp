/*
 * Replaces a table whose customer_id is declared NOT NULL with a copy that accepts NULL there,
 * instead of altering the column in place. A static list holds the target definition and indexes
 * of the three tables. The entry point asks SQLite whether a table still has the constraint and,
 * if so, creates the new table under a temporary name, copies the rows, drops the old table and
 * renames the new one. A rebuilt table no longer passes that check, so a second run leaves it
 * alone. Nothing here opens a transaction or catches an error, so undoing a half-done rebuild
 * falls to the caller.
 */
#include "infrastructure/database/schema/migrations/mandatory_customer_rebuild.h"

#include <QStringList>
#include <algorithm>

#include "infrastructure/database/schema/database_schema.h"
#include "infrastructure/database/schema/migrations/migration_support.h"
#include "platform/sqlite.h"

namespace korvala {

namespace {

// `name` is looked up among the old table's indexes and `sql` creates the index again, so the name
// inside the statement must be the same as `name`.
struct KnownIndex {
    const char* name;
    const char* sql;
};

// `columns` is the whole body of the new CREATE TABLE, constraints included. The index statements
// name the final table, not the temporary one, so they can run only after the rename.
struct RebuiltTable {
    const char* name;
    const char* temporaryName;
    const char* columns;
    // Created after every rebuild.
    std::vector<const char*> indexes;
    // Re-created only when the old table had them: a rebuild must not cost a file the
    // unique ledger indexes or its lookup indexes.
    std::vector<KnownIndex> keptIndexes;
};

// customer_id carries no NOT NULL here, while its foreign key stays and lets NULL through. A
// column the old table lacks takes its default. One that is NOT NULL without a default, such as
// orders.order_number, must therefore exist and be filled in the old table, or the copy fails.
const RebuiltTable kTables[] = {
    {"sales", "sales_migration_v62",
     "id TEXT PRIMARY KEY, customer_id TEXT, receipt_no TEXT, total_amount NUMERIC NOT NULL, "
     "total_amount_minor INTEGER NOT NULL DEFAULT 0, paid_amount NUMERIC NOT NULL DEFAULT 0, "
     "paid_amount_minor INTEGER NOT NULL DEFAULT 0, payment_method TEXT, status TEXT NOT NULL DEFAULT 'completed', "
     "notes TEXT, created_at TEXT NOT NULL, updated_at TEXT NOT NULL, idempotency_key TEXT UNIQUE, "
     "is_synced INTEGER NOT NULL DEFAULT 0, is_deleted INTEGER NOT NULL DEFAULT 0, deleted_at TEXT, deleted_by TEXT, "
     "created_by TEXT, refunded_amount NUMERIC NOT NULL DEFAULT 0, refunded_amount_minor INTEGER NOT NULL DEFAULT 0, "
     "fsm_state TEXT NOT NULL DEFAULT 'completed', discount_amount NUMERIC NOT NULL DEFAULT 0.0, "
     "discount_amount_minor INTEGER NOT NULL DEFAULT 0, FOREIGN KEY (customer_id) REFERENCES customers(id)",
     {"CREATE INDEX IF NOT EXISTS idx_sales_created ON sales(created_at)",
      "CREATE UNIQUE INDEX IF NOT EXISTS idx_sales_idempotency ON sales(idempotency_key)",
      "CREATE INDEX IF NOT EXISTS idx_sales_synced ON sales(is_synced)"},
     {{"idx_sales_customer", "CREATE INDEX IF NOT EXISTS idx_sales_customer ON sales(customer_id)"},
      {"idx_sales_status", "CREATE INDEX IF NOT EXISTS idx_sales_status ON sales(status)"},
      {"idx_sales_receipt", "CREATE INDEX IF NOT EXISTS idx_sales_receipt ON sales(receipt_no)"}}},
    {"financial_transactions", "financial_transactions_migration_v62",
     "id TEXT PRIMARY KEY, type TEXT NOT NULL, customer_id TEXT, amount NUMERIC NOT NULL, "
     "amount_minor INTEGER NOT NULL DEFAULT 0, paid_amount NUMERIC NOT NULL DEFAULT 0, "
     "paid_amount_minor INTEGER NOT NULL DEFAULT 0, debt_amount NUMERIC NOT NULL DEFAULT 0, "
     "debt_amount_minor INTEGER NOT NULL DEFAULT 0, reference_id TEXT, description TEXT, metadata TEXT, "
     "payment_method TEXT, created_at TEXT NOT NULL, logical_clock INTEGER NOT NULL DEFAULT 0, device_id TEXT, "
     "is_deleted INTEGER NOT NULL DEFAULT 0, deleted_at TEXT, deleted_by TEXT, is_synced INTEGER NOT NULL DEFAULT 1, "
     "FOREIGN KEY (customer_id) REFERENCES customers(id)",
     {"CREATE INDEX IF NOT EXISTS idx_ft_logical ON financial_transactions(logical_clock, device_id)"},
     {{"idx_financial_transactions_customer",
       "CREATE INDEX IF NOT EXISTS idx_financial_transactions_customer ON financial_transactions(customer_id)"},
      {"idx_ft_created", "CREATE INDEX IF NOT EXISTS idx_ft_created ON financial_transactions(created_at)"},
      {"idx_ft_reference", "CREATE INDEX IF NOT EXISTS idx_ft_reference ON financial_transactions(reference_id)"},
      {"idx_ft_customer_id", "CREATE INDEX IF NOT EXISTS idx_ft_customer_id ON financial_transactions(customer_id)"},
      {"idx_ft_unique_cancellation", "CREATE UNIQUE INDEX IF NOT EXISTS idx_ft_unique_cancellation ON "
                                     "financial_transactions(reference_id) WHERE type = 'cancellation'"},
      {"idx_ft_unique_sale", "CREATE UNIQUE INDEX IF NOT EXISTS idx_ft_unique_sale ON "
                             "financial_transactions(reference_id) WHERE type = 'sale'"}}},
    {"orders", "orders_migration_v62",
     "id TEXT PRIMARY KEY, order_number TEXT NOT NULL UNIQUE, customer_id TEXT, status TEXT NOT NULL DEFAULT 'created', "
     "total_amount NUMERIC, order_date TEXT, expected_delivery_date TEXT, actual_delivery_date TEXT, notes TEXT, "
     "created_at TEXT NOT NULL, updated_at TEXT NOT NULL, is_deleted INTEGER NOT NULL DEFAULT 0, deleted_at TEXT, "
     "deleted_by TEXT, created_by TEXT, is_synced INTEGER NOT NULL DEFAULT 0, "
     "discount_amount NUMERIC NOT NULL DEFAULT 0.0, FOREIGN KEY (customer_id) REFERENCES customers(id)",
     {},
     {{"idx_orders_customer", "CREATE INDEX IF NOT EXISTS idx_orders_customer ON orders(customer_id)"},
      {"idx_orders_order_number", "CREATE UNIQUE INDEX IF NOT EXISTS idx_orders_order_number ON orders(order_number)"},
      {"idx_orders_status", "CREATE INDEX IF NOT EXISTS idx_orders_status ON orders(status)"},
      {"idx_orders_created", "CREATE INDEX IF NOT EXISTS idx_orders_created ON orders(created_at)"},
      {"idx_orders_active_lookup",
       "CREATE INDEX IF NOT EXISTS idx_orders_active_lookup ON orders(is_deleted, status, created_at)"},
      {"idx_orders_is_synced", "CREATE INDEX IF NOT EXISTS idx_orders_is_synced ON orders(is_synced)"}}},
};

// Reads the constraint from the live schema rather than from a version number. "notnull" is quoted
// because NOTNULL is an SQLite keyword. No value, as for a missing table or column, counts as not
// mandatory, so nothing is rebuilt.
bool customerIsMandatory(SqliteConnection& db, const QString& table) {
    const auto notNull = db.queryInt64(
        QStringLiteral("SELECT \"notnull\" FROM pragma_table_info(?) WHERE name = 'customer_id'"), {table});
    return notNull.value_or(0) == 1;
}

// The list also holds the automatic indexes behind UNIQUE and PRIMARY KEY. They match no
// KnownIndex name, and the new table definition brings its own.
std::vector<QString> indexNames(SqliteConnection& db, const QString& table) {
    std::vector<QString> names;
    for (const SqliteRow& row : db.query(QStringLiteral("SELECT name FROM pragma_index_list(?)"), {table})) {
        names.push_back(row.textOr(QStringLiteral("name")));
    }
    return names;
}

// With foreign keys enforced, DROP TABLE would first delete the rows, and a reference such as
// refunds.sale_id with ON DELETE RESTRICT would block it. The old table is dropped, not renamed
// away, because SQLite can rewrite references in other tables to follow a renamed table.
void rebuild(SqliteConnection& db, const RebuiltTable& table) {
    const QString name = QLatin1String(table.name);
    const QString temporary = QLatin1String(table.temporaryName);
    const bool isLedger = name == QLatin1String("financial_transactions");
    // The views go first because SQLite checks views during a rename, and one that reads the table
    // just dropped can make the rename fail.
    if (isLedger) {
        db.exec(QStringLiteral("DROP VIEW IF EXISTS v_financial_ledger; DROP VIEW IF EXISTS v_customer_ledger_effect;"));
    }
    // Column names come out of the file: each is quoted, so none can reshape the copy.
    QStringList columns;
    for (const QString& column : db.columnNames(name)) columns << quoteIdentifier(column);
    const QString columnList = columns.join(QStringLiteral(", "));
    // Must be read before the drop, since DROP TABLE removes the table's indexes with it.
    const std::vector<QString> oldIndexes = indexNames(db, name);

    db.exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(temporary, QLatin1String(table.columns)));
    // The same list names the target and the source columns, so values are matched by name even
    // where the two tables order their columns differently. All three texts are filled in by one
    // arg() call, so a "%1" inside a column name is not replaced.
    db.exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3").arg(temporary, columnList, name));
    db.exec(QStringLiteral("DROP TABLE %1").arg(name));
    db.exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(temporary, name));
    // Index names are unique across the database. While the old table still held them, IF NOT
    // EXISTS would have skipped these statements without a word.
    for (const char* sql : table.indexes) db.exec(QLatin1String(sql));
    for (const KnownIndex& index : table.keptIndexes) {
        if (std::find(oldIndexes.begin(), oldIndexes.end(), QLatin1String(index.name)) != oldIndexes.end()) {
            db.exec(QLatin1String(index.sql));
        }
    }
    if (isLedger) DatabaseSchema::createViews(db);
}

}  // namespace

void rebuildTablesWithMandatoryCustomer(SqliteConnection& db) {
    for (const RebuiltTable& table : kTables) {
        // Each table is judged alone: if sales is mandatory but orders already accepts NULL, sales
        // is rebuilt and orders is not touched.
        if (customerIsMandatory(db, QLatin1String(table.name))) rebuild(db, table);
    }
}

}  // namespace korvala
