#include <QSet>
#include <gtest/gtest.h>

#include "infrastructure/database/product_search_index.h"
#include "infrastructure/database/schema/database_schema.h"
#include "legacy_db_fixture.h"
#include "platform/json.h"

namespace korvala::testing {
namespace {

struct ExpectedTable {
    const char* name;
    std::vector<const char*> columns;  // "name TYPE", in declaration order
};

// Written from the file format: every table of a new file, columns in order.
const std::vector<ExpectedTable> kExpectedTables = {
    {"customers", {"id TEXT", "name TEXT", "normalized_name TEXT", "email TEXT", "normalized_email TEXT", "phone TEXT", "address TEXT", "tax_number TEXT", "tax_office TEXT", "balance REAL", "balance_minor INTEGER", "credit_limit REAL", "credit_limit_minor INTEGER", "status TEXT", "is_active INTEGER", "created_at TEXT", "updated_at TEXT", "is_deleted INTEGER", "deleted_at TEXT", "deleted_by TEXT", "is_synced INTEGER", "search_text TEXT", "dup_name_key TEXT", "dup_phone_key TEXT"}},
    {"financial_transactions", {"id TEXT", "type TEXT", "customer_id TEXT", "amount REAL", "amount_minor INTEGER", "paid_amount REAL", "paid_amount_minor INTEGER", "debt_amount REAL", "debt_amount_minor INTEGER", "reference_id TEXT", "description TEXT", "metadata TEXT", "payment_method TEXT", "created_at TEXT", "logical_clock INTEGER", "device_id TEXT", "is_deleted INTEGER", "deleted_at TEXT", "deleted_by TEXT", "is_synced INTEGER"}},
    {"products", {"id TEXT", "name TEXT", "description TEXT", "price REAL", "price_minor INTEGER", "purchase_price REAL", "purchase_price_minor INTEGER", "quantity INTEGER", "min_stock INTEGER", "brand TEXT", "unit TEXT", "shelf_code TEXT", "category TEXT", "sku TEXT", "vat INTEGER", "is_active INTEGER", "created_at TEXT", "updated_at TEXT", "image_url TEXT", "is_deleted INTEGER", "deleted_at TEXT", "deleted_by TEXT", "is_synced INTEGER", "sale_type TEXT", "minimum_weight_grams INTEGER", "origin TEXT", "track_stock INTEGER", "name_sort_key TEXT", "search_text TEXT"}},
    {"sales", {"id TEXT", "customer_id TEXT", "receipt_no TEXT", "total_amount REAL", "total_amount_minor INTEGER", "paid_amount REAL", "paid_amount_minor INTEGER", "payment_method TEXT", "status TEXT", "notes TEXT", "created_at TEXT", "updated_at TEXT", "idempotency_key TEXT", "is_synced INTEGER", "is_deleted INTEGER", "deleted_at TEXT", "deleted_by TEXT", "created_by TEXT", "refunded_amount REAL", "refunded_amount_minor INTEGER", "fsm_state TEXT", "discount_amount REAL", "discount_amount_minor INTEGER"}},
    {"sale_items", {"id TEXT", "sale_id TEXT", "product_id TEXT", "product_name TEXT", "quantity REAL", "unit_price REAL", "unit_price_minor INTEGER", "subtotal REAL", "subtotal_minor INTEGER", "created_at TEXT"}},
    {"refunds", {"id TEXT", "sale_id TEXT", "amount REAL", "refund_method TEXT", "external_reference TEXT", "reason TEXT", "status TEXT", "created_at TEXT"}},
    {"refund_items", {"id TEXT", "refund_id TEXT", "sale_item_id TEXT", "product_id TEXT", "quantity INTEGER", "unit_refund_amount REAL", "subtotal REAL"}},
    {"orders", {"id TEXT", "order_number TEXT", "customer_id TEXT", "status TEXT", "total_amount REAL", "order_date TEXT", "expected_delivery_date TEXT", "actual_delivery_date TEXT", "notes TEXT", "created_at TEXT", "updated_at TEXT", "is_deleted INTEGER", "deleted_at TEXT", "deleted_by TEXT", "created_by TEXT", "is_synced INTEGER", "discount_amount REAL"}},
    {"order_items", {"id TEXT", "order_id TEXT", "product_id TEXT", "product_name TEXT", "quantity REAL", "unit_price REAL", "created_at TEXT"}},
    {"order_number_sequence", {"id INTEGER", "next_value INTEGER"}},
    {"cash_expenses", {"id TEXT", "amount REAL", "category TEXT", "description TEXT", "created_at TEXT", "is_deleted INTEGER"}},
    {"cash_counts", {"id TEXT", "date TEXT", "opening_balance REAL", "counted_cash REAL", "expected_cash REAL", "difference REAL", "notes TEXT", "created_at TEXT", "updated_at TEXT"}},
    {"settings", {"id INTEGER", "business_name TEXT", "business_phone TEXT", "business_address TEXT", "business_tax_id TEXT", "business_logo TEXT", "currency TEXT", "owner_name TEXT", "business_email TEXT", "business_city TEXT", "business_district TEXT", "business_type TEXT", "printer_name TEXT", "printer_ip TEXT", "printer_port INTEGER", "paper_width INTEGER", "print_receipt INTEGER", "print_qr_code INTEGER", "print_product_details INTEGER", "print_barcode INTEGER", "print_copies INTEGER", "print_logo INTEGER", "print_customer_balance INTEGER", "receipt_font TEXT", "receipt_text_size TEXT", "receipt_item_layout TEXT", "receipt_footer_text TEXT", "receipt_feed_lines INTEGER", "auto_cut_receipt INTEGER", "open_cash_drawer INTEGER", "vat_categories TEXT", "sms_enabled INTEGER", "sms_provider TEXT", "sms_api_key TEXT", "sms_template TEXT", "qr_enabled INTEGER", "qr_format TEXT", "debug_mode INTEGER", "created_at TEXT", "updated_at TEXT", "sound_notification_enabled INTEGER", "sms_auto_debt_reminder_enabled INTEGER", "sms_auto_debt_reminder_days INTEGER", "sms_auto_debt_reminder_min_amount REAL", "auto_debt_reminder_channel TEXT", "auto_debt_reminder_repeat_days INTEGER", "auto_debt_reminder_last_run TEXT", "auto_debt_reminder_start_minute INTEGER", "auto_debt_reminder_end_minute INTEGER", "label_printer_enabled INTEGER", "label_printer_name TEXT", "label_printer_ip TEXT", "label_printer_port INTEGER", "label_printer_copies INTEGER", "label_printer_language TEXT", "label_width_mm INTEGER", "label_height_mm INTEGER", "label_gap_mm INTEGER", "label_auto_detect_gap INTEGER", "label_dpi INTEGER", "admin_pin_code TEXT", "sms_sim_subscription_id INTEGER", "sms_sim_slot_index INTEGER", "sms_monthly_limit INTEGER", "sms_sent_this_month INTEGER", "sms_limit_reset_month INTEGER", "label_show_brand INTEGER", "label_show_business_name INTEGER", "label_show_barcode INTEGER", "label_show_price INTEGER", "label_show_vat INTEGER", "label_font_size TEXT", "label_order_show_business_name INTEGER", "label_order_show_customer_name INTEGER", "label_order_show_order_no INTEGER", "label_order_show_date INTEGER", "label_order_show_total_amount INTEGER", "label_order_show_items_count INTEGER", "label_order_font_size TEXT", "active_receipt_printer_id TEXT", "active_label_printer_id TEXT"}},
    {"business_profile", {"id INTEGER", "name TEXT", "owner_name TEXT", "type TEXT", "phone TEXT", "email TEXT", "tax_number TEXT", "city TEXT", "district TEXT", "currency TEXT", "tax_included INTEGER", "logo_path TEXT", "version INTEGER", "created_at TEXT", "updated_at TEXT"}},
    {"users", {"id TEXT", "name TEXT", "email TEXT", "password_hash TEXT", "role TEXT", "is_active INTEGER", "last_login TEXT", "created_at TEXT", "updated_at TEXT", "username TEXT", "pin_hash TEXT", "business_code TEXT", "device_token_version INTEGER", "failed_pin_attempts INTEGER", "locked_until TEXT", "permissions TEXT"}},
    {"audit_logs", {"id TEXT", "user_id TEXT", "user_name TEXT", "action TEXT", "details TEXT", "created_at TEXT"}},
    {"audit_events", {"id TEXT", "event_type TEXT", "entity_type TEXT", "entity_id TEXT", "user_id TEXT", "user_name TEXT", "old_value TEXT", "new_value TEXT", "timestamp TEXT", "device_id TEXT", "notes TEXT", "previous_hash TEXT", "record_hash TEXT"}},
    {"sync_outbox_v4", {"id INTEGER", "mutation_id TEXT", "entity_type TEXT", "entity_id TEXT", "operation TEXT", "payload TEXT", "base_revision INTEGER", "state TEXT", "attempts INTEGER", "created_at TEXT"}},
    {"sync_cursor_v4", {"key TEXT", "cursor INTEGER"}},
    {"sync_conflicts_v4", {"mutation_id TEXT", "entity_type TEXT", "entity_id TEXT", "server_revision INTEGER", "detected_at TEXT", "resolved_at TEXT"}},
    {"sync_quarantine_v4", {"id INTEGER", "source TEXT", "mutation_id TEXT", "entity_type TEXT", "entity_id TEXT", "operation TEXT", "payload TEXT", "error_message TEXT", "quarantined_at TEXT"}},
    {"failed_push_log", {"id TEXT", "sale_id TEXT", "error_message TEXT", "attempt_count INTEGER", "last_attempt_at TEXT", "next_retry_at TEXT", "resolved INTEGER"}},
    {"sync_state_log", {"id INTEGER", "session_id TEXT", "from_state TEXT", "to_state TEXT", "trigger_event TEXT", "sale_id TEXT", "device_id TEXT", "metadata TEXT", "occurred_at TEXT"}},
    {"sms_logs", {"id TEXT", "phone TEXT", "event_type TEXT", "message TEXT", "status TEXT", "created_at TEXT", "sent_at TEXT", "error_message TEXT", "retry_count INTEGER"}},
    {"print_queue", {"id TEXT", "title TEXT", "receipt_json TEXT", "created_at TEXT", "retry_count INTEGER", "status TEXT", "purpose TEXT", "device_id TEXT", "last_error TEXT"}},
    {"client_telemetry_logs", {"id INTEGER", "metric_name TEXT", "metric_value REAL", "timestamp TEXT", "metadata TEXT"}},
    {"terminal_payment_intents", {"id TEXT", "idempotency_key TEXT", "terminal_transaction_id TEXT", "amount REAL", "currency TEXT", "authorization_code TEXT", "state TEXT", "context_type TEXT", "context_id TEXT", "error_message TEXT", "created_at TEXT", "updated_at TEXT"}},
    {"customer_installment_plans", {"id TEXT", "customer_id TEXT", "total_amount REAL", "down_payment REAL", "installment_count INTEGER", "description TEXT", "status TEXT", "created_at TEXT", "updated_at TEXT", "is_synced INTEGER", "is_deleted INTEGER"}},
    {"customer_installments", {"id TEXT", "plan_id TEXT", "customer_id TEXT", "installment_no INTEGER", "amount REAL", "paid_amount REAL", "due_date TEXT", "status TEXT", "paid_at TEXT", "financial_transaction_id TEXT", "created_at TEXT", "updated_at TEXT", "is_synced INTEGER", "is_deleted INTEGER"}},
    {"print_design_profiles", {"id TEXT", "name TEXT", "kind TEXT", "schema_version INTEGER", "renderer_version TEXT", "definition_json TEXT", "is_default INTEGER", "created_at TEXT", "updated_at TEXT"}},
    {"printer_devices", {"id TEXT", "name TEXT", "language TEXT", "transport TEXT", "transport_config_json TEXT", "capabilities_json TEXT", "enabled INTEGER", "last_tested_at TEXT", "last_test_succeeded INTEGER", "last_test_message TEXT", "created_at TEXT", "updated_at TEXT"}},
    {"printer_routes", {"kind TEXT", "device_id TEXT", "design_profile_id TEXT", "updated_at TEXT"}},
    {"print_jobs", {"id TEXT", "kind TEXT", "payload_json TEXT", "copies INTEGER", "design_profile_id TEXT", "design_snapshot_json TEXT", "device_id TEXT", "transport_snapshot_json TEXT", "capability_snapshot_json TEXT", "renderer_version TEXT", "state TEXT", "attempt_count INTEGER", "created_at TEXT", "updated_at TEXT", "next_attempt_at TEXT", "error_code TEXT", "error_message TEXT", "rendered_checksum TEXT", "delivery_observation_json TEXT"}},
    {"pending_sale_receipts", {"sale_id TEXT", "payment_breakdown TEXT", "created_at TEXT"}},
    {"report_days", {"day TEXT", "matched INTEGER", "sales INTEGER", "total_cents INTEGER", "paid_cents INTEGER", "debt_cents INTEGER", "card_cents INTEGER", "ledger_rows INTEGER", "ledger_sales INTEGER", "ledger_debit_cents INTEGER", "ledger_credit_cents INTEGER", "counter_cents INTEGER", "refunds INTEGER", "refunded_cents INTEGER", "refund_cash_cents INTEGER", "refund_card_cents INTEGER", "refund_other_cents INTEGER"}},
    {"report_day_products", {"day TEXT", "product_id TEXT", "name TEXT", "category TEXT", "quantity REAL", "cents REAL", "unit_cents REAL", "lines INTEGER"}},
    {"report_day_categories", {"day TEXT", "category TEXT", "cents REAL", "sources INTEGER"}},
    {"report_days_dirty", {"day TEXT"}},
    {"report_days_dirty_products", {"product_id TEXT"}},
    {"customer_ledger_figures", {"customer_id TEXT", "rows INTEGER", "debit_cents INTEGER", "credit_cents INTEGER", "owed_cents INTEGER", "repaid_cents INTEGER", "unsettled_cents INTEGER", "textual_rows INTEGER"}},
    {"customer_ledger_days", {"customer_id TEXT", "day ", "rows INTEGER", "debt_cents INTEGER"}},
    {"customer_ledger_figures_dirty", {"customer_id TEXT"}},
    {"report_days_rebuild", {"day TEXT"}},
    {"print_job_attempts", {"id INTEGER", "job_id TEXT", "attempt_no INTEGER", "started_at TEXT", "completed_at TEXT", "outcome TEXT", "error_code TEXT", "error_message TEXT", "transport_observation_json TEXT"}},
    {"warehouses", {"id TEXT", "company_id TEXT", "name TEXT", "location TEXT", "capacity_kg REAL", "current_stock_kg REAL", "average_rendiment REAL", "is_active INTEGER", "created_at TEXT", "updated_at TEXT"}},
    {"customer_hazelnut_escrow", {"id TEXT", "company_id TEXT", "customer_id TEXT", "warehouse_id TEXT", "receipt_no TEXT", "gross_kg REAL", "sack_count INTEGER", "tare_kg REAL", "net_kg REAL", "rendiment REAL", "remaining_kg REAL", "status TEXT", "notes TEXT", "created_by TEXT", "created_at TEXT", "updated_at TEXT"}},
    {"warehouse_hazelnut_movements", {"id TEXT", "company_id TEXT", "warehouse_id TEXT", "movement_type TEXT", "quantity_kg REAL", "rendiment REAL", "balance_kg_after REAL", "average_rendiment_after REAL", "reference_id TEXT", "description TEXT", "created_by TEXT", "created_at TEXT"}},
    {"hazelnut_price_cuts", {"id TEXT", "company_id TEXT", "escrow_id TEXT", "customer_id TEXT", "cut_kg REAL", "rendiment REAL", "base_price_50 REAL", "effective_price REAL", "is_direct_purchase INTEGER", "gross_amount NUMERIC", "stopaj_rate NUMERIC", "stopaj_amount NUMERIC", "borsa_rate NUMERIC", "borsa_amount NUMERIC", "total_amount REAL", "settlement_type TEXT", "financial_transaction_id TEXT", "notes TEXT", "created_by TEXT", "created_at TEXT"}},
    {"trigger_audit_logs", {"id INTEGER", "trigger_name TEXT", "customer_id TEXT", "transaction_id TEXT", "before_balance REAL", "after_balance REAL", "timestamp TEXT"}},
};

// Only indexes with a name of their own belong here. Those that SQLite makes for UNIQUE and
// PRIMARY KEY constraints have names beginning with sqlite_autoindex_, and namesOf filters them
// out. Order is free because the list goes into a set. What an index covers is not checked here;
// the constraint test shows the effect of the uniqueness rules.
const char* const kExpectedIndexes[] = {
    "idx_audit_events_timestamp", "idx_audit_events_type", "idx_audit_logs_action", "idx_audit_logs_created",
    "idx_cash_expenses_date", "idx_customer_installments_customer", "idx_customer_installments_due",
    "idx_customer_installments_due_open", "idx_customer_installments_due_list", "idx_customers_live", "idx_customers_live_balance", "idx_ft_customer_ledger", "idx_ft_customer_clock", "idx_installment_plans_live",
    "idx_orders_status_live", "idx_orders_live_status", "idx_orders_delivery_day",
    "idx_customer_installments_plan", "idx_customers_active_lookup", "idx_customers_dup_name_key", "idx_customers_dup_phone_key", "idx_customers_name", "idx_customers_name_order", "idx_customers_search_text", "idx_customers_status",
    "idx_failed_push_next_retry", "idx_failed_push_resolved", "idx_financial_transactions_customer", "idx_ft_created",
    "idx_ft_logical", "idx_ft_reference", "idx_hazelnut_escrow_customer", "idx_hazelnut_escrow_warehouse",
    "idx_hazelnut_movements_warehouse", "idx_hazelnut_movements_warehouse_time", "idx_hazelnut_price_cuts_customer", "idx_hazelnut_price_cuts_escrow",
    "idx_installment_plans_customer", "idx_order_items_composite", "idx_order_items_order", "idx_order_items_product",
    "idx_orders_active_lookup", "idx_orders_created", "idx_orders_customer", "idx_orders_order_number",
    "idx_orders_status", "idx_print_design_default", "idx_print_jobs_claim", "idx_print_jobs_device_state",
    "idx_print_queue_created", "idx_print_queue_status", "idx_products_active_lookup", "idx_products_category",
    "idx_products_name", "idx_products_name_sort_key", "idx_refund_items_sale_item", "idx_sale_items_product", "idx_sale_items_sale",
    "idx_sales_created", "idx_sales_customer", "idx_sales_idempotency", "idx_sales_status", "idx_sales_synced",
    "idx_sms_logs_created", "idx_sms_logs_status", "idx_sync_outbox_v4_entity", "idx_sync_outbox_v4_state", "idx_sync_quarantine_v4_created",
    "idx_sync_state_occurred", "idx_sync_state_session", "idx_terminal_payment_intents_state",
    "idx_trigger_audit_customer", "idx_users_username", "idx_warehouses_name",
};

// Lists the objects of one type, where type is the word sqlite_master uses: table, index, view or
// trigger. Names that begin with sqlite_ are reserved for SQLite itself and are left out, since no
// CREATE statement of the schema can use them. A virtual table and its shadow tables count as
// tables here, so a caller that lists tables must deal with them.
QSet<QString> namesOf(SqliteConnection& db, const char* type) {
    QSet<QString> names;
    for (const auto& row : db.query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = ? AND name NOT LIKE "
                                                   "'sqlite_%'"),
                                    {QString::fromLatin1(type)})) {
        names.insert(row.textOr(QStringLiteral("name")));
    }
    return names;
}

