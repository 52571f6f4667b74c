/*
 * Writes SQLite files as they stood at core versions 1 to 8, writes one legacy file, and lists the
 * tables and indexes a file must have once CoreAppDatabase::open is done with it. An older version
 * is built the way it came about: the version-1 script runs first, then each later addition in
 * order, and the version number is stamped last. The scripts are kept apart from the upgrade code
 * under test, so a mistake there cannot hide by appearing on both sides. The two name lists
 * describe the state after open, which goes beyond what the version-8 fixture contains.
 */
#include "core_fixture_files.h"

#include "platform/sqlite.h"

namespace korvala::testing {

namespace {

// The starting schema of 20 tables and 28 indexes, followed by a few rows whose fate the upgrade
// test checks. Customer c1 has a stored balance of 0, although the two ledger entries amount to
// 400 - 1000 = -600, so an upgrade that merely copies the column is found out. The sync event
// carries 'SALE' in capitals, the form that the version-2 addition changes. The customer is
// inserted before the ledger entries that refer to it, so the script also runs with foreign keys
// enforced. Changing any of these values means changing the expectations in the upgrade test.
const char* const kVersion1 = R"sql(
CREATE TABLE users (id TEXT PRIMARY KEY NOT NULL, username TEXT NOT NULL UNIQUE, display_name TEXT NOT NULL,
  role TEXT NOT NULL DEFAULT 'cashier', pin_hash TEXT, is_active INTEGER NOT NULL DEFAULT 1, created_at INTEGER NOT NULL);
CREATE TABLE categories (id TEXT PRIMARY KEY NOT NULL, name TEXT NOT NULL, color_hex TEXT,
  sort_order INTEGER NOT NULL DEFAULT 0, is_active INTEGER NOT NULL DEFAULT 1, updated_at INTEGER NOT NULL);
CREATE TABLE products (id TEXT PRIMARY KEY NOT NULL, barcode TEXT NOT NULL UNIQUE, name TEXT NOT NULL, category_id TEXT,
  price_cents INTEGER NOT NULL, cost_price_cents INTEGER, vat_rate INTEGER NOT NULL DEFAULT 20,
  unit TEXT NOT NULL DEFAULT 'piece', stock_quantity REAL NOT NULL DEFAULT 0.0,
  critical_threshold REAL NOT NULL DEFAULT 5.0, image_url TEXT, is_active INTEGER NOT NULL DEFAULT 1,
  is_deleted INTEGER NOT NULL DEFAULT 0, updated_at INTEGER NOT NULL,
  FOREIGN KEY (category_id) REFERENCES categories(id) ON DELETE SET NULL);
CREATE TABLE customers (id TEXT PRIMARY KEY NOT NULL, name TEXT NOT NULL, phone TEXT, email TEXT, tax_number TEXT,
  tax_office TEXT, balance_cents INTEGER NOT NULL DEFAULT 0, credit_limit_cents INTEGER NOT NULL DEFAULT 0, notes TEXT,
  is_active INTEGER NOT NULL DEFAULT 1, is_deleted INTEGER NOT NULL DEFAULT 0, updated_at INTEGER NOT NULL);
CREATE TABLE sales (id TEXT PRIMARY KEY NOT NULL, receipt_no TEXT NOT NULL UNIQUE, customer_id TEXT,
  subtotal_cents INTEGER NOT NULL, discount_cents INTEGER NOT NULL DEFAULT 0, vat_total_cents INTEGER NOT NULL DEFAULT 0,
  total_cents INTEGER NOT NULL, paid_cents INTEGER NOT NULL, debt_cents INTEGER NOT NULL DEFAULT 0,
  status TEXT NOT NULL DEFAULT 'COMPLETED', idempotency_key TEXT UNIQUE, created_at INTEGER NOT NULL,
  FOREIGN KEY (customer_id) REFERENCES customers(id) ON DELETE SET NULL);
CREATE TABLE sale_items (id TEXT PRIMARY KEY NOT NULL, sale_id TEXT NOT NULL, product_id TEXT NOT NULL,
  barcode TEXT NOT NULL, product_name TEXT NOT NULL, unit_price_cents INTEGER NOT NULL, quantity REAL NOT NULL DEFAULT 1.0,
  discount_cents INTEGER NOT NULL DEFAULT 0, vat_rate INTEGER NOT NULL, total_cents INTEGER NOT NULL,
  FOREIGN KEY (sale_id) REFERENCES sales(id) ON DELETE CASCADE,
  FOREIGN KEY (product_id) REFERENCES products(id) ON DELETE RESTRICT);
CREATE TABLE ledger_entries (id TEXT PRIMARY KEY NOT NULL, customer_id TEXT NOT NULL, reference_sale_id TEXT,
  entry_type TEXT NOT NULL, amount_cents INTEGER NOT NULL, created_at INTEGER NOT NULL,
  FOREIGN KEY (customer_id) REFERENCES customers(id) ON DELETE RESTRICT);
CREATE TABLE installments (id TEXT PRIMARY KEY NOT NULL, customer_id TEXT NOT NULL, sale_id TEXT NOT NULL,
  installment_no INTEGER NOT NULL, total_installments INTEGER NOT NULL, due_date INTEGER NOT NULL,
  amount_cents INTEGER NOT NULL, paid_amount_cents INTEGER NOT NULL DEFAULT 0, is_paid INTEGER NOT NULL DEFAULT 0,
  FOREIGN KEY (customer_id) REFERENCES customers(id) ON DELETE CASCADE,
  FOREIGN KEY (sale_id) REFERENCES sales(id) ON DELETE CASCADE);
CREATE TABLE cash_transactions (id TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, amount_cents INTEGER NOT NULL,
  category TEXT NOT NULL, description TEXT, created_at INTEGER NOT NULL);
CREATE TABLE sync_events (event_id TEXT PRIMARY KEY NOT NULL, entity_type TEXT NOT NULL, entity_id TEXT NOT NULL,
  operation TEXT NOT NULL, payload_json TEXT NOT NULL, client_timestamp INTEGER NOT NULL,
  sync_state TEXT NOT NULL DEFAULT 'PENDING');
CREATE TABLE app_settings (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL, updated_at INTEGER NOT NULL);
CREATE TABLE sale_payments (id TEXT PRIMARY KEY NOT NULL, sale_id TEXT NOT NULL, payment_type TEXT NOT NULL,
  amount_cents INTEGER NOT NULL, reference_note TEXT, created_at INTEGER NOT NULL,
  FOREIGN KEY (sale_id) REFERENCES sales(id) ON DELETE CASCADE);
CREATE TABLE orders (id TEXT PRIMARY KEY NOT NULL, order_number TEXT NOT NULL UNIQUE, customer_id TEXT,
  status TEXT NOT NULL DEFAULT 'pending', total_amount_cents INTEGER NOT NULL,
  discount_amount_cents INTEGER NOT NULL DEFAULT 0, order_date INTEGER NOT NULL, expected_delivery_date INTEGER,
  actual_delivery_date INTEGER, notes TEXT, created_by TEXT, is_deleted INTEGER NOT NULL DEFAULT 0,
  created_at INTEGER NOT NULL, updated_at INTEGER NOT NULL,
  FOREIGN KEY (customer_id) REFERENCES customers(id) ON DELETE SET NULL);
CREATE TABLE order_items (id TEXT PRIMARY KEY NOT NULL, order_id TEXT NOT NULL, product_id TEXT NOT NULL, barcode TEXT,
  product_name TEXT NOT NULL, quantity REAL NOT NULL DEFAULT 1.0, unit_price_cents INTEGER NOT NULL,
  total_cents INTEGER NOT NULL, created_at INTEGER NOT NULL,
  FOREIGN KEY (order_id) REFERENCES orders(id) ON DELETE CASCADE,
  FOREIGN KEY (product_id) REFERENCES products(id) ON DELETE RESTRICT);
CREATE TABLE order_number_sequence (prefix TEXT PRIMARY KEY NOT NULL, last_number INTEGER NOT NULL DEFAULT 0);
CREATE TABLE customer_installment_plans (id TEXT PRIMARY KEY NOT NULL, customer_id TEXT NOT NULL,
  total_amount_cents INTEGER NOT NULL, down_payment_cents INTEGER NOT NULL DEFAULT 0, installment_count INTEGER NOT NULL,
  description TEXT, status TEXT NOT NULL DEFAULT 'active', is_deleted INTEGER NOT NULL DEFAULT 0,
  created_at INTEGER NOT NULL, updated_at INTEGER NOT NULL,
  FOREIGN KEY (customer_id) REFERENCES customers(id) ON DELETE RESTRICT);
CREATE TABLE customer_installments (id TEXT PRIMARY KEY NOT NULL, plan_id TEXT NOT NULL, customer_id TEXT NOT NULL,
  installment_no INTEGER NOT NULL, amount_cents INTEGER NOT NULL, paid_amount_cents INTEGER NOT NULL DEFAULT 0,
  due_date INTEGER NOT NULL, status TEXT NOT NULL DEFAULT 'pending', paid_at INTEGER, financial_transaction_id TEXT,
  is_deleted INTEGER NOT NULL DEFAULT 0, created_at INTEGER NOT NULL, updated_at INTEGER NOT NULL,
  FOREIGN KEY (plan_id) REFERENCES customer_installment_plans(id) ON DELETE CASCADE,
  FOREIGN KEY (customer_id) REFERENCES customers(id) ON DELETE RESTRICT);
CREATE TABLE cash_counts (id TEXT PRIMARY KEY NOT NULL, count_date INTEGER NOT NULL,
  expected_amount_cents INTEGER NOT NULL DEFAULT 0, actual_amount_cents INTEGER NOT NULL DEFAULT 0,
  difference_cents INTEGER NOT NULL DEFAULT 0, notes TEXT, created_by TEXT, created_at INTEGER NOT NULL);
CREATE TABLE cash_expenses (id TEXT PRIMARY KEY NOT NULL, amount_cents INTEGER NOT NULL, category TEXT NOT NULL,
  description TEXT, expense_date INTEGER NOT NULL, created_by TEXT, created_at INTEGER NOT NULL);
CREATE TABLE audit_events (id TEXT PRIMARY KEY NOT NULL, event_type TEXT NOT NULL, entity_type TEXT NOT NULL,
  entity_id TEXT NOT NULL, user_id TEXT, user_name TEXT, old_value TEXT, new_value TEXT, timestamp INTEGER NOT NULL,
  device_id TEXT, notes TEXT, previous_hash TEXT, record_hash TEXT);
CREATE INDEX idx_products_barcode ON products (barcode);
CREATE INDEX idx_products_name ON products (name);
CREATE INDEX idx_products_category ON products (category_id);
CREATE INDEX idx_products_updated ON products (updated_at);
CREATE INDEX idx_customers_name ON customers (name);
CREATE INDEX idx_customers_phone ON customers (phone);
CREATE INDEX idx_customers_balance ON customers (balance_cents);
CREATE INDEX idx_sales_receipt ON sales (receipt_no);
CREATE INDEX idx_sales_customer ON sales (customer_id);
CREATE INDEX idx_sales_created ON sales (created_at);
CREATE INDEX idx_sale_items_sale ON sale_items (sale_id);
CREATE INDEX idx_sale_payments_sale ON sale_payments (sale_id);
CREATE INDEX idx_sale_payments_type ON sale_payments (payment_type);
CREATE INDEX idx_sale_payments_created ON sale_payments (created_at);
CREATE INDEX idx_ledger_customer ON ledger_entries (customer_id);
CREATE INDEX idx_installments_due ON installments (due_date, is_paid);
CREATE INDEX idx_sync_events_state ON sync_events (sync_state, client_timestamp);
CREATE INDEX idx_orders_number ON orders (order_number);
CREATE INDEX idx_orders_customer ON orders (customer_id);
CREATE INDEX idx_orders_date ON orders (order_date);
CREATE INDEX idx_order_items_order ON order_items (order_id);
CREATE INDEX idx_installment_plans_customer ON customer_installment_plans (customer_id);
CREATE INDEX idx_customer_installments_plan ON customer_installments (plan_id);
CREATE INDEX idx_customer_installments_due ON customer_installments (due_date, status);
CREATE INDEX idx_cash_counts_date ON cash_counts (count_date);
CREATE INDEX idx_cash_expenses_date ON cash_expenses (expense_date);
CREATE INDEX idx_audit_events_entity ON audit_events (entity_type, entity_id);
CREATE INDEX idx_audit_events_timestamp ON audit_events (timestamp);
INSERT INTO customers (id, name, balance_cents, updated_at) VALUES ('c1', 'Ayşe', 0, 1);
INSERT INTO ledger_entries (id, customer_id, entry_type, amount_cents, created_at) VALUES ('l1', 'c1', 'DEBIT', 1000, 1);
INSERT INTO ledger_entries (id, customer_id, entry_type, amount_cents, created_at) VALUES ('l2', 'c1', 'PAYMENT', 400, 2);
INSERT INTO sync_events (event_id, entity_type, entity_id, operation, payload_json, client_timestamp)
  VALUES ('e1', 'SALE', 's1', 'UPSERT', '{}', 1);
)sql";

// What each later version added, in the order the versions came.
const char* const kAdded[] = {
    /* 2 */ R"sql(
ALTER TABLE sync_events ADD COLUMN base_revision INTEGER NOT NULL DEFAULT 0;
ALTER TABLE sync_events ADD COLUMN attempts INTEGER NOT NULL DEFAULT 0;
ALTER TABLE sync_events ADD COLUMN last_error TEXT;
ALTER TABLE sync_events ADD COLUMN group_id TEXT;
ALTER TABLE sync_events ADD COLUMN causal_sequence INTEGER NOT NULL DEFAULT 0;
UPDATE sync_events SET entity_type = 'sale';
CREATE INDEX idx_sync_events_queue ON sync_events (sync_state, causal_sequence, client_timestamp);
CREATE INDEX idx_sync_events_group ON sync_events (group_id);
)sql",
    /* 3 */ R"sql(
CREATE TABLE sync_applied_events (id TEXT PRIMARY KEY NOT NULL, entity_type TEXT NOT NULL, entity_id TEXT NOT NULL,
  revision INTEGER NOT NULL DEFAULT 0, device_id TEXT, product_id TEXT, quantity_delta INTEGER NOT NULL DEFAULT 0,
  applied_at INTEGER NOT NULL);
CREATE INDEX idx_sync_applied_entity ON sync_applied_events (entity_type, entity_id);
CREATE INDEX idx_sync_applied_product_rev ON sync_applied_events (product_id, revision);
)sql",
    /* 4 */ R"sql(
