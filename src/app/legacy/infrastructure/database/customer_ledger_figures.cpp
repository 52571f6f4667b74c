#include "infrastructure/database/customer_ledger_figures.h"

#include <QDebug>
#include <QStringList>
#include <functional>
#include <utility>
#include <vector>

#include "infrastructure/database/schema/database_schema.h"
#include "platform/sqlite.h"

namespace korvala {
namespace {

const QString kFiguresDirtyTable = QStringLiteral("customer_ledger_figures_dirty");

using FigureSql = std::function<QString(const QString& p)>;

struct FigureColumn {
    QString name;
    QString type;
    FigureSql of;
};

// What one engine keeps: the ledger it sums, the table it keeps the sums in, the columns that
// key a row there and those a ledger row adds to.
struct FigureShape {
    QString ledger;
    QString table;
    QString updateOf;
    std::vector<FigureColumn> keys;
    std::vector<FigureColumn> values;
};

QString figuresPrefix(const QString& alias) { return alias.isEmpty() ? QString() : alias + QLatin1Char('.'); }

QString figuresCents(const QString& liraSql) { return QStringLiteral("CAST(ROUND((%1) * 100) AS INTEGER)").arg(liraSql); }

QString legacyLiveSql(const QString& p) {
    return QStringLiteral("(COALESCE(%1is_deleted, 0) = 0 AND %1deleted_at IS NULL)").arg(p);
}

FigureShape legacyFigureShape() {
    const auto live = [](const QString& alias, const QString& sql) {
        return QStringLiteral("(CASE WHEN %1 THEN %2 ELSE 0 END)").arg(legacyLiveSql(figuresPrefix(alias)), sql);
    };
    return {QStringLiteral("financial_transactions"),
            QStringLiteral("customer_ledger_figures"),
            QStringLiteral("OF customer_id, type, amount, paid_amount, debt_amount, payment_method, is_deleted, deleted_at"),
            {{QStringLiteral("customer_id"), QStringLiteral("TEXT"), [](const QString& a) { return figuresPrefix(a) + QStringLiteral("customer_id"); }}},
            {{QStringLiteral("rows"), QStringLiteral("INTEGER"), [](const QString&) { return QStringLiteral("1"); }},
             {QStringLiteral("debit_cents"), QStringLiteral("INTEGER"),
              [live](const QString& a) { return live(a, figuresCents(DatabaseSchema::ledgerDebitSql(a))); }},
             {QStringLiteral("credit_cents"), QStringLiteral("INTEGER"),
              [live](const QString& a) { return live(a, figuresCents(DatabaseSchema::ledgerCreditSql(a))); }},
             // Both sides of the balance effect, as the debt dates weigh them.
             {QStringLiteral("owed_cents"), QStringLiteral("INTEGER"),
              [](const QString& a) { return QStringLiteral("MAX(-%1, 0)").arg(figuresCents(DatabaseSchema::balanceEffectSql(a))); }},
             {QStringLiteral("repaid_cents"), QStringLiteral("INTEGER"),
              [](const QString& a) { return QStringLiteral("MAX(%1, 0)").arg(figuresCents(DatabaseSchema::balanceEffectSql(a))); }},
             {QStringLiteral("unsettled_cents"), QStringLiteral("INTEGER"),
              [](const QString& a) { return CustomerLedgerFigures::legacyUnsettledCentsSql(a); }},
             {QStringLiteral("textual_rows"), QStringLiteral("INTEGER"),
              [live](const QString& a) {
                  return live(a, QStringLiteral("(CASE WHEN %1 THEN 1 ELSE 0 END)").arg(CustomerLedgerFigures::legacyTextualSql(a)));
              }}}};
}

FigureShape coreFigureShape() {
    return {QStringLiteral("ledger_entries"),
            QStringLiteral("customer_ledger_groups"),
            QStringLiteral("OF customer_id, entry_type, amount_cents, description"),
            {{QStringLiteral("customer_id"), QStringLiteral("TEXT"), [](const QString& a) { return figuresPrefix(a) + QStringLiteral("customer_id"); }},
             {QStringLiteral("entry_type"), QStringLiteral("TEXT"), [](const QString& a) { return figuresPrefix(a) + QStringLiteral("entry_type"); }},
             {QStringLiteral("side"), QStringLiteral("INTEGER"),
              [](const QString& a) {
                  return QStringLiteral("(CASE WHEN %1amount_cents > 0 THEN 1 WHEN %1amount_cents < 0 THEN -1 ELSE 0 END)").arg(figuresPrefix(a));
              }},
             {QStringLiteral("tagged"), QStringLiteral("INTEGER"),
              [](const QString& a) { return QStringLiteral("(CASE WHEN %1 THEN 1 ELSE 0 END)").arg(CustomerLedgerFigures::coreTaggedRefundSql(a)); }}},
            {{QStringLiteral("rows"), QStringLiteral("INTEGER"), [](const QString&) { return QStringLiteral("1"); }},
             {QStringLiteral("amount_cents"), QStringLiteral("INTEGER"), [](const QString& a) { return figuresPrefix(a) + QStringLiteral("amount_cents"); }}}};
}

QString figuresTableSql(const FigureShape& shape) {
    QStringList columns;
    QStringList keys;
    for (const FigureColumn& key : shape.keys) {
        columns << key.name + QLatin1Char(' ') + key.type + QStringLiteral(" NOT NULL");
        keys << key.name;
    }
    for (const FigureColumn& value : shape.values) columns << value.name + QLatin1Char(' ') + value.type + QStringLiteral(" NOT NULL DEFAULT 0");
    return QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2, PRIMARY KEY (%3))").arg(shape.table, columns.join(QStringLiteral(", ")), keys.join(QStringLiteral(", ")));
}

QString figuresKeyMatch(const FigureShape& shape, const QString& alias) {
    QStringList match;
    for (const FigureColumn& key : shape.keys) match << QStringLiteral("%1 = %2").arg(key.name, key.of(alias));
    return match.join(QStringLiteral(" AND "));
}

// A trigger's own conflict clause gives way to that of the statement that fired it, so a row
// already there is skipped rather than ignored.
QString figuresAddSql(const FigureShape& shape, const QString& alias) {
    QStringList names;
    QStringList keys;
    QStringList sums;
    for (const FigureColumn& key : shape.keys) {
        names << key.name;
        keys << key.of(alias);
    }
    for (const FigureColumn& value : shape.values) sums << QStringLiteral("%1 = %1 + (%2)").arg(value.name, value.of(alias));
    const QString match = figuresKeyMatch(shape, alias);
    return QStringLiteral("INSERT INTO %1 (%2) SELECT %3 WHERE %4 IS NOT NULL AND NOT EXISTS (SELECT 1 FROM %1 WHERE %5); "
                          "UPDATE %1 SET %6 WHERE %5;")
        .arg(shape.table, names.join(QStringLiteral(", ")), keys.join(QStringLiteral(", ")), shape.keys.front().of(alias), match,
             sums.join(QStringLiteral(", ")));
}

QString figuresTakeSql(const FigureShape& shape, const QString& alias) {
    QStringList sums;
    for (const FigureColumn& value : shape.values) sums << QStringLiteral("%1 = %1 - (%2)").arg(value.name, value.of(alias));
    const QString match = figuresKeyMatch(shape, alias);
    return QStringLiteral("UPDATE %1 SET %2 WHERE %3; DELETE FROM %1 WHERE %3 AND rows = 0;").arg(shape.table, sums.join(QStringLiteral(", ")), match);
}

// Name and text of every trigger. A row written over one of the same id (INSERT OR REPLACE)
// takes the old row out without a delete trigger, so its customer is marked instead.
std::vector<std::pair<QString, QString>> figuresTriggers(const FigureShape& shape) {
    const QString name = QStringLiteral("customer_ledger_figures_%1");
    return {
        {name.arg(QStringLiteral("bi")),
         QStringLiteral("CREATE TRIGGER %1 BEFORE INSERT ON %2 BEGIN INSERT INTO %3 (customer_id) SELECT DISTINCT o.customer_id "
                        "FROM %2 o WHERE o.id = NEW.id AND o.customer_id IS NOT NULL AND NOT EXISTS (SELECT 1 FROM %3 d WHERE "
                        "d.customer_id = o.customer_id); END")
             .arg(name.arg(QStringLiteral("bi")), shape.ledger, kFiguresDirtyTable)},
        {name.arg(QStringLiteral("ai")), QStringLiteral("CREATE TRIGGER %1 AFTER INSERT ON %2 BEGIN %3 END")
                                             .arg(name.arg(QStringLiteral("ai")), shape.ledger, figuresAddSql(shape, QStringLiteral("NEW")))},
        {name.arg(QStringLiteral("au")), QStringLiteral("CREATE TRIGGER %1 AFTER UPDATE %2 ON %3 BEGIN %4 %5 END")
                                             .arg(name.arg(QStringLiteral("au")), shape.updateOf, shape.ledger,
                                                  figuresTakeSql(shape, QStringLiteral("OLD")), figuresAddSql(shape, QStringLiteral("NEW")))},
        {name.arg(QStringLiteral("ad")), QStringLiteral("CREATE TRIGGER %1 AFTER DELETE ON %2 BEGIN %3 END")
                                             .arg(name.arg(QStringLiteral("ad")), shape.ledger, figuresTakeSql(shape, QStringLiteral("OLD")))},
    };
}

// Sums again the figures of every customer, or of the marked ones only.
void figuresResum(SqliteConnection& db, const FigureShape& shape, bool markedOnly) {
    const QString marked = QStringLiteral(" AND customer_id IN (SELECT customer_id FROM %1)").arg(kFiguresDirtyTable);
    QStringList names;
    QStringList columns;
    QStringList groups;
    for (const FigureColumn& key : shape.keys) {
        names << key.name;
        columns << key.of(QString());
        groups << QString::number(groups.size() + 1);
    }
    for (const FigureColumn& value : shape.values) {
        names << value.name;
        columns << QStringLiteral("SUM(%1)").arg(value.of(QString()));
    }
    db.exec(QStringLiteral("DELETE FROM %1 WHERE 1%2").arg(shape.table, markedOnly ? marked : QString()));
    db.exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %4 WHERE customer_id IS NOT NULL%5 GROUP BY %6")
                .arg(shape.table, names.join(QStringLiteral(", ")), columns.join(QStringLiteral(", ")), shape.ledger,
                     markedOnly ? marked : QString(), groups.join(QStringLiteral(", "))));
    db.exec(QStringLiteral("DELETE FROM ") + kFiguresDirtyTable);
}

