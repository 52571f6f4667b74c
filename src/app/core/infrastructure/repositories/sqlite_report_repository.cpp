/*
 * Reads the sales reports (totals, daily takings, categories, top products, VAT, debt ageing) from
 * either of two file layouts, told apart by a total_cents column in sales. The summary, daily,
 * category and product reports first call refreshReportDays: on true they read rows worked out
 * beforehand in the report day tables, on false they sum the sale rows themselves, so both routes
 * must follow the same rules. Marked days are worked out again inside that call, while
 * rebuildReportDays works through a separate queue in stretches. Delivered order totals are read
 * live on both routes; VAT and debt ageing do not use the day rows.
 */
#include "infrastructure/repositories/sqlite_report_repository.h"

#include <algorithm>
#include <map>

#include <QDebug>
#include <QSet>

#include "infrastructure/database/db_gateway.h"
#include "core_next/infrastructure/repositories/core_next_repository_support.h"
#include "infrastructure/repositories/end_of_day_reading.h"
#include "infrastructure/repositories/end_of_day_repository.h"
#include "infrastructure/repositories/end_of_day_words.h"

namespace korvala {

using namespace end_of_day;

namespace {

// A range from 1 to 31 March 2024 gives dayKey 2024-03-01 and nextKey 2024-04-01. The key queries
// below test day >= dayKey AND day < nextKey, so the last day of the range counts in full.
DayBounds periodOf(const DateRange& range) { return DayBounds::spanning(range.firstDay(), range.lastDay()); }

// A sale of the period on the core file: refunds stay in the money, out of the count. Statuses
// are compared without case rather than lowered, so no row makes a string of its own.
QString coreSaleFilter(const DayBounds& period, DbArguments& arguments) {
    // The filter appends its values to `arguments` while it builds its text, and question marks
    // are matched by position. Build the parts in the order they stand in the statement, and start
    // a fresh list for a new statement, as a second call on the same list adds the values again.
    return QStringLiteral("COALESCE(s.status, '') COLLATE NOCASE NOT IN ('cancelled', 'iptal') AND ") +
           period.filter(QStringLiteral("s.created_at"), arguments);
}
// Either mark is enough: the status, or a receipt number that starts with REF-. COALESCE keeps the
// test from turning null, and the outer parentheses hold the OR together wherever the text is
// placed.
const QString kCoreRefund =
    QStringLiteral("(COALESCE(s.status, '') = 'refund' COLLATE NOCASE OR COALESCE(s.receipt_no, '') LIKE 'REF-%')");

// A counter sale of the period on the legacy file: no cancellation, refund or deleted row.
QString legacySaleFilter(const DayBounds& period, DbArguments& arguments) {
    // receipt_no needs its own null test because NULL NOT LIKE 'REF-%' is null in SQL, and WHERE
    // drops such a row: sales without a receipt number would vanish from the takings. Legacy
    // refunds are read through fetchRefunds and taken off later, so none may pass here.
    return QStringLiteral("COALESCE(s.status, '') COLLATE NOCASE NOT IN ('cancelled', 'iptal', 'refund') "
                          "AND (s.receipt_no IS NULL OR s.receipt_no NOT LIKE 'REF-%') "
                          "AND COALESCE(s.is_deleted, 0) = 0 AND ") +
           period.filter(QStringLiteral("s.created_at"), arguments);
}

// The legacy ledger's sales and cancellations of a period by local day: the day, whether a sale,
// debit and credit. An order's rows are its delivery's, read with the delivered orders.
QString legacyLedgerDaySalesSql(const DayBounds& period, bool hasOrders, DbArguments& arguments) {
    // Both callers read the result by position: 0 the day, 1 whether a sale, 2 debit, 3 credit. A
    // column moved here must move there too.
    const QString inPeriod = period.filter(QStringLiteral("ft.created_at"), arguments);
    // A statement that names a missing table fails as a whole, so the orders test goes in only
    // when the caller has found that table.
    const QString notOrders =
        hasOrders ? QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM orders o WHERE o.id = ft.reference_id)") : QString();
    // The three texts go in through one arg call, which fills the markers in a single pass.
    // Chained calls would scan the inserted SQL again and could take a percent sign in it for a
    // marker.
    return QStringLiteral("SELECT %1 AS day, ft.type = 'sale', ft.debit, ft.credit FROM v_financial_ledger ft "
                          "WHERE ft.type IN ('sale', 'cancellation') AND %2%3")
        .arg(EndOfDayRepository::sqlDate(QStringLiteral("ft.created_at")), inPeriod, notOrders);
}

MoneyCents nonNegativeCents(MoneyCents amount) { return amount.isNegative() ? MoneyCents::zero : amount; }

// What a legacy sale took by card: all of what was paid on a card sale, the card part of a
// mixed one's breakdown.
MoneyCents legacyCardPart(const QString& method, MoneyCents paid, const std::optional<QString>& metadata) {
    // A sale of 100.00 under a card word gives 100.00, and a karma sale whose breakdown holds
    // 40.00 by card gives 40.00. Anything else gives zero, since callers work cash out as
    // collected less card. The method must come in lower case, as the two mixed words are compared
    // exactly.
    if (isCardWord(method)) return paid;
    if (method == QLatin1String("karma") || method == QLatin1String("mixed")) return readPaymentBreakdown(metadata).card;
    return MoneyCents::zero;
}

// One local day's sums while rows are being read, held in maps under a yyyy-MM-dd key. `debt` is
// what that day's sales left unpaid at the time, not what is owed today.
struct DayFigures {
    MoneyCents total;
    int count = 0;
    MoneyCents debt;
};

// An empty name and one of blanks alone get the same label, so a row of the ageing report always
// has something to show.
QString nameOrUnknown(const SqliteValue& value) {
    const QString name = textOf(value).trimmed();
    return name.isEmpty() ? QStringLiteral("Bilinmeyen") : name;
}

// A part of a debt of `ageDays`; a future entry counts as new.
void addAged(DebtAgingRow& row, std::int64_t ageDays, MoneyCents part) {
    // The upper bounds belong to their bucket: 30 days goes to days0to30, 31 to days31to60, 90 to
    // days61to90 and 91 to over90Days. The chained conditional yields a reference, so the sum on
    // the next line is written into the row itself.
    MoneyCents& bucket = ageDays <= 30 ? row.days0to30 : ageDays <= 60 ? row.days31to60 : ageDays <= 90 ? row.days61to90 : row.over90Days;
    bucket = bucket + part;
}

// Integer division cuts towards zero, so negative spans are handled apart to round down. One
// millisecond into the future gives -((1 + 86,399,999) / 86,400,000) = -1, while 36 hours in the
// past gives 1.
std::int64_t wholeDaysBetween(const Timestamp& from, const Timestamp& to) {
    const std::int64_t millis = to.epochMilliseconds() - from.epochMilliseconds();
    return millis >= 0 ? millis / 86'400'000 : -((-millis + 86'399'999) / 86'400'000);
}

// The day in the period, from 0, of an instant in milliseconds inside it, by the local midnights
// reckoned here: integer steps over each run of 24-hour days, so no row asks for its local time.
// A day of another length (a clock change) is a run of its own.
QString reportDayIndexSql(const QString& column, QDate firstDay, const DayBounds& period, DbArguments& arguments) {
    constexpr std::int64_t kDayMs = 86'400'000;
    struct Run {
        std::int64_t startMs;
        std::int64_t firstIndex;
        bool isWholeDays;
    };
    // With 24-hour days 0 to 2, a 23-hour day 3 and 24-hour days after it, three runs come out:
    // one from index 0, one for day 3 alone and one from index 4.
    std::vector<Run> runs;
    // `firstDay` must be the local day that begins at period.startMs. Index 0 stands for it, and
    // the callers add the index to that same date to get the day back.
    std::int64_t midnight = period.startMs;
    for (std::int64_t index = 0; midnight < period.endMs; ++index) {
        const std::int64_t next = core_repo::localMidnight(firstDay.addDays(index + 1)).epochMilliseconds();
        const bool isWholeDay = next - midnight == kDayMs;
        // A run begins at the first day, at a day that is not 24 hours long and at the day after
        // such a one. Inside a whole-day run each midnight therefore lies an exact multiple of
        // kDayMs after the run's start, which the division below relies on.
        if (runs.empty() || !isWholeDay || !runs.back().isWholeDays) runs.push_back({midnight, index, isWholeDay});
        midnight = next;
    }
    // An empty period makes no run, and a CASE without a WHEN is not valid SQL.
    if (runs.empty()) return QStringLiteral("NULL");
    QString sql = QStringLiteral("CASE");
    // Runs are written latest first because CASE takes the first branch that holds, and an instant
    // in the last run is also past the starts of the earlier ones. An instant 2.5 days into a run
    // that begins at index 4 gives 4 + 216,000,000 / 86,400,000 = 6.
    for (std::size_t i = runs.size(); i-- > 0;) {
        const Run& run = runs[i];
        sql += QStringLiteral(" WHEN %1 >= ? THEN ?").arg(column);
        // Values are added as their question marks appear: the start, the index, then the start
        // once more for a whole-day run. Another order would shift the values that follow.
        arguments.insert(arguments.end(), {run.startMs, run.firstIndex});
        if (run.isWholeDays) {
            sql += QStringLiteral(" + (%1 - ?) / %2").arg(column).arg(kDayMs);
            arguments.push_back(run.startMs);
        }
    }
    return sql + QStringLiteral(" END");
}

// The map is sorted by its yyyy-MM-dd keys, so the days come out in date order. A key that is no
// date is left out rather than given a made-up day.
std::vector<DailyRevenue> dailyOf(const std::map<QString, DayFigures>& days) {
    std::vector<DailyRevenue> result;
    for (const auto& [key, figures] : days) {
        const QDate day = QDate::fromString(key, QStringLiteral("yyyy-MM-dd"));
        if (!day.isValid()) continue;
        result.push_back({Timestamp::fromLocal(day.year(), day.month(), day.day()), figures.total, figures.count,
                          figures.debt});
    }
    return result;
}

}  // namespace

SqliteReportRepository::SqliteReportRepository(DbGateway& gateway, const Clock& clock)
    : gateway_(gateway), clock_(clock) {}

bool SqliteReportRepository::isCoreNextSchema() {
    if (coreSchema_) return *coreSchema_;
    const DbRows columns = gateway_.rawQuery(QStringLiteral("PRAGMA table_info(sales)"));
    const bool core = std::any_of(columns.begin(), columns.end(), [](const SqliteRow& row) {
        return row.textOr(QStringLiteral("name")) == QLatin1String("total_cents");
    });
    if (!columns.empty()) coreSchema_ = core;
    return core;
}

