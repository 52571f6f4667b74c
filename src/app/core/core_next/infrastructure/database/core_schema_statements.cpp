/*
 * Holds the text of the core schema and hands it out as lists of single statements; nothing here
 * runs SQL. The creation list and the index list are each built once from constant arrays, while
 * the older table shapes come back as fresh strings for the upgrade steps. Because IF NOT EXISTS
 * skips a table that is already there, editing a CREATE TABLE text reaches new files only, and
 * existing files need an upgrade or repair step for the same change. The positions in the creation
 * list matter too, since the version 9 payment table is derived from an entry picked by its index.
 */
#include "core_next/infrastructure/database/core_schema_definitions.h"

namespace korvala {

namespace {

// Tables in creation order, then the outbox trigger. Every statement is IF NOT EXISTS so the
// same text serves new files and the upgrade steps that reuse a tail of the list.
const char* const kCreationStatements[] = {
    R"sql(CREATE TABLE IF NOT EXISTS users (
  id TEXT PRIMARY KEY NOT NULL,
  username TEXT NOT NULL UNIQUE,
  display_name TEXT NOT NULL,
  role TEXT NOT NULL DEFAULT 'cashier',
  email TEXT,
  password_hash TEXT,
  pin_hash TEXT,
  business_code TEXT,
  permissions TEXT,
  failed_pin_attempts INTEGER NOT NULL DEFAULT 0,
  locked_until TEXT,
  is_active INTEGER NOT NULL DEFAULT 1,
  created_at INTEGER NOT NULL
);)sql",
    R"sql(CREATE TABLE IF NOT EXISTS categories (
  id TEXT PRIMARY KEY NOT NULL,
  name TEXT NOT NULL,
  color_hex TEXT,
  sort_order INTEGER NOT NULL DEFAULT 0,
  is_active INTEGER NOT NULL DEFAULT 1,
  updated_at INTEGER NOT NULL
);)sql",
    R"sql(CREATE TABLE IF NOT EXISTS products (
  id TEXT PRIMARY KEY NOT NULL,
  barcode TEXT NOT NULL UNIQUE,
  name TEXT NOT NULL,
  category_id TEXT,
  price_cents INTEGER NOT NULL,
  cost_price_cents INTEGER,
  vat_rate INTEGER NOT NULL DEFAULT 20,
  unit TEXT NOT NULL DEFAULT 'piece',
  sale_type TEXT NOT NULL DEFAULT 'piece',
  minimum_weight_grams INTEGER NOT NULL DEFAULT 20,
  stock_quantity REAL NOT NULL DEFAULT 0.0,
  sold_quantity REAL NOT NULL DEFAULT 0.0,
  critical_threshold REAL NOT NULL DEFAULT 5.0,
  track_stock INTEGER NOT NULL DEFAULT 1,
  image_url TEXT,
  is_active INTEGER NOT NULL DEFAULT 1,
  is_deleted INTEGER NOT NULL DEFAULT 0,
  updated_at INTEGER NOT NULL,
  FOREIGN KEY (category_id) REFERENCES categories(id) ON DELETE SET NULL
);)sql",
    R"sql(CREATE TABLE IF NOT EXISTS customers (
  id TEXT PRIMARY KEY NOT NULL,
  name TEXT NOT NULL,
  phone TEXT,
  email TEXT,
  tax_number TEXT,
  tax_office TEXT,
  balance_cents INTEGER NOT NULL DEFAULT 0,
  credit_limit_cents INTEGER NOT NULL DEFAULT 0,
  notes TEXT,
  is_active INTEGER NOT NULL DEFAULT 1,
  is_deleted INTEGER NOT NULL DEFAULT 0,
  updated_at INTEGER NOT NULL
);)sql",
    R"sql(CREATE TABLE IF NOT EXISTS sales (
  id TEXT PRIMARY KEY NOT NULL,
  receipt_no TEXT NOT NULL UNIQUE,
  customer_id TEXT,
  branch_id TEXT,
  subtotal_cents INTEGER NOT NULL,
  discount_cents INTEGER NOT NULL DEFAULT 0,
  vat_total_cents INTEGER NOT NULL DEFAULT 0,
  total_cents INTEGER NOT NULL,
  paid_cents INTEGER NOT NULL,
  debt_cents INTEGER NOT NULL DEFAULT 0,
  status TEXT NOT NULL DEFAULT 'COMPLETED',
  idempotency_key TEXT UNIQUE,
  created_at INTEGER NOT NULL,
  FOREIGN KEY (customer_id) REFERENCES customers(id) ON DELETE SET NULL
);)sql",
    R"sql(CREATE TABLE IF NOT EXISTS sale_items (
  id TEXT PRIMARY KEY NOT NULL,
  sale_id TEXT NOT NULL,
  product_id TEXT NOT NULL,
  barcode TEXT NOT NULL,
  product_name TEXT NOT NULL,
  unit_price_cents INTEGER NOT NULL,
  quantity REAL NOT NULL DEFAULT 1.0,
  discount_cents INTEGER NOT NULL DEFAULT 0,
  vat_rate INTEGER NOT NULL,
  total_cents INTEGER NOT NULL,
  FOREIGN KEY (sale_id) REFERENCES sales(id) ON DELETE CASCADE,
  FOREIGN KEY (product_id) REFERENCES products(id) ON DELETE RESTRICT
);)sql",
    R"sql(CREATE TABLE IF NOT EXISTS ledger_entries (
  id TEXT PRIMARY KEY NOT NULL,
  customer_id TEXT NOT NULL,
  reference_sale_id TEXT,
  entry_type TEXT NOT NULL,
  amount_cents INTEGER NOT NULL,
  balance_after_cents INTEGER NOT NULL,
  description TEXT NOT NULL,
  created_at INTEGER NOT NULL,
  FOREIGN KEY (customer_id) REFERENCES customers(id) ON DELETE RESTRICT
);)sql",
    R"sql(CREATE TABLE IF NOT EXISTS installments (
  id TEXT PRIMARY KEY NOT NULL,
  customer_id TEXT NOT NULL,
  sale_id TEXT NOT NULL,
  installment_no INTEGER NOT NULL,
  total_installments INTEGER NOT NULL,
  due_date INTEGER NOT NULL,
  amount_cents INTEGER NOT NULL,
  paid_amount_cents INTEGER NOT NULL DEFAULT 0,
  is_paid INTEGER NOT NULL DEFAULT 0,
  FOREIGN KEY (customer_id) REFERENCES customers(id) ON DELETE CASCADE,
  FOREIGN KEY (sale_id) REFERENCES sales(id) ON DELETE CASCADE
);)sql",
    R"sql(CREATE TABLE IF NOT EXISTS cash_transactions (
  id TEXT PRIMARY KEY NOT NULL,
  branch_id TEXT,
  type TEXT NOT NULL,
  amount_cents INTEGER NOT NULL,
  category TEXT NOT NULL,
  description TEXT,
  created_at INTEGER NOT NULL
);)sql",
    R"sql(CREATE TABLE IF NOT EXISTS sync_events (
  event_id TEXT PRIMARY KEY NOT NULL,
  entity_type TEXT NOT NULL,
  entity_id TEXT NOT NULL,
  operation TEXT NOT NULL,
  payload_json TEXT NOT NULL,
  base_revision INTEGER NOT NULL DEFAULT 0,
  client_timestamp INTEGER NOT NULL,
  sync_state TEXT NOT NULL DEFAULT 'PENDING',
  attempts INTEGER NOT NULL DEFAULT 0,
  last_error TEXT,
  group_id TEXT,
  causal_sequence INTEGER NOT NULL DEFAULT 0
);)sql",
    R"sql(CREATE TABLE IF NOT EXISTS app_settings (
  key TEXT PRIMARY KEY NOT NULL,
  value TEXT NOT NULL,
  updated_at INTEGER NOT NULL
);)sql",
    R"sql(CREATE TABLE IF NOT EXISTS sale_payments (
  id TEXT PRIMARY KEY NOT NULL,
  sale_id TEXT NOT NULL,
  payment_type TEXT NOT NULL,
  amount_cents INTEGER NOT NULL,
  reference_note TEXT,
  created_at INTEGER NOT NULL,
  FOREIGN KEY (sale_id) REFERENCES sales(id) ON DELETE CASCADE
);)sql",
    R"sql(CREATE TABLE IF NOT EXISTS sync_applied_events (
  id TEXT PRIMARY KEY NOT NULL,
  entity_type TEXT NOT NULL,
  entity_id TEXT NOT NULL,
  revision INTEGER NOT NULL DEFAULT 0,
  device_id TEXT,
  product_id TEXT,
  quantity_delta INTEGER NOT NULL DEFAULT 0,
  applied_at INTEGER NOT NULL
);)sql",
    R"sql(CREATE TABLE IF NOT EXISTS orders (
  id TEXT PRIMARY KEY NOT NULL,
  order_number TEXT NOT NULL UNIQUE,
  customer_id TEXT,
  branch_id TEXT,
  status TEXT NOT NULL DEFAULT 'pending',
  total_amount_cents INTEGER NOT NULL,
  discount_amount_cents INTEGER NOT NULL DEFAULT 0,
  order_date INTEGER NOT NULL,
  expected_delivery_date INTEGER,
  actual_delivery_date INTEGER,
  notes TEXT,
  created_by TEXT,
  is_deleted INTEGER NOT NULL DEFAULT 0,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  FOREIGN KEY (customer_id) REFERENCES customers(id) ON DELETE SET NULL
);)sql",
    R"sql(CREATE TABLE IF NOT EXISTS order_items (
  id TEXT PRIMARY KEY NOT NULL,
  order_id TEXT NOT NULL,
  product_id TEXT NOT NULL,
  barcode TEXT,
  product_name TEXT NOT NULL,
  quantity REAL NOT NULL DEFAULT 1.0,
  unit_price_cents INTEGER NOT NULL,
  total_cents INTEGER NOT NULL,
  created_at INTEGER NOT NULL,
  FOREIGN KEY (order_id) REFERENCES orders(id) ON DELETE CASCADE,
  FOREIGN KEY (product_id) REFERENCES products(id) ON DELETE RESTRICT
);)sql",
    R"sql(CREATE TABLE IF NOT EXISTS order_number_sequence (
  prefix TEXT PRIMARY KEY NOT NULL,
  last_number INTEGER NOT NULL DEFAULT 0
);)sql",
    R"sql(CREATE TABLE IF NOT EXISTS customer_installment_plans (
  id TEXT PRIMARY KEY NOT NULL,
  customer_id TEXT NOT NULL,
  total_amount_cents INTEGER NOT NULL,
  down_payment_cents INTEGER NOT NULL DEFAULT 0,
  installment_count INTEGER NOT NULL,
  description TEXT,
  status TEXT NOT NULL DEFAULT 'active',
  is_deleted INTEGER NOT NULL DEFAULT 0,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  FOREIGN KEY (customer_id) REFERENCES customers(id) ON DELETE RESTRICT
);)sql",
    R"sql(CREATE TABLE IF NOT EXISTS customer_installments (
  id TEXT PRIMARY KEY NOT NULL,
  plan_id TEXT NOT NULL,
  customer_id TEXT NOT NULL,
  installment_no INTEGER NOT NULL,
  amount_cents INTEGER NOT NULL,
  paid_amount_cents INTEGER NOT NULL DEFAULT 0,
  due_date INTEGER NOT NULL,
  status TEXT NOT NULL DEFAULT 'pending',
  paid_at INTEGER,
  financial_transaction_id TEXT,
  is_deleted INTEGER NOT NULL DEFAULT 0,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  FOREIGN KEY (plan_id) REFERENCES customer_installment_plans(id) ON DELETE CASCADE,
  FOREIGN KEY (customer_id) REFERENCES customers(id) ON DELETE RESTRICT
);)sql",
    R"sql(CREATE TABLE IF NOT EXISTS cash_counts (
  id TEXT PRIMARY KEY NOT NULL,
  count_date INTEGER NOT NULL,
  opening_balance_cents INTEGER NOT NULL DEFAULT 0,
  expected_amount_cents INTEGER NOT NULL DEFAULT 0,
  actual_amount_cents INTEGER NOT NULL DEFAULT 0,
  difference_cents INTEGER NOT NULL DEFAULT 0,
  notes TEXT,
  created_by TEXT,
  created_at INTEGER NOT NULL
);)sql",
    R"sql(CREATE TABLE IF NOT EXISTS cash_expenses (
  id TEXT PRIMARY KEY NOT NULL,
  amount_cents INTEGER NOT NULL,
  category TEXT NOT NULL,
  description TEXT,
  expense_date INTEGER NOT NULL,
  created_by TEXT,
  created_at INTEGER NOT NULL
);)sql",
    R"sql(CREATE TABLE IF NOT EXISTS audit_events (
  id TEXT PRIMARY KEY NOT NULL,
  event_type TEXT NOT NULL,
  entity_type TEXT NOT NULL,
  entity_id TEXT NOT NULL,
  user_id TEXT,
  user_name TEXT,
  old_value TEXT,
  new_value TEXT,
  timestamp INTEGER NOT NULL,
  device_id TEXT,
  notes TEXT,
  previous_hash TEXT,
  record_hash TEXT
);)sql",
    R"sql(CREATE TABLE IF NOT EXISTS stock_movements (
  id TEXT PRIMARY KEY NOT NULL,
  product_id TEXT NOT NULL,
  branch_id TEXT,
  reference_id TEXT,
  reference_type TEXT NOT NULL,
  quantity_delta REAL NOT NULL,
  previous_stock REAL NOT NULL,
  new_stock REAL NOT NULL,
  reason TEXT,
  created_by TEXT,
  created_at INTEGER NOT NULL,
  FOREIGN KEY (product_id) REFERENCES products(id) ON DELETE RESTRICT
);)sql",
    R"sql(CREATE TABLE IF NOT EXISTS branches (
  id TEXT PRIMARY KEY NOT NULL,
  name TEXT NOT NULL,
  address TEXT,
  phone TEXT,
  is_active INTEGER NOT NULL DEFAULT 1,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL
);)sql",
    R"sql(CREATE TABLE IF NOT EXISTS terminal_payment_intents (
  id TEXT PRIMARY KEY NOT NULL,
  idempotency_key TEXT NOT NULL UNIQUE,
  terminal_transaction_id TEXT NOT NULL UNIQUE,
  amount NUMERIC NOT NULL DEFAULT 0.0,
  amount_cents INTEGER NOT NULL DEFAULT 0,
  currency TEXT NOT NULL DEFAULT 'TRY',
  authorization_code TEXT,
  state TEXT NOT NULL,
  context_type TEXT NOT NULL,
  context_id TEXT,
  error_message TEXT,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);)sql",
    R"sql(CREATE TABLE IF NOT EXISTS warehouses (
  id TEXT PRIMARY KEY NOT NULL,
  company_id TEXT,
  name TEXT NOT NULL,
  location TEXT,
  capacity_kg NUMERIC NOT NULL DEFAULT 0.0,
  current_stock_kg NUMERIC NOT NULL DEFAULT 0.0,
  average_rendiment NUMERIC NOT NULL DEFAULT 50.0,
  is_active INTEGER NOT NULL DEFAULT 1,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);)sql",
    R"sql(CREATE TABLE IF NOT EXISTS customer_hazelnut_escrow (
  id TEXT PRIMARY KEY NOT NULL,
  company_id TEXT,
  customer_id TEXT NOT NULL,
  warehouse_id TEXT NOT NULL,
  receipt_no TEXT,
  gross_kg NUMERIC NOT NULL,
  sack_count INTEGER NOT NULL DEFAULT 0,
  tare_kg NUMERIC NOT NULL DEFAULT 0.0,
  net_kg NUMERIC NOT NULL,
  rendiment NUMERIC NOT NULL DEFAULT 50.0,
  remaining_kg NUMERIC NOT NULL,
  status TEXT NOT NULL DEFAULT 'active',
  notes TEXT,
  created_by TEXT,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);)sql",
    R"sql(CREATE TABLE IF NOT EXISTS warehouse_hazelnut_movements (
  id TEXT PRIMARY KEY NOT NULL,
  company_id TEXT,
  warehouse_id TEXT NOT NULL,
  movement_type TEXT NOT NULL,
  quantity_kg NUMERIC NOT NULL,
  rendiment NUMERIC NOT NULL DEFAULT 50.0,
  balance_kg_after NUMERIC NOT NULL,
  average_rendiment_after NUMERIC NOT NULL,
  reference_id TEXT,
  description TEXT,
  created_by TEXT,
  created_at TEXT NOT NULL
);)sql",
    R"sql(CREATE TABLE IF NOT EXISTS hazelnut_price_cuts (
  id TEXT PRIMARY KEY NOT NULL,
  company_id TEXT,
  escrow_id TEXT NOT NULL,
  customer_id TEXT NOT NULL,
  cut_kg NUMERIC NOT NULL,
  rendiment NUMERIC NOT NULL,
  base_price_50 NUMERIC NOT NULL,
  effective_price NUMERIC NOT NULL,
  is_direct_purchase INTEGER NOT NULL DEFAULT 0,
  gross_amount NUMERIC NOT NULL DEFAULT 0,
  stopaj_rate NUMERIC NOT NULL DEFAULT 0,
  stopaj_amount NUMERIC NOT NULL DEFAULT 0,
  borsa_rate NUMERIC NOT NULL DEFAULT 0,
  borsa_amount NUMERIC NOT NULL DEFAULT 0,
  total_amount NUMERIC NOT NULL,
  settlement_type TEXT NOT NULL DEFAULT 'ACCOUNT_CREDIT',
  financial_transaction_id TEXT,
  notes TEXT,
  created_by TEXT,
  created_at TEXT NOT NULL
);)sql",
    R"sql(CREATE TABLE IF NOT EXISTS gib_invoices (
  id TEXT PRIMARY KEY NOT NULL,
  gib_uuid TEXT,
  invoice_number TEXT,
  sale_id TEXT,
  customer_id TEXT,
  recipient_json TEXT NOT NULL,
  items_json TEXT NOT NULL,
  total_without_vat NUMERIC NOT NULL,
  total_vat NUMERIC NOT NULL,
  total_amount NUMERIC NOT NULL,
  invoice_type TEXT NOT NULL,
  status TEXT NOT NULL,
  note TEXT,
  html_content TEXT,
  created_at TEXT NOT NULL,
  signed_at TEXT
);)sql",
    R"sql(CREATE TABLE IF NOT EXISTS sync_entity_versions (
  entity_type TEXT NOT NULL,
  entity_id TEXT NOT NULL,
  revision INTEGER NOT NULL,
  payload_json TEXT NOT NULL,
  PRIMARY KEY (entity_type, entity_id)
);)sql",
    R"sql(CREATE TABLE IF NOT EXISTS sync_inbox (
  revision INTEGER NOT NULL,
  entity_type TEXT NOT NULL,
  entity_id TEXT NOT NULL,
  change_json TEXT NOT NULL,
  is_bootstrap INTEGER NOT NULL DEFAULT 0,
  error TEXT NOT NULL,
  PRIMARY KEY (revision, entity_type, entity_id)
);)sql",
    R"sql(CREATE TABLE IF NOT EXISTS sync_reset_archive (
  revision INTEGER NOT NULL,
  table_name TEXT NOT NULL,
  rows_json TEXT NOT NULL,
  PRIMARY KEY (revision, table_name)
);)sql",
    R"sql(CREATE TRIGGER IF NOT EXISTS sync_event_capture_revision
