/*
 * Carries a file from version 31 to 49, adding tables and columns for synchronisation, payments,
 * printing and refunds, and filling some of them from existing rows. Besides the guards of
 * MigrationSupport it uses a second way to add columns, which looks at the schema first and then
 * runs without a guard, so that only the expected case of an existing column is passed over.
 * Several steps build on earlier ones, for example step 35 on the table of step 33 and step 46 on
 * a column of step 40, so the ascending order must be kept.
 */
#include "infrastructure/database/schema/migrations/migrations_v31_v49.h"

#include "infrastructure/database/schema/migrations/migration_support.h"
#include "infrastructure/database/schema/migrations/printing_data_migration.h"
#include "platform/sqlite.h"

#include <algorithm>

namespace korvala {

namespace {

QString column(const char* table, const char* definition) { return MigrationSupport::addColumn(table, definition); }

// Adds each column only when the table exists and lacks it. `definition` starts with the name.
void addMissingColumns(const MigrationSupport& s, const char* table, std::initializer_list<const char*> definitions) {
    // A missing table is skipped quietly; without this check the unguarded ALTER TABLE below would
    // end the upgrade.
    if (!s.hasTable(QLatin1String(table))) return;
    for (const char* definition : definitions) {
        // Takes the text up to the first space: "print_logo INTEGER NOT NULL DEFAULT 1" gives
        // "print_logo". A definition must therefore not begin with a space or a quoted name.
        const QString name = QString::fromUtf8(definition).section(QLatin1Char(' '), 0, 0);
        // The schema is read again for each definition. Since an existing column has been ruled
        // out, an error that remains is unexpected and may end the upgrade.
        if (!s.hasColumn(QLatin1String(table), name)) s.unguarded(column(table, definition));
    }
}

void step33(const MigrationSupport& s) {
    s.unguarded(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS sync_outbox_v4 (id INTEGER PRIMARY KEY AUTOINCREMENT, "
        "mutation_id TEXT NOT NULL UNIQUE, entity_type TEXT NOT NULL, entity_id TEXT NOT NULL, "
        "operation TEXT NOT NULL, payload TEXT NOT NULL, state TEXT NOT NULL, attempts INTEGER NOT NULL DEFAULT 0, "
        "created_at TEXT NOT NULL)"));
    // With state first and id second, the entries of one state can be read in the order they were
    // inserted without a sort.
    s.unguarded(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_sync_outbox_v4_state ON sync_outbox_v4(state, id)"));
    s.unguarded(QStringLiteral("CREATE TABLE IF NOT EXISTS sync_cursor_v4 (key TEXT PRIMARY KEY, cursor INTEGER NOT NULL)"));
}

void step34(const MigrationSupport& s) {
    // Both the idempotency key and the terminal's transaction id are UNIQUE, so a second intent
    // that repeats either one is refused by the database itself.
    s.unguarded(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS terminal_payment_intents (id TEXT PRIMARY KEY, "
        "idempotency_key TEXT NOT NULL UNIQUE, terminal_transaction_id TEXT NOT NULL UNIQUE, amount REAL NOT NULL, "
        "currency TEXT NOT NULL, authorization_code TEXT, state TEXT NOT NULL, context_type TEXT NOT NULL, "
        "context_id TEXT, error_message TEXT, created_at TEXT NOT NULL, updated_at TEXT NOT NULL)"));
    s.unguarded(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_terminal_payment_intents_state ON "
                               "terminal_payment_intents(state, updated_at)"));
}

// Copies the current product name into each sale and order line, so that a line keeps a name of
// its own. The product columns are read once, because the loop does not change that table.
void step39(const MigrationSupport& s) {
    const std::vector<QString> productColumns = s.columns(QStringLiteral("products"));
    const auto productHas = [&](const char* name) {
        return std::find(productColumns.begin(), productColumns.end(), QLatin1String(name)) != productColumns.end();
    };
    for (const char* table : {"sale_items", "order_items"}) {
        const QString name = QLatin1String(table);
        const std::vector<QString> columns = s.columns(name);
        // An empty column list is taken to mean that the table does not exist.
        if (columns.empty()) continue;
        if (std::find(columns.begin(), columns.end(), QLatin1String("product_name")) == columns.end()) {
            s.unguarded(column(table, "product_name TEXT"));
        }
        // Checked after the column is added: even if products lacks name or id, the line table
        // still gets product_name, just without values.
        if (!productHas("name") || !productHas("id")) continue;
        // Names already present are kept. A line whose product no longer exists ends up with NULL,
        // because the subquery finds no row. Every %1 is replaced by the same table name.
        s.unguarded(QStringLiteral("UPDATE %1 SET product_name = (SELECT products.name FROM products "
                                   "WHERE products.id = %1.product_id) "
                                   "WHERE product_name IS NULL OR product_name = ''")
                        .arg(name));
    }
}

void step46(const MigrationSupport& s) {
    s.addColumnsAlone(46, "settings",
                    {"label_show_business_name INTEGER NOT NULL DEFAULT 1", "label_show_barcode INTEGER NOT NULL DEFAULT 1",
                     "label_show_price INTEGER NOT NULL DEFAULT 1",
                     "active_receipt_printer_id TEXT NOT NULL DEFAULT 'receipt-printer-primary'",
                     "active_label_printer_id TEXT NOT NULL DEFAULT 'label-printer-primary'"});
    // Jobs already waiting in the queue become receipts for 'receipt-printer-primary', the same id
    // that settings has just received as its active receipt printer.
    s.addColumnsAlone(46, "print_queue",
                    {"purpose TEXT NOT NULL DEFAULT 'receipt'", "device_id TEXT NOT NULL DEFAULT 'receipt-printer-primary'"});
    // Replaces the default of 1 in the new label switches with the matching receipt switches, so a
    // file with print_logo = 0 also gets label_show_business_name = 0. It runs unguarded, so all
    // three source columns must exist; print_logo comes from step 40.
    s.unguarded(QStringLiteral("UPDATE settings SET label_show_business_name = print_logo, "
                               "label_show_barcode = print_barcode, label_show_price = print_product_details"));
}

void step48(const MigrationSupport& s) {
    s.addColumnsAlone(48, "sales", {"refunded_amount REAL NOT NULL DEFAULT 0", "fsm_state TEXT NOT NULL DEFAULT 'completed'"});
    s.unguarded(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS refunds (id TEXT PRIMARY KEY, "
        "sale_id TEXT NOT NULL REFERENCES sales(id) ON DELETE RESTRICT, amount REAL NOT NULL CHECK (amount > 0), "
        "refund_method TEXT NOT NULL, external_reference TEXT, reason TEXT NOT NULL, "
        "status TEXT NOT NULL DEFAULT 'completed', created_at TEXT NOT NULL)"));
    // The UNIQUE pair allows a sale item once per refund. Returning one piece now and two later
    // therefore takes two refunds, each with its own row for that item. RESTRICT keeps the rows a
    // refund points to from being deleted while foreign keys are enforced.
    s.unguarded(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS refund_items (id TEXT PRIMARY KEY, "
        "refund_id TEXT NOT NULL REFERENCES refunds(id) ON DELETE RESTRICT, "
        "sale_item_id TEXT NOT NULL REFERENCES sale_items(id) ON DELETE RESTRICT, "
        "product_id TEXT NOT NULL REFERENCES products(id) ON DELETE RESTRICT, "
        "quantity INTEGER NOT NULL CHECK (quantity > 0), unit_refund_amount REAL NOT NULL, subtotal REAL NOT NULL, "
        "UNIQUE (refund_id, sale_item_id))"));
    s.unguarded(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_refund_items_sale_item ON refund_items(sale_item_id)"));
}

void step49(const MigrationSupport& s) {
    // Guarded because a file may already have the column. The loop below then overwrites the
    // numbers it holds.
    s.alone(49, column("orders", "order_number TEXT"));
    SqliteConnection& db = s.db();
    // The id breaks ties between equal timestamps, so the numbering is the same on every run over
    // the same rows.
    const std::vector<SqliteRow> orders = db.query(QStringLiteral("SELECT id FROM orders ORDER BY created_at ASC, id ASC"));
    std::int64_t number = 0;
    for (const SqliteRow& order : orders) {
        ++number;
        db.execute(QStringLiteral("UPDATE orders SET order_number = ? WHERE id = ?"),
                   {QStringLiteral("SP-%1").arg(number, 6, 10, QLatin1Char('0')), order.value(QStringLiteral("id"))});
    }
    // Created after the numbering, so that an old number not yet overwritten cannot clash in this
    // index with one just assigned. The later rebuild of orders declares order_number NOT NULL
    // UNIQUE and relies on the values set here.
    s.unguarded(QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS idx_orders_order_number ON orders(order_number)"));
    // CHECK (id = 1) limits the table to a single row, which the insert below replaces if it is
    // already there.
    s.unguarded(QStringLiteral("CREATE TABLE IF NOT EXISTS order_number_sequence (id INTEGER PRIMARY KEY CHECK (id = 1), "
                               "next_value INTEGER NOT NULL CHECK (next_value > 0))"));
    db.execute(QStringLiteral("INSERT OR REPLACE INTO order_number_sequence (id, next_value) VALUES (1, ?)"),
               {number + 1});
}

void runStepV31(const MigrationSupport& s, int version) {
    switch (version) {
    case 31:
        // Each alone: the catalogue merge of step 51 reads both columns.
        s.addColumnsAlone(31, "products",
                        {"sale_type TEXT NOT NULL DEFAULT 'piece'", "minimum_weight_grams INTEGER NOT NULL DEFAULT 20"});
        break;
    case 32:
        s.group(32, {column("orders", "is_synced INTEGER NOT NULL DEFAULT 0"),
                     QStringLiteral("CREATE INDEX IF NOT EXISTS idx_orders_is_synced ON orders(is_synced)")});
        break;
    case 33: step33(s); break;
    case 34: step34(s); break;
    // Extends the outbox table of step 33, so the two steps cannot change places.
    case 35: s.alone(35, column("sync_outbox_v4", "base_revision INTEGER NOT NULL DEFAULT 0")); break;
    case 36:
        // mutation_id is the primary key, so a mutation can have at most one conflict row.
        s.unguarded(QStringLiteral(
            "CREATE TABLE IF NOT EXISTS sync_conflicts_v4 (mutation_id TEXT PRIMARY KEY, entity_type TEXT NOT NULL, "
            "entity_id TEXT NOT NULL, server_revision INTEGER NOT NULL, detected_at TEXT NOT NULL, resolved_at TEXT)"));
        break;
    case 37: addMissingColumns(s, "financial_transactions", {"description TEXT", "payment_method TEXT"}); break;
    case 39: step39(s); break;
    case 40:
        addMissingColumns(s, "settings",
                          {"print_logo INTEGER NOT NULL DEFAULT 1", "print_customer_balance INTEGER NOT NULL DEFAULT 1",
                           "receipt_font TEXT NOT NULL DEFAULT 'a'", "receipt_text_size TEXT NOT NULL DEFAULT 'normal'",
                           "receipt_item_layout TEXT NOT NULL DEFAULT 'auto'",
                           "receipt_footer_text TEXT NOT NULL DEFAULT 'Bizi tercih ettiğiniz için teşekkür ederiz!'",
                           "receipt_feed_lines INTEGER NOT NULL DEFAULT 2", "auto_cut_receipt INTEGER NOT NULL DEFAULT 1",
                           "open_cash_drawer INTEGER NOT NULL DEFAULT 1"});
        break;
    case 41:
        addMissingColumns(s, "products", {"purchase_price REAL NOT NULL DEFAULT 0", "min_stock INTEGER NOT NULL DEFAULT 5"});
        break;
    case 42:
        addMissingColumns(s, "audit_events", {"previous_hash TEXT", "record_hash TEXT"});
        // Events written before this step have a NULL record_hash and stay outside the index,
        // while two events with the same hash are refused. The statement is unguarded and needs
        // audit_events, which step 13 creates.
        s.unguarded(QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS idx_audit_events_record_hash ON "
                                   "audit_events(record_hash) WHERE record_hash IS NOT NULL"));
        break;
    case 43:
        addMissingColumns(s, "products",
                          {"brand TEXT NOT NULL DEFAULT ''", "unit TEXT NOT NULL DEFAULT 'adet'",
                           "shelf_code TEXT NOT NULL DEFAULT ''"});
        break;
    case 44:
        s.addColumnsAlone(44, "settings",
                        {"label_printer_language TEXT NOT NULL DEFAULT 'tspl'", "label_printer_name TEXT",
                         "label_width_mm INTEGER NOT NULL DEFAULT 50", "label_height_mm INTEGER NOT NULL DEFAULT 30",
                         "label_gap_mm INTEGER NOT NULL DEFAULT 2", "label_dpi INTEGER NOT NULL DEFAULT 203"});
        break;
    case 45:
        s.addColumnsAlone(45, "settings",
                        {"label_show_brand INTEGER NOT NULL DEFAULT 1", "label_show_vat INTEGER NOT NULL DEFAULT 1",
                         "label_font_size TEXT NOT NULL DEFAULT 'Orta'",
                         "label_order_show_business_name INTEGER NOT NULL DEFAULT 1",
                         "label_order_show_customer_name INTEGER NOT NULL DEFAULT 1",
                         "label_order_show_order_no INTEGER NOT NULL DEFAULT 1",
                         "label_order_show_date INTEGER NOT NULL DEFAULT 1",
                         "label_order_show_total_amount INTEGER NOT NULL DEFAULT 1",
                         "label_order_show_items_count INTEGER NOT NULL DEFAULT 1",
                         "label_order_font_size TEXT NOT NULL DEFAULT 'Orta'"});
        break;
    case 46: step46(s); break;
    case 47:
        // The tables come first and the seeding second. Neither call is wrapped in a guard here,
        // so an exception that leaves either one ends the upgrade.
        createPrintingV2Tables(s.db());
        seedLegacyPrintingProfiles(s.db(), s.clock());
        break;
    case 48: step48(s); break;
    case 49: step49(s); break;
    default: break;
    }
}

}  // namespace

// Steps 31 to 46 depend on oldVersion alone; from 47 on, newVersion is a limit too. With old 40
// and new 46, steps 41 to 46 run; with old 46 and new 48, steps 47 and 48 run. Version 38 has no
// step and, unlike the empty steps before 31, gets no history row.
void runMigrationsV31ToV49(const MigrationSupport& support, int oldVersion, int newVersion) {
    for (int version = 31; version <= 49; ++version) {
        if (version == 38 || oldVersion >= version) continue;
        if (version >= 47 && version > newVersion) continue;
        runStepV31(support, version);
        support.recordSuccess(version);
    }
}

}  // namespace korvala
