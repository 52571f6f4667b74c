/*
 * Builds a database file as an old version would have left it, for the upgrade to start from. The
 * base tables and a few linked rows come first; then each version from 2 up to the wanted one is
 * replayed in order, with its SQL taken from a table of statements and from a switch that calls
 * the shared schema code. The version number is written last, and all of it is one transaction.
 * The rows are there before the replay, so later columns reach them through their defaults, as
 * they would in a file in use.
 */
#include "legacy_fixture_files.h"

#include <QString>
#include <map>
#include <vector>

#include "infrastructure/database/product_search_index.h"
#include "infrastructure/database/schema/database_schema.h"
#include "infrastructure/database/schema/database_schema_auxiliary.h"
#include "infrastructure/database/schema/legacy_table_sql.h"
#include "platform/sqlite.h"

namespace korvala::testing {

namespace {

// Returns the CREATE TABLE statements of the ten base tables as one string and runs nothing
// itself. What varies is decided here, not in the version list, because SQLite has no ALTER TABLE
// form that was in use for loosening a NOT NULL column: the table has to be created in the right
// shape from the start.
QString baseSchema(bool customerMandatory, const LegacyFixtureOptions& options) {
    // The choice goes into sales, financial_transactions and orders alike, so the three tables
    // agree on whether a customer is required.
    const QString customer = customerMandatory ? QStringLiteral("TEXT NOT NULL") : QStringLiteral("TEXT");
    // arg() with three values fills the markers by number and in a single pass, so it doesn't
    // matter that %2 stands before %1 in the text. The two optional columns bring their own comma:
    // is_deleted comes last in products and has it in front, receipt_no sits in the middle of
    // sales and has it behind. An empty string for either still leaves valid SQL.
    return QStringLiteral(
               "CREATE TABLE users (id TEXT PRIMARY KEY, name TEXT NOT NULL, email TEXT NOT NULL UNIQUE, "
               "password_hash TEXT NOT NULL, role TEXT NOT NULL, is_active INTEGER NOT NULL DEFAULT 1, last_login TEXT, "
               "created_at TEXT NOT NULL, updated_at TEXT NOT NULL);"
               "CREATE TABLE products (id TEXT PRIMARY KEY, name TEXT NOT NULL, description TEXT, price REAL NOT NULL, "
               "quantity INTEGER NOT NULL, category TEXT NOT NULL DEFAULT 'Genel', sku TEXT UNIQUE, vat INTEGER, "
               "is_active INTEGER NOT NULL DEFAULT 1, created_at TEXT NOT NULL, updated_at TEXT NOT NULL, "
               "track_stock INTEGER NOT NULL DEFAULT 1 %2);"
               "CREATE TABLE customers (id TEXT PRIMARY KEY, name TEXT NOT NULL, email TEXT, phone TEXT, address TEXT, "
               "balance REAL NOT NULL DEFAULT 0, credit_limit REAL, status TEXT NOT NULL DEFAULT 'active', "
               "is_active INTEGER NOT NULL DEFAULT 1, created_at TEXT NOT NULL, updated_at TEXT NOT NULL);"
               "CREATE TABLE sales (id TEXT PRIMARY KEY, customer_id %1 REFERENCES customers(id), %3"
               "total_amount REAL NOT NULL, paid_amount REAL NOT NULL DEFAULT 0, payment_method TEXT, "
               "status TEXT NOT NULL DEFAULT 'completed', notes TEXT, created_at TEXT NOT NULL, "
               "updated_at TEXT NOT NULL, created_by TEXT);"
               "CREATE TABLE sale_items (id TEXT PRIMARY KEY, sale_id TEXT NOT NULL REFERENCES sales(id) ON DELETE CASCADE, "
               "product_id TEXT NOT NULL REFERENCES products(id), quantity REAL NOT NULL, unit_price REAL NOT NULL, "
               "subtotal REAL NOT NULL, created_at TEXT NOT NULL);"
               "CREATE TABLE financial_transactions (id TEXT PRIMARY KEY, type TEXT NOT NULL, "
               "customer_id %1 REFERENCES customers(id), amount REAL NOT NULL, paid_amount REAL NOT NULL DEFAULT 0, "
               "debt_amount REAL NOT NULL DEFAULT 0, reference_id TEXT, metadata TEXT, created_at TEXT NOT NULL);"
               "CREATE TABLE orders (id TEXT PRIMARY KEY, customer_id %1 REFERENCES customers(id), "
               "status TEXT NOT NULL DEFAULT 'created', total_amount REAL, order_date TEXT, expected_delivery_date TEXT, "
               "actual_delivery_date TEXT, notes TEXT, created_at TEXT NOT NULL, updated_at TEXT NOT NULL, created_by TEXT);"
               "CREATE TABLE order_items (id TEXT PRIMARY KEY, order_id TEXT NOT NULL REFERENCES orders(id) ON DELETE CASCADE, "
               "product_id TEXT NOT NULL REFERENCES products(id), quantity REAL NOT NULL, unit_price REAL NOT NULL, "
               "created_at TEXT NOT NULL);"
               "CREATE TABLE audit_logs (id TEXT PRIMARY KEY, user_id TEXT NOT NULL, user_name TEXT NOT NULL, "
               "action TEXT NOT NULL, details TEXT NOT NULL, created_at TEXT NOT NULL);"
               "CREATE TABLE settings (id INTEGER PRIMARY KEY AUTOINCREMENT, business_name TEXT NOT NULL, "
               "business_phone TEXT NOT NULL, business_address TEXT NOT NULL, business_tax_id TEXT, business_logo TEXT, "
               "currency TEXT NOT NULL DEFAULT '₺', printer_name TEXT, printer_ip TEXT, "
               "printer_port INTEGER NOT NULL DEFAULT 9100, paper_width INTEGER NOT NULL DEFAULT 80, "
               "print_receipt INTEGER NOT NULL DEFAULT 1, print_qr_code INTEGER NOT NULL DEFAULT 1, "
               "print_product_details INTEGER NOT NULL DEFAULT 1, print_barcode INTEGER NOT NULL DEFAULT 1, "
               "print_copies INTEGER NOT NULL DEFAULT 1, vat_categories TEXT NOT NULL DEFAULT '[]', "
               "sms_enabled INTEGER NOT NULL DEFAULT 0, sms_provider TEXT, sms_api_key TEXT, sms_template TEXT, "
               "qr_enabled INTEGER NOT NULL DEFAULT 1, "
               "qr_format TEXT NOT NULL DEFAULT 'type|id|timestamp|customerId|amount|hash', "
               "debug_mode INTEGER NOT NULL DEFAULT 0, created_at TEXT NOT NULL, updated_at TEXT);")
        .arg(customer,
             options.productsHaveIsDeleted ? QStringLiteral(", is_deleted INTEGER DEFAULT 0") : QString(),
             options.salesWithoutReceiptNo ? QString() : QStringLiteral("receipt_no TEXT, "));
}

// Tables and indexes of the first version that the ladder never creates.
void createUnchangedTables(SqliteConnection& db) {
    using namespace legacy_sql;
    // The quarantine index comes last in the list, after the statement for its table.
    for (const char* sql : {kCreateCashExpenses, kCreateCashCounts, kCreateFailedPushLog, kCreateSyncStateLog,
                            kCreateClientTelemetryLogs, kCreateSyncQuarantineV4, kCreateSyncQuarantineV4Index}) {
        db.exec(QString::fromUtf8(sql));
    }
    // These indexes lie partly on base tables such as customers and sales and partly on tables
    // from the loop above, so both have to exist by now.
    for (const char* index : {"idx_customers_status", "idx_customers_name", "idx_financial_transactions_customer",
                              "idx_products_category", "idx_products_name", "idx_sales_customer", "idx_sales_status",
                              "idx_audit_logs_created", "idx_cash_expenses_date", "idx_failed_push_resolved",
                              "idx_failed_push_next_retry", "idx_sync_state_session", "idx_sync_state_occurred"}) {
        db.exec(indexSql(index));
    }
}

// Fills the base tables with one small, consistent shop history. The inserts name only columns
// that the base schema has in every variant: receipt_no is left out, for example, because an
// option can remove it. The same text therefore works whatever version is being built, as long as
// it runs before the version changes.
void insertBaseRows(SqliteConnection& db) {
    // Parents go in before the rows that refer to them, so every foreign key finds its target. The
    // figures fit together: the sale of 100 with 40 paid leaves a debt of 60, which is the
    // posting's debt and the customer's balance of -60, and the order of 2 at 250.5 totals 501.
    // The ladder tests expect several of these values, among them the printer name and address,
    // the 0 for print_barcode, the price of 250.5 and the date of order-1, so a change here has to
    // be followed there.
    db.exec(QStringLiteral(
        "INSERT INTO settings (business_name, business_phone, business_address, printer_name, printer_ip, "
        "printer_port, paper_width, print_barcode, created_at) VALUES ('Fındık Evi', '05550000000', 'Giresun', "
        "'Kasa', '192.168.1.50', 9100, 80, 0, '2020-01-01T09:00:00.000');"
        "INSERT INTO customers (id, name, email, phone, balance, created_at, updated_at) VALUES "
        "('', 'Peşin Müşteri', '', '', 0.0, '2020-01-01T09:00:00.000', '2020-01-01T09:00:00.000'), "
        "('cust-1', 'Çiğdem Işık', 'CIGDEM@ORNEK.COM', '05551112233', -60.0, '2020-01-02T10:00:00.000', "
        "'2020-01-02T10:00:00.000');"
        "INSERT INTO products (id, name, price, quantity, created_at, updated_at) VALUES "
        "('prod-1', 'İç Fındık 1 kg', 250.5, 10, '2020-01-01T09:00:00.000', '2020-01-01T09:00:00.000');"
        "INSERT INTO sales (id, customer_id, total_amount, paid_amount, payment_method, created_at, updated_at) "
        "VALUES ('sale-1', 'cust-1', 100.0, 40.0, 'veresiye', '2020-01-02T10:05:00.000', '2020-01-02T10:05:00.000');"
        "INSERT INTO sale_items (id, sale_id, product_id, quantity, unit_price, subtotal, created_at) VALUES "
        "('si-1', 'sale-1', 'prod-1', 1, 100.0, 100.0, '2020-01-02T10:05:00.000');"
        "INSERT INTO financial_transactions (id, type, customer_id, amount, paid_amount, debt_amount, reference_id, "
        "created_at) VALUES ('trans-1', 'sale', 'cust-1', 100.0, 40.0, 60.0, 'sale-1', '2020-01-02T10:05:00.000');"
        "INSERT INTO orders (id, customer_id, total_amount, created_at, updated_at) VALUES "
        "('order-1', 'cust-1', 501.0, '2020-01-03T11:00:00.000', '2020-01-03T11:00:00.000');"
        "INSERT INTO order_items (id, order_id, product_id, quantity, unit_price, created_at) VALUES "
        "('oi-1', 'order-1', 'prod-1', 2, 250.5, '2020-01-03T11:00:00.000');"
        "INSERT INTO users (id, name, email, password_hash, role, created_at, updated_at) VALUES "
        "('user-1', 'Kasiyer', 'kasa@ornek.com', 'hash', 'cashier', '2020-01-01T09:00:00.000', "
        "'2020-01-01T09:00:00.000');"
        "INSERT INTO audit_logs (id, user_id, user_name, action, details, created_at) VALUES "
        "('log-1', 'user-1', 'Kasiyer', 'login', '{}', '2020-01-01T09:01:00.000');"));
}

// Only composes the statement: add("products", "image_url TEXT") gives "ALTER TABLE products ADD
// COLUMN image_url TEXT". SQLite refuses to add a NOT NULL column without a default, so a
// definition with NOT NULL has to carry one.
QString add(const char* table, const char* definition) {
    // The definition is read as UTF-8 because some defaults hold Turkish text, while the table
    // names are plain ASCII.
    return QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(QLatin1String(table), QString::fromUtf8(definition));
}
// Short form for the list below. Like add(), it returns SQL text and leaves running it to the
// caller.
QString idx(const char* name) { return legacy_sql::indexSql(name); }

// What each version added to the file, as the version's own schema had it. Versions 29 and 30
// add nothing: on files without the search columns their changes never took effect.
const std::map<int, std::vector<QString>>& schemaChanges() {
    // Statements run in the order listed, so a column stands before the index over it, as with
    // idempotency_key in version 5. Version 49 goes further: it adds order_number, gives the
    // fixture's single order the number SP-000001, builds the index, and starts the sequence at 2
    // because 1 is taken. A new entry may use only what earlier versions made: 35 and 46 extend
    // tables from 33 and 21. The amounts added in version 60 keep their defaults, so in a fixture
    // from there on price_minor is 0 beside a price of 250.5.
    static const std::map<int, std::vector<QString>> changes = {
        {4, {idx("idx_sales_created"), idx("idx_ft_created"), idx("idx_sale_items_sale")}},
        {5, {add("sales", "idempotency_key TEXT"), add("sales", "is_synced INTEGER DEFAULT 0"), idx("idx_sales_idempotency")}},
        {6, {add("products", "image_url TEXT")}},
        {7, {idx("idx_sales_synced"), idx("idx_sale_items_product"), idx("idx_ft_reference"), idx("idx_audit_logs_action")}},
        {8, {QString::fromUtf8(legacy_sql::kCreateSmsLogs), idx("idx_sms_logs_status"), idx("idx_sms_logs_created")}},
        {12, {add("financial_transactions", "logical_clock INTEGER NOT NULL DEFAULT 0"),
              add("financial_transactions", "device_id TEXT"), idx("idx_ft_logical")}},
        {13, {QStringLiteral("CREATE TABLE audit_events (id TEXT PRIMARY KEY, event_type TEXT NOT NULL, "
                             "entity_type TEXT NOT NULL, entity_id TEXT, user_id TEXT, user_name TEXT, old_value TEXT, "
                             "new_value TEXT, timestamp TEXT NOT NULL, device_id TEXT, notes TEXT)"),
              idx("idx_audit_events_timestamp"), idx("idx_audit_events_type")}},
        {15, {QStringLiteral("CREATE TABLE business_profile (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, "
                             "owner_name TEXT NOT NULL, type TEXT NOT NULL DEFAULT '', phone TEXT NOT NULL, email TEXT, "
                             "tax_number TEXT, city TEXT NOT NULL DEFAULT '', district TEXT NOT NULL DEFAULT '', "
                             "currency TEXT NOT NULL DEFAULT '₺', tax_included INTEGER NOT NULL DEFAULT 1, "
                             "logo_path TEXT, created_at TEXT NOT NULL, updated_at TEXT)")}},
        {16, {add("settings", "owner_name TEXT DEFAULT ''"), add("settings", "business_email TEXT"),
              add("settings", "business_city TEXT DEFAULT ''"), add("settings", "business_district TEXT DEFAULT ''"),
              add("settings", "business_type TEXT DEFAULT ''")}},
        {17, {add("products", "is_synced INTEGER DEFAULT 1"),
              QStringLiteral("CREATE INDEX idx_products_synced ON products(is_synced)")}},
        {18, {add("users", "username TEXT"), add("users", "pin_hash TEXT"), add("users", "business_code TEXT"),
              idx("idx_users_username"), add("users", "device_token_version INTEGER DEFAULT 1")}},
        {19, {add("financial_transactions", "is_synced INTEGER NOT NULL DEFAULT 1"),
              add("customers", "is_synced INTEGER NOT NULL DEFAULT 1"),
              QStringLiteral("CREATE INDEX idx_ft_customer_id ON financial_transactions(customer_id)")}},
        {21, {QStringLiteral("CREATE TABLE print_queue (id TEXT PRIMARY KEY, title TEXT NOT NULL, "
                             "receipt_json TEXT NOT NULL, created_at TEXT NOT NULL, retry_count INTEGER NOT NULL DEFAULT 0, "
                             "status TEXT NOT NULL, last_error TEXT)"),
              idx("idx_print_queue_status"), idx("idx_print_queue_created")}},
        {22, {add("settings", "sound_notification_enabled INTEGER NOT NULL DEFAULT 0"),
              add("settings", "sms_auto_debt_reminder_enabled INTEGER NOT NULL DEFAULT 0"),
              add("settings", "sms_auto_debt_reminder_days INTEGER NOT NULL DEFAULT 15"),
              add("settings", "sms_auto_debt_reminder_min_amount REAL NOT NULL DEFAULT 100.0"),
              add("settings", "label_printer_enabled INTEGER NOT NULL DEFAULT 0"), add("settings", "label_printer_ip TEXT"),
              add("settings", "label_printer_port INTEGER NOT NULL DEFAULT 9100"),
              add("settings", "label_printer_copies INTEGER NOT NULL DEFAULT 1"), add("settings", "admin_pin_code TEXT")}},
        {23, {idx("idx_orders_customer"), idx("idx_orders_status"), idx("idx_orders_created"),
              idx("idx_order_items_order"), idx("idx_order_items_product")}},
        {24, {add("settings", "sms_sim_subscription_id INTEGER"), add("settings", "sms_sim_slot_index INTEGER"),
              add("settings", "sms_monthly_limit INTEGER"), add("settings", "sms_sent_this_month INTEGER NOT NULL DEFAULT 0"),
              add("settings", "sms_limit_reset_month INTEGER")}},
        {25, {add("users", "failed_pin_attempts INTEGER NOT NULL DEFAULT 0"), add("users", "locked_until TEXT")}},
        {26, {add("business_profile", "version INTEGER NOT NULL DEFAULT 1")}},
        {27, {add("users", "permissions TEXT")}},
        {31, {add("products", "sale_type TEXT NOT NULL DEFAULT 'piece'"),
              add("products", "minimum_weight_grams INTEGER NOT NULL DEFAULT 20")}},
        {32, {add("orders", "is_synced INTEGER NOT NULL DEFAULT 0"),
              QStringLiteral("CREATE INDEX idx_orders_is_synced ON orders(is_synced)")}},
        {33, {QStringLiteral("CREATE TABLE sync_outbox_v4 (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                             "mutation_id TEXT NOT NULL UNIQUE, entity_type TEXT NOT NULL, entity_id TEXT NOT NULL, "
                             "operation TEXT NOT NULL, payload TEXT NOT NULL, state TEXT NOT NULL, "
                             "attempts INTEGER NOT NULL DEFAULT 0, created_at TEXT NOT NULL)"),
              idx("idx_sync_outbox_v4_state"), QString::fromUtf8(legacy_sql::kCreateSyncCursorV4)}},
        {35, {add("sync_outbox_v4", "base_revision INTEGER NOT NULL DEFAULT 0")}},
        {36, {QString::fromUtf8(legacy_sql::kCreateSyncConflictsV4)}},
        {37, {add("financial_transactions", "description TEXT"), add("financial_transactions", "payment_method TEXT")}},
        {39, {add("sale_items", "product_name TEXT"), add("order_items", "product_name TEXT")}},
        {40, {add("settings", "print_logo INTEGER NOT NULL DEFAULT 1"),
              add("settings", "print_customer_balance INTEGER NOT NULL DEFAULT 1"),
              add("settings", "receipt_font TEXT NOT NULL DEFAULT 'a'"),
              add("settings", "receipt_text_size TEXT NOT NULL DEFAULT 'normal'"),
              add("settings", "receipt_item_layout TEXT NOT NULL DEFAULT 'auto'"),
              add("settings", "receipt_footer_text TEXT NOT NULL DEFAULT 'Bizi tercih ettiğiniz için teşekkür ederiz!'"),
              add("settings", "receipt_feed_lines INTEGER NOT NULL DEFAULT 2"),
              add("settings", "auto_cut_receipt INTEGER NOT NULL DEFAULT 1"),
              add("settings", "open_cash_drawer INTEGER NOT NULL DEFAULT 1")}},
        {41, {add("products", "purchase_price REAL NOT NULL DEFAULT 0"), add("products", "min_stock INTEGER NOT NULL DEFAULT 5")}},
        {42, {add("audit_events", "previous_hash TEXT"), add("audit_events", "record_hash TEXT"),
              QStringLiteral("CREATE UNIQUE INDEX idx_audit_events_record_hash ON audit_events(record_hash) "
                             "WHERE record_hash IS NOT NULL")}},
        {43, {add("products", "brand TEXT NOT NULL DEFAULT ''"), add("products", "unit TEXT NOT NULL DEFAULT 'adet'"),
              add("products", "shelf_code TEXT NOT NULL DEFAULT ''")}},
        {44, {add("settings", "label_printer_language TEXT NOT NULL DEFAULT 'tspl'"), add("settings", "label_printer_name TEXT"),
              add("settings", "label_width_mm INTEGER NOT NULL DEFAULT 50"),
              add("settings", "label_height_mm INTEGER NOT NULL DEFAULT 30"),
              add("settings", "label_gap_mm INTEGER NOT NULL DEFAULT 2"), add("settings", "label_dpi INTEGER NOT NULL DEFAULT 203")}},
        {45, {add("settings", "label_show_brand INTEGER NOT NULL DEFAULT 1"),
              add("settings", "label_show_vat INTEGER NOT NULL DEFAULT 1"),
              add("settings", "label_font_size TEXT NOT NULL DEFAULT 'Orta'"),
              add("settings", "label_order_show_business_name INTEGER NOT NULL DEFAULT 1"),
              add("settings", "label_order_show_customer_name INTEGER NOT NULL DEFAULT 1"),
              add("settings", "label_order_show_order_no INTEGER NOT NULL DEFAULT 1"),
              add("settings", "label_order_show_date INTEGER NOT NULL DEFAULT 1"),
              add("settings", "label_order_show_total_amount INTEGER NOT NULL DEFAULT 1"),
              add("settings", "label_order_show_items_count INTEGER NOT NULL DEFAULT 1"),
              add("settings", "label_order_font_size TEXT NOT NULL DEFAULT 'Orta'")}},
        {46, {add("settings", "label_show_business_name INTEGER NOT NULL DEFAULT 1"),
              add("settings", "label_show_barcode INTEGER NOT NULL DEFAULT 1"),
              add("settings", "label_show_price INTEGER NOT NULL DEFAULT 1"),
              add("settings", "active_receipt_printer_id TEXT NOT NULL DEFAULT 'receipt-printer-primary'"),
              add("settings", "active_label_printer_id TEXT NOT NULL DEFAULT 'label-printer-primary'"),
              add("print_queue", "purpose TEXT NOT NULL DEFAULT 'receipt'"),
              add("print_queue", "device_id TEXT NOT NULL DEFAULT 'receipt-printer-primary'")}},
        {48, {add("sales", "refunded_amount REAL NOT NULL DEFAULT 0"),
              add("sales", "fsm_state TEXT NOT NULL DEFAULT 'completed'"),
              QString::fromUtf8(legacy_sql::kCreateRefunds), QString::fromUtf8(legacy_sql::kCreateRefundItems),
              idx("idx_refund_items_sale_item")}},
        {49, {add("orders", "order_number TEXT"), QStringLiteral("UPDATE orders SET order_number = 'SP-000001'"),
              idx("idx_orders_order_number"), QString::fromUtf8(legacy_sql::kCreateOrderNumberSequence),
              QStringLiteral("INSERT INTO order_number_sequence (id, next_value) VALUES (1, 2)")}},
        {50, {add("settings", "label_auto_detect_gap INTEGER NOT NULL DEFAULT 0")}},
        {52, {add("products", "origin TEXT NOT NULL DEFAULT 'TÜRKİYE'")}},
        {53, {add("sales", "discount_amount NUMERIC NOT NULL DEFAULT 0.0"),
              add("orders", "discount_amount NUMERIC NOT NULL DEFAULT 0.0")}},
        {54, {add("settings", "auto_debt_reminder_channel TEXT NOT NULL DEFAULT 'both'"),
              add("settings", "auto_debt_reminder_repeat_days INTEGER NOT NULL DEFAULT 7"),
              add("settings", "auto_debt_reminder_last_run TEXT")}},
        {55, {idx("idx_orders_active_lookup"), idx("idx_order_items_composite")}},
        {60, {add("products", "price_minor INTEGER DEFAULT 0"), add("products", "purchase_price_minor INTEGER DEFAULT 0"),
              add("customers", "balance_minor INTEGER DEFAULT 0"), add("customers", "credit_limit_minor INTEGER"),
              add("financial_transactions", "amount_minor INTEGER DEFAULT 0"),
              add("financial_transactions", "paid_amount_minor INTEGER DEFAULT 0"),
              add("financial_transactions", "debt_amount_minor INTEGER DEFAULT 0"),
              add("sales", "total_amount_minor INTEGER DEFAULT 0"), add("sales", "paid_amount_minor INTEGER DEFAULT 0"),
              add("sales", "refunded_amount_minor INTEGER DEFAULT 0"), add("sales", "discount_amount_minor INTEGER DEFAULT 0"),
              add("sale_items", "unit_price_minor INTEGER DEFAULT 0"), add("sale_items", "subtotal_minor INTEGER DEFAULT 0")}},
        {64, {add("settings", "auto_debt_reminder_start_minute INTEGER NOT NULL DEFAULT 600"),
              add("settings", "auto_debt_reminder_end_minute INTEGER NOT NULL DEFAULT 1200")}},
        {65, {add("customers", "tax_number TEXT"), add("customers", "tax_office TEXT")}},
    };
    // The map is built once, on the first call, and handed out by reference. Every call therefore
    // sees the same object, which the find() and end() comparison in buildLegacyFixture depends
    // on.
    return changes;
}

// Changes of a version that the shared schema code makes in the same form.
void applySharedChanges(SqliteConnection& db, int version) {
    // Runs after the listed statements of the same version, so a case may use the tables they have
    // just created.
    switch (version) {
    case 13:
        // Five tables get three columns each, which makes fifteen separate statements.
        for (const char* table : {"products", "customers", "sales", "orders", "financial_transactions"}) {
            for (const char* column : {"is_deleted INTEGER DEFAULT 0", "deleted_at TEXT", "deleted_by TEXT"}) {
                // The try block covers a single column. With productsHaveIsDeleted set, the first
                // statement for products fails as a duplicate, and deleted_at and deleted_by are
                // still added. SQLite keeps the surrounding transaction open after such an error,
                // so the build goes on.
                try {
                    db.exec(add(table, column));
                } catch (const SqliteError&) {  // a products flag that was there before
                }
            }
        }
        break;
    case 21:
        // One failed print job with two attempts, placed in the print_queue table that the version
        // 21 statements have just made. The printing tests follow this row: they look for its
        // attempt count and payload in the new tables, or for its unchanged status in the old one.
        // The columns purpose and device_id don't exist yet; version 46 adds them, and the row
        // takes their defaults.
        db.exec(QStringLiteral("INSERT INTO print_queue (id, title, receipt_json, created_at, retry_count, status) "
                               "VALUES ('pq-1', 'Fiş', '27,64,10', '2020-02-01T08:00:00.000', 2, 'failed')"));
        break;
    // Creates the tables without moving pq-1 into them. A fixture of version 47 or later therefore
    // still has the old entry as it was, which is the state that the test with version 49 starts
    // from.
    case 47: DatabaseSchemaAuxiliary::createPrintingV2Tables(db); break;
    case 56: ProductSearchIndex::ensure(db); break;
    // Fixtures below 58 lack the installment tables. A test that needs plan rows in an older file
    // calls this same function before it inserts them.
    case 58: DatabaseSchemaAuxiliary::createTerminalAndInstallmentTables(db); break;
    case 61: DatabaseSchemaAuxiliary::createHazelnutTables(db); break;
    case 63: DatabaseSchema::createViews(db); break;
    // Many versions end up here, because their changes are fully listed in the map or because they
    // changed nothing in the schema.
    default: break;
    }
}

}  // namespace

// Needs an empty database: the CREATE TABLE statements have no IF NOT EXISTS, so a second call on
// the same file throws. With version 1 the loop doesn't run, and the file holds just the base
// tables and rows.
void buildLegacyFixture(SqliteConnection& db, int version, const LegacyFixtureOptions& options) {
    // A statement that throws leaves before commit(), so a broken fixture doesn't stay behind half
    // built. One transaction also spares SQLite a separate commit for each of the many statements.
    SqliteTransaction transaction(db);
    // From version 62 on, a sale, posting or order may have no customer.
    db.exec(baseSchema(version < 62, options));
    createUnchangedTables(db);
    // The rows have to be in before the loop. The columns added later then fill them with
    // defaults, and the UPDATE in version 49 finds order-1 to number; with the rows inserted
    // afterwards, that order would have no number while the sequence already stood at 2.
    insertBaseRows(db);
    // The base schema counts as version 1, so the replay starts at 2. For version 5 it visits 2,
    // 3, 4 and 5, of which 2 and 3 have nothing to do.
    for (int step = 2; step <= version; ++step) {
        // Version 34 has no entry in the map and no case in the switch; its table and index are
        // made right here. The table must come before the index, and both go through a single
        // exec() call.
        if (step == 34) {
            db.exec(QString::fromUtf8(
                "CREATE TABLE terminal_payment_intents (id TEXT PRIMARY KEY, idempotency_key TEXT NOT NULL UNIQUE, "
                "terminal_transaction_id TEXT NOT NULL UNIQUE, amount REAL NOT NULL, currency TEXT NOT NULL, "
                "authorization_code TEXT, state TEXT NOT NULL, context_type TEXT NOT NULL, context_id TEXT, "
                "error_message TEXT, created_at TEXT NOT NULL, updated_at TEXT NOT NULL);"
                "CREATE INDEX idx_terminal_payment_intents_state ON terminal_payment_intents(state, updated_at)"));
        }
        // A version without an entry is normal and is simply passed over, as with 9 to 11.
        const auto found = schemaChanges().find(step);
        if (found != schemaChanges().end()) {
            for (const QString& sql : found->second) db.exec(sql);
        }
        // Has to follow the listed statements: in version 21 they create print_queue, and this
        // call inserts the row into it.
        applySharedChanges(db, step);
    }
    // The number has to match the schema just built, since it tells which version the file claims
    // to be. The ladder tests pass the same number to upgradeInTransaction as the old version.
    db.setUserVersion(version);
    // Until this point nothing is kept. Leaving the function without it would give the caller an
    // empty file again.
    transaction.commit();
}

}  // namespace korvala::testing