AFTER INSERT ON sync_events
FOR EACH ROW WHEN NEW.base_revision = 0
BEGIN
  UPDATE sync_events SET base_revision = MAX(
    COALESCE((SELECT revision FROM sync_entity_versions
              WHERE entity_type = NEW.entity_type AND entity_id = NEW.entity_id), 0),
    COALESCE((SELECT CAST(value AS INTEGER) FROM app_settings WHERE key = 'sync_pull_cursor'), 0),
    COALESCE((SELECT CAST(value AS INTEGER) FROM app_settings WHERE key = 'legacy_sync_pull_cursor'), 0),
    COALESCE((SELECT CAST(value AS INTEGER) FROM app_settings WHERE key = 'sync_operational_reset_revision'), 0),
    CASE WHEN NEW.entity_type = 'product'
         THEN COALESCE((SELECT CAST(value AS INTEGER) FROM app_settings WHERE key = 'sync_catalog_reset_revision'), 0)
         ELSE 0 END)
  WHERE event_id = NEW.event_id;
END;)sql",
};

// One row of the index table, filled by position as name, table, columns. All three are plain C
// strings, so swapped fields still compile and show up only as failing or wrong SQL. The pointers
// refer to string literals, which live as long as the program, so nothing is owned or freed.
struct IndexDefinition {
    // IF NOT EXISTS compares this name alone, not the definition. Changing the columns of an entry
    // while keeping its name leaves the old index in files that already have it; such a change
    // needs a new name or an explicit drop first.
    const char* name;
    // The table must exist when the statement runs: IF NOT EXISTS covers an index that is already
    // there, not a missing table. SQLite drops a table's indexes together with the table, so a
    // step that rebuilds a table has to create its indexes again.
    const char* table;
    // Pasted between the parentheses as it stands, so it may hold several columns and a sort
    // direction, such as "sold_quantity DESC". The order counts: "sync_state, causal_sequence,
    // client_timestamp" lets a query fix sync_state and read the rest already sorted, which the
    // reverse order would not.
    const char* columns;
};

