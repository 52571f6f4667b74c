/*
 * Keeps running sums of the customer ledger in side tables, so that totals and debt dates need not
 * read the whole ledger. The ledger table that exists decides the engine, whose FigureShapes hold
 * the column names and SQL expressions from which the tables, the triggers and the re-sum are
 * generated, so the three agree. ensure puts them in place, and from then on the triggers move the
 * sums with the ledger's writes. A replaced row only marks its customer, so ready has to come
 * before the sums are read. Database errors inside the work of ensure and ready are logged and
 * answered with false.
 */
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

// Customers whose sums no longer match their ledger rows; figuresResum empties it once they do.
const QString kFiguresDirtyTable = QStringLiteral("customer_ledger_figures_dirty");

using FigureSql = std::function<QString(const QString& p)>;

// One column of a side table. `of` takes a row alias without its dot ("NEW", "OLD" or none) and
// returns the SQL for that row, so triggers and re-sum share one expression.
struct FigureColumn {
    QString name;
    QString type;
    FigureSql of;
};

QString figuresPrefix(const QString& alias) { return alias.isEmpty() ? QString() : alias + QLatin1Char('.'); }

// What one engine keeps: the ledger it sums, the table it keeps the sums in, the columns that
// key a row there and those a ledger row adds to.
struct FigureShape {
    QString ledger;
    QString table;
    // Must name each ledger column that the keys and values read; an update of a column left out
    // would not fire the trigger and the sums would go stale.
    QString updateOf;
    // customer_id comes first: figuresAddSql tests the front key for NULL, and figuresResum
    // selects marked customers by that name.
    std::vector<FigureColumn> keys;
    // Must include `rows`, by which figuresTakeSql finds emptied groups. The last one serves
    // ensure as the sign of a table's current shape, so a new column belongs at the end.
    std::vector<FigureColumn> values;
    // Part of the trigger names, so it has to differ between the shapes of one engine.
    QString triggerTag;
};

// The debts a walk for the oldest unpaid one weighs: a ledger row's debt in kuruş, and the day
// it counts on, in an order that keeps the stored times' own order (text by its date part,
// milliseconds by their day, a missing time before every other).
struct FiguresEngine {
    std::vector<FigureShape> shapes;
    QString debtSource;
    FigureSql debtCents;
};

// 1700000000000 gives day 19675, and '2024-03-05T10:00' gives '2024-03-05'. A missing time becomes
// -1 because the key column is NOT NULL.
QString figuresDaySql(const QString& p) {
    return QStringLiteral("(CASE WHEN %1created_at IS NULL THEN -1 WHEN typeof(%1created_at) IN ('integer', 'real') "
                          "THEN CAST(%1created_at / 86400000 AS INTEGER) ELSE substr(%1created_at, 1, 10) END)")
        .arg(p);
}

// One row a customer and day with a debt: the sum of its debts and how many rows.
FigureShape figuresDayShape(const QString& ledger, const QString& updateOf, const FigureSql& debtCents) {
    // created_at joins the update columns because it decides the day: a row moved to another date
    // must leave its old day's sum and enter the new one.
    return {ledger,
            QStringLiteral("customer_ledger_days"),
            updateOf + QStringLiteral(", created_at"),
            {{QStringLiteral("customer_id"), QStringLiteral("TEXT"), [](const QString& a) { return figuresPrefix(a) + QStringLiteral("customer_id"); }},
             {QStringLiteral("day"), QString(), [](const QString& a) { return figuresDaySql(figuresPrefix(a)); }}},
            {{QStringLiteral("rows"), QStringLiteral("INTEGER"), [](const QString&) { return QStringLiteral("1"); }},
             {QStringLiteral("debt_cents"), QStringLiteral("INTEGER"), debtCents}},
            QStringLiteral("days")};
}

