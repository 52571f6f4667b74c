#include "infrastructure/database/schema/database_schema_auxiliary.h"

#include <QDebug>

#include "platform/json.h"
#include "platform/sqlite.h"

namespace korvala {
namespace {

const char* const kTerminalAndInstallmentStatements[] = {
    R"sql(CREATE TABLE IF NOT EXISTS terminal_payment_intents (
  id TEXT PRIMARY KEY,
  idempotency_key TEXT NOT NULL UNIQUE,
  terminal_transaction_id TEXT NOT NULL UNIQUE,
  amount REAL NOT NULL,
  currency TEXT NOT NULL,
  authorization_code TEXT,
  state TEXT NOT NULL,
  context_type TEXT NOT NULL,
  context_id TEXT,
  error_message TEXT,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
))sql",
    "CREATE INDEX IF NOT EXISTS idx_terminal_payment_intents_state ON terminal_payment_intents (state, updated_at)",
    R"sql(CREATE TABLE IF NOT EXISTS customer_installment_plans (
  id TEXT PRIMARY KEY,
  customer_id TEXT NOT NULL,
  total_amount REAL NOT NULL,
  down_payment REAL NOT NULL DEFAULT 0,
  installment_count INTEGER NOT NULL,
  description TEXT,
  status TEXT NOT NULL DEFAULT 'active',
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  is_synced INTEGER NOT NULL DEFAULT 0,
  is_deleted INTEGER NOT NULL DEFAULT 0
))sql",
    "CREATE INDEX IF NOT EXISTS idx_installment_plans_customer ON customer_installment_plans (customer_id)",
    R"sql(CREATE TABLE IF NOT EXISTS customer_installments (
  id TEXT PRIMARY KEY,
  plan_id TEXT NOT NULL,
  customer_id TEXT NOT NULL,
  installment_no INTEGER NOT NULL,
  amount REAL NOT NULL,
  paid_amount REAL NOT NULL DEFAULT 0,
  due_date TEXT NOT NULL,
  status TEXT NOT NULL DEFAULT 'pending',
  paid_at TEXT,
  financial_transaction_id TEXT,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  is_synced INTEGER NOT NULL DEFAULT 0,
  is_deleted INTEGER NOT NULL DEFAULT 0
))sql",
    "CREATE INDEX IF NOT EXISTS idx_customer_installments_customer ON customer_installments (customer_id)",
    "CREATE INDEX IF NOT EXISTS idx_customer_installments_plan ON customer_installments (plan_id)",
    "CREATE INDEX IF NOT EXISTS idx_customer_installments_due ON customer_installments (due_date, status)",
};

const char* const kPrintingStatements[] = {
    R"sql(CREATE TABLE IF NOT EXISTS print_design_profiles (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  kind TEXT NOT NULL,
  schema_version INTEGER NOT NULL,
  renderer_version TEXT NOT NULL,
  definition_json TEXT NOT NULL,
  is_default INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
))sql",
    "CREATE UNIQUE INDEX IF NOT EXISTS idx_print_design_default ON print_design_profiles (kind) WHERE is_default = 1",
    R"sql(CREATE TABLE IF NOT EXISTS printer_devices (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  language TEXT NOT NULL,
  transport TEXT NOT NULL,
  transport_config_json TEXT NOT NULL,
  capabilities_json TEXT NOT NULL,
  enabled INTEGER NOT NULL DEFAULT 1,
  last_tested_at TEXT,
  last_test_succeeded INTEGER,
  last_test_message TEXT,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
))sql",
    R"sql(CREATE TABLE IF NOT EXISTS printer_routes (
  kind TEXT PRIMARY KEY,
  device_id TEXT NOT NULL REFERENCES printer_devices(id),
  design_profile_id TEXT NOT NULL REFERENCES print_design_profiles(id),
  updated_at TEXT NOT NULL
))sql",
    R"sql(CREATE TABLE IF NOT EXISTS print_jobs (
  id TEXT PRIMARY KEY,
  kind TEXT NOT NULL,
  payload_json TEXT NOT NULL,
  copies INTEGER NOT NULL DEFAULT 1 CHECK (copies > 0),
  design_profile_id TEXT NOT NULL,
  design_snapshot_json TEXT NOT NULL,
  device_id TEXT NOT NULL,
  transport_snapshot_json TEXT NOT NULL,
  capability_snapshot_json TEXT NOT NULL,
  renderer_version TEXT NOT NULL,
  state TEXT NOT NULL,
  attempt_count INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  next_attempt_at TEXT,
  error_code TEXT,
  error_message TEXT,
  rendered_checksum TEXT,
  delivery_observation_json TEXT
))sql",
    "CREATE INDEX IF NOT EXISTS idx_print_jobs_claim ON print_jobs (state, next_attempt_at, created_at)",
    "CREATE INDEX IF NOT EXISTS idx_print_jobs_device_state ON print_jobs (device_id, state)",
    R"sql(CREATE TABLE IF NOT EXISTS print_job_attempts (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  job_id TEXT NOT NULL REFERENCES print_jobs(id),
  attempt_no INTEGER NOT NULL,
  started_at TEXT NOT NULL,
  completed_at TEXT,
  outcome TEXT,
  error_code TEXT,
  error_message TEXT,
  transport_observation_json TEXT,
  UNIQUE (job_id, attempt_no)
))sql",
};