CREATE TABLE ledger_rebuilt (id TEXT PRIMARY KEY NOT NULL, customer_id TEXT NOT NULL, reference_sale_id TEXT,
  entry_type TEXT NOT NULL, amount_cents INTEGER NOT NULL, balance_after_cents INTEGER NOT NULL,
  description TEXT NOT NULL, created_at INTEGER NOT NULL,
  FOREIGN KEY (customer_id) REFERENCES customers(id) ON DELETE RESTRICT);
INSERT INTO ledger_rebuilt SELECT id, customer_id, reference_sale_id, entry_type, amount_cents, 0, '', created_at
  FROM ledger_entries;
DROP TABLE ledger_entries;
ALTER TABLE ledger_rebuilt RENAME TO ledger_entries;
CREATE INDEX idx_ledger_customer ON ledger_entries (customer_id);
CREATE INDEX idx_ledger_sale ON ledger_entries (reference_sale_id);
CREATE INDEX idx_ledger_created ON ledger_entries (created_at);
)sql",
    /* 5 */ R"sql(
CREATE TABLE stock_movements (id TEXT PRIMARY KEY NOT NULL, product_id TEXT NOT NULL, reference_id TEXT,
  reference_type TEXT NOT NULL, quantity_delta REAL NOT NULL, previous_stock REAL NOT NULL, new_stock REAL NOT NULL,
  reason TEXT, created_by TEXT, created_at INTEGER NOT NULL,
  FOREIGN KEY (product_id) REFERENCES products(id) ON DELETE RESTRICT);
