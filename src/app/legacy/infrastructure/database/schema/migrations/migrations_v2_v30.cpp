/*
 * Brings an old database file up to version 30 by running the steps above its old version in
 * ascending order and writing a history row after each. A step is a set of schema statements, and
 * the way it calls MigrationSupport decides what a failure costs: unguarded ends the upgrade,
 * alone skips one statement, and a group skips its remaining statements. Columns are added before
 * the indexes that use them, because an index on a missing column would fail with an error the
 * guard tolerates and would then simply be absent.
 */
#include "infrastructure/database/schema/migrations/migrations_v2_v30.h"

#include "infrastructure/database/schema/migrations/migration_support.h"
#include "config/turkish_normalization.h"
#include "platform/sqlite.h"

namespace korvala {

namespace {

// Creation fails if the rows already hold duplicates, and the guard does not tolerate that error.
// NULLs do not count as duplicates of one another.
QString uniqueIndex(const char* name, const char* on) {
    return QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS %1 ON %2").arg(QLatin1String(name), QLatin1String(on));
}

const char* const kCreateSmsLogs =
    "CREATE TABLE IF NOT EXISTS sms_logs (id TEXT PRIMARY KEY, phone TEXT NOT NULL, event_type TEXT NOT NULL, "
    "message TEXT NOT NULL, status TEXT NOT NULL DEFAULT 'pending', created_at TEXT NOT NULL, sent_at TEXT, "
    "error_message TEXT, retry_count INTEGER NOT NULL DEFAULT 0)";

const char* const kCreateAuditEvents =
    "CREATE TABLE IF NOT EXISTS audit_events (id TEXT PRIMARY KEY, event_type TEXT NOT NULL, "
    "entity_type TEXT NOT NULL, entity_id TEXT, user_id TEXT, user_name TEXT, old_value TEXT, new_value TEXT, "
    "timestamp TEXT NOT NULL, device_id TEXT, notes TEXT)";

// Holds the non-ASCII character ₺ as a default, so this text must be turned into a QString with
// fromUtf8, not as Latin-1.
const char* const kCreateBusinessProfile =
    "CREATE TABLE IF NOT EXISTS business_profile (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, "
    "owner_name TEXT NOT NULL, type TEXT NOT NULL DEFAULT '', phone TEXT NOT NULL, email TEXT, tax_number TEXT, "
    "city TEXT NOT NULL DEFAULT '', district TEXT NOT NULL DEFAULT '', currency TEXT NOT NULL DEFAULT '₺', "
    "tax_included INTEGER NOT NULL DEFAULT 1, logo_path TEXT, created_at TEXT NOT NULL, updated_at TEXT)";

const char* const kCreatePrintQueue =
    "CREATE TABLE IF NOT EXISTS print_queue (id TEXT PRIMARY KEY, title TEXT NOT NULL, receipt_json TEXT NOT NULL, "
    "created_at TEXT NOT NULL, retry_count INTEGER NOT NULL DEFAULT 0, status TEXT NOT NULL, last_error TEXT)";

// Unguarded: if one of the three tables is missing, the upgrade ends here.
void step4(const MigrationSupport& s) {
    s.unguarded(MigrationSupport::createIndex("idx_sales_created", "sales(created_at)"));
    s.unguarded(MigrationSupport::createIndex("idx_ft_created", "financial_transactions(created_at)"));
    s.unguarded(MigrationSupport::createIndex("idx_sale_items_sale", "sale_items(sale_id)"));
}

// SQLite cannot add a UNIQUE column with ALTER TABLE, so the key arrives as a plain column and the
// index enforces it. Existing sales get NULL keys, which do not collide. Even a duplicate column
// error ends the upgrade in this step.
void step5(const MigrationSupport& s) {
    s.unguarded(MigrationSupport::addColumn("sales", "idempotency_key TEXT"));
    s.unguarded(MigrationSupport::addColumn("sales", "is_synced INTEGER DEFAULT 0"));
    s.unguarded(uniqueIndex("idx_sales_idempotency", "sales(idempotency_key)"));
}

// One guard per index, so a file without audit_logs loses that index and still gets the other
// three.
void step7(const MigrationSupport& s) {
    s.alone(7, MigrationSupport::createIndex("idx_sales_synced", "sales(is_synced)"));
    s.alone(7, MigrationSupport::createIndex("idx_sale_items_product", "sale_items(product_id)"));
    s.alone(7, MigrationSupport::createIndex("idx_ft_reference", "financial_transactions(reference_id)"));
    s.alone(7, MigrationSupport::createIndex("idx_audit_logs_action", "audit_logs(action)"));
}

// The soft-delete columns are guarded one by one: a file whose products already carried
// is_deleted would otherwise skip every later table and break the ledger triggers.
void step13(const MigrationSupport& s) {
    // The table comes before its two indexes. IF NOT EXISTS keeps a table that is already there,
    // along with its rows.
    s.alone(13, QString::fromUtf8(kCreateAuditEvents));
    s.alone(13, MigrationSupport::createIndex("idx_audit_events_timestamp", "audit_events(timestamp)"));
    s.alone(13, MigrationSupport::createIndex("idx_audit_events_type", "audit_events(event_type)"));
    for (const char* table : {"products", "customers", "sales", "orders", "financial_transactions"}) {
        s.addColumnsAlone(13, table, {"is_deleted INTEGER DEFAULT 0", "deleted_at TEXT", "deleted_by TEXT"});
    }
}

void step16(const MigrationSupport& s) {
    s.addColumnsAlone(16, "settings",
                    {"owner_name TEXT DEFAULT ''", "business_email TEXT", "business_city TEXT DEFAULT ''",
                     "business_district TEXT DEFAULT ''", "business_type TEXT DEFAULT ''"});
}

void step18(const MigrationSupport& s) {
    s.addColumnsAlone(18, "users", {"username TEXT", "pin_hash TEXT", "business_code TEXT"});
    // Existing users have a NULL username and stay outside this partial index. The pair is what
    // must be unique, so the same username may appear under two different business codes.
    s.alone(18, QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS idx_users_username ON users(business_code, username) "
                               "WHERE username IS NOT NULL"));
    s.addColumnsAlone(18, "users", {"device_token_version INTEGER DEFAULT 1"});
}

// SQLite accepts a new NOT NULL column only with a non-NULL default. That default also fills the
// old rows, so existing postings and customers start with is_synced = 1.
void step19(const MigrationSupport& s) {
    s.alone(19, MigrationSupport::addColumn("financial_transactions", "is_synced INTEGER NOT NULL DEFAULT 1"));
    s.alone(19, MigrationSupport::addColumn("customers", "is_synced INTEGER NOT NULL DEFAULT 1"));
    s.alone(19, MigrationSupport::createIndex("idx_ft_customer_id", "financial_transactions(customer_id)"));
}

void step22(const MigrationSupport& s) {
    s.addColumnsAlone(22, "settings",
                    {"sound_notification_enabled INTEGER NOT NULL DEFAULT 0",
                     "sms_auto_debt_reminder_enabled INTEGER NOT NULL DEFAULT 0",
                     "sms_auto_debt_reminder_days INTEGER NOT NULL DEFAULT 15",
                     "sms_auto_debt_reminder_min_amount REAL NOT NULL DEFAULT 100.0",
                     "label_printer_enabled INTEGER NOT NULL DEFAULT 0", "label_printer_ip TEXT",
                     "label_printer_port INTEGER NOT NULL DEFAULT 9100",
                     "label_printer_copies INTEGER NOT NULL DEFAULT 1", "admin_pin_code TEXT"});
}

// One group, so the order matters. Without order_items, the three orders indexes are created, the
// fourth statement fails with "no such table" and the fifth is skipped. Without orders, the first
// statement fails and none of the five is created.
void step23(const MigrationSupport& s) {
    s.group(23, {MigrationSupport::createIndex("idx_orders_customer", "orders(customer_id)"), MigrationSupport::createIndex("idx_orders_status", "orders(status)"),
                 MigrationSupport::createIndex("idx_orders_created", "orders(created_at)"), MigrationSupport::createIndex("idx_order_items_order", "order_items(order_id)"),
                 MigrationSupport::createIndex("idx_order_items_product", "order_items(product_id)")});
}

// No earlier step adds the two search columns, yet this step and every customer write fill
// them; they are added here first, each under its own guard.
void step29(const MigrationSupport& s) {
    s.addColumnsAlone(29, "customers", {"normalized_name TEXT", "normalized_email TEXT"});
    // One guard covers the query and the loop: a tolerated error stops the loop, and customers
    // handled before it keep their new values.
    s.guarded(29, [&] {
        SqliteConnection& db = s.db();
        // query() hands back its rows as a vector, so the updates in the loop do not disturb a
        // running SELECT on the same table.
        for (const SqliteRow& row : db.query(QStringLiteral("SELECT id, name, email FROM customers"))) {
            db.execute(QStringLiteral("UPDATE customers SET normalized_name = ?, normalized_email = ? WHERE id = ?"),
                       {TurkishNormalization::normalizeTurkish(row.textOr(QStringLiteral("name"))),
                        row.textOr(QStringLiteral("email")).toLower(), row.value(QStringLiteral("id"))});
        }
    });
}

// Each index under its own guard, so a missing search column cannot cost the two unique
// ledger indexes that keep a sale or a cancellation from being posted twice.
void step30(const MigrationSupport& s) {
    // SQLite can use these indexes for a comparison only if it also uses NOCASE, which folds ASCII
    // letters alone. That is why the name index is built on the normalized column.
    s.alone(30, MigrationSupport::createIndex("idx_customers_normalized_name", "customers(normalized_name COLLATE NOCASE)"));
    s.alone(30, MigrationSupport::createIndex("idx_customers_normalized_email", "customers(normalized_email COLLATE NOCASE)"));
    s.alone(30, MigrationSupport::createIndex("idx_customers_phone", "customers(phone COLLATE NOCASE)"));
    // Two partial indexes instead of one on reference_id let a sale and its cancellation share a
    // reference: 'S1' may occur once as 'sale' and once as 'cancellation', but a second 'sale' for
    // 'S1' is refused. If the file already holds such a duplicate, the error is not tolerated and
    // the upgrade ends.
    s.alone(30, QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS idx_ft_unique_cancellation ON "
                               "financial_transactions(reference_id) WHERE type = 'cancellation'"));
    s.alone(30, QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS idx_ft_unique_sale ON "
                               "financial_transactions(reference_id) WHERE type = 'sale'"));
    // Comes last so that the planner statistics include the indexes just created.
    s.alone(30, QStringLiteral("ANALYZE"));
}

