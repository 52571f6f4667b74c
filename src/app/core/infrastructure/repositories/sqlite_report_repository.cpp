#include "infrastructure/repositories/sqlite_report_repository.h"

#include <algorithm>
#include <map>

#include <QSet>

#include "infrastructure/database/db_gateway.h"
#include "infrastructure/repositories/end_of_day_reading.h"
#include "infrastructure/repositories/end_of_day_repository.h"
#include "infrastructure/repositories/end_of_day_words.h"

namespace korvala {

using namespace end_of_day;

namespace {

DayBounds periodOf(const DateRange& range) { return DayBounds::spanning(range.firstDay(), range.lastDay()); }

// A sale of the period on the core file: refunds stay in the money, out of the count.
QString coreSaleFilter(const DayBounds& period, DbArguments& arguments) {
    return QStringLiteral("LOWER(COALESCE(s.status, '')) NOT IN ('cancelled', 'iptal') AND ") +
           period.filter(QStringLiteral("s.created_at"), arguments);
}
const QString kCoreRefund =
    QStringLiteral("(LOWER(COALESCE(s.status, '')) = 'refund' OR COALESCE(s.receipt_no, '') LIKE 'REF-%')");

// A counter sale of the period on the legacy file: no cancellation, refund or deleted row.
QString legacySaleFilter(const DayBounds& period, DbArguments& arguments) {
    return QStringLiteral("LOWER(COALESCE(s.status, '')) NOT IN ('cancelled', 'iptal', 'refund') "
                          "AND (s.receipt_no IS NULL OR s.receipt_no NOT LIKE 'REF-%') "
                          "AND COALESCE(s.is_deleted, 0) = 0 AND ") +
           period.filter(QStringLiteral("s.created_at"), arguments);
}

MoneyCents atLeastZero(MoneyCents amount) { return amount.isNegative() ? MoneyCents::zero : amount; }

// What a legacy sale took by card: all of what was paid on a card sale, the card part of a
// mixed one's breakdown.
MoneyCents legacyCardPart(const QString& method, MoneyCents paid, const std::optional<QString>& metadata) {
    if (isCardWord(method)) return paid;
    if (method == QLatin1String("karma") || method == QLatin1String("mixed")) return readPaymentBreakdown(metadata).card;
    return MoneyCents::zero;
}

struct DayFigures {
    MoneyCents total;
    int count = 0;
    MoneyCents debt;
};

QString nameOrUnknown(const SqliteValue& value) {
    const QString name = textOf(value).trimmed();
    return name.isEmpty() ? QStringLiteral("Bilinmeyen") : name;
}

// A part of a debt of `ageDays`; a future entry counts as new.
void addAged(DebtAgingRow& row, std::int64_t ageDays, MoneyCents part) {
    MoneyCents& bucket = ageDays <= 30 ? row.days0to30 : ageDays <= 60 ? row.days31to60 : ageDays <= 90 ? row.days61to90 : row.over90Days;
    bucket = bucket + part;
}

std::int64_t wholeDaysBetween(const Timestamp& from, const Timestamp& to) {
    const std::int64_t millis = to.epochMilliseconds() - from.epochMilliseconds();
    return millis >= 0 ? millis / 86'400'000 : -((-millis + 86'399'999) / 86'400'000);
}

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

bool SqliteReportRepository::hasObject(const QString& name) {
    return !gateway_.rawQuery(QStringLiteral("SELECT 1 FROM sqlite_master WHERE name = ? LIMIT 1"), {name}).empty();
}

bool SqliteReportRepository::customersHaveColumn(const QString& column) {
    const DbRows columns = gateway_.rawQuery(QStringLiteral("PRAGMA table_info(customers)"));
    return std::any_of(columns.begin(), columns.end(),
                       [&column](const SqliteRow& row) { return row.textOr(QStringLiteral("name")) == column; });
}

ReportSummary SqliteReportRepository::getSummary(const DateRange& range) {
    const DayBounds period = periodOf(range);
    ReportSummary summary = isCoreNextSchema() ? coreSummary(period) : legacySummary(period);
    summary.averageBasket =
        summary.totalSales == 0 ? MoneyCents::zero : MoneyCents::fromLira(summary.totalRevenue.toLira() / summary.totalSales);
    summary.range = range;
    return summary;
}

ReportSummary SqliteReportRepository::coreSummary(const DayBounds& period) {
    ReportSummary summary;
    DbArguments arguments;
    const QString where = coreSaleFilter(period, arguments);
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
    for (const SqliteRow& row :
         gateway_.rawQuery(QStringLiteral("SELECT LOWER(COALESCE(p.payment_type, '')) AS type, SUM(p.amount_cents) AS amount "
                                          "FROM sale_payments p JOIN sales s ON s.id = p.sale_id WHERE %1 GROUP BY 1")
                               .arg(paymentWhere),
                           paymentArguments)) {
        if (isCardWord(row.textOr(QStringLiteral("type")))) {
            summary.cardCollected = summary.cardCollected + coreCents(row.value(QStringLiteral("amount")));
        }
    }
    summary.cashCollected = atLeastZero(summary.totalCollected - summary.cardCollected);

    const QString dateColumn = customersHaveColumn(QStringLiteral("created_at"))   ? QStringLiteral("created_at")
                               : customersHaveColumn(QStringLiteral("updated_at")) ? QStringLiteral("updated_at")
                                                                                   : QString();
    if (!dateColumn.isEmpty()) {
        DbArguments customerArguments;
        const QString inPeriod = period.filter(QStringLiteral("c.") + dateColumn, customerArguments);
        const DbRows counted = gateway_.rawQuery(
            QStringLiteral("SELECT COUNT(*) AS n FROM customers c WHERE c.is_active = 1 AND COALESCE(c.is_deleted, 0) = 0 "
                           "AND COALESCE(c.id, '') <> '' AND %1")
                .arg(inPeriod),
            customerArguments);
        if (!counted.empty()) summary.newCustomers = static_cast<int>(counted.front().int64Or(QStringLiteral("n"), 0));
    }
    return summary;
}

ReportSummary SqliteReportRepository::legacySummary(const DayBounds& period) {
    ReportSummary fromSales;
    DbArguments arguments;
    const QString where = legacySaleFilter(period, arguments);
    for (const SqliteRow& row : gateway_.rawQuery(
             QStringLiteral("SELECT s.total_amount, s.paid_amount, LOWER(COALESCE(s.payment_method, 'cash')) AS method, "
                            "(SELECT ft.metadata FROM financial_transactions ft WHERE ft.reference_id = s.id "
                            "AND ft.type = 'sale' LIMIT 1) AS metadata FROM sales s WHERE %1")
                 .arg(where),
             arguments)) {
        const MoneyCents total = legacyCents(row.value(QStringLiteral("total_amount")));
        const MoneyCents paid = legacyCents(row.value(QStringLiteral("paid_amount")));
        fromSales.totalRevenue = fromSales.totalRevenue + total;
        fromSales.totalCollected = fromSales.totalCollected + paid;
        fromSales.totalDebt = fromSales.totalDebt + (total - paid);
        fromSales.cardCollected =
            fromSales.cardCollected + legacyCardPart(row.textOr(QStringLiteral("method")), paid,
                                                     optionalText(row.value(QStringLiteral("metadata"))));
        ++fromSales.totalSales;
    }

    ReportSummary summary = fromSales;
    if (hasObject(QStringLiteral("v_financial_ledger"))) {
        DbArguments ledgerArguments;
        const QString inPeriod = period.filter(QStringLiteral("ft.created_at"), ledgerArguments);
        ReportSummary fromLedger;
        int ledgerCount = 0;
        for (const SqliteRow& row : gateway_.rawQuery(
                 QStringLiteral("SELECT ft.type, ft.debit, ft.credit FROM v_financial_ledger ft "
                                "WHERE ft.type IN ('sale', 'cancellation') AND %1")
                     .arg(inPeriod),
                 ledgerArguments)) {
            const MoneyCents debit = legacyCents(row.value(QStringLiteral("debit")));
            const MoneyCents credit = legacyCents(row.value(QStringLiteral("credit")));
            fromLedger.totalRevenue = fromLedger.totalRevenue + debit;
            fromLedger.totalCollected = fromLedger.totalCollected + credit;
            fromLedger.totalDebt = fromLedger.totalDebt + (debit - credit);
            ledgerCount += row.textOr(QStringLiteral("type")) == QLatin1String("sale") ? 1 : -1;
        }
        if (ledgerCount > 0) {
            summary.totalRevenue = fromLedger.totalRevenue;
            summary.totalCollected = fromLedger.totalCollected;
            summary.totalDebt = fromLedger.totalDebt;
            summary.totalSales = ledgerCount;
        }
    }
    // Card as the sales say, the rest of what was collected in cash, so both files agree.
    summary.cardCollected = std::min(fromSales.cardCollected, summary.totalCollected);
    summary.cashCollected = atLeastZero(summary.totalCollected - summary.cardCollected);

    DbArguments customerArguments;
    const QString inPeriod = period.filter(QStringLiteral("c.created_at"), customerArguments);
    const DbRows counted = gateway_.rawQuery(
        QStringLiteral("SELECT COUNT(*) AS n FROM customers c WHERE c.is_active = 1 AND %1").arg(inPeriod), customerArguments);
    if (!counted.empty()) summary.newCustomers = static_cast<int>(counted.front().int64Or(QStringLiteral("n"), 0));
    return summary;
}

std::vector<DailyRevenue> SqliteReportRepository::getDailyRevenue(const DateRange& range) {
    const DayBounds period = periodOf(range);
    return isCoreNextSchema() ? coreDaily(period) : legacyDaily(period);
}

std::vector<DailyRevenue> SqliteReportRepository::coreDaily(const DayBounds& period) {
    DbArguments arguments;
    const QString where = coreSaleFilter(period, arguments);
    std::map<QString, DayFigures> days;
    for (const SqliteRow& row : gateway_.rawQuery(
             QStringLiteral("SELECT %1 AS day, COALESCE(SUM(s.total_cents), 0) AS total, "
                            "COALESCE(SUM(CASE WHEN %2 THEN 0 ELSE 1 END), 0) AS sales, "
                            "COALESCE(SUM(s.debt_cents), 0) AS debt FROM sales s WHERE %3 GROUP BY 1")
                 .arg(EndOfDayRepository::sqlDate(QStringLiteral("s.created_at")), kCoreRefund, where),
             arguments)) {
        DayFigures& day = days[row.textOr(QStringLiteral("day"))];
        day.total = coreCents(row.value(QStringLiteral("total")));
        day.count = static_cast<int>(row.int64Or(QStringLiteral("sales"), 0));
        day.debt = coreCents(row.value(QStringLiteral("debt")));
    }
    return dailyOf(days);
}

std::vector<DailyRevenue> SqliteReportRepository::legacyDaily(const DayBounds& period) {
    std::map<QString, DayFigures> days;
    DbArguments arguments;
    const QString where = legacySaleFilter(period, arguments);
    for (const SqliteRow& row :
         gateway_.rawQuery(QStringLiteral("SELECT %1 AS day, s.total_amount, s.paid_amount FROM sales s WHERE %2")
                               .arg(EndOfDayRepository::sqlDate(QStringLiteral("s.created_at")), where),
                           arguments)) {
        DayFigures& day = days[row.textOr(QStringLiteral("day"))];
        const MoneyCents total = legacyCents(row.value(QStringLiteral("total_amount")));
        day.total = day.total + total;
        day.debt = day.debt + (total - legacyCents(row.value(QStringLiteral("paid_amount"))));
        ++day.count;
    }
    if (hasObject(QStringLiteral("v_financial_ledger"))) {
        // A day the ledger holds is told by the ledger.
        std::map<QString, DayFigures> ledger;
        DbArguments ledgerArguments;
        const QString inPeriod = period.filter(QStringLiteral("ft.created_at"), ledgerArguments);
        for (const SqliteRow& row : gateway_.rawQuery(
                 QStringLiteral("SELECT %1 AS day, ft.type, ft.debit, ft.credit FROM v_financial_ledger ft "
                                "WHERE ft.type IN ('sale', 'cancellation') AND %2")
                     .arg(EndOfDayRepository::sqlDate(QStringLiteral("ft.created_at")), inPeriod),
                 ledgerArguments)) {
            DayFigures& day = ledger[row.textOr(QStringLiteral("day"))];
            const MoneyCents debit = legacyCents(row.value(QStringLiteral("debit")));
            day.total = day.total + debit;
            day.debt = day.debt + (debit - legacyCents(row.value(QStringLiteral("credit"))));
            day.count += row.textOr(QStringLiteral("type")) == QLatin1String("sale") ? 1 : -1;
        }
        for (auto& [key, figures] : ledger) days[key] = figures;
    }
    days.erase(QString());
    return dailyOf(days);
}

std::vector<DebtAgingRow> SqliteReportRepository::getDebtAging() {
    return isCoreNextSchema() ? coreAging() : legacyAging();
}

std::vector<DebtAgingRow> SqliteReportRepository::coreAging() {
    const DbRows debtors = gateway_.rawQuery(QStringLiteral(
        "SELECT id, name, balance_cents FROM customers WHERE balance_cents < 0 AND COALESCE(is_deleted, 0) = 0 "
        "AND COALESCE(is_active, 1) = 1 AND COALESCE(id, '') <> '' ORDER BY balance_cents ASC"));
    if (debtors.empty()) return {};
    // The debit entries of every debtor at once, newest first: one statement, not one per debtor.
    std::map<QString, std::vector<std::pair<MoneyCents, SqliteValue>>> debits;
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
            if (amount <= MoneyCents::zero) continue;
            const MoneyCents part = std::min(amount, remaining);
            addAged(row, wholeDaysBetween(storedTime(createdAt, now), now), part);
            remaining = remaining - part;
        }
        if (remaining > MoneyCents::zero) row.days0to30 = row.days0to30 + remaining;
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<DebtAgingRow> SqliteReportRepository::legacyAging() {
    const QString debtorFilter = QStringLiteral(
        "c.balance < -0.009 AND COALESCE(c.is_deleted, 0) = 0 AND COALESCE(c.is_active, 1) = 1");
    const Timestamp now = clock_.now();
    std::map<QString, DebtAgingRow> aged;
    if (hasObject(QStringLiteral("v_financial_ledger"))) {
        // Each sale's unpaid part by the sale's own date. Ages are reckoned here against one
        // clock, in the same time on both sides.
        for (const SqliteRow& row : gateway_.rawQuery(
                 QStringLiteral("SELECT CAST(c.id AS TEXT) AS id, c.name, ft.debit, ft.credit, ft.created_at "
                                "FROM v_financial_ledger ft JOIN customers c ON CAST(c.id AS TEXT) = CAST(ft.customer_id AS TEXT) "
                                "WHERE ft.type = 'sale' AND (COALESCE(ft.debit, 0) - COALESCE(ft.credit, 0)) > 0 AND %1")
                     .arg(debtorFilter))) {
            const QString id = row.textOr(QStringLiteral("id"));
            auto [place, isNew] = aged.try_emplace(id);
            if (isNew) place->second.customerName = nameOrUnknown(row.value(QStringLiteral("name")));
            const MoneyCents open = legacyCents(row.value(QStringLiteral("debit"))) - legacyCents(row.value(QStringLiteral("credit")));
            addAged(place->second, wholeDaysBetween(storedTime(row.value(QStringLiteral("created_at")), now), now), open);
        }
        for (auto it = aged.begin(); it != aged.end();) {
            const DebtAgingRow& row = it->second;
            const MoneyCents total = row.days0to30 + row.days31to60 + row.days61to90 + row.over90Days;
            it = total <= MoneyCents::zero ? aged.erase(it) : std::next(it);
        }
    }
    std::vector<DebtAgingRow> rows;
    for (const auto& [id, row] : aged) rows.push_back(row);
    std::stable_sort(rows.begin(), rows.end(), [](const DebtAgingRow& a, const DebtAgingRow& b) {
        if (a.over90Days != b.over90Days) return a.over90Days > b.over90Days;
        return a.days61to90 > b.days61to90;
    });
    // Debtors the ledger does not explain owe it all from now.
    for (const SqliteRow& debtor : gateway_.rawQuery(
             QStringLiteral("SELECT CAST(c.id AS TEXT) AS id, c.name, c.balance FROM customers c WHERE %1").arg(debtorFilter))) {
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
const QString kLegacySaleFactor = QStringLiteral(
    "(CASE WHEN ABS(s.total_amount) + COALESCE(s.discount_amount, 0) > 0 "
    "THEN ABS(s.total_amount) / (ABS(s.total_amount) + COALESCE(s.discount_amount, 0)) ELSE 1.0 END)");
const QString kLegacyOrderFactor = QStringLiteral(
    "(CASE WHEN COALESCE(o.total_amount, 0) + COALESCE(o.discount_amount, 0) > 0 "
    "THEN COALESCE(o.total_amount, 0) / (COALESCE(o.total_amount, 0) + COALESCE(o.discount_amount, 0)) ELSE 1.0 END)");
const QString kRefundSign = QStringLiteral("(CASE WHEN %1 THEN -1 ELSE 1 END)");

// An order counts on the day it was delivered.
QString deliveredOrderFilter(const DayBounds& period, DbArguments& arguments) {
    return QStringLiteral("COALESCE(o.is_deleted, 0) = 0 AND LOWER(COALESCE(o.status, '')) = 'delivered' AND ") +
           period.filter(QStringLiteral("COALESCE(o.actual_delivery_date, o.updated_at, o.created_at)"), arguments);
}

MoneyCents roundedCents(double cents) { return MoneyCents(MoneyCents::roundHalfAwayFromZero(cents)); }

}  // namespace

std::vector<CategoryRevenue> SqliteReportRepository::getCategoryRevenue(const DateRange& range) {
    const DayBounds period = periodOf(range);
    DbArguments arguments;
    QString lines;
    if (isCoreNextSchema()) {
        const QString category = QStringLiteral(
            "COALESCE((SELECT c.name FROM categories c WHERE c.id = p.category_id), "
            "NULLIF(TRIM(COALESCE(p.category_id, '')), ''), 'Genel')");
        const QString sales = coreSaleFilter(period, arguments);
        const QString orders = deliveredOrderFilter(period, arguments);
        lines = QStringLiteral(
                    "SELECT %1 AS category, 's:' || s.id AS source, "
                    "ABS(si.total_cents) * %2 * %3 AS cents, 0 AS legacy "
                    "FROM sale_items si JOIN sales s ON s.id = si.sale_id LEFT JOIN products p ON p.id = si.product_id WHERE %4 "
                    "UNION ALL SELECT %1, 'o:' || o.id, oi.total_cents * %5, 0 "
                    "FROM order_items oi JOIN orders o ON o.id = oi.order_id LEFT JOIN products p ON p.id = oi.product_id WHERE %6")
                    .arg(category, kRefundSign.arg(kCoreRefund), kCoreSaleFactor, sales, kCoreOrderFactor, orders);
    } else {
        const QString category = QStringLiteral("COALESCE(NULLIF(TRIM(COALESCE(p.category, '')), ''), 'Genel')");
        const QString sales = legacySaleFilter(period, arguments);
        const QString orders = deliveredOrderFilter(period, arguments);
        // Legacy amounts come as lira, rounded to the kuruş line by line below.
        lines = QStringLiteral(
                    "SELECT %1 AS category, 's:' || s.id AS source, si.subtotal AS amount, %2 AS factor, 1 AS legacy "
                    "FROM sale_items si JOIN sales s ON s.id = si.sale_id LEFT JOIN products p ON p.id = si.product_id WHERE %3 "
                    "UNION ALL SELECT %1, 'o:' || o.id, oi.quantity * oi.unit_price, %4, 1 "
                    "FROM order_items oi JOIN orders o ON o.id = oi.order_id LEFT JOIN products p ON p.id = oi.product_id WHERE %5")
                    .arg(category, kLegacySaleFactor, sales, kLegacyOrderFactor, orders);
    }
    struct Total {
        double cents = 0.0;
        QSet<QString> sources;
    };
    std::map<QString, Total> totals;
    for (const SqliteRow& row : gateway_.rawQuery(lines, arguments)) {
        Total& total = totals[textOf(row.value(QStringLiteral("category")), QStringLiteral("Genel"))];
        if (row.int64Or(QStringLiteral("legacy"), 0) == 1) {
            const double factor = row.realOr(QStringLiteral("factor"), 1.0);
            total.cents += static_cast<double>(legacyCents(row.value(QStringLiteral("amount"))).value()) * factor;
        } else {
            total.cents += row.realOr(QStringLiteral("cents"), 0.0);
        }
        total.sources.insert(row.textOr(QStringLiteral("source")));
    }
    std::vector<CategoryRevenue> result;
    MoneyCents grand;
    for (const auto& [name, total] : totals) {
        result.push_back({name, roundedCents(total.cents), static_cast<int>(total.sources.size()), 0.0});
        grand = grand + result.back().totalAmount;
    }
    std::stable_sort(result.begin(), result.end(),
                     [](const CategoryRevenue& a, const CategoryRevenue& b) { return a.totalAmount > b.totalAmount; });
    for (CategoryRevenue& row : result) {
        row.sharePercent = grand == MoneyCents::zero ? 0.0 : 100.0 * row.totalAmount.toLira() / grand.toLira();
    }
    return result;
}

std::vector<ProductPerformance> SqliteReportRepository::getTopProducts(const DateRange& range, int limit) {
    const DayBounds period = periodOf(range);
    DbArguments arguments;
    QString lines;
    const bool core = isCoreNextSchema();
    if (core) {
        // Sale lines keep a weighed product's grams; order lines hold kilograms (their total is
        // the quantity times the price of a kilogram).
        const QString weighed = QStringLiteral(
            "(LOWER(COALESCE(p.sale_type, '')) = 'weighed' OR (LOWER(COALESCE(p.sale_type, '')) <> 'piece' "
            "AND LOWER(COALESCE(p.unit, '')) IN ('kg', 'gram', 'gr')))");
        const QString sales = coreSaleFilter(period, arguments);
        const QString orders = deliveredOrderFilter(period, arguments);
        lines = QStringLiteral(
                    "SELECT si.product_id AS id, p.name AS name, si.product_name AS line_name, p.category_id AS category, "
                    "ABS(si.quantity) / (CASE WHEN %1 THEN 1000.0 ELSE 1.0 END) * %2 AS quantity, "
                    "ABS(si.total_cents) * %2 * %3 AS cents, si.unit_price_cents AS unit_cents "
                    "FROM sale_items si JOIN sales s ON s.id = si.sale_id LEFT JOIN products p ON p.id = si.product_id WHERE %4 "
                    "UNION ALL SELECT oi.product_id, p.name, oi.product_name, p.category_id, oi.quantity, "
                    "oi.total_cents * %5, oi.unit_price_cents "
                    "FROM order_items oi JOIN orders o ON o.id = oi.order_id LEFT JOIN products p ON p.id = oi.product_id WHERE %6")
                    .arg(weighed, kRefundSign.arg(kCoreRefund), kCoreSaleFactor, sales, kCoreOrderFactor, orders);
    } else {
        const QString sales = legacySaleFilter(period, arguments);
        const QString orders = deliveredOrderFilter(period, arguments);
        lines = QStringLiteral(
                    "SELECT si.product_id AS id, p.name AS name, NULL AS line_name, p.category AS category, si.quantity AS quantity, "
                    "si.subtotal AS amount, %1 AS factor, si.unit_price AS unit_price "
                    "FROM sale_items si JOIN sales s ON s.id = si.sale_id LEFT JOIN products p ON p.id = si.product_id WHERE %2 "
                    "UNION ALL SELECT oi.product_id, p.name, NULL, p.category, oi.quantity, oi.quantity * oi.unit_price, %3, "
                    "oi.unit_price FROM order_items oi JOIN orders o ON o.id = oi.order_id "
                    "LEFT JOIN products p ON p.id = oi.product_id WHERE %4")
                    .arg(kLegacySaleFactor, sales, kLegacyOrderFactor, orders);
    }
    struct Sums {
        ProductPerformance product;
        double cents = 0.0;
        double unitCents = 0.0;
        int lines = 0;
    };
    std::map<QString, Sums> byProduct;
    for (const SqliteRow& row : gateway_.rawQuery(lines, arguments)) {
        const QString id = textOf(row.value(QStringLiteral("id")));
        Sums& sums = byProduct[id];
        if (sums.lines == 0) {
            sums.product.productId = id;
            sums.product.productName = textOf(row.value(QStringLiteral("name")));
            if (sums.product.productName.isEmpty()) sums.product.productName = textOf(row.value(QStringLiteral("line_name")));
            if (sums.product.productName.isEmpty()) sums.product.productName = QStringLiteral("Bilinmeyen Ürün");
            sums.product.category = textOf(row.value(QStringLiteral("category")));
        }
        sums.product.quantitySold += row.realOr(QStringLiteral("quantity"), 0.0);
        if (core) {
            sums.cents += row.realOr(QStringLiteral("cents"), 0.0);
            sums.unitCents += row.realOr(QStringLiteral("unit_cents"), 0.0);
        } else {
            sums.cents += static_cast<double>(legacyCents(row.value(QStringLiteral("amount"))).value()) *
                          row.realOr(QStringLiteral("factor"), 1.0);
            sums.unitCents += static_cast<double>(legacyCents(row.value(QStringLiteral("unit_price"))).value());
        }
        ++sums.lines;
    }
    std::map<QString, QString> categoryNames;
    if (hasObject(QStringLiteral("categories"))) {
        for (const SqliteRow& row : gateway_.rawQuery(QStringLiteral("SELECT CAST(id AS TEXT) AS id, name FROM categories"))) {
            categoryNames[row.textOr(QStringLiteral("id"))] = row.textOr(QStringLiteral("name"));
        }
    }
    std::vector<ProductPerformance> result;
    for (auto& [id, sums] : byProduct) {
        ProductPerformance product = std::move(sums.product);
        product.revenue = roundedCents(sums.cents);
        product.averagePrice = roundedCents(sums.unitCents / sums.lines);
        const auto named = categoryNames.find(product.category);
        if (named != categoryNames.end()) product.category = named->second;
        if (product.category.trimmed().isEmpty()) product.category = QStringLiteral("Genel");
        result.push_back(std::move(product));
    }
    std::stable_sort(result.begin(), result.end(),
                     [](const ProductPerformance& a, const ProductPerformance& b) { return a.revenue > b.revenue; });
    if (limit >= 0 && result.size() > static_cast<std::size_t>(limit)) result.resize(static_cast<std::size_t>(limit));
    return result;
}

std::vector<VatBreakdownRow> SqliteReportRepository::getVatBreakdown(const DateRange& range) {
    const DayBounds period = periodOf(range);
    DbArguments arguments;
    QString lines;
    if (isCoreNextSchema()) {
        const QString sales = coreSaleFilter(period, arguments);
        lines = QStringLiteral("SELECT COALESCE(si.vat_rate, p.vat_rate, 0) AS rate, ABS(si.total_cents) * %1 * %2 AS cents "
                               "FROM sale_items si JOIN sales s ON s.id = si.sale_id LEFT JOIN products p ON p.id = si.product_id "
                               "WHERE %3")
                    .arg(kRefundSign.arg(kCoreRefund), kCoreSaleFactor, sales);
    } else {
        const QString sales = legacySaleFilter(period, arguments);
        lines = QStringLiteral("SELECT COALESCE(p.vat, 0) AS rate, si.subtotal AS amount, %1 AS factor "
                               "FROM sale_items si JOIN sales s ON s.id = si.sale_id LEFT JOIN products p ON p.id = si.product_id "
                               "WHERE %2")
                    .arg(kLegacySaleFactor, sales);
    }
    const bool core = isCoreNextSchema();
    std::map<double, std::pair<double, double>> byRate;  // gross and base, in kuruş
    for (const SqliteRow& row : gateway_.rawQuery(lines, arguments)) {
        const double rate = row.realOr(QStringLiteral("rate"), 0.0);
        const double gross = core ? row.realOr(QStringLiteral("cents"), 0.0)
                                  : static_cast<double>(legacyCents(row.value(QStringLiteral("amount"))).value()) *
                                        row.realOr(QStringLiteral("factor"), 1.0);
        auto& [grossSum, baseSum] = byRate[rate];
        grossSum += gross;
        baseSum += gross / (1.0 + rate / 100.0);
    }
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