CREATE INDEX idx_stock_movements_product ON stock_movements (product_id);
CREATE INDEX idx_stock_movements_ref ON stock_movements (reference_type, reference_id);
CREATE INDEX idx_stock_movements_created ON stock_movements (created_at);
)sql",
    /* 6 */ R"sql(
CREATE TABLE branches (id TEXT PRIMARY KEY NOT NULL, name TEXT NOT NULL, address TEXT, phone TEXT,
  is_active INTEGER NOT NULL DEFAULT 1, created_at INTEGER NOT NULL, updated_at INTEGER NOT NULL);
ALTER TABLE sales ADD COLUMN branch_id TEXT;
ALTER TABLE orders ADD COLUMN branch_id TEXT;
ALTER TABLE stock_movements ADD COLUMN branch_id TEXT;
ALTER TABLE cash_transactions ADD COLUMN branch_id TEXT;
CREATE INDEX idx_branches_active ON branches (is_active);
CREATE INDEX idx_sales_branch ON sales (branch_id);
CREATE INDEX idx_orders_branch ON orders (branch_id);
CREATE INDEX idx_stock_movements_branch ON stock_movements (branch_id);
)sql",
    /* 7 */ R"sql(
ALTER TABLE products ADD COLUMN sale_type TEXT NOT NULL DEFAULT 'piece';
ALTER TABLE products ADD COLUMN minimum_weight_grams INTEGER NOT NULL DEFAULT 20;
ALTER TABLE cash_counts ADD COLUMN opening_balance_cents INTEGER NOT NULL DEFAULT 0;
CREATE TABLE terminal_payment_intents (id TEXT PRIMARY KEY NOT NULL, idempotency_key TEXT NOT NULL UNIQUE,
  terminal_transaction_id TEXT NOT NULL UNIQUE, amount_cents INTEGER NOT NULL, currency TEXT NOT NULL DEFAULT 'TRY',
  authorization_code TEXT, state TEXT NOT NULL, context_type TEXT NOT NULL, context_id TEXT, error_message TEXT,
  created_at INTEGER NOT NULL, updated_at INTEGER NOT NULL);