// The number passed to the guards serves the debug line, not the control flow, so it has to be
// kept equal to its case label by hand.
void runStep(const MigrationSupport& s, int version) {
    switch (version) {
    case 4: step4(s); break;
    case 5: step5(s); break;
    case 6: s.alone(6, MigrationSupport::addColumn("products", "image_url TEXT")); break;
    case 7: step7(s); break;
    case 8:
        s.group(8, {QString::fromUtf8(kCreateSmsLogs), MigrationSupport::createIndex("idx_sms_logs_status", "sms_logs(status)"),
                    MigrationSupport::createIndex("idx_sms_logs_created", "sms_logs(created_at)")});
        break;
    case 12:
        // The index in the next statement covers both columns, so they have to be in place first.
        s.addColumnsAlone(12, "financial_transactions", {"logical_clock INTEGER NOT NULL DEFAULT 0", "device_id TEXT"});
        s.alone(12, MigrationSupport::createIndex("idx_ft_logical", "financial_transactions(logical_clock, device_id)"));
        break;
    case 13: step13(s); break;
    case 15: s.group(15, {QString::fromUtf8(kCreateBusinessProfile)}); break;
    case 16: step16(s); break;
    case 17:
        s.group(17, {MigrationSupport::addColumn("products", "is_synced INTEGER DEFAULT 1"),
                     MigrationSupport::createIndex("idx_products_synced", "products(is_synced)")});
        break;
    case 18: step18(s); break;
    case 19: step19(s); break;
    case 21:
        // IF NOT EXISTS matters within a group: a print_queue that already exists raises no error,
        // so the two indexes after it are still created.
        s.group(21, {QString::fromUtf8(kCreatePrintQueue), MigrationSupport::createIndex("idx_print_queue_status", "print_queue(status)"),
                     MigrationSupport::createIndex("idx_print_queue_created", "print_queue(created_at)")});
        break;
    case 22: step22(s); break;
    case 23: step23(s); break;
    case 24:
        s.addColumnsAlone(24, "settings",
                        {"sms_sim_subscription_id INTEGER", "sms_sim_slot_index INTEGER", "sms_monthly_limit INTEGER",
                         "sms_sent_this_month INTEGER NOT NULL DEFAULT 0", "sms_limit_reset_month INTEGER"});
        break;
    case 25:
        // Existing users start with zero failed attempts and a NULL locked_until.
        s.addColumnsAlone(25, "users", {"failed_pin_attempts INTEGER NOT NULL DEFAULT 0", "locked_until TEXT"});
        break;
    // Extends the table that step 15 creates. If the file has no such table, the error is
    // tolerated and the step still gets its history row.
    case 26: s.alone(26, MigrationSupport::addColumn("business_profile", "version INTEGER NOT NULL DEFAULT 1")); break;
    case 27: s.alone(27, MigrationSupport::addColumn("users", "permissions TEXT")); break;
    case 29: step29(s); break;
    case 30: step30(s); break;
    default: break;  // 9, 10, 11, 14, 20, 28: no change, history row only
    }
}

}  // namespace

// With oldVersion 12, steps 13 to 30 run; with 30 or more, none do. If a step throws, the loop
// ends before its history row is written. Steps without changes get a row as well.
void runMigrationsV2ToV30(const MigrationSupport& support, int oldVersion) {
    for (int version = 4; version <= 30; ++version) {
        if (oldVersion >= version) continue;
        runStep(support, version);
        support.recordSuccess(version);
    }
}

}  // namespace korvala