// Each row is rounded to whole kuruş before it is summed, so 12.34 counts as 1234. With integers,
// taking a row out undoes exactly what adding it did; sums of reals would drift.
QString figuresCents(const QString& liraSql) { return QStringLiteral("CAST(ROUND((%1) * 100) AS INTEGER)").arg(liraSql); }

QString legacyLiveSql(const QString& p) {
    return QStringLiteral("(COALESCE(%1is_deleted, 0) = 0 AND %1deleted_at IS NULL)").arg(p);
}

const QString kLegacyUpdateOf =
    QStringLiteral("OF customer_id, type, amount, paid_amount, debt_amount, payment_method, is_deleted, deleted_at");
const QString kCoreUpdateOf = QStringLiteral("OF customer_id, entry_type, amount_cents, description");

// A negative balance effect is a debt: -50.00 gives 5000, while +20.00 gives MAX(-2000, 0), which
// is 0. The repaid_cents column takes the opposite side.
QString legacyDebtCentsSql(const QString& alias) {
    return QStringLiteral("MAX(-%1, 0)").arg(figuresCents(DatabaseSchema::balanceEffectSql(alias)));
}

// Both tests must hold: 5000 of type 'manual_debt' counts as 5000, but a negative amount or a type
// outside the debit list counts as 0.
QString coreDebtCentsSql(const QString& alias) {
    return QStringLiteral("(CASE WHEN %1amount_cents > 0 AND %2 THEN %1amount_cents ELSE 0 END)")
        .arg(figuresPrefix(alias), CustomerLedgerFigures::coreDebitTypesSql(alias));
}

FigureShape legacyFigureShape() {
    // A soft-deleted row adds 0 to the sums wrapped in this but still counts in `rows`. Deleting
    // it softly is thus an update that takes the old amounts out and adds zeros, and its group
    // stays until the row itself is gone.
    const auto live = [](const QString& alias, const QString& sql) {
        return QStringLiteral("(CASE WHEN %1 THEN %2 ELSE 0 END)").arg(legacyLiveSql(figuresPrefix(alias)), sql);
    };
    return {QStringLiteral("financial_transactions"),
            QStringLiteral("customer_ledger_figures"),
            kLegacyUpdateOf,
            {{QStringLiteral("customer_id"), QStringLiteral("TEXT"), [](const QString& a) { return figuresPrefix(a) + QStringLiteral("customer_id"); }}},
            {{QStringLiteral("rows"), QStringLiteral("INTEGER"), [](const QString&) { return QStringLiteral("1"); }},
             {QStringLiteral("debit_cents"), QStringLiteral("INTEGER"),
              [live](const QString& a) { return live(a, figuresCents(DatabaseSchema::ledgerDebitSql(a))); }},
             {QStringLiteral("credit_cents"), QStringLiteral("INTEGER"),
              [live](const QString& a) { return live(a, figuresCents(DatabaseSchema::ledgerCreditSql(a))); }},
             // Both sides of the balance effect, as the debt dates weigh them.
             {QStringLiteral("owed_cents"), QStringLiteral("INTEGER"), legacyDebtCentsSql},
             {QStringLiteral("repaid_cents"), QStringLiteral("INTEGER"),
              [](const QString& a) { return QStringLiteral("MAX(%1, 0)").arg(figuresCents(DatabaseSchema::balanceEffectSql(a))); }},
             {QStringLiteral("unsettled_cents"), QStringLiteral("INTEGER"),
              [](const QString& a) { return CustomerLedgerFigures::legacyUnsettledCentsSql(a); }},
             {QStringLiteral("textual_rows"), QStringLiteral("INTEGER"),
              [live](const QString& a) {
                  // Counts the live rows whose amounts are stored as text. legacyUnsettledCentsSql
                  // gives those rows 0, so a count above zero tells that unsettled_cents leaves
                  // something out.
                  return live(a, QStringLiteral("(CASE WHEN %1 THEN 1 ELSE 0 END)").arg(CustomerLedgerFigures::legacyTextualSql(a)));
              }}},
            QStringLiteral("figures")};
}