// The type is not tested, so the ledger is found whether it is a table or a view.
// hasReportDayTables is stricter and accepts tables alone.
bool SqliteReportRepository::hasObject(const QString& name) {
    return !gateway_.rawQuery(QStringLiteral("SELECT 1 FROM sqlite_master WHERE name = ? LIMIT 1"), {name}).empty();
}

// Both tables must be there because the refund queries join them. On the core file the answer is
// false, as its refund receipts are sale rows and their lines already come with the sale lines.
bool SqliteReportRepository::hasLegacyRefundLines() {
    return !isCoreNextSchema() && hasObject(QStringLiteral("refund_items")) && hasObject(QStringLiteral("refunds"));
}

bool SqliteReportRepository::customersHaveColumn(const QString& column) {
    const DbRows columns = gateway_.rawQuery(QStringLiteral("PRAGMA table_info(customers)"));
    return std::any_of(columns.begin(), columns.end(),
                       [&column](const SqliteRow& row) { return row.textOr(QStringLiteral("name")) == column; });
}

// Takes the counter figures from one of two routes, then adds the delivered orders, which
// report_days does not hold. A legacy example in lira: sales 1000, collected 900 with 300 of it by
// card, refunds 50 cash and 30 card, delivered orders 200 with cashToday 200. Turnover is 1000 +
// 200 - 80 = 1120, collected 900 - 80 + 200 = 1020, card 300 - 30 = 270 and cash 750.
ReportSummary SqliteReportRepository::getSummary(const DateRange& range) {
    const DayBounds period = periodOf(range);
    const bool core = isCoreNextSchema();
    EndOfDayRepository reading(gateway_, nullptr, clock_);
    ReportSummary summary;
    RefundDataResult refunds;
    MoneyCents counterSales;
    if (refreshReportDays()) {
        // summaryFromDays writes `refunds` and `counterSales` besides its result, so both branches
        // leave behind what the steps below need.
        summary = summaryFromDays(period, refunds, counterSales);
    } else {
        summary = core ? coreSummary(period) : legacySummary(period);
        refunds = reading.fetchRefunds(period);
        if (core) counterSales = reading.fetchTotals(period).revenue;
    }
    // The turnover as the end of day reads each day: the counter sales less their refunds, and
    // the orders delivered in the period with what was paid and is still owed on them.
    // A legacy period keeps its own sales base (the ledger's where it holds them).
    const OrderBreakdown orders = reading.fetchOrderBreakdown(period);
    // A core totalRevenue also sums the refund receipts' rows, and refunds come off on the next
    // line. The core turnover therefore starts from counterSales; starting from totalRevenue would
    // take the refunds in twice.
    const MoneyCents sales = core ? counterSales : summary.totalRevenue;
    // Refunds of the third kind lower the turnover here, but they are not taken off what was
    // collected: the legacy step below subtracts just the cash and card ones.
    summary.totalRevenue = sales + orders.deliveredTotal - (refunds.cashRefunds + refunds.cardRefunds + refunds.otherRefunds);
    summary.totalSales += orders.deliveredCount;
    summary.totalDebt = summary.totalDebt + orders.openDebt;
    // A core refund receipt is a sale row of its own, already in the takings; a legacy refund is not.
    if (!core) {
        summary.totalCollected = nonNegativeCents(summary.totalCollected - refunds.cashRefunds - refunds.cardRefunds);
        summary.cardCollected = nonNegativeCents(summary.cardCollected - refunds.cardRefunds);
    }
    summary.totalCollected = summary.totalCollected + orders.priorPaid + orders.cashToday + orders.cardToday;
    // Card is capped at the sum collected and cash is the rest, so the two add up to
    // totalCollected.
    summary.cardCollected = std::min(summary.cardCollected + orders.cardToday, summary.totalCollected);
    summary.cashCollected = nonNegativeCents(summary.totalCollected - summary.cardCollected);
    // Turnover 1120 over 8 sales and orders gives 140. A period without sales would divide by
    // zero, hence the test.
    summary.averageBasket =
        summary.totalSales == 0 ? MoneyCents::zero : MoneyCents::fromLira(summary.totalRevenue.toLira() / summary.totalSales);
    summary.range = range;
    return summary;
}

// Two statements are needed because a join to sale_payments repeats a sale once for each of its
// payments: a sale of 100.00 paid in two parts would be summed as 200.00.
ReportSummary SqliteReportRepository::coreSummary(const DayBounds& period) {
    ReportSummary summary;
    DbArguments arguments;
    const QString where = coreSaleFilter(period, arguments);
    // SUM over no rows is null, which COALESCE turns into 0. The money columns take in the refund
    // receipts' rows, while the sales column adds 0 for each of them.
    const DbRows totals = gateway_.rawQuery(
        QStringLiteral("SELECT COALESCE(SUM(s.total_cents), 0) AS total, COALESCE(SUM(s.paid_cents), 0) AS paid, "
                       "COALESCE(SUM(s.debt_cents), 0) AS debt, COALESCE(SUM(CASE WHEN %1 THEN 0 ELSE 1 END), 0) AS sales "
                       "FROM sales s WHERE %2")
            .arg(kCoreRefund, where),
        arguments);
    if (!totals.empty()) {
        const SqliteRow& row = totals.front();
        summary.totalRevenue = coreCents(row.value(QStringLiteral("total")));
        summary.totalCollected = coreCents(row.value(QStringLiteral("paid")));
        summary.totalDebt = coreCents(row.value(QStringLiteral("debt")));
        summary.totalSales = static_cast<int>(row.int64Or(QStringLiteral("sales"), 0));
    }
    DbArguments paymentArguments;
    const QString paymentWhere = coreSaleFilter(period, paymentArguments);
    // Types are grouped in lower case and the card ones picked out here, so what counts as a card
    // stays decided by isCardWord and not by the SQL. Cash is not read from the payments at all.
    for (const SqliteRow& row :
         gateway_.rawQuery(QStringLiteral("SELECT LOWER(COALESCE(p.payment_type, '')) AS type, SUM(p.amount_cents) AS amount "
                                          "FROM sale_payments p JOIN sales s ON s.id = p.sale_id WHERE %1 GROUP BY 1")
                               .arg(paymentWhere),
                           paymentArguments)) {
        if (isCardWord(row.textOr(QStringLiteral("type")))) {
            summary.cardCollected = summary.cardCollected + coreCents(row.value(QStringLiteral("amount")));
        }
    }
    summary.cashCollected = nonNegativeCents(summary.totalCollected - summary.cardCollected);
    summary.newCustomers = newCustomers(true, period);
    return summary;
}

// Counts active customers whose date falls in the period. The core branch takes created_at, or
// updated_at when there is no such column; with neither it returns 0, as nothing could place a
// customer in the period.
int SqliteReportRepository::newCustomers(bool core, const DayBounds& period) {
    if (!core) {
        DbArguments customerArguments;
        const QString inPeriod = period.filter(QStringLiteral("c.created_at"), customerArguments);
        // The walk-in customer the file is made with has no id: it is nobody the shop added.
        const DbRows counted = gateway_.rawQuery(
            QStringLiteral("SELECT COUNT(*) AS n FROM customers c WHERE c.is_active = 1 AND COALESCE(c.id, '') <> '' AND %1")
                .arg(inPeriod),
            customerArguments);
        return counted.empty() ? 0 : static_cast<int>(counted.front().int64Or(QStringLiteral("n"), 0));
    }
    const QString dateColumn = customersHaveColumn(QStringLiteral("created_at"))   ? QStringLiteral("created_at")
                               : customersHaveColumn(QStringLiteral("updated_at")) ? QStringLiteral("updated_at")
                                                                                   : QString();
    if (dateColumn.isEmpty()) return 0;
    DbArguments customerArguments;
    // A column name cannot be bound as a value, so it is joined into the text. It is one of the
    // two fixed names above.
    const QString inPeriod = period.filter(QStringLiteral("c.") + dateColumn, customerArguments);
    const DbRows counted = gateway_.rawQuery(
        QStringLiteral("SELECT COUNT(*) AS n FROM customers c WHERE c.is_active = 1 AND COALESCE(c.is_deleted, 0) = 0 "
                       "AND COALESCE(c.id, '') <> '' AND %1")
            .arg(inPeriod),
        customerArguments);
    return counted.empty() ? 0 : static_cast<int>(counted.front().int64Or(QStringLiteral("n"), 0));
}

// Sums the sale rows, then the ledger, and lets the ledger replace revenue, collected, debt and
// count together when it holds more sales than cancellations. Three sales and one cancellation
// give 2, so the ledger stands; one of each gives 0, so the sales' own sums stay. The choice is
// made once for the whole period, whereas legacyDaily makes it day by day.
ReportSummary SqliteReportRepository::legacySummary(const DayBounds& period) {
    ReportSummary fromSales;
    DbArguments arguments;
    const QString where = legacySaleFilter(period, arguments);
    // Columns by position: a month's rows are read without a row record each.
    gateway_.rawQueryEach(
        QStringLiteral("SELECT s.total_amount, s.paid_amount, LOWER(COALESCE(s.payment_method, 'cash')) AS method, "
                       "CASE WHEN LOWER(COALESCE(s.payment_method, 'cash')) IN ('karma', 'mixed') THEN (SELECT ft.metadata "
                       "FROM financial_transactions ft WHERE ft.reference_id = s.id AND ft.type = 'sale' LIMIT 1) END "
                       "AS metadata FROM sales s WHERE %1")
            .arg(where),
        arguments, [&](const SqliteStatement& row) {
            // Each amount becomes whole kuruş before it is added, so a long period does not gather
            // the drift of summing lira as floating point.
            const MoneyCents total = legacyCents(row.columnValue(0));
            const MoneyCents paid = legacyCents(row.columnValue(1));
            fromSales.totalRevenue = fromSales.totalRevenue + total;
            fromSales.totalCollected = fromSales.totalCollected + paid;
            fromSales.totalDebt = fromSales.totalDebt + (total - paid);
            const QString method = row.columnText(2);
            // Only a mixed sale's breakdown is read (the query looks it up for no other).
            const bool isMixed = method == QLatin1String("karma") || method == QLatin1String("mixed");
            fromSales.cardCollected = fromSales.cardCollected +
                                      legacyCardPart(method, paid, isMixed ? optionalText(row.columnValue(3)) : std::nullopt);
            ++fromSales.totalSales;
        });

    ReportSummary summary = fromSales;
    if (hasObject(QStringLiteral("v_financial_ledger"))) {
        DbArguments ledgerArguments;
        const QString inPeriod = period.filter(QStringLiteral("ft.created_at"), ledgerArguments);
        ReportSummary fromLedger;
        int ledgerCount = 0;
        // An order's rows are its delivery's, read with the delivered orders.
        const QString notOrders = hasObject(QStringLiteral("orders"))
                                      ? QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM orders o WHERE o.id = ft.reference_id)")
                                      : QString();
        gateway_.rawQueryEach(
            QStringLiteral("SELECT ft.type = 'sale', ft.debit, ft.credit FROM v_financial_ledger ft "
                           "WHERE ft.type IN ('sale', 'cancellation') AND %1%2")
                .arg(inPeriod, notOrders),
            ledgerArguments, [&](const SqliteStatement& row) {
                const MoneyCents debit = legacyCents(row.columnValue(1));
                const MoneyCents credit = legacyCents(row.columnValue(2));
                fromLedger.totalRevenue = fromLedger.totalRevenue + debit;
                fromLedger.totalCollected = fromLedger.totalCollected + credit;
                fromLedger.totalDebt = fromLedger.totalDebt + (debit - credit);
                // Column 0 is the SQL comparison with 'sale', which SQLite gives as 1 or 0. A
                // cancellation's debit and credit are added as they are stored; only the count is
                // turned round.
                ledgerCount += row.columnInt64(0) == 1 ? 1 : -1;
            });
        if (ledgerCount > 0) {
            summary.totalRevenue = fromLedger.totalRevenue;
            summary.totalCollected = fromLedger.totalCollected;
            summary.totalDebt = fromLedger.totalDebt;
            summary.totalSales = ledgerCount;
        }
    }
    // Card as the sales say, the rest of what was collected in cash, so both files agree.
    summary.cardCollected = std::min(fromSales.cardCollected, summary.totalCollected);
    // If the sales say 80.00 by card but the ledger 50.00 collected, card has just been cut to
    // 50.00 and cash becomes zero.
    summary.cashCollected = nonNegativeCents(summary.totalCollected - summary.cardCollected);
    summary.newCustomers = newCustomers(false, period);
    return summary;
}