CREATE INDEX idx_terminal_payment_intents_state ON terminal_payment_intents (state, updated_at);
INSERT INTO terminal_payment_intents (id, idempotency_key, terminal_transaction_id, amount_cents, currency, state,
  context_type, created_at, updated_at) VALUES ('t1', 'k1', 'tx1', 1250, 'EUR', 'approved', 'sale', 1700000000123, 1700000000456);
CREATE TABLE warehouses (id TEXT PRIMARY KEY NOT NULL, company_id TEXT, name TEXT NOT NULL, location TEXT,
  capacity_kg NUMERIC NOT NULL DEFAULT 0.0, current_stock_kg NUMERIC NOT NULL DEFAULT 0.0,
  average_rendiment NUMERIC NOT NULL DEFAULT 50.0, is_active INTEGER NOT NULL DEFAULT 1, created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL);
CREATE TABLE customer_hazelnut_escrow (id TEXT PRIMARY KEY NOT NULL, company_id TEXT, customer_id TEXT NOT NULL,
  warehouse_id TEXT NOT NULL, receipt_no TEXT, gross_kg NUMERIC NOT NULL, sack_count INTEGER NOT NULL DEFAULT 0,
  tare_kg NUMERIC NOT NULL DEFAULT 0.0, net_kg NUMERIC NOT NULL, rendiment NUMERIC NOT NULL DEFAULT 50.0,
  remaining_kg NUMERIC NOT NULL, status TEXT NOT NULL DEFAULT 'active', notes TEXT, created_by TEXT,
  created_at TEXT NOT NULL, updated_at TEXT NOT NULL);