// Groups by type, sign and refund tag instead of weighing the amounts here, so a reader can still
// decide how each group counts. `tagged` depends on the description, which is why kCoreUpdateOf
// lists it.
FigureShape coreFigureShape() {
    return {QStringLiteral("ledger_entries"),
            QStringLiteral("customer_ledger_groups"),
            kCoreUpdateOf,
            {{QStringLiteral("customer_id"), QStringLiteral("TEXT"), [](const QString& a) { return figuresPrefix(a) + QStringLiteral("customer_id"); }},
             {QStringLiteral("entry_type"), QStringLiteral("TEXT"), [](const QString& a) { return figuresPrefix(a) + QStringLiteral("entry_type"); }},
             {QStringLiteral("side"), QStringLiteral("INTEGER"),
              [](const QString& a) {
                  // With the sign in the key, +5000 and -5000 of one type stay two groups instead
                  // of cancelling out to 0.
                  return QStringLiteral("(CASE WHEN %1amount_cents > 0 THEN 1 WHEN %1amount_cents < 0 THEN -1 ELSE 0 END)").arg(figuresPrefix(a));
              }},
             {QStringLiteral("tagged"), QStringLiteral("INTEGER"),
              [](const QString& a) { return QStringLiteral("(CASE WHEN %1 THEN 1 ELSE 0 END)").arg(CustomerLedgerFigures::coreTaggedRefundSql(a)); }}},
            {{QStringLiteral("rows"), QStringLiteral("INTEGER"), [](const QString&) { return QStringLiteral("1"); }},
             {QStringLiteral("amount_cents"), QStringLiteral("INTEGER"), [](const QString& a) { return figuresPrefix(a) + QStringLiteral("amount_cents"); }}},
            QStringLiteral("figures")};
}

QString figuresTableSql(const FigureShape& shape) {
    QStringList columns;
    QStringList keys;
    for (const FigureColumn& key : shape.keys) {
        // The day column has no type on purpose: SQLite then converts nothing, and 19675 stays an
        // integer beside '2024-03-05' as text.
        columns << key.name + (key.type.isEmpty() ? QString() : QLatin1Char(' ') + key.type) + QStringLiteral(" NOT NULL");
        keys << key.name;
    }
    // The default is needed because figuresAddSql inserts a new group with its keys alone and
    // fills the sums in a second statement.
    for (const FigureColumn& value : shape.values) columns << value.name + QLatin1Char(' ') + value.type + QStringLiteral(" NOT NULL DEFAULT 0");
    return QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2, PRIMARY KEY (%3))").arg(shape.table, columns.join(QStringLiteral(", ")), keys.join(QStringLiteral(", ")));
}

// A plain = is never true for NULL, so a ledger row without a customer matches no group and
// changes no sum.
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
    // The first statement creates the group with zeros if it is missing, the second adds the row:
    // a customer's first debt of 5000 goes from rows 0, debt 0 to rows 1, debt 5000. The NULL test
    // matters because a NOT NULL failure here would also fail the ledger write that fired the
    // trigger.
    return QStringLiteral("INSERT INTO %1 (%2) SELECT %3 WHERE %4 IS NOT NULL AND NOT EXISTS (SELECT 1 FROM %1 WHERE %5); "
                          "UPDATE %1 SET %6 WHERE %5;")
        .arg(shape.table, names.join(QStringLiteral(", ")), keys.join(QStringLiteral(", ")), shape.keys.front().of(alias), match,
             sums.join(QStringLiteral(", ")));
}

QString figuresTakeSql(const FigureShape& shape, const QString& alias) {
    QStringList sums;
    for (const FigureColumn& value : shape.values) sums << QStringLiteral("%1 = %1 - (%2)").arg(value.name, value.of(alias));
    const QString match = figuresKeyMatch(shape, alias);
    // A group goes when its last ledger row does, not when its sums reach 0: two rows that add up
    // to nothing still keep theirs.
    return QStringLiteral("UPDATE %1 SET %2 WHERE %3; DELETE FROM %1 WHERE %3 AND rows = 0;").arg(shape.table, sums.join(QStringLiteral(", ")), match);
}