// Indexes on child keys, such as sale_id in sale_items, also serve the foreign keys: with
// enforcement on, deleting a sale makes SQLite look up its child rows, and without the index that
// is a scan of the whole table. Every named column must exist before its entry runs. The branch_id
// entries show the risk: on a stock_movements table in the version 5 shape, which has no
// branch_id, idx_stock_movements_branch fails with an SQL error, so the column has to be added
// first.
const IndexDefinition kIndexes[] = {
    {"idx_products_barcode", "products", "barcode"},
    {"idx_products_name", "products", "name"},
    {"idx_products_category", "products", "category_id"},
    {"idx_products_updated", "products", "updated_at"},
    {"idx_products_sold_qty", "products", "sold_quantity DESC"},
    {"idx_products_price_cents", "products", "price_cents ASC"},
    {"idx_products_stock_qty", "products", "stock_quantity ASC"},
    {"idx_customers_name", "customers", "name"},
    {"idx_customers_phone", "customers", "phone"},
    {"idx_customers_balance", "customers", "balance_cents"},
    {"idx_sales_receipt", "sales", "receipt_no"},
    {"idx_sales_customer", "sales", "customer_id"},
    {"idx_sales_created", "sales", "created_at"},
    {"idx_sale_items_sale", "sale_items", "sale_id"},
    {"idx_sale_items_product", "sale_items", "product_id"},
    {"idx_sale_payments_sale", "sale_payments", "sale_id"},
    {"idx_sale_payments_type", "sale_payments", "payment_type"},
    {"idx_sale_payments_created", "sale_payments", "created_at"},
    {"idx_ledger_customer", "ledger_entries", "customer_id"},
    {"idx_ledger_sale", "ledger_entries", "reference_sale_id"},
    {"idx_ledger_created", "ledger_entries", "created_at"},
    {"idx_installments_due", "installments", "due_date, is_paid"},
    {"idx_sync_events_state", "sync_events", "sync_state, client_timestamp"},
    {"idx_sync_events_queue", "sync_events", "sync_state, causal_sequence, client_timestamp"},
    {"idx_sync_events_group", "sync_events", "group_id"},
    {"idx_sync_applied_entity", "sync_applied_events", "entity_type, entity_id"},
    {"idx_sync_applied_product_rev", "sync_applied_events", "product_id, revision"},
    {"idx_orders_number", "orders", "order_number"},
    {"idx_orders_customer", "orders", "customer_id"},
    {"idx_orders_date", "orders", "order_date"},
    {"idx_order_items_order", "order_items", "order_id"},
    {"idx_installment_plans_customer", "customer_installment_plans", "customer_id"},
    {"idx_customer_installments_plan", "customer_installments", "plan_id"},
    {"idx_customer_installments_due", "customer_installments", "due_date, status"},
    {"idx_cash_counts_date", "cash_counts", "count_date"},
    {"idx_cash_expenses_date", "cash_expenses", "expense_date"},
    {"idx_audit_events_entity", "audit_events", "entity_type, entity_id"},
    {"idx_audit_events_timestamp", "audit_events", "timestamp"},
    {"idx_stock_movements_product", "stock_movements", "product_id"},
    {"idx_stock_movements_ref", "stock_movements", "reference_type, reference_id"},
    {"idx_stock_movements_created", "stock_movements", "created_at"},
    {"idx_branches_active", "branches", "is_active"},
    {"idx_sales_branch", "sales", "branch_id"},
    {"idx_orders_branch", "orders", "branch_id"},
    {"idx_stock_movements_branch", "stock_movements", "branch_id"},
    {"idx_terminal_payment_intents_state", "terminal_payment_intents", "state, updated_at"},
};

}  // namespace