CREATE TABLE warehouse_hazelnut_movements (id TEXT PRIMARY KEY NOT NULL, company_id TEXT, warehouse_id TEXT NOT NULL,
  movement_type TEXT NOT NULL, quantity_kg NUMERIC NOT NULL, rendiment NUMERIC NOT NULL DEFAULT 50.0,
  balance_kg_after NUMERIC NOT NULL, average_rendiment_after NUMERIC NOT NULL, reference_id TEXT, description TEXT,
  created_by TEXT, created_at TEXT NOT NULL);
CREATE TABLE hazelnut_price_cuts (id TEXT PRIMARY KEY NOT NULL, company_id TEXT, escrow_id TEXT NOT NULL,
  customer_id TEXT NOT NULL, cut_kg NUMERIC NOT NULL, rendiment NUMERIC NOT NULL, base_price_50 NUMERIC NOT NULL,
  effective_price NUMERIC NOT NULL, total_amount NUMERIC NOT NULL, settlement_type TEXT NOT NULL DEFAULT 'ACCOUNT_CREDIT',
  financial_transaction_id TEXT, notes TEXT, created_by TEXT, created_at TEXT NOT NULL);
CREATE TABLE gib_invoices (id TEXT PRIMARY KEY NOT NULL, gib_uuid TEXT, invoice_number TEXT, sale_id TEXT,
  customer_id TEXT, recipient_json TEXT NOT NULL, items_json TEXT NOT NULL, total_without_vat NUMERIC NOT NULL,
  total_vat NUMERIC NOT NULL, total_amount NUMERIC NOT NULL, invoice_type TEXT NOT NULL, status TEXT NOT NULL,
  note TEXT, html_content TEXT, created_at TEXT NOT NULL, signed_at TEXT);
)sql",
    /* 8 */ R"sql(