// Name and text of every trigger. A row written over one of the same id (INSERT OR REPLACE)
// takes the old row out without a delete trigger, so its customer is marked instead.
std::vector<std::pair<QString, QString>> figuresTriggers(const FiguresEngine& engine) {
    const QString ledger = engine.shapes.front().ledger;
    const QString mark = QStringLiteral("customer_ledger_figures_bi");
    // Runs BEFORE the insert because only then is the old row still there to tell its customer. An
    // id not yet in the ledger finds no row and marks nobody. The insert trigger still adds the
    // new row, so until the re-sum the customer's sums hold both.
    std::vector<std::pair<QString, QString>> triggers{
        {mark, QStringLiteral("CREATE TRIGGER %1 BEFORE INSERT ON %2 BEGIN INSERT INTO %3 (customer_id) SELECT DISTINCT o.customer_id "
                              "FROM %2 o WHERE o.id = NEW.id AND o.customer_id IS NOT NULL AND NOT EXISTS (SELECT 1 FROM %3 d WHERE "
                              "d.customer_id = o.customer_id); END")
                   .arg(mark, ledger, kFiguresDirtyTable)}};
    for (const FigureShape& shape : engine.shapes) {
        // This arg fills %1 alone and leaves %2 for the event: tag "days" gives
        // "customer_ledger_days_%2", later "customer_ledger_days_ai".
        const QString name = QStringLiteral("customer_ledger_%1_%2").arg(shape.triggerTag);
        triggers.emplace_back(name.arg(QStringLiteral("ai")), QStringLiteral("CREATE TRIGGER %1 AFTER INSERT ON %2 BEGIN %3 END")
                                                                  .arg(name.arg(QStringLiteral("ai")), ledger, figuresAddSql(shape, QStringLiteral("NEW"))));
        // OLD is taken out of its group before NEW is added, as the two may differ, for example
        // when a row moves to another customer. If the group had that one row, it is deleted and
        // made again.
        triggers.emplace_back(name.arg(QStringLiteral("au")),
                              QStringLiteral("CREATE TRIGGER %1 AFTER UPDATE %2 ON %3 BEGIN %4 %5 END")
                                  .arg(name.arg(QStringLiteral("au")), shape.updateOf, ledger, figuresTakeSql(shape, QStringLiteral("OLD")),
                                       figuresAddSql(shape, QStringLiteral("NEW"))));
        triggers.emplace_back(name.arg(QStringLiteral("ad")), QStringLiteral("CREATE TRIGGER %1 AFTER DELETE ON %2 BEGIN %3 END")
                                                                  .arg(name.arg(QStringLiteral("ad")), ledger, figuresTakeSql(shape, QStringLiteral("OLD"))));
    }
    return triggers;
}

// Sums again the figures of every customer, or of the marked ones only.
void figuresResum(SqliteConnection& db, const FiguresEngine& engine, bool markedOnly) {
    const QString marked = QStringLiteral(" AND customer_id IN (SELECT customer_id FROM %1)").arg(kFiguresDirtyTable);
    for (const FigureShape& shape : engine.shapes) {
        QStringList names;
        QStringList columns;
        QStringList groups;
        for (const FigureColumn& key : shape.keys) {
            names << key.name;
            columns << key.of(QString());
            // GROUP BY gets positions, "1, 2" for two keys, which works because the keys are
            // selected before the sums.
            groups << QString::number(groups.size() + 1);
        }
        for (const FigureColumn& value : shape.values) {
            names << value.name;
            columns << QStringLiteral("SUM(%1)").arg(value.of(QString()));
        }
        // The constant 1 lets the marked condition, which starts with AND, follow or be left out.
        db.exec(QStringLiteral("DELETE FROM %1 WHERE 1%2").arg(shape.table, markedOnly ? marked : QString()));
        db.exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %4 WHERE customer_id IS NOT NULL%5 GROUP BY %6")
                    .arg(shape.table, names.join(QStringLiteral(", ")), columns.join(QStringLiteral(", ")), shape.ledger,
                         markedOnly ? marked : QString(), groups.join(QStringLiteral(", "))));
    }
    // Comes after the last shape, since each one reads the marks to find its customers.
    db.exec(QStringLiteral("DELETE FROM ") + kFiguresDirtyTable);
}