// Builds the SQL by plain text substitution, with no quoting or checking, so callers must pass
// code constants or names they have already checked. For "idx_installments_due", "installments"
// and "due_date, is_paid" the result is "CREATE INDEX IF NOT EXISTS idx_installments_due ON
// installments (due_date, is_paid);".
QString createIndexStatement(const QString& index, const QString& table, const QString& columns) {
    // The three-argument arg() fills all the markers in one pass. Chained single calls would scan
    // text already inserted, so a percent marker inside one argument could be replaced by the
    // next.
    return QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3);").arg(index, table, columns);
}

// Returns the shared list by reference; it stays valid for the rest of the program. Tables that
// others reference stand before their children, and the trigger comes last, after the tables it
// reads. Run each entry as one statement: the trigger body has semicolons of its own, so joining
// the list and splitting it at semicolons would cut the trigger apart. Append new tables with
// care, because terminalPaymentIntentsVersion9Statement() counts on the position of its entry, and
// steps that reuse a tail of the list depend on where that tail starts.
const std::vector<QString>& CoreSchemaDefinitions::creationStatements() {
    // Built on the first call, not at program start, so it does not depend on the initialization
    // order of other files' globals. The language guarantees a single initialization even if calls
    // overlap, and an exception while building leaves it to be tried again on the next call.
    static const std::vector<QString> statements = [] {
        std::vector<QString> list;
        // The last entry is the trigger that fills base_revision for events queued with 0. It
        // takes the largest candidate: with the entity at revision 12, sync_pull_cursor at 40 and
        // the other settings absent, the event gets 40, while an event inserted with 7 keeps 7.
        // Each lookup is wrapped in COALESCE because SQLite's MAX with several arguments returns
        // NULL as soon as one of them is NULL, which the NOT NULL column would refuse.
        for (const char* sql : kCreationStatements) list.push_back(QString::fromUtf8(sql));
        return list;
    }();
    return statements;
}