using LegacySchemaTest = LegacyDbTest;

// Each expected table has its columns compared in order, and its name is collected for the check
// on the whole set at the end. Order matters because a positional INSERT or a SELECT * follows the
// declared order, so a column added in the middle is a change to the format.
TEST_F(LegacySchemaTest, NewFileHasEveryTableWithItsColumnsInOrder) {
    auto& connection = db();
    // This table is entered by name alone, so its columns go unchecked here; the default-row test
    // reads its active column.
    QSet<QString> expectedTables{QStringLiteral("ledger_bypass_flag")};
    for (const auto& table : kExpectedTables) {
        SCOPED_TRACE(table.name);
        expectedTables.insert(QString::fromLatin1(table.name));
        QStringList actual;
        for (const auto& row : connection.query(QStringLiteral("PRAGMA table_info(%1)").arg(table.name))) {
            actual << row.textOr(QStringLiteral("name")) + QLatin1Char(' ') + row.textOr(QStringLiteral("type"));
        }
        QStringList expected;
        for (const char* column : table.columns) expected << QString::fromLatin1(column);
        EXPECT_EQ(actual.join(QStringLiteral(", ")).toStdString(), expected.join(QStringLiteral(", ")).toStdString());
    }
    QSet<QString> tables = namesOf(connection, "table");
    // The search index and its shadow tables are checked on their own.
    for (auto it = tables.begin(); it != tables.end();) {
        it = it->startsWith(QStringLiteral("product_search_fts")) ? tables.erase(it) : std::next(it);
    }
    // Equality works in both directions: a new table that is missing from kExpectedTables fails
    // here even though its columns were never looked at.
    EXPECT_EQ(tables, expectedTables);
    EXPECT_EQ(connection.userVersion(), 66);
}