// Sales, refunds and deliveries of one local day meet in one map entry, and the map's order makes
// the result run by date. A day with none of the three has no entry, so callers must not expect
// one record per calendar day.
std::vector<DailyRevenue> SqliteReportRepository::getDailyRevenue(const DateRange& range) {
    const DayBounds period = periodOf(range);
    std::map<QString, DailyRevenue> days;
    // Finds the day or starts it: a refund or a delivery can fall on a day without a counter sale.
    // The date is set on each call because a new entry does not carry one yet.
    const auto dayOf = [&days](Timestamp at) -> DailyRevenue& {
        DailyRevenue& day = days[at.toLocalDate()];
        const QDate date = QDate::fromString(at.toLocalDate(), Qt::ISODate);
        day.date = Timestamp::fromLocal(date.year(), date.month(), date.day());
        return day;
    };
    EndOfDayRepository reading(gateway_, nullptr, clock_);
    if (refreshReportDays()) {
        // These days come with their refunds already taken off, which is why the subtraction
        // stands in the other branch and not after both.
        for (DailyRevenue& day : dailyFromDays(period)) days[day.date.toLocalDate()] = day;
    } else {
        for (DailyRevenue& day : isCoreNextSchema() ? coreDaily(period, range.firstDay()) : legacyDaily(period)) {
            days[day.date.toLocalDate()] = day;
        }
        // Each day as the end of day reads it: its refunds come off.
        for (const DailyMovementLine& refund : reading.fetchRefunds(period).movements) {
            DailyRevenue& day = dayOf(refund.createdAt);
            day.totalAmount = day.totalAmount - refund.amount;
        }
    }
    // The orders delivered on a day join it.
    for (const DeliveredOrderLine& order : reading.fetchOrderBreakdown(period).deliveredOrders) {
        // Without a delivery time the order cannot be placed on a day, so the daily figures leave
        // it out.
        if (!order.deliveredAt) continue;
        DailyRevenue& day = dayOf(*order.deliveredAt);
        day.totalAmount = day.totalAmount + order.total;
        ++day.count;
        day.debt = day.debt + order.openDebt;
    }
    std::vector<DailyRevenue> result;
    for (auto& [key, day] : days) result.push_back(day);
    return result;
}

// SQL sums by day, so a long period comes back as a few rows instead of one per sale. Refund
// receipts add nothing to the total or the count, because getDailyRevenue takes the refunds off
// itself.
std::vector<DailyRevenue> SqliteReportRepository::coreDaily(const DayBounds& period, QDate firstDay) {
    DbArguments arguments;
    // The index text stands before the filter in the statement, so its values must go into
    // `arguments` first. GROUP BY 1 refers to the column by position; repeating the expression
    // there would need its values a second time.
    const QString dayIndex = reportDayIndexSql(QStringLiteral("s.created_at"), firstDay, period, arguments);
    const QString where = coreSaleFilter(period, arguments);
    std::map<QString, DayFigures> days;
    // Milliseconds come as the day's index in the period, any text time as its day's key.
    for (const SqliteRow& row : gateway_.rawQuery(
             QStringLiteral("SELECT CASE WHEN typeof(s.created_at) = 'integer' THEN %1 ELSE %2 END AS day, "
                            "COALESCE(SUM(CASE WHEN %3 THEN 0 ELSE s.total_cents END), 0) AS total, "
                            "COALESCE(SUM(CASE WHEN %3 THEN 0 ELSE 1 END), 0) AS sales, "
                            "COALESCE(SUM(s.debt_cents), 0) AS debt FROM sales s WHERE %4 GROUP BY 1")
                 .arg(dayIndex, EndOfDayRepository::sqlDate(QStringLiteral("s.created_at")), kCoreRefund, where),
             arguments)) {
        const SqliteValue day = row.value(QStringLiteral("day"));
        const auto* index = std::get_if<std::int64_t>(&day);
        // Index 2 with a first day of 2024-03-01 gives the key 2024-03-03. A day can arrive in two
        // groups, one from integer times and one from text times, which meet under this key; that
        // is why the figures are added and not assigned.
        DayFigures& figures = days[index ? firstDay.addDays(*index).toString(QStringLiteral("yyyy-MM-dd")) : textOf(day)];
        figures.total = figures.total + coreCents(row.value(QStringLiteral("total")));
        figures.count += static_cast<int>(row.int64Or(QStringLiteral("sales"), 0));
        figures.debt = figures.debt + coreCents(row.value(QStringLiteral("debt")));
    }
    return dailyOf(days);
}

// Reads the sales by day, then the ledger by day into a map of its own, and puts the second over
// the first. What a sale left unpaid is reckoned row by row as total less paid.
std::vector<DailyRevenue> SqliteReportRepository::legacyDaily(const DayBounds& period) {
    std::map<QString, DayFigures> days;
    DbArguments arguments;
    const QString where = legacySaleFilter(period, arguments);
    gateway_.rawQueryEach(QStringLiteral("SELECT %1 AS day, s.total_amount, s.paid_amount FROM sales s WHERE %2")
                              .arg(EndOfDayRepository::sqlDate(QStringLiteral("s.created_at")), where),
                          arguments, [&](const SqliteStatement& row) {
                              DayFigures& day = days[row.columnText(0)];
                              const MoneyCents total = legacyCents(row.columnValue(1));
                              day.total = day.total + total;
                              day.debt = day.debt + (total - legacyCents(row.columnValue(2)));
                              ++day.count;
                          });
    if (hasObject(QStringLiteral("v_financial_ledger"))) {
        // A day the ledger holds is told by the ledger.
        std::map<QString, DayFigures> ledger;
        DbArguments ledgerArguments;
        gateway_.rawQueryEach(legacyLedgerDaySalesSql(period, hasObject(QStringLiteral("orders")), ledgerArguments),
                              ledgerArguments, [&](const SqliteStatement& row) {
                                  DayFigures& day = ledger[row.columnText(0)];
                                  const MoneyCents debit = legacyCents(row.columnValue(2));
                                  day.total = day.total + debit;
                                  day.debt = day.debt + (debit - legacyCents(row.columnValue(3)));
                                  day.count += row.columnInt64(1) == 1 ? 1 : -1;
                              });
        // Assigned, not added: the ledger's day takes the place of the sales' day, or the same
        // sales would count twice. Even a single ledger row is enough for that, and days without
        // one keep the sales' figures.
        for (auto& [key, figures] : ledger) days[key] = figures;
    }
    days.erase(QString());
    return dailyOf(days);
}

// One report_days row in the making. Sales and ledger figures stand side by side because the
// readers choose between them by different rules: summaryFromDays asks whether ledgerSales over
// the period is above zero, dailyFromDays whether the day has any ledgerRows. The core path does
// not fill the ledger members, and the legacy path does not fill `counter`.
struct SqliteReportRepository::ReportDayFigures {
    std::int64_t matched = 0;  // the rows the sale filter let through, refunds too
    std::int64_t sales = 0;
    MoneyCents total;
    MoneyCents paid;
    MoneyCents debt;
    MoneyCents card;
    std::int64_t ledgerRows = 0;
    std::int64_t ledgerSales = 0;  // sales less cancellations
    MoneyCents ledgerDebit;
    MoneyCents ledgerCredit;
    MoneyCents counter;  // core: the counter sales, refund receipts left out
    std::int64_t refunds = 0;
    MoneyCents refunded;  // the refunds as listed, by their own day
    // The summary reads these three parts, while the daily list takes off `refunded`.
    MoneyCents refundCash;
    MoneyCents refundCard;
    MoneyCents refundOther;
};

namespace {

// The marked days as spans to work out in one pass each. Days a few apart share a span: a day
// worked out again only costs its own rows.
std::vector<std::pair<QDate, QDate>> reportDaySpans(const std::vector<QDate>& days) {
    // With marks on 1, 20 and 25 January and on 5 March, the gaps of 19 and 5 days join the first
    // three into one span from 1 to 25 January, and 5 March starts another. Days must come in
    // ascending order, since just the end of the last span is compared and moved; both statements
    // passed to workOutReportDays sort by day.
    constexpr qint64 kJoinedGap = 31;
    std::vector<std::pair<QDate, QDate>> spans;
    for (const QDate day : days) {
        if (!spans.empty() && spans.back().second.daysTo(day) <= kJoinedGap) {
            spans.back().second = day;
        } else {
            spans.emplace_back(day, day);
        }
    }
    return spans;
}

}  // namespace