bool figuresHasColumn(SqliteConnection& db, const QString& table, const QString& column) {
    return db.queryInt64(QStringLiteral("SELECT COUNT(*) FROM pragma_table_info(?) WHERE name = ?"), {table, column}).value_or(0) != 0;
}

std::optional<FiguresEngine> figuresEngineOf(SqliteConnection& db) {
    // ledger_entries is asked for first, so it wins in a file that has both ledgers.
    if (db.tableExists(QStringLiteral("ledger_entries"))) {
        return FiguresEngine{{coreFigureShape(), figuresDayShape(QStringLiteral("ledger_entries"), kCoreUpdateOf, coreDebtCentsSql)},
                             QStringLiteral("ledger_entries"),
                             coreDebtCentsSql};
    }
    if (db.tableExists(QStringLiteral("financial_transactions"))) {
        return FiguresEngine{{legacyFigureShape(), figuresDayShape(QStringLiteral("financial_transactions"), kLegacyUpdateOf, legacyDebtCentsSql)},
                             QStringLiteral("financial_transactions"),
                             legacyDebtCentsSql};
    }
    return std::nullopt;
}

}  // namespace

QString CustomerLedgerFigures::legacyTextualSql(const QString& alias) {
    // SQLite types each value rather than the column, so the test has to be made row by row.
    return QStringLiteral("(typeof(%1amount) = 'text' OR typeof(%1paid_amount) = 'text' OR typeof(%1debt_amount) = 'text')")
        .arg(figuresPrefix(alias));
}

QString CustomerLedgerFigures::legacyUnsettledCentsSql(const QString& alias) {
    const QString p = figuresPrefix(alias);
    const auto cents = [&p](const char* column) {
        return QStringLiteral("CAST(ROUND(COALESCE(%1%2, 0) * 100.0) AS INTEGER)").arg(p, QLatin1String(column));
    };
    const QString type = QStringLiteral("COALESCE(%1type, 'payment')").arg(p);
    // Debt side minus payment side, in kuruş. A sale with debt_amount 40 gives 4000; a manual_debt
    // of amount 25 without a debt_amount gives 2500; a collection of amount 30 without a
    // paid_amount gives -3000. A deleted row or one with text amounts gives 0, and a missing type
    // counts as 'payment'.
    return QStringLiteral("(CASE WHEN NOT ((%1is_deleted = 0 OR %1is_deleted IS NULL) AND %1deleted_at IS NULL) OR %2 THEN 0 ELSE "
                          "(CASE WHEN %3 = 'manual_debt' OR %1debt_amount > 0.009 THEN "
                          "(CASE WHEN %3 = 'sale' OR %1debt_amount > 0 THEN %4 ELSE %5 END) ELSE 0 END) - "
                          "(CASE WHEN %3 IN ('collection', 'payment') OR (%3 = 'refund' AND COALESCE(%1paid_amount, 0) <= 0.009) "
                          "THEN (CASE WHEN %1paid_amount > 0 THEN %6 ELSE %5 END) ELSE 0 END) END)")
        .arg(p, legacyTextualSql(alias), type, cents("debt_amount"), cents("amount"), cents("paid_amount"));
}

