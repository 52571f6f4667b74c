/*
 * Keeps customers.balance in step with financial_transactions by means of SQLite triggers, and
 * blocks deletes and edits of a posting's core columns. The balance arithmetic comes from one
 * shared SQL expression, rendered once for NEW and once for OLD, so the insert, update and delete
 * triggers agree on what a posting is worth. The repair path counts triggers by name and rebuilds
 * the whole set through the creation path.
 */
#include "infrastructure/database/schema/database_triggers.h"

#include <QDebug>

#include "infrastructure/database/database_error_log.h"
#include "infrastructure/database/product_search_index.h"
#include "infrastructure/database/schema/database_schema.h"
#include "infrastructure/database/schema/database_schema_auxiliary.h"
#include "platform/sqlite.h"

namespace korvala {

void DatabaseTriggers::dropTriggers(SqliteConnection& db) {
    for (const char* name : {"trg_ft_insert", "trg_ft_update", "trg_ft_delete", "trg_ft_block_update",
                             "trg_ft_block_delete"}) {
        // IF EXISTS lets a partly present set be dropped without an error.
        db.exec(QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(QLatin1String(name)));
    }
}

void DatabaseTriggers::createTriggers(SqliteConnection& db) {
    const auto tables = db.query(QStringLiteral(
        "SELECT name FROM sqlite_master WHERE type = 'table' AND name IN ('financial_transactions', 'customers')"));
    // The triggers name both tables, so one alone is not enough.
    if (tables.size() < 2) return;

    // Runs before the drop: if it throws, the existing triggers are still in place.
    DatabaseSchemaAuxiliary::createAuditLogsTable(db);
    // The CREATE TRIGGER statements below have no IF NOT EXISTS and would fail on a name still in
    // use.
    dropTriggers(db);

    const QString newEffect = DatabaseSchema::balanceEffectSql(QStringLiteral("NEW"));
    const QString oldEffect = DatabaseSchema::balanceEffectSql(QStringLiteral("OLD"));
    // Columns left out of the WHEN list, such as is_deleted, can still change. IS NOT compares
    // reference_id so that a change to or from NULL counts as a difference.
    db.exec(QStringLiteral(
        "CREATE TRIGGER trg_ft_block_update BEFORE UPDATE ON financial_transactions "
        "WHEN OLD.id != NEW.id OR OLD.type != NEW.type OR OLD.customer_id != NEW.customer_id "
        "OR OLD.amount != NEW.amount OR OLD.paid_amount != NEW.paid_amount OR OLD.debt_amount != NEW.debt_amount "
        "OR OLD.reference_id IS NOT NEW.reference_id OR OLD.created_at != NEW.created_at "
        "BEGIN SELECT RAISE(ABORT, 'Kritik Hata: Finansal defter kayıtları değiştirilemez (Ledger Immutability).'); "
        "END;"));
    db.exec(QStringLiteral(
        "CREATE TRIGGER trg_ft_block_delete BEFORE DELETE ON financial_transactions "
        "BEGIN SELECT RAISE(ABORT, 'Kritik Hata: Finansal defter kayıtları silinemez (Ledger Immutability).'); END;"));
    // The audit row must be written before the UPDATE, because it reads c.balance as the old
    // value. With a balance of 250 and an effect of 100 it records 250 and 350, then the balance
    // becomes 350. A customer_id with no customer row writes no audit row and changes no balance.
    db.exec(QStringLiteral(
                "CREATE TRIGGER trg_ft_insert AFTER INSERT ON financial_transactions BEGIN "
                "INSERT INTO trigger_audit_logs (trigger_name, customer_id, transaction_id, before_balance, "
                "after_balance, timestamp) SELECT 'trg_ft_insert', NEW.customer_id, NEW.id, c.balance, "
                "c.balance + (%1), DATETIME('now') FROM customers c WHERE c.id = NEW.customer_id; "
                "UPDATE customers SET balance = balance + (%1) WHERE id = NEW.customer_id; END;")
                .arg(newEffect));
    // Takes the old effect off the old customer and adds the new one to the new customer. For one
    // customer whose posting goes from an effect of 100 to 40, the balance moves by -60.
    db.exec(QStringLiteral(
                "CREATE TRIGGER trg_ft_update AFTER UPDATE OF type, customer_id, amount, paid_amount, debt_amount, "
                "is_deleted ON financial_transactions BEGIN "
                "UPDATE customers SET balance = balance - (%1) WHERE id = OLD.customer_id; "
                "UPDATE customers SET balance = balance + (%2) WHERE id = NEW.customer_id; END;")
                .arg(oldEffect, newEffect));
    db.exec(QStringLiteral("CREATE TRIGGER trg_ft_delete AFTER DELETE ON financial_transactions BEGIN "
                           "UPDATE customers SET balance = balance - (%1) WHERE id = OLD.customer_id; END;")
                .arg(oldEffect));
}

void DatabaseTriggers::verifyAndRepairTriggers(SqliteConnection& db) {
    // Stands before the early return and outside the try, so it runs on every call and its
    // exceptions reach the caller.
    ProductSearchIndex::upgradeTriggers(db);
    const auto present = db.queryInt64(QStringLiteral(
        "SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' "
        "AND name IN ('trg_ft_insert', 'trg_ft_block_update', 'trg_ft_block_delete')"));
    if (present.value_or(0) == 3) return;
    try {
        createTriggers(db);
        qDebug().noquote() << "Self-Healing: Recreated missing or tampered database triggers successfully.";
    } catch (const std::exception& error) {
        qDebug().noquote() << "[DatabaseManager] ❌ Trigger self-healing failed: " << error.what();
        DatabaseErrorLog::report(error, QStringLiteral("db_trigger_selfheal_failed"));
    }
}

}  // namespace korvala