// Compares names only, apart from the two views, whose columns are checked in order as well. A
// trigger or index whose definition changes under the same name passes this test, so its behaviour
// needs a test of its own, as the ledger triggers have.
TEST_F(LegacySchemaTest, NewFileHasEveryIndexTriggerAndView) {
    auto& connection = db();
    QSet<QString> indexes;
    for (const char* name : kExpectedIndexes) indexes.insert(QString::fromLatin1(name));
    EXPECT_EQ(namesOf(connection, "index"), indexes);
    EXPECT_EQ(namesOf(connection, "view"),
              (QSet<QString>{QStringLiteral("v_financial_ledger"), QStringLiteral("v_customer_ledger_effect")}));
    // The set ends up with 45 names: 14 written out here, 24 from the report loop (8 sources by 3
    // events), one customer_ledger_figures_bi, and 6 from the last loop.
    QSet<QString> triggers{QStringLiteral("trg_ft_block_update"), QStringLiteral("trg_ft_block_delete"),
                           QStringLiteral("trg_ft_insert"), QStringLiteral("trg_ft_update"),
                           QStringLiteral("trg_ft_delete"), QStringLiteral("products_search_fts_bi"),
                           QStringLiteral("products_search_fts_ai"),
                           QStringLiteral("products_search_fts_au"), QStringLiteral("products_search_fts_ad"),
                           QStringLiteral("products_catalogue_text_ai"), QStringLiteral("products_catalogue_text_au"),
                           QStringLiteral("customers_search_text_ai"), QStringLiteral("customers_search_text_au"),
                           QStringLiteral("customers_duplicate_keys_au")};
    // The day rows of the reports follow each table their figures come from.
    for (const char* table : {"sales", "sale_items", "ledger", "orders", "order_items", "products", "refunds", "refund_items"}) {
        // Both placeholders are filled in a single arg call, giving names such as
        // report_days_sales_ai. The entry "ledger" is a word used in the trigger names, not a
        // table: kExpectedTables has no table called that, and postings are kept in
        // financial_transactions.
        for (const char* event : {"ai", "au", "ad"}) triggers.insert(QStringLiteral("report_days_%1_%2").arg(table, event));
    }
    // So do each customer's ledger figures.
    triggers.insert(QStringLiteral("customer_ledger_figures_bi"));
    // Each event adds two names, one for the figures and one for the days, for example
    // customer_ledger_figures_au and customer_ledger_days_au. The bi trigger exists for the
    // figures alone, so it is added outside the loop.
    for (const char* event : {"ai", "au", "ad"}) {
        triggers.insert(QStringLiteral("customer_ledger_figures_%1").arg(event));
        triggers.insert(QStringLiteral("customer_ledger_days_%1").arg(event));
    }
    EXPECT_EQ(namesOf(connection, "trigger"), triggers);
    EXPECT_TRUE(connection.tableExists(QStringLiteral("product_search_fts")));
    // Presence and content are checked apart: the search index has to be there from the start, and
    // empty in a new file.
    EXPECT_EQ(connection.queryInt64(QStringLiteral("SELECT COUNT(*) FROM product_search_fts")), 0);
    // Columns are joined into one string so that order counts as well as presence. The first view
    // adds debit and credit to columns of the posting; the second adds balance_effect, which
    // LedgerTriggersTest reads to see that a deleted posting counts for 0.
    const auto viewColumns = connection.columnNames(QStringLiteral("v_financial_ledger"));
    EXPECT_EQ(QStringList(viewColumns.begin(), viewColumns.end()).join(QLatin1Char(',')),
              QStringLiteral("id,type,customer_id,amount,paid_amount,debt_amount,reference_id,created_at,debit,credit"));
    const auto effectColumns = connection.columnNames(QStringLiteral("v_customer_ledger_effect"));
    EXPECT_EQ(QStringList(effectColumns.begin(), effectColumns.end()).join(QLatin1Char(',')),
              QStringLiteral("id,customer_id,type,amount,paid_amount,debt_amount,reference_id,created_at,is_deleted,"
                             "deleted_at,balance_effect"));
}