bool figuresHasColumn(SqliteConnection& db, const QString& table, const QString& column) {
    return db.queryInt64(QStringLiteral("SELECT COUNT(*) FROM pragma_table_info(?) WHERE name = ?"), {table, column}).value_or(0) != 0;
}

std::optional<FigureShape> figuresShapeOf(SqliteConnection& db) {
    if (db.tableExists(QStringLiteral("ledger_entries"))) return coreFigureShape();
    if (db.tableExists(QStringLiteral("financial_transactions"))) return legacyFigureShape();
    return std::nullopt;
}

}  // namespace

QString CustomerLedgerFigures::legacyTextualSql(const QString& alias) {
    return QStringLiteral("(typeof(%1amount) = 'text' OR typeof(%1paid_amount) = 'text' OR typeof(%1debt_amount) = 'text')")
        .arg(figuresPrefix(alias));
}

QString CustomerLedgerFigures::legacyUnsettledCentsSql(const QString& alias) {
    const QString p = figuresPrefix(alias);
    const auto cents = [&p](const char* column) {
        return QStringLiteral("CAST(ROUND(COALESCE(%1%2, 0) * 100.0) AS INTEGER)").arg(p, QLatin1String(column));
    };
    const QString type = QStringLiteral("COALESCE(%1type, 'payment')").arg(p);
    return QStringLiteral("(CASE WHEN NOT ((%1is_deleted = 0 OR %1is_deleted IS NULL) AND %1deleted_at IS NULL) OR %2 THEN 0 ELSE "
                          "(CASE WHEN %3 = 'manual_debt' OR %1debt_amount > 0.009 THEN "
                          "(CASE WHEN %3 = 'sale' OR %1debt_amount > 0 THEN %4 ELSE %5 END) ELSE 0 END) - "
                          "(CASE WHEN %3 IN ('collection', 'payment') OR (%3 = 'refund' AND COALESCE(%1paid_amount, 0) <= 0.009) "
                          "THEN (CASE WHEN %1paid_amount > 0 THEN %6 ELSE %5 END) ELSE 0 END) END)")
        .arg(p, legacyTextualSql(alias), type, cents("debt_amount"), cents("amount"), cents("paid_amount"));
}