const char* const kHazelnutStatements[] = {
    R"sql(CREATE TABLE IF NOT EXISTS warehouses (
  id TEXT PRIMARY KEY,
  company_id TEXT,
  name TEXT NOT NULL,
  location TEXT,
  capacity_kg REAL NOT NULL DEFAULT 0.0,
  current_stock_kg REAL NOT NULL DEFAULT 0.0,
  average_rendiment REAL NOT NULL DEFAULT 50.0,
  is_active INTEGER NOT NULL DEFAULT 1,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
))sql",
    "CREATE INDEX IF NOT EXISTS idx_warehouses_name ON warehouses (name)",
    R"sql(CREATE TABLE IF NOT EXISTS customer_hazelnut_escrow (
  id TEXT PRIMARY KEY,
  company_id TEXT,
  customer_id TEXT NOT NULL,
  warehouse_id TEXT NOT NULL,
  receipt_no TEXT,
  gross_kg REAL NOT NULL,
  sack_count INTEGER NOT NULL DEFAULT 0,
  tare_kg REAL NOT NULL DEFAULT 0.0,
  net_kg REAL NOT NULL,
  rendiment REAL NOT NULL DEFAULT 50.0,
  remaining_kg REAL NOT NULL,
  status TEXT NOT NULL DEFAULT 'active',
  notes TEXT,
  created_by TEXT,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
))sql",
    "CREATE INDEX IF NOT EXISTS idx_hazelnut_escrow_customer ON customer_hazelnut_escrow (customer_id)",
    "CREATE INDEX IF NOT EXISTS idx_hazelnut_escrow_warehouse ON customer_hazelnut_escrow (warehouse_id)",
    R"sql(CREATE TABLE IF NOT EXISTS warehouse_hazelnut_movements (
  id TEXT PRIMARY KEY,
  company_id TEXT,
  warehouse_id TEXT NOT NULL,
  movement_type TEXT NOT NULL,
  quantity_kg REAL NOT NULL,
  rendiment REAL NOT NULL DEFAULT 50.0,
  balance_kg_after REAL NOT NULL,
  average_rendiment_after REAL NOT NULL,
  reference_id TEXT,
  description TEXT,
  created_by TEXT,
  created_at TEXT NOT NULL
))sql",
    "CREATE INDEX IF NOT EXISTS idx_hazelnut_movements_warehouse ON warehouse_hazelnut_movements (warehouse_id)",
    R"sql(CREATE TABLE IF NOT EXISTS hazelnut_price_cuts (
  id TEXT PRIMARY KEY,
  company_id TEXT,
  escrow_id TEXT NOT NULL,
  customer_id TEXT NOT NULL,
  cut_kg REAL NOT NULL,
  rendiment REAL NOT NULL,
  base_price_50 REAL NOT NULL,
  effective_price REAL NOT NULL,
  is_direct_purchase INTEGER NOT NULL DEFAULT 0,
  gross_amount NUMERIC NOT NULL DEFAULT 0,
  stopaj_rate NUMERIC NOT NULL DEFAULT 0,
  stopaj_amount NUMERIC NOT NULL DEFAULT 0,
  borsa_rate NUMERIC NOT NULL DEFAULT 0,
  borsa_amount NUMERIC NOT NULL DEFAULT 0,
  total_amount REAL NOT NULL,
  settlement_type TEXT NOT NULL DEFAULT 'ACCOUNT_CREDIT',
  financial_transaction_id TEXT,
  notes TEXT,
  created_by TEXT,
  created_at TEXT NOT NULL
))sql",
    "CREATE INDEX IF NOT EXISTS idx_hazelnut_price_cuts_escrow ON hazelnut_price_cuts (escrow_id)",
    "CREATE INDEX IF NOT EXISTS idx_hazelnut_price_cuts_customer ON hazelnut_price_cuts (customer_id)",
};