// Reads what creation alone puts into the file: one settings row, the walk-in customer, the order
// counter, the bypass flag, the main warehouse and three print profiles. Numeric reads use a
// fallback that the check would reject, such as -1 where 0 is expected, so a NULL cannot pass by
// accident.
TEST_F(LegacySchemaTest, NewFileHoldsTheDefaultRows) {
    auto& connection = db();
    const auto settings = connection.query(QStringLiteral("SELECT * FROM settings"));
    // ASSERT rather than EXPECT, because front() on an empty result would be undefined behaviour.
    ASSERT_EQ(settings.size(), 1u);
    const SqliteRow& row = settings.front();
    // Values carry their SQLite type: std::int64_t for INTEGER, a double for REAL, QString for
    // TEXT and std::monostate for NULL. An entry needs the type the column really holds, so the
    // reminder amount is written as 100.0 and not 100. Columns that are not listed here go
    // unchecked.
    const std::vector<std::pair<const char*, SqliteValue>> expected = {
        {"id", std::int64_t{1}}, {"business_name", QString()}, {"currency", QStringLiteral("₺")},
        {"business_email", QString()}, {"printer_port", std::int64_t{9100}}, {"paper_width", std::int64_t{80}},
        {"print_qr_code", std::int64_t{0}}, {"print_barcode", std::int64_t{0}}, {"qr_enabled", std::int64_t{0}},
        {"print_logo", std::int64_t{1}}, {"print_customer_balance", std::int64_t{1}},
        {"label_printer_ip", QString()}, {"label_printer_name", std::monostate{}}, {"admin_pin_code", std::monostate{}},
        {"updated_at", std::monostate{}}, {"sms_auto_debt_reminder_min_amount", 100.0},
        {"receipt_footer_text", QStringLiteral("Bizi tercih ettiğiniz için teşekkür ederiz!")},
        {"active_receipt_printer_id", QStringLiteral("receipt-printer-primary")},
        {"active_label_printer_id", QStringLiteral("label-printer-primary")},
        {"label_dpi", std::int64_t{203}}, {"label_printer_language", QStringLiteral("tspl")},
    };
    for (const auto& [column, value] : expected) {
        // EXPECT_TRUE on a comparison prints neither value, so the trace with the column name is
        // what identifies a failing entry.
        SCOPED_TRACE(column);
        EXPECT_TRUE(row.value(QString::fromLatin1(column)) == value);
    }
    EXPECT_FALSE(row.textOr(QStringLiteral("created_at")).isEmpty());

    const auto walkIn = connection.queryOne(QStringLiteral("SELECT * FROM customers WHERE id = ''"));
    ASSERT_TRUE(walkIn);
    EXPECT_EQ(walkIn->textOr(QStringLiteral("name")), QStringLiteral("Peşin Müşteri"));
    EXPECT_EQ(walkIn->textOr(QStringLiteral("status")), QStringLiteral("active"));
    EXPECT_EQ(walkIn->realOr(QStringLiteral("balance"), -1), 0.0);
    EXPECT_EQ(walkIn->realOr(QStringLiteral("credit_limit"), -1), 0.0);
    EXPECT_EQ(walkIn->int64Or(QStringLiteral("is_synced"), -1), 1);

    // Joining both columns checks them together: id 1 and next_value 1 read as 1,1. In SQLite, ||
    // with a NULL operand yields NULL, so a missing value fails too.
    EXPECT_EQ(connection.queryText(QStringLiteral("SELECT id || ',' || next_value FROM order_number_sequence")),
              QStringLiteral("1,1"));
    // group_concat runs over the whole table, so this checks the row count along with the value: a
    // second row holding 0 would give 0,0 and an empty table NULL.
    EXPECT_EQ(connection.queryText(QStringLiteral("SELECT group_concat(active) FROM ledger_bypass_flag")),
              QStringLiteral("0"));
    const auto warehouse = connection.queryOne(QStringLiteral("SELECT * FROM warehouses WHERE id = 'wh-main'"));
    ASSERT_TRUE(warehouse);
    EXPECT_EQ(warehouse->textOr(QStringLiteral("name")), QStringLiteral("Ana Depo (Silo 1)"));
    EXPECT_EQ(warehouse->textOr(QStringLiteral("location")), QStringLiteral("Merkez"));
    EXPECT_EQ(warehouse->realOr(QStringLiteral("capacity_kg"), 0), 50000.0);
    EXPECT_TRUE(warehouse->isNull(QStringLiteral("company_id")));

    // Each entry holds id, name, renderer version and definition, in the order the loop unpacks
    // them. The definition is compared as text and not as parsed JSON, so the order of keys, the
    // spacing and each value must match exactly; a definition with the same meaning but another
    // key order fails.
    const std::vector<std::array<QString, 4>> profiles = {
        {QStringLiteral("receipt-default-v1"), QStringLiteral("Varsayılan Fiş"), QStringLiteral("escpos-v1"),
         QStringLiteral("{\"showLogo\":true,\"showBarcode\":false,\"showProductDetails\":true,"
                        "\"showCustomerBalance\":true,\"font\":\"a\",\"textSize\":\"normal\",\"itemLayout\":\"auto\","
                        "\"footerText\":\"Bizi tercih ettiğiniz için teşekkür ederiz!\",\"feedLines\":2,"
                        "\"autoCut\":true,\"openCashDrawer\":true}")},
        {QStringLiteral("product-label-default-v1"), QStringLiteral("Varsayılan Ürün Etiketi"),
         QStringLiteral("tspl-product-v1"),
         QStringLiteral("{\"showBusinessName\":true,\"showBrand\":true,\"showBarcode\":true,\"showPrice\":true,"
                        "\"showVat\":true,\"fontSize\":\"Orta\"}")},
        {QStringLiteral("order-label-default-v1"), QStringLiteral("Varsayılan Sipariş Etiketi"),
         QStringLiteral("tspl-order-v1"),
         QStringLiteral("{\"useCanvas\":true,\"engine\":\"canvas\",\"showBusinessName\":true,"
                        "\"showCustomerName\":true,\"showOrderNo\":true,\"showDate\":true,\"showTotalAmount\":true,"
                        "\"showItemsCount\":true,\"fontSize\":\"Orta\"}")},
    };
    for (const auto& [id, name, renderer, definition] : profiles) {
        SCOPED_TRACE(id.toStdString());
        const auto profile = connection.queryOne(QStringLiteral("SELECT * FROM print_design_profiles WHERE id = ?"), {id});
        ASSERT_TRUE(profile);
        EXPECT_EQ(profile->textOr(QStringLiteral("name")), name);
        EXPECT_EQ(profile->textOr(QStringLiteral("renderer_version")), renderer);
        EXPECT_EQ(profile->textOr(QStringLiteral("definition_json")), definition);
        // All three are marked default, which is possible because the rule of one default applies
        // within a kind and not over the whole table.
        EXPECT_EQ(profile->int64Or(QStringLiteral("is_default"), 0), 1);
        EXPECT_EQ(profile->int64Or(QStringLiteral("schema_version"), 0), 1);
    }
}