QString CustomerLedgerFigures::coreTaggedRefundSql(const QString& alias) {
    const QString p = figuresPrefix(alias);
    // Needs both marks. The type is compared in upper case, the description as stored; COALESCE
    // makes a NULL in either a plain no.
    return QStringLiteral("(instr(UPPER(COALESCE(%1entry_type, '')), 'REFUND') > 0 AND instr(COALESCE(%1description, ''), '[ft:total=') > 0)")
        .arg(p);
}

QString CustomerLedgerFigures::coreDebitTypesSql(const QString& alias) {
    // Case and underscores are removed before comparing, so 'manual_debt' and 'ManualDebt' both
    // match 'MANUALDEBT'. A name added to this list must be in upper case without underscores.
    return QStringLiteral("UPPER(REPLACE(%1entry_type, '_', '')) IN ('DEBIT', 'DEBITSALE', 'DEBT', 'MANUALDEBT', 'SALE', 'DEBITADJUSTMENT')")
        .arg(figuresPrefix(alias));
}

// Looks for the tables alone; whether the triggers are current is checked in ensure.
bool CustomerLedgerFigures::present(SqliteConnection& db) {
    const std::optional<FiguresEngine> engine = figuresEngineOf(db);
    if (!engine || !db.tableExists(kFiguresDirtyTable)) return false;
    for (const FigureShape& shape : engine->shapes) {
        if (!db.tableExists(shape.table)) return false;
    }
    return true;
}

bool CustomerLedgerFigures::ready(SqliteConnection& db) {
    if (!present(db)) return false;
    try {
        // With nobody marked this one read is the whole cost, and no write lock is taken.
        if (!db.queryInt64(QStringLiteral("SELECT EXISTS (SELECT 1 FROM %1)").arg(kFiguresDirtyTable)).value_or(0)) return true;
        // Takes the write lock before summing, so no other connection can change the ledger
        // between the read and the new sums.
        SqliteTransaction transaction(db, SqliteTransaction::Mode::Immediate);
        figuresResum(db, *figuresEngineOf(db), true);
        transaction.commit();
        return true;
    } catch (const std::exception& error) {
        // A file this connection cannot write (read only, or held): the readers sum the ledger.
        qWarning().noquote() << "[CustomerLedgerFigures] marked customers not summed again:" << error.what();
        return false;
    }
}