// Built once and shared like the creation list, but kept apart from it so a caller can create or
// repair tables and columns first and run the indexes afterwards. Running the list again is
// harmless for indexes that exist, as each statement carries IF NOT EXISTS.
const std::vector<QString>& CoreSchemaDefinitions::indexStatements() {
    static const std::vector<QString> statements = [] {
        std::vector<QString> list;
        for (const IndexDefinition& index : kIndexes) {
            // Goes through the same builder that other callers can use, so the statement format is
            // defined in one place. fromLatin1 is enough here because the names and column lists
            // in the array are pure ASCII.
            list.push_back(createIndexStatement(QString::fromLatin1(index.name), QString::fromLatin1(index.table),
                                                QString::fromLatin1(index.columns)));
        }
        return list;
    }();
    return statements;
}

// The stock_movements shape without branch_id; the other columns and the foreign key match the
// current table. It uses the live table name, so it does nothing where stock_movements already
// exists. SQLite puts a column added by ALTER TABLE at the end, whereas new files have branch_id
// third, so reads and copies should name their columns and not rely on position.
QString CoreSchemaDefinitions::stockMovementsVersion5Statement() {
    return QStringLiteral(R"sql(CREATE TABLE IF NOT EXISTS stock_movements (
  id TEXT PRIMARY KEY NOT NULL,
  product_id TEXT NOT NULL,
  reference_id TEXT,
  reference_type TEXT NOT NULL,
  quantity_delta REAL NOT NULL,
  previous_stock REAL NOT NULL,
  new_stock REAL NOT NULL,
  reason TEXT,
  created_by TEXT,
  created_at INTEGER NOT NULL,
  FOREIGN KEY (product_id) REFERENCES products(id) ON DELETE RESTRICT
);)sql");
}