// Running createTables on a file already in use must add no second copy of a seed and must not
// reset what has changed since. The counter is moved from its seeded 1 to 57 first, because an
// unchanged 1 would look the same whether it had been kept or written again.
TEST_F(LegacySchemaTest, RepeatedCreationKeepsSeedsAndCounters) {
    auto& connection = db();
    connection.exec(QStringLiteral("UPDATE order_number_sequence SET next_value = 57"));
    const auto profileTime = connection.queryText(QStringLiteral("SELECT created_at FROM print_design_profiles LIMIT 1"));
    DatabaseSchema::createTables(connection);
    EXPECT_EQ(connection.queryInt64(QStringLiteral("SELECT next_value FROM order_number_sequence")), 57);
    // The counts equal those of a new file: one counter, one flag row, three profiles and one
    // warehouse. Seeds inserted again under other ids would show up here even while the values
    // checked around them stayed right.
    EXPECT_EQ(connection.queryInt64(QStringLiteral("SELECT COUNT(*) FROM order_number_sequence")), 1);
    EXPECT_EQ(connection.queryInt64(QStringLiteral("SELECT COUNT(*) FROM ledger_bypass_flag")), 1);
    EXPECT_EQ(connection.queryInt64(QStringLiteral("SELECT COUNT(*) FROM print_design_profiles")), 3);
    EXPECT_EQ(connection.queryInt64(QStringLiteral("SELECT COUNT(*) FROM warehouses")), 1);
    EXPECT_EQ(connection.queryText(QStringLiteral("SELECT created_at FROM print_design_profiles LIMIT 1")), profileTime);
}