template <size_t N>
void runAll(SqliteConnection& db, const char* const (&statements)[N]) {
    for (const char* sql : statements) db.exec(QString::fromUtf8(sql));
}

struct DefaultProfile {
    const char* id;
    const char* name;
    const char* kind;
    const char* rendererVersion;
    Json definition;
};

std::vector<DefaultProfile> defaultProfiles() {
    Json receipt = Json::object();
    receipt["showLogo"] = true;
    receipt["showBarcode"] = false;
    receipt["showProductDetails"] = true;
    receipt["showCustomerBalance"] = true;
    receipt["font"] = "a";
    receipt["textSize"] = "normal";
    receipt["itemLayout"] = "auto";
    receipt["footerText"] = "Bizi tercih ettiğiniz için teşekkür ederiz!";
    receipt["feedLines"] = 2;
    receipt["autoCut"] = true;
    receipt["openCashDrawer"] = true;

    Json productLabel = Json::object();
    productLabel["showBusinessName"] = true;
    productLabel["showBrand"] = true;
    productLabel["showBarcode"] = true;
    productLabel["showPrice"] = true;
    productLabel["showVat"] = true;
    productLabel["fontSize"] = "Orta";

    Json orderLabel = Json::object();
    orderLabel["useCanvas"] = true;
    orderLabel["engine"] = "canvas";
    orderLabel["showBusinessName"] = true;
    orderLabel["showCustomerName"] = true;
    orderLabel["showOrderNo"] = true;
    orderLabel["showDate"] = true;
    orderLabel["showTotalAmount"] = true;
    orderLabel["showItemsCount"] = true;
    orderLabel["fontSize"] = "Orta";

    return {
        {"receipt-default-v1", "Varsayılan Fiş", "receipt", "escpos-v1", receipt},
        {"product-label-default-v1", "Varsayılan Ürün Etiketi", "productLabel", "tspl-product-v1", productLabel},
        {"order-label-default-v1", "Varsayılan Sipariş Etiketi", "orderLabel", "tspl-order-v1", orderLabel},
    };
}

}  // namespace

void DatabaseSchemaAuxiliary::createTerminalAndInstallmentTables(SqliteConnection& db) {
    runAll(db, kTerminalAndInstallmentStatements);
}

void DatabaseSchemaAuxiliary::createPrintingV2Tables(SqliteConnection& db, const Clock& clock) {
    runAll(db, kPrintingStatements);
    const QString now = clock.now().toLocalIso();
    // OR IGNORE also skips a profile whose kind already has a default chosen by the shop.
    const QString insert = QStringLiteral(
        "INSERT OR IGNORE INTO print_design_profiles (id, name, kind, schema_version, renderer_version, "
        "definition_json, is_default, created_at, updated_at) VALUES (?, ?, ?, 1, ?, ?, 1, ?, ?)");
    for (const auto& profile : defaultProfiles()) {
        db.execute(insert, {QString::fromUtf8(profile.id), QString::fromUtf8(profile.name),
                            QString::fromUtf8(profile.kind), QString::fromUtf8(profile.rendererVersion),
                            dumpJson(profile.definition), now, now});
    }
}

void DatabaseSchemaAuxiliary::createHazelnutTables(SqliteConnection& db, const Clock& clock) {
    runAll(db, kHazelnutStatements);
    const QString now = clock.now().toLocalIso();
    db.execute(QStringLiteral("INSERT OR IGNORE INTO warehouses (id, name, location, capacity_kg, current_stock_kg, "
                              "average_rendiment, is_active, created_at, updated_at) "
                              "VALUES ('wh-main', ?, 'Merkez', 50000.0, 0.0, 50.0, 1, ?, ?)"),
               {QStringLiteral("Ana Depo (Silo 1)"), now, now});
}

