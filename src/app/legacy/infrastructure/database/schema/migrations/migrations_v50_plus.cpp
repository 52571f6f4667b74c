/*
 * Brings an existing database up to date one version at a time: a loop picks the versions still
 * due and a switch maps each number to its work. Small steps go through the support object as
 * single statements, while larger ones have their own function or hand the connection to a schema
 * helper. Order matters because later steps read what earlier ones made: 59 reads the plan table
 * of 58, and 60 reads the sales discount column added in 53. The history row is written only once
 * a step has returned, so a step that throws leaves no record of itself.
 */
#include "infrastructure/database/schema/migrations/migrations_v50_plus.h"

#include "infrastructure/database/product_search_index.h"
#include "infrastructure/database/schema/database_schema.h"
#include "infrastructure/database/schema/database_schema_auxiliary.h"
#include "infrastructure/database/schema/migrations/catalog_product_merge.h"
#include "infrastructure/database/schema/migrations/mandatory_customer_rebuild.h"
#include "infrastructure/database/schema/migrations/migration_support.h"
#include "platform/sqlite.h"

namespace korvala {

namespace {

// Creates each table before its indexes, since an index on a missing table is an error. IF NOT
// EXISTS lets the table statements run again, but it also means that a table already present keeps
// the columns it has. The links to customers and plans are plain TEXT without REFERENCES, so
// SQLite does not check them.
void step58(const MigrationSupport& s) {
    s.unguarded(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS customer_installment_plans (id TEXT PRIMARY KEY, customer_id TEXT NOT NULL, "
        "total_amount NUMERIC NOT NULL, down_payment NUMERIC NOT NULL DEFAULT 0, installment_count INTEGER NOT NULL, "
        "description TEXT, status TEXT NOT NULL DEFAULT 'active', created_at TEXT NOT NULL, updated_at TEXT NOT NULL, "
        "is_synced INTEGER NOT NULL DEFAULT 0, is_deleted INTEGER NOT NULL DEFAULT 0)"));
    s.unguarded(MigrationSupport::createIndex("idx_installment_plans_customer", "customer_installment_plans(customer_id)"));
    s.unguarded(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS customer_installments (id TEXT PRIMARY KEY, plan_id TEXT NOT NULL, "
        "customer_id TEXT NOT NULL, installment_no INTEGER NOT NULL, amount NUMERIC NOT NULL, "
        "paid_amount NUMERIC NOT NULL DEFAULT 0, due_date TEXT NOT NULL, status TEXT NOT NULL DEFAULT 'pending', "
        "paid_at TEXT, financial_transaction_id TEXT, created_at TEXT NOT NULL, updated_at TEXT NOT NULL, "
        "is_synced INTEGER NOT NULL DEFAULT 0, is_deleted INTEGER NOT NULL DEFAULT 0)"));
    s.unguarded(MigrationSupport::createIndex("idx_customer_installments_customer", "customer_installments(customer_id)"));
    s.unguarded(MigrationSupport::createIndex("idx_customer_installments_plan", "customer_installments(plan_id)"));
    // The due date leads this index, so it serves searches by date, with or without a status, but
    // not a search by status alone.
    s.unguarded(MigrationSupport::createIndex("idx_customer_installments_due", "customer_installments(due_date, status)"));
}

// The four postings belong to one shop's ledger. They are zeroed only in a file that holds
// all four, so no other shop's rows can ever be touched by a matching id.
void step59(const MigrationSupport& s) {
    SqliteConnection& db = s.db();
    // A ready-made bracketed list, put into both statements below so that the count and the update
    // cannot name different rows.
    const QString ids = QStringLiteral(
        "('trans-cancel-17908835323535612843', 'trans-17912015326941994179', 'trans-17912015157808181703', "
        "'trans-17913948343510403903')");
    // A query that yields no value counts as 0 and skips the correction.
    const std::int64_t present =
        db.queryInt64(QStringLiteral("SELECT COUNT(*) FROM financial_transactions WHERE id IN %1").arg(ids)).value_or(0);
    if (present == 4) {
        // The rows stay in the table as deleted entries with zero sums. COALESCE treats a NULL
        // flag as not deleted, and a row already marked is left as it is, so a second run changes
        // nothing.
        db.exec(QStringLiteral("UPDATE financial_transactions SET is_deleted = 1, amount = 0, debt_amount = 0, "
                               "paid_amount = 0 WHERE id IN %1 AND COALESCE(is_deleted, 0) = 0")
                    .arg(ids));
    }
    // Sets a manual debt to the full total of the plan it refers to, when that plan had a down
    // payment. With a total of 1000, a down payment of 200 and a debt of 800, the gap is 200,
    // above 0.001, so amount and debt_amount both become 1000. Afterwards the gap is 0 and the row
    // no longer matches. A NULL debt_amount makes the comparison NULL, so such a row is skipped.
    s.alone(59, QStringLiteral(
                    "UPDATE financial_transactions SET "
                    "amount = (SELECT p.total_amount FROM customer_installment_plans p "
                    "WHERE p.id = financial_transactions.reference_id), "
                    "debt_amount = (SELECT p.total_amount FROM customer_installment_plans p "
                    "WHERE p.id = financial_transactions.reference_id) "
                    "WHERE type = 'manual_debt' AND EXISTS (SELECT 1 FROM customer_installment_plans p "
                    "WHERE p.id = financial_transactions.reference_id AND p.down_payment > 0 "
                    "AND ABS(financial_transactions.debt_amount - p.total_amount) > 0.001)"));
}

// For each table the new integer columns come first and the UPDATE that fills them second, since
// the UPDATE names those columns. The values are computed from the existing amount columns and not
// from the new ones, so filling them again gives the same result for the same amounts.
void step60(const MigrationSupport& s) {
    s.addColumnsAlone(60, "products", {"price_minor INTEGER DEFAULT 0", "purchase_price_minor INTEGER DEFAULT 0"});
    s.unguarded(QStringLiteral("UPDATE products SET price_minor = %1, purchase_price_minor = %2")
                    .arg(kurusSql(QStringLiteral("price")), kurusSql(QStringLiteral("purchase_price"))));
    s.addColumnsAlone(60, "customers", {"balance_minor INTEGER DEFAULT 0", "credit_limit_minor INTEGER"});
    // The limit column has no default and the CASE keeps NULL as NULL, so a customer without a
    // limit stays distinct from one whose limit is 0.
    s.unguarded(QStringLiteral("UPDATE customers SET balance_minor = %1, credit_limit_minor = "
                               "CASE WHEN credit_limit IS NOT NULL THEN %2 ELSE NULL END")
                    .arg(kurusSql(QStringLiteral("balance")), kurusSql(QStringLiteral("credit_limit"))));
    s.addColumnsAlone(60, "financial_transactions",
                    {"amount_minor INTEGER DEFAULT 0", "paid_amount_minor INTEGER DEFAULT 0",
                     "debt_amount_minor INTEGER DEFAULT 0"});
    s.unguarded(QStringLiteral("UPDATE financial_transactions SET amount_minor = %1, paid_amount_minor = %2, "
                               "debt_amount_minor = %3")
                    .arg(kurusSql(QStringLiteral("amount")), kurusSql(QStringLiteral("paid_amount")),
                         kurusSql(QStringLiteral("debt_amount"))));
    s.addColumnsAlone(60, "sales",
                    {"total_amount_minor INTEGER DEFAULT 0", "paid_amount_minor INTEGER DEFAULT 0",
                     "refunded_amount_minor INTEGER DEFAULT 0", "discount_amount_minor INTEGER DEFAULT 0"});
    s.unguarded(QStringLiteral("UPDATE sales SET total_amount_minor = %1, paid_amount_minor = %2, "
                               "refunded_amount_minor = %3, discount_amount_minor = %4")
                    .arg(kurusSql(QStringLiteral("total_amount")), kurusSql(QStringLiteral("paid_amount")),
                         kurusSql(QStringLiteral("refunded_amount")), kurusSql(QStringLiteral("discount_amount"))));
    s.addColumnsAlone(60, "sale_items", {"unit_price_minor INTEGER DEFAULT 0", "subtotal_minor INTEGER DEFAULT 0"});
    s.unguarded(QStringLiteral("UPDATE sale_items SET unit_price_minor = %1, subtotal_minor = %2")
                    .arg(kurusSql(QStringLiteral("unit_price")), kurusSql(QStringLiteral("subtotal"))));
}

// The views must be created first because the UPDATE reads v_customer_ledger_effect. The stored
// balance is replaced by the sum of the ledger effects, not adjusted by it: effects of 500 and
// -200 give 300 whatever was stored before. SUM over no rows is NULL, which COALESCE turns into
// 0.0 for a customer without entries.
void step63(const MigrationSupport& s) {
    DatabaseSchema::createViews(s.db());
    s.unguarded(QStringLiteral("UPDATE customers SET balance = COALESCE((SELECT SUM(e.balance_effect) "
                               "FROM v_customer_ledger_effect e WHERE e.customer_id = customers.id), 0.0)"));
}

void runStepV50(const MigrationSupport& s, int version) {
    switch (version) {
    case 50: s.alone(50, MigrationSupport::addColumn("settings", "label_auto_detect_gap INTEGER NOT NULL DEFAULT 0")); break;
    case 51: mergeLegacyReadyCatalogProducts(s.db(), s.clock()); break;
    // SQLite accepts a NOT NULL column in ADD COLUMN only with a default that is not NULL.
    // Existing rows then show that default, which is why the NOT NULL columns added in this switch
    // carry one.
    case 52: s.alone(52, MigrationSupport::addColumn("products", "origin TEXT NOT NULL DEFAULT 'TÜRKİYE'")); break;
    case 53:
        s.alone(53, MigrationSupport::addColumn("sales", "discount_amount NUMERIC NOT NULL DEFAULT 0.0"));
        s.alone(53, MigrationSupport::addColumn("orders", "discount_amount NUMERIC NOT NULL DEFAULT 0.0"));
        break;
    case 54:
        // The last-run column has no default, so it reads NULL in existing rows until something
        // writes it.
        s.addColumnsAlone(54, "settings",
                        {"auto_debt_reminder_channel TEXT NOT NULL DEFAULT 'both'",
                         "auto_debt_reminder_repeat_days INTEGER NOT NULL DEFAULT 7", "auto_debt_reminder_last_run TEXT"});
        break;
    case 55:
        s.alone(55, MigrationSupport::createIndex("idx_orders_active_lookup", "orders(is_deleted, status, created_at)"));
        s.alone(55, MigrationSupport::createIndex("idx_order_items_composite", "order_items(order_id, product_id)"));
        break;
    case 56: ProductSearchIndex::ensure(s.db()); break;
    case 58: step58(s); break;
    case 59: step59(s); break;
    case 60: step60(s); break;
    case 61: DatabaseSchemaAuxiliary::createHazelnutTables(s.db(), s.clock()); break;
    case 62: rebuildTablesWithMandatoryCustomer(s.db()); break;
    case 63: step63(s); break;
    case 64:
        s.addColumnsAlone(64, "settings",
                        {"auto_debt_reminder_start_minute INTEGER NOT NULL DEFAULT 600",
                         "auto_debt_reminder_end_minute INTEGER NOT NULL DEFAULT 1200"});
        break;
    case 65: s.addColumnsAlone(65, "customers", {"tax_number TEXT", "tax_office TEXT"}); break;
    case 66:
        s.addColumnsAlone(66, "hazelnut_price_cuts",
                        {"is_direct_purchase INTEGER NOT NULL DEFAULT 0", "gross_amount NUMERIC NOT NULL DEFAULT 0",
                         "stopaj_rate NUMERIC NOT NULL DEFAULT 0", "stopaj_amount NUMERIC NOT NULL DEFAULT 0",
                         "borsa_rate NUMERIC NOT NULL DEFAULT 0", "borsa_amount NUMERIC NOT NULL DEFAULT 0"});
        break;
    default: break;  // 57: no change
    }
}

}  // namespace

// Both bounds apply: from 55 to 60 the loop runs 56, 57, 58, 59 and 60, and skips 50 to 55.
// Version 57 does no work but still gets its history row. A new step needs a case in the switch
// and a higher upper limit here; with the case alone it would not run.
void runMigrationsV50Plus(const MigrationSupport& support, int oldVersion, int newVersion) {
    for (int version = 50; version <= 66 && version <= newVersion; ++version) {
        if (oldVersion >= version) continue;
        runStepV50(support, version);
        support.recordSuccess(version);
    }
}

}  // namespace korvala