// Decides whether day rows may be used at all. The three source tables of the layout at hand, the
// shared ones and the six report tables must be there as real tables; a view of the same name does
// not pass.
bool SqliteReportRepository::hasReportDayTables() {
    const bool core = isCoreNextSchema();
    // Day rows stand for the tables they come from only while those are all there.
    static const QStringList coreTables{QStringLiteral("sales"), QStringLiteral("sale_items"), QStringLiteral("sale_payments")};
    static const QStringList legacyTables{QStringLiteral("sales"), QStringLiteral("sale_items"), QStringLiteral("financial_transactions")};
    static const QStringList sharedTables{QStringLiteral("orders"), QStringLiteral("order_items"), QStringLiteral("products"),
                                          QStringLiteral("report_days"), QStringLiteral("report_day_products"),
                                          QStringLiteral("report_day_categories"), QStringLiteral("report_days_dirty"),
                                          QStringLiteral("report_days_dirty_products"), QStringLiteral("report_days_rebuild")};
    const QStringList tables = (core ? coreTables : legacyTables) + sharedTables;
    DbArguments names(tables.begin(), tables.end());
    const QString marks = QStringList(QList<QString>(tables.size(), QStringLiteral("?"))).join(QStringLiteral(", "));
    const DbRows present =
        gateway_.rawQuery(QStringLiteral("SELECT COUNT(*) AS n FROM sqlite_master WHERE type = 'table' AND name IN (%1)").arg(marks), names);
    // No name stands twice in the list and table names are unique in a file, so 12 found for 12
    // asked means that none is missing.
    return !present.empty() && present.front().int64Or(QStringLiteral("n"), 0) == tables.size();
}

// Brings the day rows up to date and tells the caller whether to read them. False sends the caller
// to the sale rows, so a file without the tables, with a rebuild pending or with a failed write
// still gives its reports. On true both mark tables were either found empty or have been emptied
// here.
bool SqliteReportRepository::refreshReportDays() {
    if (!hasReportDayTables()) return false;
    // Days the open left for a rebuild are the start's worker's (seconds for a year of sales):
    // until it has worked them out, periods are summed from the rows themselves.
    if (!gateway_.rawQuery(QStringLiteral("SELECT 1 FROM report_days_rebuild LIMIT 1")).empty()) return false;
    // Both mark tables are asked, as a changed product may not have marked any day yet. With no
    // mark in either, the report goes on without writing anything.
    if (gateway_.rawQuery(QStringLiteral("SELECT 1 FROM report_days_dirty UNION ALL SELECT 1 FROM report_days_dirty_products LIMIT 1"))
            .empty()) {
        return true;
    }
    try {
        // Turning product marks into days, working the days out and deleting the marks belong to
        // one transaction: a mark must not go without its day being written, nor a span be left
        // half replaced.
        gateway_.transaction([&] {
            // A product's marks become those of the days its lines count on.
            gateway_.rawInsert(QStringLiteral("INSERT OR IGNORE INTO report_days_dirty (day) SELECT DISTINCT %1 FROM sale_items si "
                                              "JOIN sales s ON s.id = si.sale_id WHERE si.product_id IN "
                                              "(SELECT product_id FROM report_days_dirty_products) AND s.created_at IS NOT NULL")
                                   .arg(EndOfDayRepository::sqlDate(QStringLiteral("s.created_at"))));
            // This day expression must stay the same as the one in deliveredOrderFilter and
            // periodLines. If they differ, a changed product marks one day while its order lines
            // are counted on another. The outer select drops orders that have none of the three
            // dates.
            gateway_.rawInsert(QStringLiteral("INSERT OR IGNORE INTO report_days_dirty (day) SELECT d FROM (SELECT DISTINCT %1 AS d "
                                              "FROM order_items oi JOIN orders o ON o.id = oi.order_id WHERE oi.product_id IN "
                                              "(SELECT product_id FROM report_days_dirty_products)) WHERE d IS NOT NULL")
                                   .arg(EndOfDayRepository::sqlDate(
                                       QStringLiteral("COALESCE(o.actual_delivery_date, o.updated_at, o.created_at)"))));
            if (hasLegacyRefundLines()) {
                gateway_.rawInsert(QStringLiteral("INSERT OR IGNORE INTO report_days_dirty (day) SELECT DISTINCT %1 FROM refund_items ri "
                                                  "JOIN refunds r ON r.id = ri.refund_id WHERE ri.product_id IN "
                                                  "(SELECT product_id FROM report_days_dirty_products) AND r.created_at IS NOT NULL")
                                       .arg(EndOfDayRepository::sqlDate(QStringLiteral("r.created_at"))));
            }
            // The product marks may go only after the inserts above, which look the days up
            // through them. From here on the day marks alone are needed.
            gateway_.rawDelete(QStringLiteral("DELETE FROM report_days_dirty_products"));
            // Runs after the inserts so that its list holds both the days marked directly and
            // those reached through a product.
            workOutReportDays(QStringLiteral("SELECT day FROM report_days_dirty ORDER BY day"));
            gateway_.rawDelete(QStringLiteral("DELETE FROM report_days_dirty"));
        });
    } catch (const SqliteError& error) {
        // A file opened only for reading still shows its periods.
        qWarning().noquote() << "[SqliteReportRepository] report days not refreshed:" << error.message();
        return false;
    }
    return true;
}

// Works the queue in report_days_rebuild down and returns true once it is empty. A stop or an
// error returns false, but the stretches already committed have left the queue, so a later call
// goes on from there. Until the queue is empty, refreshReportDays does not let the day rows be
// read.
bool SqliteReportRepository::rebuildReportDays(const std::function<bool()>& isStopAsked) {
    if (!hasReportDayTables()) return false;
    // A stretch of days a transaction, so that a sale written meanwhile on another connection
    // never waits long for the file, and whoever must copy or swap the file waits one at most.
    static const QString kStretch = QStringLiteral("SELECT day FROM report_days_rebuild ORDER BY day LIMIT 31");
    try {
        while (!gateway_.rawQuery(QStringLiteral("SELECT 1 FROM report_days_rebuild LIMIT 1")).empty()) {
            // Asked between two transactions, so a stop does not cut a stretch in half. An empty
            // function is allowed and means that nobody will ask for a stop.
            if (isStopAsked && isStopAsked()) return false;
            gateway_.transaction([&] {
                workOutReportDays(kStretch);
                // The delete runs the same ordered select as the step before it, inside the same
                // transaction, so the days that leave the queue are the ones just worked out.
                gateway_.rawDelete(QStringLiteral("DELETE FROM report_days_rebuild WHERE day IN (%1)").arg(kStretch));
            });
        }
    } catch (const SqliteError& error) {
        qWarning().noquote() << "[SqliteReportRepository] report days not rebuilt:" << error.message();
        return false;
    }
    return true;
}

// Replaces the rows of the days `daysSql` lists, one span at a time. Unmarked days between two
// marks are deleted and written again too, so figures must be worked out for the whole span. Call
// it inside a transaction, as both callers do: between the delete and the inserts the span has no
// rows.
void SqliteReportRepository::workOutReportDays(const QString& daysSql) {
    const bool core = isCoreNextSchema();
    std::vector<QDate> marked;
    for (const SqliteRow& row : gateway_.rawQuery(daysSql)) {
        const QDate day = QDate::fromString(row.textOr(QStringLiteral("day")), QStringLiteral("yyyy-MM-dd"));
        // A mark that is no date is passed over here, and it still goes with the callers' deletes,
        // so it does not hold up later refreshes.
        if (day.isValid()) marked.push_back(day);
    }
    for (const auto& [first, last] : reportDaySpans(marked)) {
        const DayBounds span = DayBounds::spanning(first, last);
        std::map<QString, ReportDayFigures> days;
        if (core) {
            coreReportDays(span, first, days);
        } else {
            legacyReportDays(span, days);
        }
        // Refunds come after the sales and add to the same map, so a day with refunds alone still
        // gets its row. The lines go into tables of their own and do not touch the map.
        refundReportDays(span, days);
        storeReportDayLines(span);
        gateway_.rawDelete(QStringLiteral("DELETE FROM report_days WHERE day >= ? AND day < ?"), {span.dayKey, span.nextKey});
        for (const auto& [key, day] : days) {
            // Keys are compared as text, which for yyyy-MM-dd is date order. A key outside the
            // span must not be inserted, because the delete above has not cleared that day. A day
            // missing from the map gets no row, and the readers' sums then simply have nothing to
            // add for it.
            if (key < span.dayKey || key >= span.nextKey) continue;
            gateway_.rawInsert(
                QStringLiteral("INSERT INTO report_days (day, matched, sales, total_cents, paid_cents, debt_cents, card_cents, "
                               "ledger_rows, ledger_sales, ledger_debit_cents, ledger_credit_cents, counter_cents, refunds, "
                               "refunded_cents, refund_cash_cents, refund_card_cents, refund_other_cents) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {key, day.matched, day.sales, day.total.value(), day.paid.value(), day.debt.value(), day.card.value(),
                 day.ledgerRows, day.ledgerSales, day.ledgerDebit.value(), day.ledgerCredit.value(), day.counter.value(),
                 day.refunds, day.refunded.value(), day.refundCash.value(), day.refundCard.value(), day.refundOther.value()});
        }
    }
}

// Fills the sales figures from one grouped query and the card part from a second, for the same
// reason as coreSummary. The days are grouped in the manner of coreDaily, so that both routes put
// a sale on the same day.
void SqliteReportRepository::coreReportDays(const DayBounds& span, QDate firstDay, std::map<QString, ReportDayFigures>& days) {
    const QString dayText = EndOfDayRepository::sqlDate(QStringLiteral("s.created_at"));
    const auto keyOf = [firstDay](const SqliteValue& day) {
        const auto* index = std::get_if<std::int64_t>(&day);
        return index ? firstDay.addDays(*index).toString(QStringLiteral("yyyy-MM-dd")) : textOf(day);
    };
    DbArguments arguments;
    const QString dayIndex = reportDayIndexSql(QStringLiteral("s.created_at"), firstDay, span, arguments);
    const QString where = coreSaleFilter(span, arguments);
    for (const SqliteRow& row : gateway_.rawQuery(
             QStringLiteral("SELECT CASE WHEN typeof(s.created_at) = 'integer' THEN %1 ELSE %2 END AS day, COUNT(*) AS matched, "
                            "COALESCE(SUM(s.total_cents), 0) AS total, COALESCE(SUM(s.paid_cents), 0) AS paid, "
                            "COALESCE(SUM(s.debt_cents), 0) AS debt, COALESCE(SUM(CASE WHEN %3 THEN 0 ELSE 1 END), 0) AS sales, "
                            "COALESCE(SUM(CASE WHEN %3 THEN 0 ELSE s.total_cents END), 0) AS counter "
                            "FROM sales s WHERE %4 GROUP BY 1")
                 .arg(dayIndex, dayText, kCoreRefund, where),
             arguments)) {
        // total, paid and debt take in the refund receipts' rows and `counter` leaves them out, so
        // `matched` less `sales` is the number of those receipts. The figures are added since
        // integer and text times of one day come as separate groups.
        ReportDayFigures& day = days[keyOf(row.value(QStringLiteral("day")))];
        day.matched += row.int64Or(QStringLiteral("matched"), 0);
        day.sales += row.int64Or(QStringLiteral("sales"), 0);
        day.total = day.total + coreCents(row.value(QStringLiteral("total")));
        day.paid = day.paid + coreCents(row.value(QStringLiteral("paid")));
        day.debt = day.debt + coreCents(row.value(QStringLiteral("debt")));
        day.counter = day.counter + coreCents(row.value(QStringLiteral("counter")));
    }
    // This statement has its own day expression and filter, so their values are collected again in
    // a fresh list, the expression's first.
    DbArguments paymentArguments;
    const QString paymentDay = reportDayIndexSql(QStringLiteral("s.created_at"), firstDay, span, paymentArguments);
    const QString paymentWhere = coreSaleFilter(span, paymentArguments);
    for (const SqliteRow& row : gateway_.rawQuery(
             QStringLiteral("SELECT CASE WHEN typeof(s.created_at) = 'integer' THEN %1 ELSE %2 END AS day, "
                            "LOWER(COALESCE(p.payment_type, '')) AS type, SUM(p.amount_cents) AS amount "
                            "FROM sale_payments p JOIN sales s ON s.id = p.sale_id WHERE %3 GROUP BY 1, 2")
                 .arg(paymentDay, dayText, paymentWhere),
             paymentArguments)) {
        // Other payment types need no sum of their own, because cash is later taken as collected
        // less card.
        if (!isCardWord(row.textOr(QStringLiteral("type")))) continue;
        ReportDayFigures& day = days[keyOf(row.value(QStringLiteral("day")))];
        day.card = day.card + coreCents(row.value(QStringLiteral("amount")));
    }
}