// Each insert gives few columns, and the check then reads what SQLite filled in for others. This
// matters to code that writes rows with a short column list: changing a default in the schema
// changes what such an insert stores.
TEST_F(LegacySchemaTest, ColumnDefaultsOfAnInsertWithOnlyRequiredValues) {
    auto& connection = db();
    connection.exec(QStringLiteral("INSERT INTO products (id, name, price, quantity, created_at, updated_at) "
                                   "VALUES ('p1', 'Fındık', 10.0, 3, 't', 't')"));
    // The columns are joined with a bar in SELECT order: unit adet, category Genel, then brand and
    // shelf_code, both empty, which is why three bars stand together before piece. One NULL among
    // them would make the whole result NULL, so the check also shows that those two default to
    // empty text. The numbers are minimum_weight_grams 20 and, after the origin, track_stock 1,
    // min_stock 5 and is_synced 1.
    EXPECT_EQ(connection.queryText(QStringLiteral(
                  "SELECT unit || '|' || category || '|' || brand || '|' || shelf_code || '|' || sale_type || '|' || "
                  "minimum_weight_grams || '|' || origin || '|' || track_stock || '|' || min_stock || '|' || is_synced "
                  "FROM products")),
              QStringLiteral("adet|Genel|||piece|20|TÜRKİYE|1|5|1"));
    // The seeded row has to go first: the SELECT below has no WHERE clause, so it must find the
    // new row alone.
    connection.exec(QStringLiteral("DELETE FROM settings"));
    connection.exec(QStringLiteral("INSERT INTO settings (business_name, business_phone, business_address, created_at) "
                                   "VALUES ('a', 'b', 'c', 't')"));
    // qr_format has bars inside its own default, type|id|timestamp|customerId|amount|hash, so the
    // expected text has more bars than the query puts in. The last part, 600, is
    // auto_debt_reminder_start_minute.
    EXPECT_EQ(connection.queryText(QStringLiteral(
                  "SELECT printer_port || '|' || paper_width || '|' || receipt_footer_text || '|' || "
                  "active_receipt_printer_id || '|' || qr_format || '|' || auto_debt_reminder_start_minute FROM settings")),
              QStringLiteral("9100|80|Bizi tercih ettiğiniz için teşekkür ederiz!|receipt-printer-primary|"
                             "type|id|timestamp|customerId|amount|hash|600"));
    // A sale starts with is_synced 0, whereas the product above started with 1, so evening out the
    // two defaults would break a check here.
    connection.exec(QStringLiteral("INSERT INTO sales (id, total_amount, created_at, updated_at) VALUES ('s1', 1, 't', 't')"));
    EXPECT_EQ(connection.queryInt64(QStringLiteral("SELECT is_synced FROM sales")), 0);
    // A column declared NUMERIC turns a real without a fraction into an integer when it is stored,
    // so 1500.0 comes back with type integer, not real. Code that reads gross_amount must
    // therefore accept both types. This test creates neither escrow e nor customer c, and the
    // insert still has to succeed.
    connection.exec(QStringLiteral("INSERT INTO hazelnut_price_cuts (id, escrow_id, customer_id, cut_kg, rendiment, "
                                   "base_price_50, effective_price, gross_amount, total_amount, created_at) "
                                   "VALUES ('c1', 'e', 'c', 1, 50, 1, 1, 1500.0, 1, 't')"));
    EXPECT_EQ(connection.queryText(QStringLiteral("SELECT typeof(gross_amount) FROM hazelnut_price_cuts")),
              QStringLiteral("integer"));
}