// Differs from the current shape in three ways: it has no amount column, amount_cents has no
// default, and both timestamps are INTEGER where the current table has TEXT. A copy into the newer
// shape must deal with each. Left out of the insert, amount falls back to its default, so a row
// with amount_cents 1250 would sit beside an amount of 0. An integer time such as 1700000000 put
// in a TEXT column becomes the text '1700000000', not a formatted date.
QString CoreSchemaDefinitions::terminalPaymentIntentsVersion7Statement() {
    return QStringLiteral(R"sql(CREATE TABLE IF NOT EXISTS terminal_payment_intents (
  id TEXT PRIMARY KEY NOT NULL,
  idempotency_key TEXT NOT NULL UNIQUE,
  terminal_transaction_id TEXT NOT NULL UNIQUE,
  amount_cents INTEGER NOT NULL,
  currency TEXT NOT NULL DEFAULT 'TRY',
  authorization_code TEXT,
  state TEXT NOT NULL,
  context_type TEXT NOT NULL,
  context_id TEXT,
  error_message TEXT,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL
);)sql");
}

// Gives the replacement table a temporary name, since SQLite cannot change or drop a foreign key
// on an existing table and needs a new one filled from the old. The columns and their order equal
// those of ledger_entries in the creation list; only customer_id carries a foreign key, so
// reference_sale_id may hold an id with no row in sales. Copying, dropping and renaming are left
// to the caller, and the ledger indexes must be created again after the swap, as they are defined
// on ledger_entries.
QString CoreSchemaDefinitions::ledgerEntriesRebuildStatement() {
    return QStringLiteral(R"sql(CREATE TABLE IF NOT EXISTS ledger_entries_new (
  id TEXT PRIMARY KEY NOT NULL,
  customer_id TEXT NOT NULL,
  reference_sale_id TEXT,
  entry_type TEXT NOT NULL,
  amount_cents INTEGER NOT NULL,
  balance_after_cents INTEGER NOT NULL,
  description TEXT NOT NULL,
  created_at INTEGER NOT NULL,
  FOREIGN KEY (customer_id) REFERENCES customers(id) ON DELETE RESTRICT
);)sql");
}

// Derives the side table terminal_payment_intents_v9 from the current creation text, so the
// upgraded table and the one in new files cannot drift apart. The price is that any later edit to
// that creation entry also changes what this upgrade statement builds, and a copy into the side
// table has to fit the edited columns.
QString CoreSchemaDefinitions::terminalPaymentIntentsVersion9Statement() {
    // Entry 23 counting from zero, right after branches at 22. Inserting a table anywhere before
    // it would put branches at 23; the replacement below would then find nothing and the branches
    // statement would be returned, with no error raised. The copy is needed because replace()
    // edits the string in place and the list is shared.
    QString sql = creationStatements().at(23);
    // The pattern includes EXISTS and the opening parenthesis, so it matches the table name in the
    // header of the statement and nothing else. It depends on the exact spacing of that first
    // line: a text that no longer matches comes back unchanged, still naming the live table, where
    // IF NOT EXISTS would make it do nothing.
    return sql.replace(QStringLiteral("EXISTS terminal_payment_intents ("),
                       QStringLiteral("EXISTS terminal_payment_intents_v9 ("));
}

}  // namespace korvala
