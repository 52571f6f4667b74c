/*
 * Sets up the per-day report tables and the triggers that note which days have changed. ensure
 * tells the engine from the columns of sales, creates what is missing and compares each trigger's
 * stored text with the one built here. When something was missing or different, it empties the
 * figures and lists the days in report_days_rebuild. No figures are computed here: the dirty and
 * rebuild tables are work lists. Triggers and rebuild lists both get their day from daySql, so the
 * same time gives the same key in each.
 */
#include "infrastructure/database/report_days.h"

#include <QDebug>
#include <QStringList>
#include <functional>
#include <utility>
#include <vector>

#include "platform/sqlite.h"

namespace korvala {
namespace {

// CREATE TABLE IF NOT EXISTS does not alter a table that is there. A column added here must also
// become kReportDaysNewestColumn, or existing files keep the old shape.
const QString kReportDaysTable = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS report_days (day TEXT PRIMARY KEY NOT NULL, matched INTEGER NOT NULL DEFAULT 0, "
    "sales INTEGER NOT NULL DEFAULT 0, total_cents INTEGER NOT NULL DEFAULT 0, paid_cents INTEGER NOT NULL DEFAULT 0, "
    "debt_cents INTEGER NOT NULL DEFAULT 0, card_cents INTEGER NOT NULL DEFAULT 0, ledger_rows INTEGER NOT NULL DEFAULT 0, "
    "ledger_sales INTEGER NOT NULL DEFAULT 0, ledger_debit_cents INTEGER NOT NULL DEFAULT 0, "
    "ledger_credit_cents INTEGER NOT NULL DEFAULT 0, counter_cents INTEGER NOT NULL DEFAULT 0, "
    "refunds INTEGER NOT NULL DEFAULT 0, refunded_cents INTEGER NOT NULL DEFAULT 0, "
    "refund_cash_cents INTEGER NOT NULL DEFAULT 0, refund_card_cents INTEGER NOT NULL DEFAULT 0, "
    "refund_other_cents INTEGER NOT NULL DEFAULT 0)");
// The newest column of `report_days`: a table without it is an older shape, made again.
const QString kReportDaysNewestColumn = QStringLiteral("refund_other_cents");
// Line sums stay fractional kuruş (a discount spread over the lines) until a period rounds them.
const QString kReportDayProductsTable = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS report_day_products (day TEXT NOT NULL, product_id TEXT NOT NULL, name TEXT NOT NULL, "
    "category TEXT NOT NULL, quantity REAL NOT NULL DEFAULT 0, cents REAL NOT NULL DEFAULT 0, "
    "unit_cents REAL NOT NULL DEFAULT 0, lines INTEGER NOT NULL DEFAULT 0, PRIMARY KEY (day, product_id))");
const QString kReportDayCategoriesTable = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS report_day_categories (day TEXT NOT NULL, category TEXT NOT NULL, "
    "cents REAL NOT NULL DEFAULT 0, sources INTEGER NOT NULL DEFAULT 0, PRIMARY KEY (day, category))");
// With the day as primary key, a day changed many times is still one row of work.
const QString kReportDaysDirtyTable =
    QStringLiteral("CREATE TABLE IF NOT EXISTS report_days_dirty (day TEXT PRIMARY KEY NOT NULL)");
const QString kReportDaysDirtyProductsTable = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS report_days_dirty_products (product_id TEXT PRIMARY KEY NOT NULL)");
// The days whose rows the open found missing or stale: the start's worker works them out.
const QString kReportDaysRebuildTable =
    QStringLiteral("CREATE TABLE IF NOT EXISTS report_days_rebuild (day TEXT PRIMARY KEY NOT NULL)");
// Used to notice a missing table. A new table belongs both here and in the creation loop of
// ensure.
const QStringList kReportDayTables{QStringLiteral("report_days"), QStringLiteral("report_day_products"),
                                   QStringLiteral("report_day_categories"), QStringLiteral("report_days_dirty"),
                                   QStringLiteral("report_days_dirty_products"), QStringLiteral("report_days_rebuild")};

// A trigger's own conflict clause gives way to that of the statement that fired it (a pull's
// "INSERT OR ABORT"), so a mark already there is skipped rather than ignored.
QString reportDaysMarkSql(const QString& table, const QString& column, const QString& valuesSql) {
    // The inner query must name its result x. NULL days are dropped because the target column is
    // NOT NULL, and DISTINCT keeps one statement from inserting the same value twice. The closing
    // semicolon lets several marks be joined into one trigger body.
    return QStringLiteral("INSERT INTO %1 (%2) SELECT DISTINCT x FROM (%3) WHERE x IS NOT NULL "
                          "AND NOT EXISTS (SELECT 1 FROM %1 WHERE %2 = x);")
        .arg(table, column, valuesSql);
}

QString reportDaysMarkDay(const QString& column) {
    return reportDaysMarkSql(QStringLiteral("report_days_dirty"), QStringLiteral("day"),
                             QStringLiteral("SELECT %1 AS x").arg(ReportDays::daySql(column)));
}

// The first of the three times that is not NULL decides. An order without a delivery date
// therefore moves to another day when updated_at changes, and the update trigger marks the old and
// the new day.
QString reportDaysOrderDaySql(const QString& row) {
    return QStringLiteral("COALESCE(%1.actual_delivery_date, %1.updated_at, %1.created_at)").arg(row);
}

// The day of the sale a row points at.
QString reportDaysMarkSaleDay(const QString& saleId) {
    // Looks the sale up when the trigger runs. If the sale is already deleted, the SELECT gives no
    // row and nothing is marked here; the delete trigger on sales marks that day from the old row.
    return reportDaysMarkSql(QStringLiteral("report_days_dirty"), QStringLiteral("day"),
                             QStringLiteral("SELECT %1 AS x FROM sales s WHERE s.id = %2").arg(ReportDays::daySql(QStringLiteral("s.created_at")), saleId));
}

QString reportDaysMarkRefundDay(const QString& refundId) {
    return reportDaysMarkSql(QStringLiteral("report_days_dirty"), QStringLiteral("day"),
                             QStringLiteral("SELECT %1 AS x FROM refunds r WHERE r.id = %2").arg(ReportDays::daySql(QStringLiteral("r.created_at")), refundId));
}

QString reportDaysMarkOrderDay(const QString& orderId) {
    return reportDaysMarkSql(QStringLiteral("report_days_dirty"), QStringLiteral("day"),
                             QStringLiteral("SELECT %1 AS x FROM orders o WHERE o.id = %2")
                                 .arg(ReportDays::daySql(reportDaysOrderDaySql(QStringLiteral("o"))), orderId));
}

// A product's name and category show on every day its lines count on; the report repository
// finds those days when it next reads, so no trigger here reads a table another may drop.
QString reportDaysMarkProduct(const QString& productId) {
    return reportDaysMarkSql(QStringLiteral("report_days_dirty_products"), QStringLiteral("product_id"),
                             QStringLiteral("SELECT %1 AS x").arg(productId));
}

// One watched table. marks gets "OLD" or "NEW" and returns one or more complete statements for
// that row; tag is the part of the trigger name that stands for the table. The two update fields
// narrow the update trigger only, inserts and deletes always mark.
struct ReportDaysWatch {
    QString table;
    QString tag;
    std::function<QString(const QString&)> marks;
    QString updateOf;    // "OF a, b" or empty for any column
    QString updateWhen;  // a WHEN condition of the update, or empty
};

// Name and text of every trigger: an insert marks the new row's days, a delete the old row's,
// an update both.
std::vector<std::pair<QString, QString>> reportDaysTriggers(SqliteConnection& db, bool isCore) {
    // The engines name the product's category column differently, and a trigger naming a column
    // that products lacks could not work.
    const QString categoryColumn = isCore ? QStringLiteral("category_id") : QStringLiteral("category");
    std::vector<ReportDaysWatch> watches{
        {QStringLiteral("sales"), QStringLiteral("sales"), [](const QString& row) { return reportDaysMarkDay(row + QStringLiteral(".created_at")); }, {}, {}},
        {QStringLiteral("sale_items"), QStringLiteral("sale_items"),
         [](const QString& row) { return reportDaysMarkSaleDay(row + QStringLiteral(".sale_id")); }, {}, {}},
        {QStringLiteral("orders"), QStringLiteral("orders"), [](const QString& row) { return reportDaysMarkDay(reportDaysOrderDaySql(row)); }, {}, {}},
        {QStringLiteral("order_items"), QStringLiteral("order_items"),
         [](const QString& row) { return reportDaysMarkOrderDay(row + QStringLiteral(".order_id")); }, {}, {}},
        {QStringLiteral("products"), QStringLiteral("products"), [](const QString& row) { return reportDaysMarkProduct(row + QStringLiteral(".id")); },
         QStringLiteral("OF name, %1").arg(categoryColumn),
         QStringLiteral("NEW.name IS NOT OLD.name OR NEW.%1 IS NOT OLD.%1").arg(categoryColumn)},
        // A category's name shows on every day: all of them are worked out again.
        {QStringLiteral("categories"), QStringLiteral("categories"),
         [](const QString&) {
             // Takes the days from report_days itself, whichever category changed, so a day
             // without a row there gets no mark.
             return reportDaysMarkSql(QStringLiteral("report_days_dirty"), QStringLiteral("day"), QStringLiteral("SELECT day AS x FROM report_days"));
         },
         QStringLiteral("OF name"), QStringLiteral("NEW.name IS NOT OLD.name")},
    };
    if (isCore) {
        watches.push_back({QStringLiteral("sale_payments"), QStringLiteral("payments"),
                           [](const QString& row) { return reportDaysMarkSaleDay(row + QStringLiteral(".sale_id")); }, {}, {}});
        // An order's refund paid back is a ledger row of its own day.
        watches.push_back({QStringLiteral("ledger_entries"), QStringLiteral("ledger"),
                           [](const QString& row) { return reportDaysMarkDay(row + QStringLiteral(".created_at")); }, {}, {}});
    } else {
        // A refund and its lines count on the refund's own day.
        watches.push_back({QStringLiteral("refunds"), QStringLiteral("refunds"),
                           [](const QString& row) { return reportDaysMarkDay(row + QStringLiteral(".created_at")); }, {}, {}});
        watches.push_back({QStringLiteral("refund_items"), QStringLiteral("refund_items"),
                           [](const QString& row) { return reportDaysMarkRefundDay(row + QStringLiteral(".refund_id")); }, {}, {}});
        // A ledger row counts on its own day; a mixed sale's breakdown, on its sale's.
        watches.push_back({QStringLiteral("financial_transactions"), QStringLiteral("ledger"),
                           [](const QString& row) {
                               // Two statements in one body. If reference_id matches no sale, the
                               // second one finds no row and only the ledger row's own day is
                               // marked.
                               return reportDaysMarkDay(row + QStringLiteral(".created_at")) + reportDaysMarkSaleDay(row + QStringLiteral(".reference_id"));
                           },
                           {}, {}});
    }
    std::vector<std::pair<QString, QString>> triggers;
    for (const ReportDaysWatch& watch : watches) {
        // A trigger cannot be created on a missing table. If the table appears later, the next
        // ensure finds its triggers absent, adds them and has the days rebuilt.
        if (!db.tableExists(watch.table)) continue;
        const std::pair<const char*, const char*> events[] = {{"ai", "INSERT"}, {"au", "UPDATE"}, {"ad", "DELETE"}};
        for (const auto& [suffix, event] : events) {
            // The tag "ledger" gives report_days_ledger_ai, report_days_ledger_au and
            // report_days_ledger_ad. Both engines use that tag, each for its own ledger table.
            const QString name = QStringLiteral("report_days_%1_%2").arg(watch.tag, QLatin1String(suffix));
            const bool isUpdate = QLatin1String(event) == QLatin1String("UPDATE");
            QString body;
            // A sale moved from Monday to Tuesday needs both marks: Monday's figures still contain
            // it and Tuesday's do not yet.
            if (QLatin1String(event) != QLatin1String("INSERT")) body += watch.marks(QStringLiteral("OLD"));
            if (QLatin1String(event) != QLatin1String("DELETE")) body += watch.marks(QStringLiteral("NEW"));
            // The clauses must come in SQLite's order. For legacy products the update trigger
            // starts CREATE TRIGGER report_days_products_au AFTER UPDATE OF name, category ON
            // products WHEN, followed by the comparison of old and new values, so saving a product
            // with the same name and category marks nothing.
            QString head = QStringLiteral("CREATE TRIGGER %1 AFTER %2").arg(name, QLatin1String(event));
            if (isUpdate && !watch.updateOf.isEmpty()) head += QLatin1Char(' ') + watch.updateOf;
            head += QStringLiteral(" ON ") + watch.table;
            if (isUpdate && !watch.updateWhen.isEmpty()) head += QStringLiteral(" WHEN ") + watch.updateWhen;
            // ensure compares this whole text with the stored one. Any change of wording, even a
            // space, replaces the trigger and sends every day to the rebuild on the next open.
            triggers.emplace_back(name, head + QStringLiteral(" BEGIN ") + body + QStringLiteral(" END"));
        }
    }
    return triggers;
}

bool reportDaysHasColumn(SqliteConnection& db, const QString& table, const QString& column) {
    return db.queryInt64(QStringLiteral("SELECT COUNT(*) FROM pragma_table_info(?) WHERE name = ?"), {table, column}).value_or(0) != 0;
}

}  // namespace

// Integers are milliseconds since the epoch, so 7200000 becomes 7200 seconds before the shift to
// local time. Text ending in Z is UTC: 22:30 in a zone three hours ahead is 01:30 and counts on
// the next day. Other text is taken as local and cut to its first ten characters, which leaves
// NULL as NULL. The %Z is a LIKE pattern; QString::arg does not treat it as a place to fill.
QString ReportDays::daySql(const QString& column) {
    return QStringLiteral(
               "CASE WHEN typeof(%1) = 'integer' THEN substr(datetime(%1 / 1000, 'unixepoch', 'localtime'), 1, 10) "
               "WHEN %1 LIKE '%Z' THEN substr(datetime(%1, 'localtime'), 1, 10) ELSE substr(%1, 1, 10) END")
        .arg(column);
}

bool ReportDays::ensure(SqliteConnection& db) {
    try {
        // False covers several outcomes: the needed tables are absent, everything was already in
        // place, or a step failed.
        if (!db.tableExists(QStringLiteral("sales"))) return false;
        // Only the presence of total_cents in sales decides the engine, and with it the category
        // column, the ledger table and the source of refunds below.
        const bool isCore = reportDaysHasColumn(db, QStringLiteral("sales"), QStringLiteral("total_cents"));
        if (isCore ? !db.tableExists(QStringLiteral("sale_payments")) : !db.tableExists(QStringLiteral("financial_transactions"))) {
            return false;
        }
        // Immediate takes the write lock at once, so no other connection can add a sale between
        // the trigger check and the listing of days.
        SqliteTransaction transaction(db, SqliteTransaction::Mode::Immediate);
        bool isStale = false;
        // Has to come before the check for missing tables: the dropped table then counts as
        // missing and makes the file stale.
        if (db.tableExists(QStringLiteral("report_days")) &&
            !reportDaysHasColumn(db, QStringLiteral("report_days"), kReportDaysNewestColumn)) {
            db.exec(QStringLiteral("DROP TABLE report_days"));
        }
        // Checked before the creation loop, after which no table would be missing any more.
        for (const QString& table : kReportDayTables) isStale = isStale || !db.tableExists(table);
        for (const QString& sql :
             {kReportDaysTable, kReportDayProductsTable, kReportDayCategoriesTable, kReportDaysDirtyTable, kReportDaysDirtyProductsTable,
              kReportDaysRebuildTable}) {
            db.exec(sql);
        }
        // A trigger missing or not ours means writes the rows never saw.
        for (const auto& [name, sql] : reportDaysTriggers(db, isCore)) {
            // A missing trigger reads as no value, which differs from the text too, so both cases
            // go on to the drop and create.
            if (db.queryText(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?"), {name}) == sql) continue;
            db.exec(QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(name));
            db.exec(sql);
            isStale = true;
        }
        if (isStale) {
            // Only the figures are emptied. Marks waiting in the dirty tables stay.
            for (const QString& table : {QStringLiteral("report_days"), QStringLiteral("report_day_products"),
                                         QStringLiteral("report_day_categories")}) {
                db.exec(QStringLiteral("DELETE FROM ") + table);
            }
            // OR IGNORE because the sources below often name the same day, and because days from
            // an earlier open may still be waiting in the list. It also skips a time that daySql
            // turns into NULL.
            db.exec(QStringLiteral("INSERT OR IGNORE INTO report_days_rebuild (day) SELECT DISTINCT %1 FROM sales "
                                   "WHERE created_at IS NOT NULL")
                        .arg(daySql(QStringLiteral("created_at"))));
            if (db.tableExists(QStringLiteral("orders"))) {
                // The NULL test is on the finished day, since it can come from any of three
                // columns.
                db.exec(QStringLiteral("INSERT OR IGNORE INTO report_days_rebuild (day) SELECT d FROM (SELECT DISTINCT %1 AS d FROM orders o) "
                                       "WHERE d IS NOT NULL")
                            .arg(daySql(reportDaysOrderDaySql(QStringLiteral("o")))));
            }
            if (!isCore) {
                // A cancellation counts on its own day, which may be a day without a single sale.
                db.exec(QStringLiteral("INSERT OR IGNORE INTO report_days_rebuild (day) SELECT DISTINCT %1 FROM financial_transactions "
                                       "WHERE created_at IS NOT NULL AND type IN ('sale', 'cancellation')")
                            .arg(daySql(QStringLiteral("created_at"))));
            }
            const QString refundTable = isCore ? QStringLiteral("ledger_entries") : QStringLiteral("refunds");
            if (db.tableExists(refundTable)) {
                // The core engine keeps refunds as ledger rows, so the entry types are filtered,
                // in upper or lower case. The legacy refunds table holds nothing else and needs no
                // filter.
                const QString refundRows = isCore ? QStringLiteral(" AND UPPER(entry_type) IN ('REFUND_CASH', 'REFUND_CARD', 'REFUND')") : QString();
                db.exec(QStringLiteral("INSERT OR IGNORE INTO report_days_rebuild (day) SELECT DISTINCT %1 FROM %2 WHERE created_at IS NOT NULL%3")
                            .arg(daySql(QStringLiteral("created_at")), refundTable, refundRows));
            }
        }
        // Triggers and rebuild list become permanent together. If the application dies before
        // this, the old triggers are still stored and the next open finds the file stale again;
        // triggers committed alone would make it look up to date.
        transaction.commit();
        return isStale;
    } catch (const std::exception& error) {
        qWarning().noquote() << "[ReportDays] not in place:" << error.what();
        return false;
    }
}

}  // namespace korvala