// First stores rows that must be accepted, then tries statements that must each be refused. The
// accepted rows matter as much as the refused ones: some are the partners that refused rows clash
// with, and others mark how far a uniqueness rule reaches.
TEST_F(LegacySchemaTest, ConstraintsRefuseBadRows) {
    auto& connection = db();
    // The two sales without an idempotency key may coexist, as NULLs do not clash in a unique
    // index. u1 and u2 share the name ali under different business codes, and u3 and u4 give no
    // username at all. If one of these inserts failed, exec would throw and end the test here.
    connection.exec(QStringLiteral(
        "INSERT INTO products (id, name, price, quantity, created_at, updated_at) VALUES ('p1', 'A', 1, 1, 't', 't');"
        "INSERT INTO sales (id, total_amount, created_at, updated_at, idempotency_key) VALUES ('s1', 1, 't', 't', 'k');"
        "INSERT INTO sales (id, total_amount, created_at, updated_at) VALUES ('s2', 1, 't', 't');"
        "INSERT INTO sales (id, total_amount, created_at, updated_at) VALUES ('s3', 1, 't', 't');"
        "INSERT INTO users (id, name, email, password_hash, role, created_at, updated_at, username, business_code) "
        "VALUES ('u1', 'A', 'a@x', 'h', 'admin', 't', 't', 'ali', 'b1');"
        "INSERT INTO users (id, name, email, password_hash, role, created_at, updated_at, username, business_code) "
        "VALUES ('u2', 'B', 'b@x', 'h', 'admin', 't', 't', 'ali', 'b2');"
        "INSERT INTO users (id, name, email, password_hash, role, created_at, updated_at) "
        "VALUES ('u3', 'C', 'c@x', 'h', 'admin', 't', 't');"
        "INSERT INTO users (id, name, email, password_hash, role, created_at, updated_at) "
        "VALUES ('u4', 'D', 'd@x', 'h', 'admin', 't', 't');"));
    // In order: idempotency key k used again; a refund of 0; a refund for an unknown sale; a
    // counter row with an id other than 1; a counter set to 0; ali again within b1; an e-mail
    // already taken; a second default receipt profile; a route to an unknown device; and two cash
    // counts for one date. The refund for an unknown sale also needs foreign keys to be enforced
    // on the connection, a setting SQLite keeps per connection.
    const char* const refused[] = {
        "INSERT INTO sales (id, total_amount, created_at, updated_at, idempotency_key) VALUES ('s9', 1, 't', 't', 'k')",
        "INSERT INTO refunds (id, sale_id, amount, refund_method, reason, created_at) VALUES ('r', 's1', 0, 'm', 'x', 't')",
        "INSERT INTO refunds (id, sale_id, amount, refund_method, reason, created_at) VALUES ('r', 'nope', 5, 'm', 'x', 't')",
        "INSERT INTO order_number_sequence (id, next_value) VALUES (2, 1)",
        "UPDATE order_number_sequence SET next_value = 0",
        "INSERT INTO users (id, name, email, password_hash, role, created_at, updated_at, username, business_code) "
        "VALUES ('u5', 'E', 'e@x', 'h', 'admin', 't', 't', 'ali', 'b1')",
        "INSERT INTO users (id, name, email, password_hash, role, created_at, updated_at) "
        "VALUES ('u6', 'F', 'a@x', 'h', 'admin', 't', 't')",
        "INSERT INTO print_design_profiles (id, name, kind, schema_version, renderer_version, definition_json, "
        "is_default, created_at, updated_at) VALUES ('x', 'x', 'receipt', 1, 'escpos-v1', '{}', 1, 't', 't')",
        "INSERT INTO printer_routes (kind, device_id, design_profile_id, updated_at) VALUES ('receipt', 'none', "
        "'receipt-default-v1', 't')",
        "INSERT INTO cash_counts (id, date, created_at, updated_at) VALUES ('a', 'd', 't', 't'), ('b', 'd', 't', 't')",
    };
    for (const char* sql : refused) {
        SCOPED_TRACE(sql);
        // The check shows only that a statement is refused, not by which rule, so a new entry
        // should be valid in all other respects; a misspelt column would be refused as well.
        EXPECT_THROW(connection.exec(QString::fromUtf8(sql)), SqliteError);
    }
    // Same kind as the refused profile but without is_default, so it is accepted: the limit of one
    // per kind applies to default profiles, not to all receipt profiles.
    EXPECT_NO_THROW(connection.exec(QStringLiteral(
        "INSERT INTO print_design_profiles (id, name, kind, schema_version, renderer_version, definition_json, "
        "created_at, updated_at) VALUES ('y', 'y', 'receipt', 1, 'escpos-v1', '{}', 't', 't')")));
}

}  // namespace
}  // namespace korvala::testing