CREATE TABLE sync_entity_versions (entity_type TEXT NOT NULL, entity_id TEXT NOT NULL, revision INTEGER NOT NULL,
  payload_json TEXT NOT NULL, PRIMARY KEY (entity_type, entity_id));
CREATE TABLE sync_inbox (revision INTEGER NOT NULL, entity_type TEXT NOT NULL, entity_id TEXT NOT NULL,
  change_json TEXT NOT NULL, is_bootstrap INTEGER NOT NULL DEFAULT 0, error TEXT NOT NULL,
  PRIMARY KEY (revision, entity_type, entity_id));
CREATE TABLE sync_reset_archive (revision INTEGER NOT NULL, table_name TEXT NOT NULL, rows_json TEXT NOT NULL,
  PRIMARY KEY (revision, table_name));
CREATE TRIGGER sync_event_capture_revision AFTER INSERT ON sync_events FOR EACH ROW WHEN NEW.base_revision = 0
BEGIN UPDATE sync_events SET base_revision = 1 WHERE event_id = NEW.event_id; END;
)sql",
};

}  // namespace

// Expects a path with no database yet, because the CREATE statements have no IF NOT EXISTS and
// would fail on a second run. The folder must exist too, as SQLite does not create one. Versions 1
// to 8 give a matching schema and number. An error in any script leaves through the exception
// before the version is set, so a half-built file is not stamped as finished.
void writeCoreFixture(const QString& path, int version) {
    SqliteConnection connection(path);
    // Runs for every version, since all later ones build on these tables. The text must be decoded
    // as UTF-8 because the customer's name contains a letter outside ASCII; a Latin-1 conversion
    // would store a different name.
    connection.exec(QString::fromUtf8(kVersion1));
    // Version 1 skips the loop. Version 5 runs added = 2, 3, 4 and 5, which are entries 0 to 3 of
    // the array. The array has seven entries, so version 8 ends at index 6, and the second
    // condition keeps a larger number from reading past the end. Such a number would still be
    // stamped below, on a version-8 schema. An entry added to the array is not reached until this
    // limit is raised with it.
    for (int added = 2; added <= version && added <= 8; ++added) {
        // The order cannot change, because later scripts use what earlier ones made. Version 6
        // adds a column to stock_movements, created by version 5, and the version-8 trigger reads
        // base_revision, added by version 2. Version 4 replaces ledger_entries through a second
        // table, filling the new columns with 0 and an empty text; dropping the old table also
        // drops its index, so idx_ledger_customer is created again afterwards. The trigger comes
        // after event e1 was inserted, so that row keeps base_revision 0. Its body contains
        // semicolons of its own, so the script cannot simply be split at each one.
        connection.exec(QString::fromUtf8(kAdded[added - 2]));
    }
    // A new SQLite file has user_version 0, and the scripts do not touch it. This number is what
    // marks the file as an older core database, and it also appears in the name of the copy that
    // an upgrade leaves, such as .pre_upgrade_v5.bak.
    connection.setUserVersion(version);
}

// Carries both signs of a legacy file: a version above 9 and a table named financial_transactions.
// The tests expect the message about the version, so they also pin down that the number is judged
// before the tables. Like writeCoreFixture, it needs a path without a database.
void writeLegacyFixture(const QString& path) {
    SqliteConnection connection(path);
    // A customers table exists in the core schema as well, here with `balance` as a REAL instead
    // of balance_cents, so that name alone does not show which kind of file this is. The row in
    // financial_transactions gives the file some content that a refused open has to leave
    // untouched.
    connection.exec(QStringLiteral("CREATE TABLE financial_transactions (id TEXT PRIMARY KEY, amount REAL);"
                                   "CREATE TABLE customers (id TEXT PRIMARY KEY, name TEXT, balance REAL);"
                                   "INSERT INTO financial_transactions VALUES ('f1', 12.5);"));
    // The number appears again in the expected messages as "66 > 9" and in the name of the copy
    // that must not exist. A different value here has to be changed in those places as well.
    connection.setUserVersion(66);
}