// Gathers what legacySummary and legacyDaily read, but keeps the sales' sums and the ledger's in
// separate members. Nothing is overwritten here, as the choice between the two is left to the
// readers.
void SqliteReportRepository::legacyReportDays(const DayBounds& span, std::map<QString, ReportDayFigures>& days) {
    DbArguments arguments;
    const QString where = legacySaleFilter(span, arguments);
    gateway_.rawQueryEach(
        QStringLiteral("SELECT %1, s.total_amount, s.paid_amount, LOWER(COALESCE(s.payment_method, 'cash')) AS method, "
                       "CASE WHEN LOWER(COALESCE(s.payment_method, 'cash')) IN ('karma', 'mixed') THEN (SELECT ft.metadata "
                       "FROM financial_transactions ft WHERE ft.reference_id = s.id AND ft.type = 'sale' LIMIT 1) END "
                       "AS metadata FROM sales s WHERE %2")
            .arg(EndOfDayRepository::sqlDate(QStringLiteral("s.created_at")), where),
        arguments, [&](const SqliteStatement& row) {
            ReportDayFigures& day = days[row.columnText(0)];
            const MoneyCents total = legacyCents(row.columnValue(1));
            const MoneyCents paid = legacyCents(row.columnValue(2));
            const QString method = row.columnText(3);
            const bool isMixed = method == QLatin1String("karma") || method == QLatin1String("mixed");
            ++day.matched;
            ++day.sales;
            day.total = day.total + total;
            day.paid = day.paid + paid;
            day.debt = day.debt + (total - paid);
            day.card = day.card + legacyCardPart(method, paid, isMixed ? optionalText(row.columnValue(4)) : std::nullopt);
        });
    // Without a ledger its members stay at zero, and both readers then keep to the sales' figures.
    if (!hasObject(QStringLiteral("v_financial_ledger"))) return;
    DbArguments ledgerArguments;
    gateway_.rawQueryEach(legacyLedgerDaySalesSql(span, hasObject(QStringLiteral("orders")), ledgerArguments),
                          ledgerArguments, [&](const SqliteStatement& row) {
                              ReportDayFigures& day = days[row.columnText(0)];
                              // Counted apart from ledgerSales, which comes to 0 on a day with one
                              // sale and one cancellation. That day is still told by the ledger in
                              // the daily list, because this count is 2.
                              ++day.ledgerRows;
                              day.ledgerSales += row.columnInt64(1) == 1 ? 1 : -1;
                              day.ledgerDebit = day.ledgerDebit + legacyCents(row.columnValue(2));
                              day.ledgerCredit = day.ledgerCredit + legacyCents(row.columnValue(3));
                          });
}

void SqliteReportRepository::refundReportDays(const DayBounds& span, std::map<QString, ReportDayFigures>& days) {
    EndOfDayRepository reading(gateway_, nullptr, clock_);
    for (const DailyMovementLine& refund : reading.fetchRefunds(span).movements) {
        // The key made from the local date must have the same form as the day text from SQL;
        // otherwise the refund would open a second entry for the same day.
        ReportDayFigures& day = days[refund.createdAt.toLocalDate()];
        ++day.refunds;
        day.refunded = day.refunded + refund.amount;
    }
    // How the money went back is the day's own reading: a split receipt lists as one line.
    for (auto& [key, day] : days) {
        // Just the days that have refunds are read again, so a month with refunds on three days
        // costs three more readings. A key that gives no bounds is skipped, and its split by cash,
        // card and other stays at zero.
        const std::optional<DayBounds> bounds = day.refunds > 0 ? DayBounds::of(key) : std::nullopt;
        if (!bounds) continue;
        const RefundDataResult onDay = reading.fetchRefunds(*bounds);
        day.refundCash = onDay.cashRefunds;
        day.refundCard = onDay.cardRefunds;
        day.refundOther = onDay.otherRefunds;
    }
}

// The counterpart of coreSummary and legacySummary on the day rows. `refunds` and `counterSales`
// are outputs for getSummary, filled from the same single query.
ReportSummary SqliteReportRepository::summaryFromDays(const DayBounds& period, RefundDataResult& refunds, MoneyCents& counterSales) {
    const bool core = isCoreNextSchema();
    ReportSummary summary;
    const DbRows totals = gateway_.rawQuery(
        QStringLiteral("SELECT COALESCE(SUM(sales), 0) AS sales, COALESCE(SUM(total_cents), 0) AS total, "
                       "COALESCE(SUM(paid_cents), 0) AS paid, COALESCE(SUM(debt_cents), 0) AS debt, COALESCE(SUM(card_cents), 0) AS card, "
                       "COALESCE(SUM(ledger_sales), 0) AS ledger_sales, COALESCE(SUM(ledger_debit_cents), 0) AS ledger_debit, "
                       "COALESCE(SUM(ledger_credit_cents), 0) AS ledger_credit, COALESCE(SUM(counter_cents), 0) AS counter, "
                       "COALESCE(SUM(refund_cash_cents), 0) AS refund_cash, COALESCE(SUM(refund_card_cents), 0) AS refund_card, "
                       "COALESCE(SUM(refund_other_cents), 0) AS refund_other FROM report_days WHERE day >= ? AND day < ?"),
        {period.dayKey, period.nextKey});
    if (!totals.empty()) {
        const SqliteRow& row = totals.front();
        // The day rows hold whole kuruş, so the integer goes straight into MoneyCents without a
        // conversion from lira.
        const auto cents = [&row](const char* column) { return MoneyCents(row.int64Or(QLatin1String(column), 0)); };
        summary.totalSales = static_cast<int>(row.int64Or(QStringLiteral("sales"), 0));
        summary.totalRevenue = cents("total");
        summary.totalCollected = cents("paid");
        summary.totalDebt = cents("debt");
        summary.cardCollected = cents("card");
        counterSales = cents("counter");
        refunds.cashRefunds = cents("refund_cash");
        refunds.cardRefunds = cents("refund_card");
        refunds.otherRefunds = cents("refund_other");
        // A legacy period the ledger holds is told by the ledger; card as the sales say.
        if (!core && row.int64Or(QStringLiteral("ledger_sales"), 0) > 0) {
            // The rule is the one in legacySummary: sales less cancellations over the whole period
            // must be above zero. If one of the two changes, the same period gives different
            // totals depending on the route.
            summary.totalSales = static_cast<int>(row.int64Or(QStringLiteral("ledger_sales"), 0));
            summary.totalRevenue = cents("ledger_debit");
            summary.totalCollected = cents("ledger_credit");
            summary.totalDebt = summary.totalRevenue - summary.totalCollected;
        }
        // Core card stays uncapped here, as in coreSummary; getSummary sets its own cap once the
        // orders are in.
        if (!core) summary.cardCollected = std::min(summary.cardCollected, summary.totalCollected);
    }
    summary.cashCollected = nonNegativeCents(summary.totalCollected - summary.cardCollected);
    summary.newCustomers = newCustomers(core, period);
    return summary;
}

// The callback reads the columns by position, 0 for the day to 10 for refunded_cents. A row with
// no matched sale, no ledger row and no refund is filtered out, so that such a day has no entry,
// just as on the route through the sale rows.
std::vector<DailyRevenue> SqliteReportRepository::dailyFromDays(const DayBounds& period) {
    std::vector<DailyRevenue> result;
    gateway_.rawQueryEach(
        QStringLiteral("SELECT day, matched, sales, total_cents, debt_cents, ledger_rows, ledger_sales, ledger_debit_cents, "
                       "ledger_credit_cents, counter_cents, refunded_cents FROM report_days WHERE day >= ? AND day < ? "
                       "AND (matched > 0 OR ledger_rows > 0 OR refunds > 0) ORDER BY day"),
        {period.dayKey, period.nextKey}, [&result, core = isCoreNextSchema()](const SqliteStatement& row) {
            const QDate day = QDate::fromString(row.columnText(0), QStringLiteral("yyyy-MM-dd"));
            if (!day.isValid()) return;
            DailyRevenue revenue{Timestamp::fromLocal(day.year(), day.month(), day.day()), MoneyCents(row.columnInt64(3)),
                                 static_cast<int>(row.columnInt64(2)), MoneyCents(row.columnInt64(4))};
            // A legacy day the ledger holds is told by the ledger.
            if (row.columnInt64(5) > 0) {
                const MoneyCents debit(row.columnInt64(7));
                revenue.totalAmount = debit;
                revenue.count = static_cast<int>(row.columnInt64(6));
                revenue.debt = debit - MoneyCents(row.columnInt64(8));
            }
            // A core refund receipt stays out of the day's sales; every refund then comes off.
            if (core) revenue.totalAmount = MoneyCents(row.columnInt64(9));
            // A day with 500.00 from the counter and 40.00 refunded shows 460.00. A day with that
            // refund alone shows -40.00, as the result is not held at zero.
            revenue.totalAmount = revenue.totalAmount - MoneyCents(row.columnInt64(10));
            result.push_back(revenue);
        });
    return result;
}

std::vector<DebtAgingRow> SqliteReportRepository::getDebtAging() {
    return isCoreNextSchema() ? coreAging() : legacyAging();
}