void DatabaseSchemaAuxiliary::ensureReadIndexes(SqliteConnection& db) {
    struct ReadIndex {
        const char* table;
        const char* statement;
    };
    static const ReadIndex kReadIndexes[] = {
        // A warehouse's ledger is read newest first, one moment's rows in writing order: the index
        // holds that order, so no page sorts all its rows.
        {"warehouse_hazelnut_movements", "CREATE INDEX IF NOT EXISTS idx_hazelnut_movements_warehouse_time ON "
                                         "warehouse_hazelnut_movements (warehouse_id, created_at DESC)"},
        // The due figures walk every open instalment up to a week ahead and check its plan and its
        // customer: these hold what they check, so no row of the three tables is read for it.
        {"customer_installments", "CREATE INDEX IF NOT EXISTS idx_customer_installments_due_open ON "
                                  "customer_installments (due_date, status, is_deleted, plan_id, customer_id)"},
        // The due list reads every column of the open instalments in due order: this holds them
        // all, and the customer it is listed for, and no closed or undated one, so the list reads
        // neither the table nor closed rows, nor works out each row's customer again.
        {"customer_installments", "CREATE INDEX IF NOT EXISTS idx_customer_installments_due_list ON "
                                  "customer_installments (due_date, status, created_at, id, plan_id, customer_id, "
                                  "installment_no, amount, paid_amount, paid_at, financial_transaction_id, updated_at, "
                                  "is_synced, is_deleted, NULLIF(TRIM(customer_id), '')) WHERE COALESCE(status, "
                                  "'pending') COLLATE NOCASE NOT IN ('paid', 'cancelled') AND COALESCE(is_deleted, 0) = 0 "
                                  "AND due_date IS NOT NULL AND TRIM(due_date) != ''"},
        {"customer_installment_plans", "CREATE INDEX IF NOT EXISTS idx_installment_plans_live ON "
                                       "customer_installment_plans (id, is_deleted, status, customer_id)"},
        {"customers", "CREATE INDEX IF NOT EXISTS idx_customers_live ON customers (id, is_deleted)"},
        // The balance summary counts and sums each side of zero over this index's ranges alone,
        // instead of reading every customer's whole row. Led by the balance, so a list filtered
        // on the flags alone never takes it and then reads each row for its name.
        {"customers", "CREATE INDEX IF NOT EXISTS idx_customers_live_balance ON customers (balance, is_active, "
                      "is_deleted, id)"},
        // A customer's ledger in time order with what its balance effect and totals read: the
        // record's debt dates and the account's totals walk the index alone, in order, instead
        // of reading and sorting every row of a long account.
        {"financial_transactions", "CREATE INDEX IF NOT EXISTS idx_ft_customer_ledger ON financial_transactions "
                                   "(customer_id, created_at, id, type, amount, paid_amount, debt_amount, "
                                   "payment_method, is_deleted, deleted_at)"},
        // A customer's ledger as it is listed, newest clock first: the rows are read in order
        // instead of sorting the whole account first.
        {"financial_transactions", "CREATE INDEX IF NOT EXISTS idx_ft_customer_clock ON financial_transactions "
                                   "(customer_id, logical_clock, device_id)"},
        // The status chips count every live order by status after each new list: this holds
        // both, so the count walks the index alone.
        {"orders", "CREATE INDEX IF NOT EXISTS idx_orders_status_live ON orders (status, is_deleted)"},
        // The live orders alone: each chip's count is one range of it, with no deleted entry to
        // step over and no flag to test.
        {"orders", "CREATE INDEX IF NOT EXISTS idx_orders_live_status ON orders (status, is_deleted) "
                   "WHERE COALESCE(is_deleted, 0) = 0"},
        // The orders delivered in a day or a period, by the delivery day the end of day and the
        // reports read: a range of this instead of a pass over every order ever taken.
        {"orders", "CREATE INDEX IF NOT EXISTS idx_orders_delivery_day ON orders "
                   "(COALESCE(actual_delivery_date, updated_at, created_at))"},
    };
    for (const ReadIndex& index : kReadIndexes) {
        try {
            if (db.tableExists(QString::fromLatin1(index.table))) db.exec(QString::fromLatin1(index.statement));
        } catch (const std::exception& error) {
            qWarning().noquote() << "[DatabaseSchemaAuxiliary] read index on" << index.table << "not in place:" << error.what();
        }
    }
}

void DatabaseSchemaAuxiliary::createAuditLogsTable(SqliteConnection& db) {
    db.exec(QStringLiteral(R"sql(CREATE TABLE IF NOT EXISTS trigger_audit_logs (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  trigger_name TEXT NOT NULL,
  customer_id TEXT NOT NULL,
  transaction_id TEXT NOT NULL,
  before_balance REAL NOT NULL,
  after_balance REAL NOT NULL,
  timestamp TEXT NOT NULL
))sql"));
    db.exec(QStringLiteral(
        "CREATE INDEX IF NOT EXISTS idx_trigger_audit_customer ON trigger_audit_logs (customer_id)"));
    db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS ledger_bypass_flag (active INTEGER NOT NULL DEFAULT 0)"));
    const auto count = db.queryInt64(QStringLiteral("SELECT COUNT(*) as cnt FROM ledger_bypass_flag")).value_or(0);
    if (count == 0) db.exec(QStringLiteral("INSERT INTO ledger_bypass_flag (active) VALUES (0)"));
}

}  // namespace korvala