// Names all 42 tables of an opened file, whichever version it started from. The version-8 fixture
// already has the first 32, up to sync_reset_archive; the ten from pending_sale_receipts onward
// appear in none of the fixtures, so every upgrade case needs open to create them. A table added
// to the schema must be added here, or the comparison fails for new and upgraded files alike.
QStringList expectedCoreTables() {
    // Order carries no meaning, because the test turns the list into a set; a name entered twice
    // would vanish there without a failure. Columns are not described here. Those are checked by
    // comparing an upgraded file with a newly created one, so a wrong column shared by both would
    // pass.
    return {"users", "categories", "products", "customers", "sales", "sale_items", "ledger_entries", "installments",
            "cash_transactions", "sync_events", "app_settings", "sale_payments", "sync_applied_events", "orders",
            "order_items", "order_number_sequence", "customer_installment_plans", "customer_installments",
            "cash_counts", "cash_expenses", "audit_events", "stock_movements", "branches", "terminal_payment_intents",
            "warehouses", "customer_hazelnut_escrow", "warehouse_hazelnut_movements", "hazelnut_price_cuts",
            "gib_invoices", "sync_entity_versions", "sync_inbox", "sync_reset_archive", "pending_sale_receipts",
            "report_days", "report_day_products", "report_day_categories", "report_days_dirty", "report_days_dirty_products",
            "customer_ledger_groups", "customer_ledger_days", "customer_ledger_figures_dirty",
            "report_days_rebuild"};
}

// Names the 67 indexes present after open. The version-8 fixture accounts for 42 of them: 28 from
// version 1 and 14 from the later additions, not counting idx_ledger_customer twice although
// version 4 builds it again. The other 25, such as idx_products_name_sort_key and
// idx_customers_name_folded, have to come from open itself, for a new file as much as for an
// upgraded one.
QStringList expectedCoreIndexesAfterOpen() {
    // Only names are compared. An index that keeps its name but covers other columns would still
    // match, and the column comparison does not see it either, as that looks at tables. The
    // automatic indexes behind UNIQUE and PRIMARY KEY are missing on purpose: schemaNames filters
    // out names beginning with sqlite_, so adding one here would make the test fail.
    return {"idx_products_barcode", "idx_products_name", "idx_products_name_sort_key", "idx_products_category", "idx_products_updated",
            "idx_products_sold_qty", "idx_products_price_cents", "idx_products_stock_qty", "idx_customers_name",
            "idx_customers_phone", "idx_customers_balance", "idx_sales_receipt", "idx_sales_customer",
            "idx_sales_created", "idx_sale_items_sale", "idx_sale_items_product", "idx_sale_payments_sale",
            "idx_sale_payments_type", "idx_sale_payments_created", "idx_ledger_customer", "idx_ledger_sale",
            "idx_ledger_created", "idx_installments_due", "idx_sync_events_state", "idx_sync_events_queue",
            "idx_sync_events_group", "idx_sync_applied_entity", "idx_sync_applied_product_rev", "idx_orders_number",
            "idx_orders_customer", "idx_orders_date", "idx_order_items_order", "idx_installment_plans_customer",
            "idx_customer_installments_plan", "idx_customer_installments_due", "idx_cash_counts_date",
            "idx_cash_expenses_date", "idx_audit_events_entity", "idx_audit_events_timestamp",
            "idx_stock_movements_product", "idx_stock_movements_ref", "idx_stock_movements_created",
            "idx_branches_active", "idx_sales_branch", "idx_orders_branch", "idx_stock_movements_branch",
            "idx_terminal_payment_intents_state", "idx_order_items_product", "idx_orders_created", "idx_sync_events_entity",
            "idx_sync_events_errors", "idx_sync_events_pending", "idx_sync_events_unresolved",
            "idx_hazelnut_movements_warehouse_time",
            "idx_ledger_customer_time", "idx_customers_dup_name_key", "idx_customers_dup_phone_key",
            "idx_customer_installments_due_open", "idx_customer_installments_due_list", "idx_installment_plans_live", "idx_customers_live",
            "idx_customers_live_balance",
            "idx_orders_status_live", "idx_orders_live_status", "idx_orders_delivery_day", "idx_ledger_customer_balance",
            "idx_customers_name_folded"};
}

}  // namespace korvala::testing