// A negative balance is a debt. With 500.00 owed and newest debits of 200.00 from 10 days ago and
// 400.00 from 70 days ago, 200.00 goes to days0to30 and min(400, 300) = 300.00 to days61to90. Rows
// keep the order of the first query, the largest debt first.
std::vector<DebtAgingRow> SqliteReportRepository::coreAging() {
    const DbRows debtors = gateway_.rawQuery(QStringLiteral(
        "SELECT id, name, balance_cents FROM customers WHERE balance_cents < 0 AND COALESCE(is_deleted, 0) = 0 "
        "AND COALESCE(is_active, 1) = 1 AND COALESCE(id, '') <> '' ORDER BY balance_cents ASC"));
    if (debtors.empty()) return {};
    // The debit entries of every debtor at once, newest first: one statement, not one per debtor.
    std::map<QString, std::vector<std::pair<MoneyCents, SqliteValue>>> debits;
    // Types are compared in upper case and without underscores, so debit_sale and DEBITSALE are
    // one type. The join does not repeat the tests for deleted and inactive customers: their
    // debits land in the map and are not looked up.
    for (const SqliteRow& row : gateway_.rawQuery(QStringLiteral(
             "SELECT l.customer_id, l.amount_cents, l.created_at FROM ledger_entries l JOIN customers c ON c.id = l.customer_id "
             "WHERE c.balance_cents < 0 AND REPLACE(UPPER(l.entry_type), '_', '') IN "
             "('DEBIT', 'SALE', 'DEBITSALE', 'MANUALDEBT', 'DEBT', 'DEBITADJUSTMENT') "
             "ORDER BY l.customer_id, l.created_at DESC"))) {
        debits[textOf(row.value(QStringLiteral("customer_id")))].emplace_back(coreCents(row.value(QStringLiteral("amount_cents"))),
                                                                               row.value(QStringLiteral("created_at")));
    }
    const Timestamp now = clock_.now();
    std::vector<DebtAgingRow> rows;
    for (const SqliteRow& debtor : debtors) {
        const MoneyCents debt = -coreCents(debtor.value(QStringLiteral("balance_cents")));
        if (debt <= MoneyCents::zero) continue;
        DebtAgingRow row;
        row.customerName = nameOrUnknown(debtor.value(QStringLiteral("name")));
        // The open debt is the newest debits' doing: walk back until it is covered.
        MoneyCents remaining = debt;
        for (const auto& [amount, createdAt] : debits[textOf(debtor.value(QStringLiteral("id")))]) {
            if (remaining <= MoneyCents::zero) break;
            // A debit of zero or less covers nothing, and subtracting a negative part would make
            // the remaining debt grow.
            if (amount <= MoneyCents::zero) continue;
            const MoneyCents part = std::min(amount, remaining);
            addAged(row, wholeDaysBetween(storedTime(createdAt, now), now), part);
            remaining = remaining - part;
        }
        // When the debits add up to less than the balance, the unexplained rest counts as new, so
        // the four buckets still add up to the debt.
        if (remaining > MoneyCents::zero) row.days0to30 = row.days0to30 + remaining;
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<DebtAgingRow> SqliteReportRepository::legacyAging() {
    // Balances are lira here, stored as fractions. The limit passes over remnants below one kuruş,
    // while a debt of 0.01 still counts.
    const QString debtorFilter = QStringLiteral(
        "c.balance < -0.009 AND COALESCE(c.is_deleted, 0) = 0 AND COALESCE(c.is_active, 1) = 1");
    const Timestamp now = clock_.now();
    std::map<QString, DebtAgingRow> aged;
    if (hasObject(QStringLiteral("v_financial_ledger"))) {
        // The debtors first, then their debits matched to them here: a join on the ids as text
        // can use no index, and with the file's statistics stale the planner may walk every
        // customer for every ledger row. Ages are reckoned against one clock.
        std::map<QString, std::pair<QString, MoneyCents>> debtors;  // id → name, what is owed now
        for (const SqliteRow& debtor : gateway_.rawQuery(
                 QStringLiteral("SELECT CAST(c.id AS TEXT) AS id, c.name, c.balance FROM customers c WHERE %1").arg(debtorFilter))) {
            debtors.emplace(debtor.textOr(QStringLiteral("id")),
                            std::pair{nameOrUnknown(debtor.value(QStringLiteral("name"))),
                                      -legacyCents(debtor.value(QStringLiteral("balance")))});
        }
        // As on the core file, what is owed now is laid on the newest debits until it is
        // covered: a collection pays the oldest debt first, and no sale is aged beyond the balance.
        std::map<QString, MoneyCents> uncovered;
        gateway_.rawQueryEach(
            QStringLiteral("SELECT CAST(ft.customer_id AS TEXT), ft.debit, ft.credit, ft.created_at FROM v_financial_ledger ft "
                           "WHERE ft.type IN ('sale', 'manual_debt') AND (COALESCE(ft.debit, 0) - COALESCE(ft.credit, 0)) > 0 "
                           "ORDER BY ft.created_at DESC"),
            {}, [&](const SqliteStatement& row) {
                if (row.isNull(0)) return;
                const auto debtor = debtors.find(row.columnText(0));
                if (debtor == debtors.end()) return;
                // try_emplace puts in the whole debt at a customer's first row and leaves the
                // reduced amount alone at later ones. Rows of different customers come mixed,
                // ordered by time alone, so each id needs its own running remainder.
                const auto left = uncovered.try_emplace(debtor->first, debtor->second.second).first;
                if (left->second <= MoneyCents::zero) return;
                auto [place, isNew] = aged.try_emplace(debtor->first);
                if (isNew) place->second.customerName = debtor->second.first;
                // What was paid on the row itself comes off first: a sale of 100.00 with 30.00
                // credited can carry at most 70.00 of the debt.
                const MoneyCents part = std::min(legacyCents(row.columnValue(1)) - legacyCents(row.columnValue(2)), left->second);
                addAged(place->second, wholeDaysBetween(storedTime(row.columnValue(3), now), now), part);
                left->second = left->second - part;
            });
        for (const auto& [id, left] : uncovered) {
            // A remainder above zero means that a ledger row was met for this debtor, so the entry
            // and its name are already there. The rest is treated as new, as in coreAging.
            if (left > MoneyCents::zero) aged[id].days0to30 = aged[id].days0to30 + left;
        }
        for (auto it = aged.begin(); it != aged.end();) {
            const DebtAgingRow& row = it->second;
            const MoneyCents total = row.days0to30 + row.days31to60 + row.days61to90 + row.over90Days;
            // erase hands back the next iterator, which keeps the loop valid. A debtor dropped
            // here is missing from `aged`, so the last loop of this method looks at the balance
            // again.
            it = total <= MoneyCents::zero ? aged.erase(it) : std::next(it);
        }
    }
    std::vector<DebtAgingRow> rows;
    for (const auto& [id, row] : aged) rows.push_back(row);
    std::stable_sort(rows.begin(), rows.end(), [](const DebtAgingRow& a, const DebtAgingRow& b) {
        // The oldest debt leads: over90Days from high to low, then days61to90. Ties keep the map's
        // order by id, because the sort is stable.
        if (a.over90Days != b.over90Days) return a.over90Days > b.over90Days;
        return a.days61to90 > b.days61to90;
    });
    // Debtors the ledger does not explain owe it all from now.
    for (const SqliteRow& debtor : gateway_.rawQuery(
             QStringLiteral("SELECT CAST(c.id AS TEXT) AS id, c.name, c.balance FROM customers c WHERE %1").arg(debtorFilter))) {
        // Debtors already aged are passed over, or their debt would be listed twice. The others
        // are added after the sort and so stand at the end, whatever they owe.
        if (aged.count(debtor.textOr(QStringLiteral("id")))) continue;
        const MoneyCents debt = -legacyCents(debtor.value(QStringLiteral("balance")));
        if (debt <= MoneyCents::zero) continue;
        DebtAgingRow row;
        row.customerName = nameOrUnknown(debtor.value(QStringLiteral("name")));
        row.days0to30 = debt;
        rows.push_back(std::move(row));
    }
    return rows;
}

namespace {

// A sale's discount spread over its lines: what was charged over what the lines were worth.
const QString kCoreSaleFactor = QStringLiteral(
    "(CASE WHEN ABS(s.total_cents) + COALESCE(s.discount_cents, 0) > 0 "
    "THEN ABS(s.total_cents) * 1.0 / (ABS(s.total_cents) + COALESCE(s.discount_cents, 0)) ELSE 1.0 END)");
const QString kCoreOrderFactor = QStringLiteral(
    "(CASE WHEN o.total_amount_cents + COALESCE(o.discount_amount_cents, 0) > 0 "
    "THEN o.total_amount_cents * 1.0 / (o.total_amount_cents + COALESCE(o.discount_amount_cents, 0)) ELSE 1.0 END)");
// A ratio is the same in lira as in kuruş. Unlike the core factor it is not multiplied in SQL but
// handed out as a column, which lineCents applies after rounding the line.
const QString kLegacySaleFactor = QStringLiteral(
    "(CASE WHEN ABS(s.total_amount) + COALESCE(s.discount_amount, 0) > 0 "
    "THEN ABS(s.total_amount) / (ABS(s.total_amount) + COALESCE(s.discount_amount, 0)) ELSE 1.0 END)");
const QString kLegacyOrderFactor = QStringLiteral(
    "(CASE WHEN COALESCE(o.total_amount, 0) + COALESCE(o.discount_amount, 0) > 0 "
    "THEN COALESCE(o.total_amount, 0) / (COALESCE(o.total_amount, 0) + COALESCE(o.discount_amount, 0)) ELSE 1.0 END)");
// periodLines strips the stored sign with ABS and then multiplies by this, so a refund line counts
// as negative whichever sign it was stored with.
const QString kRefundSign = QStringLiteral("(CASE WHEN %1 THEN -1 ELSE 1 END)");

// An order counts on the day it was delivered.
QString deliveredOrderFilter(const DayBounds& period, DbArguments& arguments) {
    // The first date that is not null decides the day, so an order without a delivery date still
    // counts, by updated_at or else created_at.
    return QStringLiteral("COALESCE(o.is_deleted, 0) = 0 AND LOWER(COALESCE(o.status, '')) = 'delivered' AND ") +
           period.filter(QStringLiteral("COALESCE(o.actual_delivery_date, o.updated_at, o.created_at)"), arguments);
}

MoneyCents roundedCents(double cents) { return MoneyCents(MoneyCents::roundHalfAwayFromZero(cents)); }

}  // namespace

namespace {

// The columns of every line of a period, on either file; the local day last when asked for.
enum LineColumn { kProductId, kProductName, kLineName, kCategoryKey, kQuantity, kAmount, kFactor, kUnitPrice, kSource, kVatRate, kLineDay };

// The period's sale lines (and, with `withOrders`, the lines of the orders delivered in it), in
// the columns above. Core amounts come as kuruş with the refund sign and the discount spread
// applied; legacy amounts as the stored lira with the factor beside them, rounded per line by
// `lineCents`. Weighed sale lines keep grams on the core file; order lines hold kilograms (their
// total is the quantity times the price of a kilogram), so sale quantities are brought to them.
// A legacy refund's lines (`withRefunds`) come with their sign turned, as the core file stores
// its refund receipts; their amount already holds the sale's discount.
QString periodLines(bool core, const DayBounds& period, DbArguments& arguments, bool withOrders, bool withRefunds,
                    bool withDay = false) {
    // The day comes last, so the other positions are the same with or without it and LineColumn
    // fits both forms. Each part of a union must carry it when it is asked for, since the parts
    // need equal numbers of columns.
    const QString saleDay = withDay ? QStringLiteral(", ") + EndOfDayRepository::sqlDate(QStringLiteral("s.created_at")) : QString();
    const QString orderDay =
        withDay ? QStringLiteral(", ") + EndOfDayRepository::sqlDate(QStringLiteral("COALESCE(o.actual_delivery_date, o.updated_at, o.created_at)"))
                : QString();
    if (core) {
        // 1500 grams become 1.5. A line is weighed by its product's sale_type, or by a kg or gram
        // unit unless sale_type says piece. For a product no longer in the catalogue these columns
        // are null, and the quantity stays as it is.
        const QString weighed = QStringLiteral(
            "(LOWER(COALESCE(p.sale_type, '')) = 'weighed' OR (LOWER(COALESCE(p.sale_type, '')) <> 'piece' "
            "AND LOWER(COALESCE(p.unit, '')) IN ('kg', 'gram', 'gr')))");
        const QString sign = kRefundSign.arg(kCoreRefund);
        // The left join keeps lines whose product is gone. The line's own VAT rate comes before
        // the product's, and the 's:' and 'o:' prefixes keep sale 7 and order 7 apart when sources
        // are counted.
        QString sql = QStringLiteral(
                          "SELECT si.product_id, p.name, si.product_name, p.category_id, "
                          "ABS(si.quantity) / (CASE WHEN %1 THEN 1000.0 ELSE 1.0 END) * %2, ABS(si.total_cents) * %2 * %3, 1.0, "
                          "si.unit_price_cents, 's:' || s.id, COALESCE(si.vat_rate, p.vat_rate, 0)%5 "
                          "FROM sale_items si JOIN sales s ON s.id = si.sale_id LEFT JOIN products p ON p.id = si.product_id WHERE %4")
                          .arg(weighed, sign, kCoreSaleFactor, coreSaleFilter(period, arguments), saleDay);
        if (!withOrders) return sql;
        return sql + QStringLiteral(
                         " UNION ALL SELECT oi.product_id, p.name, oi.product_name, p.category_id, oi.quantity, oi.total_cents * %1, 1.0, "
                         "oi.unit_price_cents, 'o:' || o.id, COALESCE(p.vat_rate, 0)%3 "
                         "FROM order_items oi JOIN orders o ON o.id = oi.order_id LEFT JOIN products p ON p.id = oi.product_id WHERE %2")
                         .arg(kCoreOrderFactor, deliveredOrderFilter(period, arguments), orderDay);
    }
    QString sql = QStringLiteral(
                      "SELECT si.product_id, p.name, NULL, p.category, si.quantity, si.subtotal, %1, si.unit_price, 's:' || s.id, "
                      "COALESCE(p.vat, 0)%3 "
                      "FROM sale_items si JOIN sales s ON s.id = si.sale_id LEFT JOIN products p ON p.id = si.product_id WHERE %2")
                      .arg(kLegacySaleFactor, legacySaleFilter(period, arguments), saleDay);
    // The filters add their values in the order of the union's parts: sales, refunds, orders. A
    // part moved in the text must have its filter call moved with it.
    if (withRefunds) {
        const QString refundDay = withDay ? QStringLiteral(", ") + EndOfDayRepository::sqlDate(QStringLiteral("r.created_at")) : QString();
        // The unit price is that of the sale line returned, or the refund's own when that line is
        // not found. The source is the sale's id, so a refund is tied to its sale and not taken
        // for a new one.
        sql += QStringLiteral(
                   " UNION ALL SELECT ri.product_id, p.name, NULL, p.category, -ri.quantity, -ri.subtotal, 1.0, "
                   "COALESCE(si.unit_price, ri.unit_refund_amount), 's:' || r.sale_id, COALESCE(p.vat, 0)%2 "
                   "FROM refund_items ri JOIN refunds r ON r.id = ri.refund_id LEFT JOIN sale_items si ON si.id = ri.sale_item_id "
                   "LEFT JOIN products p ON p.id = ri.product_id "
                   "WHERE LOWER(COALESCE(r.status, '')) NOT IN ('cancelled', 'iptal') AND %1")
                   .arg(period.filter(QStringLiteral("r.created_at"), arguments), refundDay);
    }
    if (!withOrders) return sql;
    return sql + QStringLiteral(
                     " UNION ALL SELECT oi.product_id, p.name, NULL, p.category, oi.quantity, oi.quantity * oi.unit_price, %1, "
                     "oi.unit_price, 'o:' || o.id, COALESCE(p.vat, 0)%3 "
                     "FROM order_items oi JOIN orders o ON o.id = oi.order_id LEFT JOIN products p ON p.id = oi.product_id WHERE %2")
                     .arg(kLegacyOrderFactor, deliveredOrderFilter(period, arguments), orderDay);
}

// Null is tested first because SQLite reads a null number as 0.0, and a factor of 0 would wipe out
// a line's amount. lineCents passes 1.0 for that column instead.
double number(const SqliteStatement& row, int column, double fallback) { return row.isNull(column) ? fallback : row.columnDouble(column); }
QString text(const SqliteStatement& row, int column) { return row.isNull(column) ? QString() : row.columnText(column); }

// A line's amount in kuruş, a legacy one rounded to the kuruş before its discount spread.
double lineCents(bool core, const SqliteStatement& row) {
    // Sign and discount are already in a core amount. A legacy line of 50.00 lira with a factor of
    // 0.9 is reckoned below as 5000 * 0.9 = 4500 kuruş.
    if (core) return number(row, kAmount, 0.0);
    return static_cast<double>(legacyCents(row.columnValue(kAmount)).value()) * number(row, kFactor, 1.0);
}
double unitCents(bool core, const SqliteStatement& row) {
    return core ? number(row, kUnitPrice, 0.0) : static_cast<double>(legacyCents(row.columnValue(kUnitPrice)).value());
}

}  // namespace

// Ids are read as text because products' category keys are looked up as text. Without a categories
// table the map is empty, and the value stored on the product then serves as the name.
std::map<QString, QString> SqliteReportRepository::categoryNames() {
    std::map<QString, QString> names;
    if (!hasObject(QStringLiteral("categories"))) return names;
    for (const SqliteRow& row : gateway_.rawQuery(QStringLiteral("SELECT CAST(id AS TEXT) AS id, name FROM categories"))) {
        names[row.textOr(QStringLiteral("id"))] = row.textOr(QStringLiteral("name"));
    }
    return names;
}

// `cents` keeps its fractions until the report rounds it. `sources` counts different sales and
// orders, not lines.
struct SqliteReportRepository::CategoryTotal {
    double cents = 0.0;
    int sources = 0;
};

// `unitCents` adds up the lines' unit prices and `lines` is their number; the average price is one
// divided by the other.
struct SqliteReportRepository::ProductTotal {
    QString name;
    QString category;
    double quantity = 0.0;
    double cents = 0.0;
    double unitCents = 0.0;
    int lines = 0;
};

// By day key ("" for a whole period), then by category name or product id.
struct SqliteReportRepository::LineSums {
    std::map<QString, std::map<QString, CategoryTotal>> categories;
    std::map<QString, std::map<QString, ProductTotal>> products;
};

// One pass over the lines feeds both the category and the product sums. With `byDay` they are
// split by local day for storing; without it they gather under a single key, where the two reports
// look for them.
void SqliteReportRepository::sumPeriodLines(const DayBounds& period, bool byDay, LineSums& sums) {
    const bool core = isCoreNextSchema();
    const std::map<QString, QString> names = categoryNames();
    // The category's own name when the catalogue has one, else the product's stored value.
    const auto categoryOf = [&names](const QString& key) {
        const auto named = names.find(key);
        const QString name = (named != names.end() ? named->second : key).trimmed();
        return name.isEmpty() ? QStringLiteral("Genel") : name;
    };
    // Sets of ids, so a sale with three lines in one category counts once. Their sizes go into the
    // sums after the last row.
    std::map<QString, std::map<QString, QSet<QString>>> sources;
    DbArguments arguments;
    gateway_.rawQueryEach(periodLines(core, period, arguments, true, hasLegacyRefundLines(), byDay), arguments, [&](const SqliteStatement& row) {
        const QString day = byDay ? text(row, kLineDay) : QString();
        const QString category = categoryOf(text(row, kCategoryKey));
        const double cents = lineCents(core, row);
        sums.categories[day][category].cents += cents;
        // A refund takes its money back; it is no sale of its own.
        if (cents >= 0) sources[day][category].insert(text(row, kSource));

        const QString id = text(row, kProductId);
        ProductTotal& product = sums.products[day][id];
        // The first line met for a product settles its name (the catalogue's, else the line's,
        // else the label) and its category. Later lines add figures only. Lines without a product
        // id share one entry, named after the first of them.
        if (product.lines == 0) {
            product.name = text(row, kProductName);
            if (product.name.isEmpty()) product.name = text(row, kLineName);
            if (product.name.isEmpty()) product.name = QStringLiteral("Bilinmeyen Ürün");
            product.category = text(row, kCategoryKey);
            const auto named = names.find(product.category);
            if (named != names.end()) product.category = named->second;
            if (product.category.trimmed().isEmpty()) product.category = QStringLiteral("Genel");
        }
        product.quantity += number(row, kQuantity, 0.0);
        product.cents += cents;
        product.unitCents += unitCents(core, row);
        ++product.lines;
    });
    for (const auto& [day, categories] : sources) {
        for (const auto& [category, saleIds] : categories) sums.categories[day][category].sources = static_cast<int>(saleIds.size());
    }
}

namespace {

// A month's line rows sit beside its days' in the same tables, keyed "M" and "yyyy-MM": after
// every digit, so no range of days ever meets one.
QString reportMonthKey(QDate firstOfMonth) { return QStringLiteral("M") + firstOfMonth.toString(QStringLiteral("yyyy-MM")); }

QString reportDayKey(QDate day) { return day.toString(QStringLiteral("yyyy-MM-dd")); }

// A period's line rows: its whole months from their month rows, the days around them from day
// rows. Three key ranges, any of them empty.
DbArguments reportLineRanges(const DayBounds& period) {
    const QDate first = QDate::fromString(period.dayKey, QStringLiteral("yyyy-MM-dd"));
    const QDate after = QDate::fromString(period.nextKey, QStringLiteral("yyyy-MM-dd"));
    // A period that is reversed or cannot be read gets equal bounds in its first range, which no
    // key can satisfy.
    if (!first.isValid() || !after.isValid() || after <= first) return {period.dayKey, period.dayKey, QString(), QString(), QString(), QString()};
    // From 2024-01-15 to 2024-03-10, firstWhole is 2024-02-01 and endWhole 2024-03-01. That gives
    // the days 01-15 up to 02-01, the month M2024-02 and the days 03-01 up to 03-11, each without
    // its upper bound. A period that starts on the 1st has no leading days.
    const QDate firstWhole = first.day() == 1 ? first : QDate(first.year(), first.month(), 1).addMonths(1);
    const QDate endWhole(after.year(), after.month(), 1);
    // From 5 to 20 February, firstWhole is 1 March and endWhole 1 February: no whole month lies
    // inside, so the day rows serve alone.
    if (firstWhole >= endWhole) return {period.dayKey, period.nextKey, QString(), QString(), QString(), QString()};
    // Each range ends where the next takes over, so a day is not read both from its own row and
    // from its month's.
    return {period.dayKey, reportDayKey(firstWhole), reportMonthKey(firstWhole), reportMonthKey(endWhole), reportDayKey(endWhole),
            period.nextKey};
}

// The six question marks take the values of reportLineRanges in its order; the middle pair holds
// month keys.
const QString kReportLineRangesWhere =
    QStringLiteral("((day >= ? AND day < ?) OR (day >= ? AND day < ?) OR (day >= ? AND day < ?))");

}  // namespace

// Day rows are replaced first and month rows summed from them afterwards; the other way round a
// month would be summed from old days. Days of the month outside the span join in through the rows
// they already have.
void SqliteReportRepository::storeReportDayLines(const DayBounds& span) {
    const DbArguments days{span.dayKey, span.nextKey};
    gateway_.rawDelete(QStringLiteral("DELETE FROM report_day_products WHERE day >= ? AND day < ?"), days);
    gateway_.rawDelete(QStringLiteral("DELETE FROM report_day_categories WHERE day >= ? AND day < ?"), days);
    LineSums sums;
    sumPeriodLines(span, true, sums);
    for (const auto& [day, categories] : sums.categories) {
        // The deletes above cleared the span alone, so a line that falls on another day must not
        // be added beside that day's stored rows.
        if (day < span.dayKey || day >= span.nextKey) continue;
        for (const auto& [category, total] : categories) {
            gateway_.rawInsert(QStringLiteral("INSERT INTO report_day_categories (day, category, cents, sources) VALUES (?, ?, ?, ?)"),
                               {day, category, total.cents, std::int64_t{total.sources}});
        }
    }
    for (const auto& [day, products] : sums.products) {
        if (day < span.dayKey || day >= span.nextKey) continue;
        for (const auto& [id, total] : products) {
            gateway_.rawInsert(QStringLiteral("INSERT INTO report_day_products (day, product_id, name, category, quantity, cents, "
                                              "unit_cents, lines) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                               {day, id, total.name, total.category, total.quantity, total.cents, total.unitCents,
                                std::int64_t{total.lines}});
        }
    }
    // The months the span touches, summed again from their days.
    const QDate first = QDate::fromString(span.dayKey, QStringLiteral("yyyy-MM-dd"));
    const QDate after = QDate::fromString(span.nextKey, QStringLiteral("yyyy-MM-dd"));
    if (!first.isValid() || !after.isValid()) return;
    // A span from 20 January to 5 February has the nextKey 2024-02-06, so both January and
    // February are summed again. Starting from the 1st keeps the steps of one month exact.
    for (QDate month(first.year(), first.month(), 1); month < after; month = month.addMonths(1)) {
        const DbArguments monthDays{reportMonthKey(month), reportDayKey(month), reportDayKey(month.addMonths(1))};
        gateway_.rawDelete(QStringLiteral("DELETE FROM report_day_products WHERE day = ?"), {monthDays.front()});
        gateway_.rawDelete(QStringLiteral("DELETE FROM report_day_categories WHERE day = ?"), {monthDays.front()});
        // The three values are the month's key, its first day and the first day of the next month.
        // Month keys lie outside that range, so the select does not read the rows it writes. MAX
        // settles on one name when the days hold different ones.
        gateway_.rawInsert(QStringLiteral("INSERT INTO report_day_products (day, product_id, name, category, quantity, cents, unit_cents, "
                                          "lines) SELECT ?, product_id, MAX(name), MAX(category), SUM(quantity), SUM(cents), "
                                          "SUM(unit_cents), SUM(lines) FROM report_day_products WHERE day >= ? AND day < ? "
                                          "GROUP BY product_id"),
                           monthDays);
        // A sale has one created_at and an order one delivery time, so the source counts of the
        // days can be added up without taking the same one twice.
        gateway_.rawInsert(QStringLiteral("INSERT INTO report_day_categories (day, category, cents, sources) SELECT ?, category, "
                                          "SUM(cents), SUM(sources) FROM report_day_categories WHERE day >= ? AND day < ? "
                                          "GROUP BY category"),
                           monthDays);
    }
}

// Fills the same key that sumPeriodLines uses without `byDay`, so the reports read their sums
// alike on either route. Only the half asked for is filled: the categories or the products.
void SqliteReportRepository::linesFromDays(const DayBounds& period, bool isProducts, LineSums& sums) {
    const DbArguments ranges = reportLineRanges(period);
    if (!isProducts) {
        std::map<QString, CategoryTotal>& categories = sums.categories[QString()];
        gateway_.rawQueryEach(QStringLiteral("SELECT category, SUM(cents), SUM(sources) FROM report_day_categories WHERE %1 "
                                             "GROUP BY category")
                                  .arg(kReportLineRangesWhere),
                              ranges, [&categories](const SqliteStatement& row) {
                                  CategoryTotal& total = categories[row.columnText(0)];
                                  total.cents += row.columnDouble(1);
                                  total.sources += static_cast<int>(row.columnInt64(2));
                              });
        return;
    }
    std::map<QString, ProductTotal>& products = sums.products[QString()];
    gateway_.rawQueryEach(QStringLiteral("SELECT product_id, MAX(name), MAX(category), SUM(quantity), SUM(cents), SUM(unit_cents), "
                                         "SUM(lines) FROM report_day_products WHERE %1 GROUP BY product_id")
                              .arg(kReportLineRangesWhere),
                          ranges, [&products](const SqliteStatement& row) {
                              ProductTotal& total = products[row.columnText(0)];
                              total.name = row.columnText(1);
                              total.category = row.columnText(2);
                              total.quantity += row.columnDouble(3);
                              total.cents += row.columnDouble(4);
                              total.unitCents += row.columnDouble(5);
                              total.lines += static_cast<int>(row.columnInt64(6));
                          });
}

// Amounts are rounded per category and the grand total is the sum of those rounded amounts, so the
// shares fit the figures shown.
std::vector<CategoryRevenue> SqliteReportRepository::getCategoryRevenue(const DateRange& range) {
    LineSums sums;
    if (refreshReportDays()) {
        linesFromDays(periodOf(range), false, sums);
    } else {
        sumPeriodLines(periodOf(range), false, sums);
    }
    std::vector<CategoryRevenue> result;
    MoneyCents grand;
    for (const auto& [name, total] : sums.categories[QString()]) {
        result.push_back({name, roundedCents(total.cents), total.sources, 0.0});
        grand = grand + result.back().totalAmount;
    }
    // Categories with equal amounts keep the map's order by name, so the list does not change
    // between two calls.
    std::stable_sort(result.begin(), result.end(),
                     [](const CategoryRevenue& a, const CategoryRevenue& b) { return a.totalAmount > b.totalAmount; });
    for (CategoryRevenue& row : result) {
        // 300.00 of a grand total of 1200.00 gives 25. The total is zero when there are no lines
        // or refunds cancel the sales, and the share is then 0 instead of a division by zero.
        row.sharePercent = grand == MoneyCents::zero ? 0.0 : 100.0 * row.totalAmount.toLira() / grand.toLira();
    }
    return result;
}

std::vector<ProductPerformance> SqliteReportRepository::getTopProducts(const DateRange& range, int limit) {
    LineSums sums;
    if (refreshReportDays()) {
        linesFromDays(periodOf(range), true, sums);
    } else {
        sumPeriodLines(periodOf(range), false, sums);
    }
    std::vector<ProductPerformance> result;
    for (const auto& [id, total] : sums.products[QString()]) {
        // Without lines there is no average price, and the division below would be by zero.
        if (total.lines <= 0) continue;
        ProductPerformance product;
        product.productId = id;
        product.productName = total.name;
        product.category = total.category;
        product.quantitySold = total.quantity;
        product.revenue = roundedCents(total.cents);
        // Lines at 10.00 and 12.00 give 11.00, however much was sold on each, because the average
        // is taken over lines and not over quantity.
        product.averagePrice = roundedCents(total.unitCents / total.lines);
        result.push_back(std::move(product));
    }
    std::stable_sort(result.begin(), result.end(),
                     [](const ProductPerformance& a, const ProductPerformance& b) { return a.revenue > b.revenue; });
    // A negative limit means the whole list. It is tested before the cast, which would turn -1
    // into a huge number. Cutting after the sort keeps the products with the highest revenue.
    if (limit >= 0 && result.size() > static_cast<std::size_t>(limit)) result.resize(static_cast<std::size_t>(limit));
    return result;
}

// Reads the lines on each call, as the day tables keep no VAT rate, and leaves the delivered
// orders out. Refund lines are negative and so lower the sums of their rate. Rates come out in
// ascending order, as the map sorts them.
std::vector<VatBreakdownRow> SqliteReportRepository::getVatBreakdown(const DateRange& range) {
    const bool core = isCoreNextSchema();
    std::map<double, std::pair<double, double>> byRate;  // gross and base, in kuruş
    DbArguments arguments;
    gateway_.rawQueryEach(periodLines(core, periodOf(range), arguments, false, hasLegacyRefundLines()), arguments,
                          [&](const SqliteStatement& row) {
        const double rate = number(row, kVatRate, 0.0);
        const double gross = lineCents(core, row);
        auto& [grossSum, baseSum] = byRate[rate];
        grossSum += gross;
        // The amounts include the tax: 118.00 at a rate of 18 gives a base of 118.00 / 1.18 =
        // 100.00 and leaves 18.00 as VAT.
        baseSum += gross / (1.0 + rate / 100.0);
    });
    std::vector<VatBreakdownRow> result;
    for (const auto& [rate, sums] : byRate) {
        const MoneyCents gross = roundedCents(sums.first);
        const MoneyCents base = roundedCents(sums.second);
        // The two halves add up to the gross to the kuruş.
        result.push_back({rate, base, gross - base});
    }
    return result;
}

}  // namespace korvala