// Treats payments as settling the oldest debts first, so what is still owed is made up of the
// newest ones. With debts of 10000, 5000 and 3000 on days 1, 2 and 3 and 6000 owed, day 3 reaches
// 3000 and day 2 reaches 8000: the answer lies in day 2. Nothing owed, no ledger or no debt gives
// nullopt.
std::optional<SqliteValue> CustomerLedgerFigures::oldestUnpaidDebtAt(SqliteConnection& db, const QString& customerId,
                                                                   std::int64_t owedCents) {
    if (owedCents <= 0) return std::nullopt;
    const std::optional<FiguresEngine> engine = figuresEngineOf(db);
    if (!engine) return std::nullopt;
    // The days newest first until their debts reach what is owed; the oldest unpaid debt is in
    // the day that reaches it, or the oldest day when none does.
    std::int64_t newer = 0;
    std::int64_t beforeDay = 0;
    std::optional<SqliteValue> day;
    {
        // Days whose ledger rows carry no debt have a group here too, hence the filter. SQLite
        // orders text above numbers, so the day -1 comes last.
        SqliteStatement days = db.prepare(QStringLiteral("SELECT day, debt_cents FROM customer_ledger_days WHERE customer_id = ? "
                                                         "AND debt_cents > 0 ORDER BY day DESC"));
        days.bind(1, customerId);
        while (newer < owedCents && days.step()) {
            day = days.columnValue(0);
            // What the days newer than this one add up to; 3000 in the example above.
            beforeDay = newer;
            newer += days.columnInt64(1);
        }
    }
    // The walk adds the chosen day's rows one by one, so that day's sum must be out of the total
    // first.
    newer = beforeDay;
    if (!day) return std::nullopt;
    // Then that day's rows newest first, after every newer day's debts.
    std::optional<QString> textBound;
    std::optional<std::int64_t> timeBound;
    if (const auto* text = std::get_if<QString>(&*day)) {
        // Appends the highest Unicode code point: the bound sorts after each time that starts with
        // this date and before the next date.
        textBound = *text + QChar(0xDBFF) + QChar(0xDFFF);
    } else if (const auto* number = std::get_if<std::int64_t>(&*day); number && *number >= 0) {
        // The first millisecond of the next day, exclusive: day 19675 gives 1700006400000.
        timeBound = (*number + 1) * 86400000LL;
    } else {
        // The rows without a time come last: walked from the newest.
        newer = 0;
    }
    // The bound leaves out the newer days already counted. The day of rows without a time gets
    // none, as NULL < ? is never true. Ordering by id as well settles which of two rows with the
    // same time comes first.
    SqliteStatement walk = db.prepare(QStringLiteral("SELECT created_at, %1 FROM %2 WHERE customer_id = ?%3 ORDER BY created_at DESC, id DESC")
                                          .arg(engine->debtCents(QString()), engine->debtSource,
                                               textBound || timeBound ? QStringLiteral(" AND created_at < ?") : QString()));
    walk.bind(1, customerId);
    if (textBound) walk.bind(2, *textBound);
    if (timeBound) walk.bind(2, *timeBound);
    std::optional<SqliteValue> oldest;
    while (newer < owedCents && walk.step()) {
        const std::int64_t debt = walk.columnInt64(1);
        if (debt <= 0) continue;
        // Holds the last debt visited: the one that reaches the owed sum, or the oldest debt of
        // all when none does.
        oldest = walk.columnValue(0);
        newer += debt;
    }
    return oldest;
}

// True means that the sums were built anew. False covers three cases: nothing to do, no ledger
// table, or a failure that was rolled back and logged.
bool CustomerLedgerFigures::ensure(SqliteConnection& db) {
    try {
        const std::optional<FiguresEngine> engine = figuresEngineOf(db);
        if (!engine) return false;
        // Tables, triggers and sums are committed together, so a failure halfway leaves the file
        // as it was.
        SqliteTransaction transaction(db, SqliteTransaction::Mode::Immediate);
        bool isStale = !db.tableExists(kFiguresDirtyTable);
        for (const FigureShape& shape : engine->shapes) {
            // A table of an older shape is made again.
            if (db.tableExists(shape.table) && !figuresHasColumn(db, shape.table, shape.values.back().name)) {
                // CREATE TABLE IF NOT EXISTS would keep the old columns. Dropping the table also
                // makes the next line see it as missing and ask for a full re-sum.
                db.exec(QStringLiteral("DROP TABLE ") + shape.table);
            }
            // Has to be asked before the table is created; afterwards the answer would be yes each
            // time.
            isStale = isStale || !db.tableExists(shape.table);
            db.exec(figuresTableSql(shape));
        }
        db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (customer_id TEXT PRIMARY KEY NOT NULL)").arg(kFiguresDirtyTable));
        // A trigger missing or not ours means writes the figures never saw.
        for (const auto& [name, sql] : figuresTriggers(*engine)) {
            // SQLite stores the text of the CREATE statement, so equal text means the same
            // trigger. Any edit to the generated SQL, even of spacing, therefore replaces the
            // trigger and sums the whole ledger again at the next ensure.
            if (db.queryText(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?"), {name}) == sql) continue;
            db.exec(QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(name));
            db.exec(sql);
            isStale = true;
        }
        if (isStale) figuresResum(db, *engine, false);
        transaction.commit();
        return isStale;
    } catch (const std::exception& error) {
        qWarning().noquote() << "[CustomerLedgerFigures] not in place:" << error.what();
        return false;
    }
}

}  // namespace korvala
