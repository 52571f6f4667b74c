/*
 * Creates the legacy engine's tables and indexes, two views over financial_transactions, and then
 * the derived search, report and ledger structures kept by other classes. The ledger expressions
 * are built as SQL text from an optional table alias, so the views and other queries can share one
 * definition of debit, credit and balance effect. createTables runs in a fixed order, since
 * indexes and derived structures need their tables first. A changed expression reaches an existing
 * file when createViews next compares the view texts.
 */
#include "infrastructure/database/schema/database_schema.h"

#include "infrastructure/database/customer_duplicate_keys.h"
#include "infrastructure/database/customer_ledger_figures.h"
#include "infrastructure/database/report_days.h"
#include "infrastructure/database/customer_search_columns.h"
#include "infrastructure/database/product_catalogue_columns.h"
#include "infrastructure/database/product_search_index.h"
#include "infrastructure/database/schema/database_schema_auxiliary.h"
#include "infrastructure/database/schema/legacy_table_sql.h"
#include "platform/sqlite.h"

namespace korvala {
namespace {

using namespace legacy_sql;

void run(SqliteConnection& db, const char* sql) { db.exec(QString::fromUtf8(sql)); }

void createIndexes(SqliteConnection& db, std::initializer_list<const char*> names) {
    for (const char* name : names) db.exec(indexSql(name));
}

// A view already stored with this very text is left alone: rewriting it at every open would
// change the file, and the open copies the safe snapshot only for a changed file.
void replaceView(SqliteConnection& db, const QString& name, const QString& createSql) {
    // A view that does not exist gives no value, which is unequal to createSql, so it is created
    // below.
    if (db.queryText(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'view' AND name = ?"), {name}) ==
        createSql) {
        return;
    }
    db.exec(QStringLiteral("DROP VIEW IF EXISTS %1").arg(name));
    db.exec(createSql);
}

// True for a sale paid in full on the spot by cash or card. The prefix p is empty or ends in a
// dot; a NULL method counts as not settled.
QString settledAtOnce(const QString& p) {
    return QStringLiteral("LOWER(COALESCE(%1payment_method, '')) IN ('cash', 'card', 'nakit', 'kart')").arg(p);
}

// Credit of a sale row in the ledger view; the cancellation row credits its negative.
QString saleCreditSql(const QString& p) {
    // An amount of 100 with a debt of 30 credits 70. A cash sale without debt credits the full 100
    // even when paid_amount is 0. With other methods the paid amount counts up to the total, so
    // 120 paid on 100 credits 100. A NULL debt_amount fails the first test and falls through.
    return QStringLiteral(
               "CASE WHEN %1debt_amount > 0 THEN MAX(COALESCE(%1amount, 0.0) - %1debt_amount, 0.0) "
               "WHEN %2 AND COALESCE(%1debt_amount, 0) = 0 THEN COALESCE(%1amount, 0.0) "
               "ELSE MIN(COALESCE(%1paid_amount, 0.0), COALESCE(%1amount, 0.0)) END")
        .arg(p, settledAtOnce(p));
}

QString refundCreditSql(const QString& p) {
    // A recorded debt is credited as it stands. Without one, an amount of 100 with 60 in
    // paid_amount credits the remaining 40, and with nothing paid the full 100. The last two cases
    // never go below zero.
    return QStringLiteral(
               "CASE WHEN %1debt_amount > 0 THEN %1debt_amount "
               "WHEN COALESCE(%1paid_amount, 0.0) = 0 THEN MAX(COALESCE(%1amount, 0.0), 0.0) "
               "ELSE MAX(COALESCE(%1amount, 0.0) - COALESCE(%1paid_amount, 0.0), 0.0) END")
        .arg(p);
}

}  // namespace

QString DatabaseSchema::ledgerDebitSql(const QString& alias) {
    const QString p = alias.isEmpty() ? QString() : alias + QLatin1Char('.');
    // Payments, collections and refunds have no debit. A cancellation takes its amount back with
    // the opposite sign.
    return QStringLiteral("CASE %1type WHEN 'sale' THEN %1amount WHEN 'manual_debt' THEN %1amount "
                          "WHEN 'cancellation' THEN -%1amount ELSE 0 END")
        .arg(p);
}

QString DatabaseSchema::ledgerCreditSql(const QString& alias) {
    const QString p = alias.isEmpty() ? QString() : alias + QLatin1Char('.');
    // A payment without a positive paid_amount counts with its amount, at least 0.
    const QString paidOrAmount =
        QStringLiteral("(CASE WHEN %1paid_amount > 0 THEN %1paid_amount ELSE MAX(COALESCE(%1amount, 0.0), 0.0) END)").arg(p);
    // The cancellation reuses the sale's formula with a minus. A sale of 100 with a debt of 30 has
    // debit 100 and credit 70, its cancellation -100 and -70, so the pair adds up to zero on both
    // sides.
    return QStringLiteral("CASE %1type WHEN 'sale' THEN (%2) WHEN 'manual_debt' THEN 0 "
                          "WHEN 'payment' THEN %3 WHEN 'collection' THEN %3 WHEN 'refund' THEN (%4) "
                          "WHEN 'cancellation' THEN -(%2) ELSE 0 END")
        .arg(p, saleCreditSql(p), paidOrAmount, refundCreditSql(p));
}

QString DatabaseSchema::balanceEffectSql(const QString& alias) {
    const QString p = alias.isEmpty() ? QString() : alias + QLatin1Char('.');
    const QString remaining =
        QStringLiteral("MAX(COALESCE(%1amount, 0.0) - COALESCE(%1paid_amount, 0.0), 0.0)").arg(p);
    const QString settled = settledAtOnce(p);
    // Negative means the customer owes more. A sale with a debt of 30 gives -30, a payment of 30
    // gives +30, and cancelling that sale gives +30. Without a recorded debt a cash or card sale
    // has no effect, and otherwise the unpaid rest counts. Deleted rows give 0 here because
    // v_customer_ledger_effect does not filter them out.
    return QStringLiteral(
               "CASE "
               "WHEN COALESCE(%1is_deleted, 0) != 0 OR %1deleted_at IS NOT NULL THEN 0.0 "
               "WHEN %1type IN ('sale', 'manual_debt') THEN 0.0 - (CASE "
               "WHEN %1debt_amount > 0 THEN %1debt_amount "
               "WHEN %1type = 'sale' AND %2 AND COALESCE(%1debt_amount, 0) = 0 THEN 0.0 "
               "ELSE %3 END) "
               "WHEN %1type IN ('payment', 'collection') THEN (CASE "
               "WHEN %1paid_amount > 0 THEN %1paid_amount ELSE MAX(COALESCE(%1amount, 0.0), 0.0) END) "
               "WHEN %1type = 'cancellation' THEN (CASE "
               "WHEN %1debt_amount > 0 THEN %1debt_amount "
               "WHEN %2 AND COALESCE(%1debt_amount, 0) = 0 THEN 0.0 "
               "ELSE %3 END) "
               "WHEN %1type = 'refund' THEN (%4) "
               "ELSE 0.0 END")
        .arg(p, settled, remaining, refundCreditSql(p));
}

void DatabaseSchema::createViews(SqliteConnection& db) {
    // This view leaves deleted rows out, while the next one keeps them and shows is_deleted and
    // deleted_at.
    replaceView(db, QStringLiteral("v_financial_ledger"), QStringLiteral(
                "CREATE VIEW v_financial_ledger AS SELECT id, type, customer_id, amount, paid_amount, debt_amount, "
                "reference_id, created_at, %1 AS debit, %2 AS credit "
                "FROM financial_transactions WHERE COALESCE(is_deleted, 0) = 0 AND deleted_at IS NULL")
                    .arg(ledgerDebitSql(), ledgerCreditSql()));
    replaceView(db, QStringLiteral("v_customer_ledger_effect"),
                QStringLiteral("CREATE VIEW v_customer_ledger_effect AS SELECT id, customer_id, type, amount, "
                               "paid_amount, debt_amount, reference_id, created_at, is_deleted, deleted_at, %1 AS "
                               "balance_effect FROM financial_transactions")
                    .arg(balanceEffectSql()));
}

void DatabaseSchema::createTables(SqliteConnection& db, const Clock& clock) {
    run(db, kCreateUsers);
    // CREATE INDEX fails on a missing table, so each createIndexes call comes after the tables its
    // indexes cover.
    createIndexes(db, {"idx_users_username"});
    run(db, kCreateProducts);
    run(db, kCreateCustomers);
    run(db, kCreateSales);
    run(db, kCreateSaleItems);
    run(db, kCreateFinancialTransactions);
    createIndexes(db, {"idx_ft_logical"});
    run(db, kCreateRefunds);
    run(db, kCreateRefundItems);
    createIndexes(db, {"idx_refund_items_sale_item"});
    run(db, kCreateOrders);
    run(db, kCreateOrderItems);
    run(db, kCreateSyncOutboxV4);
    createIndexes(db, {"idx_sync_outbox_v4_state", "idx_sync_outbox_v4_entity"});
    run(db, kCreateSyncCursorV4);
    run(db, kCreateSyncConflictsV4);
    run(db, kCreateSyncQuarantineV4);
    run(db, kCreateSyncQuarantineV4Index);
    run(db, kCreateAuditLogs);
    DatabaseSchemaAuxiliary::createAuditLogsTable(db);
    createIndexes(db, {"idx_sales_customer", "idx_sales_status", "idx_products_category", "idx_customers_status",
                       "idx_financial_transactions_customer", "idx_products_name", "idx_customers_name",
                       "idx_sales_created", "idx_ft_created", "idx_sale_items_sale", "idx_sales_idempotency",
                       "idx_audit_logs_created", "idx_sales_synced", "idx_sale_items_product", "idx_ft_reference",
                       "idx_audit_logs_action", "idx_orders_customer", "idx_orders_order_number"});
    run(db, kCreateOrderNumberSequence);
    // OR IGNORE keeps the row with id 1 when it exists; otherwise a repeated run would set the
    // order numbers back to 1.
    db.exec(QStringLiteral("INSERT OR IGNORE INTO order_number_sequence (id, next_value) VALUES (1, 1)"));
    createIndexes(db, {"idx_orders_status", "idx_orders_created", "idx_order_items_order", "idx_order_items_product",
                       "idx_order_items_composite", "idx_orders_active_lookup", "idx_products_active_lookup",
                       "idx_customers_active_lookup"});
    run(db, kCreateCashExpenses);
    createIndexes(db, {"idx_cash_expenses_date"});
    run(db, kCreateCashCounts);
    createViews(db);
    run(db, kCreateSettings);
    run(db, kCreateFailedPushLog);
    createIndexes(db, {"idx_failed_push_resolved", "idx_failed_push_next_retry"});
    run(db, kCreateSyncStateLog);
    createIndexes(db, {"idx_sync_state_session", "idx_sync_state_occurred"});
    run(db, kCreateSmsLogs);
    createIndexes(db, {"idx_sms_logs_status", "idx_sms_logs_created"});
    run(db, kCreatePrintQueue);
    createIndexes(db, {"idx_print_queue_status", "idx_print_queue_created"});
    DatabaseSchemaAuxiliary::createPrintingV2Tables(db, clock);
    // Without FTS5 the search works on `products` directly, so the outcome is not needed.
    ProductSearchIndex::ensure(db);
    ProductCatalogueColumns::ensure(db, ProductCatalogueColumns::Engine::legacy);
    CustomerSearchColumns::ensure(db);
    CustomerDuplicateKeys::ensure(db);
    // Has to follow the sales, ledger, order and refund tables: ReportDays gives up without
    // financial_transactions and creates no trigger for a table that is not there yet. The result
    // can be dropped because the days to rebuild are stored in the file.
    ReportDays::ensure(db);
    CustomerLedgerFigures::ensure(db);
    run(db, kCreateAuditEvents);
    createIndexes(db, {"idx_audit_events_timestamp", "idx_audit_events_type"});
    run(db, kCreateBusinessProfile);
    run(db, kCreateClientTelemetryLogs);
    DatabaseSchemaAuxiliary::createTerminalAndInstallmentTables(db);
    DatabaseSchemaAuxiliary::createHazelnutTables(db, clock);
    DatabaseSchemaAuxiliary::ensureReadIndexes(db);
}

}  // namespace korvala