QString CustomerLedgerFigures::coreTaggedRefundSql(const QString& alias) {
    const QString p = figuresPrefix(alias);
    return QStringLiteral("(instr(UPPER(COALESCE(%1entry_type, '')), 'REFUND') > 0 AND instr(COALESCE(%1description, ''), '[ft:total=') > 0)")
        .arg(p);
}

bool CustomerLedgerFigures::present(SqliteConnection& db) {
    const std::optional<FigureShape> shape = figuresShapeOf(db);
    return shape && db.tableExists(shape->table) && db.tableExists(kFiguresDirtyTable);
}

void CustomerLedgerFigures::settle(SqliteConnection& db) {
    if (!db.queryInt64(QStringLiteral("SELECT EXISTS (SELECT 1 FROM %1)").arg(kFiguresDirtyTable)).value_or(0)) return;
    const std::optional<FigureShape> shape = figuresShapeOf(db);
    if (!shape) return;
    SqliteTransaction transaction(db, SqliteTransaction::Mode::Immediate);
    figuresResum(db, *shape, true);
    transaction.commit();
}

bool CustomerLedgerFigures::ensure(SqliteConnection& db) {
    try {
        const std::optional<FigureShape> shape = figuresShapeOf(db);
        if (!shape) return false;
        SqliteTransaction transaction(db, SqliteTransaction::Mode::Immediate);
        // A table of an older shape is made again.
        if (db.tableExists(shape->table) && !figuresHasColumn(db, shape->table, shape->values.back().name)) {
            db.exec(QStringLiteral("DROP TABLE ") + shape->table);
        }
        bool isStale = !db.tableExists(shape->table) || !db.tableExists(kFiguresDirtyTable);
        db.exec(figuresTableSql(*shape));
        db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (customer_id TEXT PRIMARY KEY NOT NULL)").arg(kFiguresDirtyTable));
        // A trigger missing or not ours means writes the figures never saw.
        for (const auto& [name, sql] : figuresTriggers(*shape)) {
            if (db.queryText(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?"), {name}) == sql) continue;
            db.exec(QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(name));
            db.exec(sql);
            isStale = true;
        }
        if (isStale) figuresResum(db, *shape, false);
        transaction.commit();
        return isStale;
    } catch (const std::exception& error) {
        qWarning().noquote() << "[CustomerLedgerFigures] not in place:" << error.what();
        return false;
    }
}

}  // namespace korvala
