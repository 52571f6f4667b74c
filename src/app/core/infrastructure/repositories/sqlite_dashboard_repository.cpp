/*
 * Reads the shop's database for the home page's figures: today's money, a week's trend, the best
 * products and categories, low stock and the latest sales and orders. The day and window limits
 * come from the injected clock as local calendar days, and stored amounts are summed as cents.
 * Today's refunds and delivered orders are taken from the end-of-day repository, so both screens
 * share one reading of them. Most figures are optional: a failing read is logged and leaves them
 * empty or zero, while the receivables, today's sales, recent sales and low stock let the error
 * through to the caller.
 */
#include "infrastructure/repositories/sqlite_dashboard_repository.h"

#include <QDate>
#include <QDebug>
#include <algorithm>
#include <map>

#include "core_next/infrastructure/repositories/core_next_dashboard_repository.h"
#include "domain/repositories/product_entity.h"
#include "domain/utils/flexible_date.h"
#include "infrastructure/database/db_gateway.h"
#include "infrastructure/repositories/end_of_day_reading.h"
#include "infrastructure/repositories/end_of_day_repository.h"
#include "infrastructure/repositories/sql_text.h"
#include "infrastructure/repositories/sqlite_sale_repository.h"

namespace korvala {

using namespace end_of_day;

namespace {

// A counter sale: not cancelled, not a refund receipt, not deleted; a NULL status is a sale.
const QString kCounterSale = QStringLiteral(
    "LOWER(COALESCE(s.status, '')) NOT IN ('cancelled', 'iptal', 'refund') "
    "AND (s.receipt_no IS NULL OR s.receipt_no NOT LIKE 'REF-%') AND COALESCE(s.is_deleted, 0) = 0");

// Payment methods that put the amount on account. A collection or payment row with one of these is
// left out of what was collected today. The entries are lower case because the query lower-cases
// the method before the comparison.
const QStringList kOnAccount{QStringLiteral("debt"),   QStringLiteral("vadeli"),      QStringLiteral("veresiye"),
                             QStringLiteral("borc"),   QStringLiteral("borç"),        QStringLiteral("on_account"),
                             QStringLiteral("acik_hesap"), QStringLiteral("açık_hesap")};

// Goes through the local date text, so a time shortly after midnight belongs to the shop's new day
// even where UTC is still on the old one.
QDate dayOfTime(Timestamp time) { return QDate::fromString(time.toLocalDate(), Qt::ISODate); }
Timestamp startOfDay(QDate date) { return Timestamp::fromLocal(date.year(), date.month(), date.day()); }

// Each stored form of `column` on or after `from` with no upper bound: the window's filter.
std::pair<QString, DbArguments> since(const QString& column, Timestamp from, Timestamp now) {
    // The end is never before the start: if the clock reads earlier than `from`, the range closes
    // on `from` itself instead of being reversed.
    return CoreNextDashboardRepository::buildDateRangeFilter(column, from, std::max(now, from));
}

}  // namespace

SqliteDashboardRepository::SqliteDashboardRepository(DbGateway& gateway, const Clock& clock) : gateway_(gateway), clock_(clock) {}

// The whole local day with both ends included. The end is the next day's midnight less one
// millisecond, 23:59:59.999, and it is found by calendar day rather than by adding 24 hours, so a
// day on which the clocks change keeps its true length.
SqliteDashboardRepository::Range SqliteDashboardRepository::today() const {
    const QDate day = dayOfTime(clock_.now());
    return {startOfDay(day), startOfDay(day.addDays(1)).plusMilliseconds(-1)};
}

// Midnight at the start of the day that many days ago. Today counts as one of the window's days,
// so `daysBack(29)` opens a window of 30: on 30 March it gives 1 March, 00:00.
Timestamp SqliteDashboardRepository::daysBack(int days) const { return startOfDay(dayOfTime(clock_.now()).addDays(-days)); }

// Builds the summary in steps that depend on each other: the day's sales give the gross revenue
// and the paid sum, the refunds are then taken off the revenue, and the ledger decides the
// collected sum with the paid sum as its fallback. Refunds must be read before the last step,
// which uses them again.
DashboardSummary SqliteDashboardRepository::getTodaySummary() {
    DashboardSummary summary;
    MoneyCents receivables;
    // A negative balance is what the customer owes. The limit of -0.009 passes over floating-point
    // remains smaller than a cent, and a NULL `is_active` counts as active.
    for (const SqliteRow& row : gateway_.rawQuery(QStringLiteral(
             "SELECT balance FROM customers WHERE balance < -0.009 AND COALESCE(is_deleted, 0) = 0 "
             "AND COALESCE(is_active, 1) = 1 AND COALESCE(id, '') <> ''"))) {
        // Subtracting the negative balance adds the debt: a balance of -12.50 raises the
        // receivables by 12.50.
        receivables = receivables - legacyCents(row.value(QStringLiteral("balance")));
    }
    summary.receivables = receivables;

    const Range range = today();
    const auto [condition, arguments] = CoreNextDashboardRepository::buildDateRangeFilter(QStringLiteral("s.created_at"), range.start, range.end);
    MoneyCents revenue;
    MoneyCents paid;
    for (const SqliteRow& row : gateway_.rawQuery(
             QStringLiteral("SELECT s.total_amount, s.paid_amount FROM sales s WHERE %1 AND %2").arg(kCounterSale, condition),
             arguments)) {
        revenue = revenue + legacyCents(row.value(QStringLiteral("total_amount")));
        paid = paid + legacyCents(row.value(QStringLiteral("paid_amount")));
        ++summary.saleCount;
    }
    // The day's refunds as the end of day reads them: a legacy refund leaves its sale as it was.
    RefundDataResult refunds;
    // If the refunds can't be read they stay at zero, and the summary shows the sales without any
    // deduction rather than failing.
    try {
        refunds = EndOfDayRepository(gateway_, nullptr, clock_).fetchRefunds(DayBounds::of(dayOfTime(clock_.now())));
    } catch (const std::exception& error) {
        qDebug().noquote() << "[SqliteDashboardRepository] refunds: " << error.what();
    }
    // Refunds of every kind lower the revenue: sales of 500 with 30 refunded in cash, 20 by card
    // and 10 otherwise give 440. The collected sum below leaves the last kind out.
    summary.revenue = revenue - (refunds.cashRefunds + refunds.cardRefunds + refunds.otherRefunds);

    // What came into the till by the ledger; when that is nothing, what the sales were paid.
    MoneyCents collected;
    // Paid back by the ledger's refund rows; a walk-in's refund has none.
    MoneyCents ledgerRefunded;
    try {
        const auto [ledger, ledgerArguments] =
            CoreNextDashboardRepository::buildDateRangeFilter(QStringLiteral("created_at"), range.start, range.end);
        // A payment that settles a hazelnut purchase credits the producer or pays off his debt
        // with his nuts: no money came into the till.
        const bool hasNutPurchases = !gateway_.rawQuery(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' "
                                                                      "AND name = 'hazelnut_price_cuts'")).empty();
        // The clause is added only when the table exists, since SQLite refuses a statement that
        // names an unknown table and the whole ledger sum would be lost. The inner IS NOT NULL
        // matters too: with a single NULL in the list, NOT IN is true for no row and the ledger
        // would look empty.
        const QString notNuts = hasNutPurchases ? QStringLiteral(" AND id NOT IN (SELECT financial_transaction_id FROM "
                                                                 "hazelnut_price_cuts WHERE financial_transaction_id IS NOT NULL)")
                                                : QString();
        for (const SqliteRow& row : gateway_.rawQuery(
                 QStringLiteral("SELECT type, amount, paid_amount, LOWER(COALESCE(payment_method, '')) AS method "
                                "FROM financial_transactions WHERE COALESCE(is_deleted, 0) = 0 AND %1%2")
                     .arg(ledger, notNuts),
                 ledgerArguments)) {
            const QString type = row.textOr(QStringLiteral("type"));
            // Only the part paid counts: a sale of 100 with 40 paid adds 40, and the rest is debt.
            // Types not named in this chain add nothing.
            if (type == QLatin1String("sale")) {
                collected = collected + legacyCents(row.value(QStringLiteral("paid_amount")));
            } else if (type == QLatin1String("collection") || type == QLatin1String("payment")) {
                if (!kOnAccount.contains(row.textOr(QStringLiteral("method")))) {
                    collected = collected + legacyCents(row.value(QStringLiteral("amount")));
                }
            } else if (type == QLatin1String("cancellation") || type == QLatin1String("refund")) {
                // Both types take their paid part back out of the collected sum, but only refunds
                // are also noted in `ledgerRefunded`, because that sum is later set against the
                // day's refunds and a cancellation is not among them.
                collected = collected - legacyCents(row.value(QStringLiteral("paid_amount")));
                if (type == QLatin1String("refund")) ledgerRefunded = ledgerRefunded + legacyCents(row.value(QStringLiteral("paid_amount")));
            }
        }
    } catch (const std::exception& error) {
        qDebug().noquote() << "[SqliteDashboardRepository] ledger collections: " << error.what();
        // Rows read before the failure may already be in the sum. Zero drops them, so the sales'
        // paid amounts are used instead of half a ledger.
        collected = MoneyCents::zero;
    }
    const MoneyCents paidBack = refunds.cashRefunds + refunds.cardRefunds;
    // Only refunds the ledger has not yet deducted come off here. With 50 paid back today, 30 of
    // it in ledger refund rows, and 470 collected after those rows, a further 20 goes and 450
    // remains. When the ledger holds more refunds than the day's reading, the difference is held
    // at zero so that nothing is added back.
    summary.collected = (collected > MoneyCents::zero ? collected : paid) -
                        (paidBack > ledgerRefunded ? paidBack - ledgerRefunded : MoneyCents::zero);
    return summary;
}

// Gives seven points, oldest first and today last, whatever the table holds.
std::vector<SalesTrendPoint> SqliteDashboardRepository::getWeeklyTrend() {
    const QDate first = dayOfTime(clock_.now()).addDays(-6);
    std::vector<SalesTrendPoint> points;
    // The home page shows no figures of the trend; a failing read leaves the days bare.
    std::map<QString, SalesTrendPoint> days;
    try {
        const auto [condition, arguments] = since(QStringLiteral("s.created_at"), startOfDay(first), clock_.now());
        for (const SqliteRow& row : gateway_.rawQuery(
                 QStringLiteral("SELECT s.created_at, s.total_amount FROM sales s WHERE %1 AND %2").arg(kCounterSale, condition),
                 arguments)) {
            // Rows are grouped here and not in SQL because `created_at` is stored in more than one
            // form; each is parsed and turned into its local day, the same key the loop below
            // looks up.
            const QString day = parseFlexibleDateTime(sql_text::rowToJson(row)["created_at"], clock_).toLocalDate();
            SalesTrendPoint& point = days[day];
            point.revenue = point.revenue + legacyCents(row.value(QStringLiteral("total_amount")));
            ++point.saleCount;
        }
    } catch (const std::exception& error) {
        qDebug().noquote() << "[SqliteDashboardRepository] weekly trend: " << error.what();
        // Without this, days read before the failure would show partial totals beside empty ones.
        days.clear();
    }
    // The lookup creates an empty point for a day without sales, which is how gaps become zeros.
    for (int offset = 0; offset < 7; ++offset) {
        SalesTrendPoint point = days[first.addDays(offset).toString(Qt::ISODate)];
        point.date = first.addDays(offset).toString(Qt::ISODate);
        points.push_back(point);
    }
    return points;
}

namespace {

// One sold or ordered line of the window joined to its product. When the product is gone from the
// catalogue, the name and category are empty and `isKnown` is false.
struct WindowLine {
    QString productId;
    QString productName;
    QString category;
    MoneyCents amount;
    bool isKnown = false;  // its product is in the catalogue
};

// Collects sale lines and order lines since `from` into one list for both rankings. Sale lines
// bring their stored subtotal, order lines quantity times unit price. UNION ALL is needed because
// a plain UNION would merge lines that happen to be equal and lose their money.
std::vector<WindowLine> windowLines(DbGateway& gateway, Timestamp from, Timestamp now) {
    const auto [sales, saleArguments] = since(QStringLiteral("s.created_at"), from, now);
    const auto [orders, orderArguments] = since(QStringLiteral("o.created_at"), from, now);
    // The values are bound by position, so the sales' arguments must come before the orders', as
    // their conditions do in the statement.
    DbArguments arguments = saleArguments;
    arguments.insert(arguments.end(), orderArguments.begin(), orderArguments.end());
    std::vector<WindowLine> lines;
    // A month of lines: read by column, building no row records.
    gateway.rawQueryEach(
             QStringLiteral("SELECT si.product_id AS id, p.id AS known, p.name AS name, p.category AS category, si.subtotal AS amount "
                            "FROM sale_items si JOIN sales s ON s.id = si.sale_id LEFT JOIN products p ON p.id = si.product_id "
                            "WHERE %1 AND %2 "
                            "UNION ALL SELECT oi.product_id, p.id, p.name, p.category, oi.quantity * oi.unit_price "
                            "FROM order_items oi JOIN orders o ON o.id = oi.order_id LEFT JOIN products p ON p.id = oi.product_id "
                            "WHERE COALESCE(o.is_deleted, 0) = 0 AND LOWER(COALESCE(o.status, '')) NOT IN ('cancelled', 'iptal') AND %3")
                 .arg(kCounterSale, sales, orders),
             arguments, [&lines](const SqliteStatement& row) {
                 // Columns are read by their place in the SELECT: id, known, name, category,
                 // amount. A change of order there must be made in both halves of the union and
                 // here. Column 1 is the product's own id, NULL when the join found none.
                 lines.push_back({textOf(row.columnValue(0)), textOf(row.columnValue(2)), textOf(row.columnValue(3)).trimmed(),
                                  legacyCents(row.columnValue(4)), !row.isNull(1)});
             });
    return lines;
}

}  // namespace

std::vector<DashboardProductPerformance> SqliteDashboardRepository::getTopProducts(int limit) {
    try {
        std::map<QString, DashboardProductPerformance> byProduct;
        std::map<QString, MoneyCents> sums;
        for (const WindowLine& line : windowLines(gateway_, daysBack(29), clock_.now())) {
            // Lines without a catalogue product are not ranked, though the category shares still
            // count them.
            if (!line.isKnown) continue;
            byProduct[line.productId].productName = line.productName.isEmpty() ? QStringLiteral("Bilinmeyen Ürün") : line.productName;
            sums[line.productId] = sums[line.productId] + line.amount;
        }
        std::vector<std::pair<QString, MoneyCents>> ranked(sums.begin(), sums.end());
        // Highest sum first. The map hands the products over by id and the sort is stable, so
        // equal sums keep the id order from one call to the next.
        std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
        std::vector<DashboardProductPerformance> top;
        for (const auto& [id, amount] : ranked) {
            // Checked before adding, so a limit of zero or less gives an empty list.
            if (static_cast<int>(top.size()) >= limit) break;
            DashboardProductPerformance product = byProduct[id];
            product.revenue = amount;
            product.rank = static_cast<int>(top.size()) + 1;
            top.push_back(product);
        }
        return top;
    } catch (const std::exception& error) {
        qDebug().noquote() << "[SqliteDashboardRepository] top products: " << error.what();
        return {};
    }
}

std::vector<DashboardCategoryShare> SqliteDashboardRepository::getCategoryShares() {
    try {
        std::map<QString, MoneyCents> sums;
        for (const WindowLine& line : windowLines(gateway_, daysBack(29), clock_.now())) {
            // Lines with a blank category, or whose product is missing, are gathered under this
            // name, together with products that really carry it.
            const QString category = line.category.isEmpty() ? QStringLiteral("Genel") : line.category;
            sums[category] = sums[category] + line.amount;
        }
        MoneyCents grand;
        for (const auto& [name, amount] : sums) grand = grand + amount;
        std::vector<DashboardCategoryShare> shares;
        for (const auto& [name, amount] : sums) {
            // The share is a percentage of all categories together, so the grand total must be
            // complete first: 7500 of 10000 cents is 75.0. A total of zero gives 0.0 instead of a
            // division by zero.
            shares.push_back({name, amount,
                              grand == MoneyCents::zero
                                  ? 0.0
                                  : 100.0 * static_cast<double>(amount.value()) / static_cast<double>(grand.value())});
        }
        std::stable_sort(shares.begin(), shares.end(), [](const auto& a, const auto& b) { return a.total > b.total; });
        return shares;
    } catch (const std::exception& error) {
        qDebug().noquote() << "[SqliteDashboardRepository] category shares: " << error.what();
        return {};
    }
}

// Picks the newest ids and then loads each sale through the sale repository, one lookup per sale.
// Only deleted sales are left out, so cancelled ones and refund receipts can appear, unlike in the
// sums above.
std::vector<SaleEntity> SqliteDashboardRepository::getRecentSales(int limit) {
    SqliteSaleRepository sales(gateway_, clock_);
    std::vector<SaleEntity> recent;
    for (const SqliteRow& row : gateway_.rawQuery(
             QStringLiteral("SELECT id FROM sales WHERE COALESCE(is_deleted, 0) = 0 ORDER BY created_at DESC LIMIT ?"),
             {static_cast<std::int64_t>(limit)})) {
        // An id for which no sale comes back is skipped, so the list may be shorter than the
        // limit.
        if (auto sale = sales.findById(row.textOr(QStringLiteral("id")))) recent.push_back(std::move(*sale));
    }
    return recent;
}

// The threshold itself counts as low: with 5, a quantity of 5 is listed and 6 is not. A product
// whose `is_active` is NULL is left out. SQLite takes a negative limit as no limit.
std::vector<ProductEntity> SqliteDashboardRepository::getLowStockProducts(int threshold, int limit) {
    std::vector<ProductEntity> products;
    for (const SqliteRow& row : gateway_.rawQuery(
             QStringLiteral("SELECT * FROM products WHERE quantity <= ? AND is_active = 1 ORDER BY quantity ASC LIMIT ?"),
             {static_cast<std::int64_t>(threshold), static_cast<std::int64_t>(limit)})) {
        products.push_back(ProductEntity::fromMap(sql_text::rowToJson(row)));
    }
    return products;
}

// Works in two parts that fail separately: the status counts and today's orders stand or fall
// together, while the delivered figures are added afterwards and stay at zero if their read fails.
DashboardOrderSummary SqliteDashboardRepository::getOrderSummary() {
    DashboardOrderSummary summary;
    try {
        // The pipeline counts every order by its status; only today's orders are summed, each by its
        // lines when it has no total.
        static const QStringList waiting{"created", "pending", "yeni", "beklemede"};
        static const QStringList preparing{"preparing", "hazirlaniyor"};
        static const QStringList ready{"ready", "hazir", "shipped", "yolda", "kargoda"};
        static const QStringList delivered{"delivered", "completed", "teslim"};
        // Grouping by the first column, the lower-cased status, puts "Ready" and "ready" in one
        // row.
        for (const SqliteRow& row : gateway_.rawQuery(QStringLiteral(
                 "SELECT LOWER(COALESCE(o.status, '')) AS status, COUNT(*) AS n FROM orders o "
                 "WHERE COALESCE(o.is_deleted, 0) = 0 GROUP BY 1"))) {
            const QString status = row.textOr(QStringLiteral("status"));
            const int count = static_cast<int>(row.int64Or(QStringLiteral("n"), 0));
            // A status in none of the four lists, such as a cancelled one, is not counted. The
            // counts are added up because several words lead to the same stage.
            if (waiting.contains(status)) summary.waitingCount += count;
            else if (preparing.contains(status)) summary.preparingCount += count;
            else if (ready.contains(status)) summary.readyCount += count;
            else if (delivered.contains(status)) summary.deliveredCount += count;
        }
        const Range range = today();
        const auto [condition, arguments] =
            CoreNextDashboardRepository::buildDateRangeFilter(QStringLiteral("o.created_at"), range.start, range.end);
        // The inner sum runs only for an order whose total is NULL; a stored total of 0 is kept as
        // it is. Cancelled orders count neither in the number nor in the revenue.
        for (const SqliteRow& row : gateway_.rawQuery(
                 QStringLiteral("SELECT o.total_amount, (CASE WHEN o.total_amount IS NULL THEN (SELECT SUM(oi.quantity * oi.unit_price) "
                                "FROM order_items oi WHERE oi.order_id = o.id) END) AS lines FROM orders o "
                                "WHERE COALESCE(o.is_deleted, 0) = 0 AND LOWER(COALESCE(o.status, '')) NOT IN ('cancelled', 'iptal') "
                                "AND %1")
                     .arg(condition),
                 arguments)) {
            ++summary.todayOrderCount;
            const SqliteValue& total = row.value(QStringLiteral("total_amount"));
            // An order without a total but with lines of 2 x 15 and 1 x 20 adds 50.
            summary.todayOrderRevenue =
                summary.todayOrderRevenue + legacyCents(isNull(total) ? row.value(QStringLiteral("lines")) : total);
        }
    } catch (const std::exception& error) {
        qDebug().noquote() << "[SqliteDashboardRepository] order summary: " << error.what();
        // Returns a fresh summary, dropping status counts already taken, so no half-filled one is
        // shown.
        return {};
    }
    try {
        // Delivered orders are read by the end of day's own rules for today, separately from the
        // all-time delivered count in the pipeline above.
        const OrderBreakdown delivered =
            EndOfDayRepository(gateway_, nullptr, clock_).fetchOrderBreakdown(DayBounds::of(dayOfTime(clock_.now())));
        summary.deliveredTodayCount = delivered.deliveredCount;
        summary.deliveredTodayRevenue = delivered.deliveredTotal;
    } catch (const std::exception& error) {
        qDebug().noquote() << "[SqliteDashboardRepository] delivered orders: " << error.what();
    }
    return summary;
}

// The newest orders that are not deleted, whatever their status. The left join keeps an order
// whose customer is missing, and a fallback name then fills the gap.
std::vector<DashboardRecentOrder> SqliteDashboardRepository::getRecentOrders(int limit) {
    try {
        std::vector<DashboardRecentOrder> orders;
        for (const SqliteRow& row : gateway_.rawQuery(
                 QStringLiteral("SELECT o.id, o.order_number, c.name AS customer_name, o.status, o.total_amount, o.created_at, "
                                "(SELECT COUNT(*) FROM order_items oi WHERE oi.order_id = o.id) AS items "
                                "FROM orders o LEFT JOIN customers c ON c.id = o.customer_id "
                                "WHERE COALESCE(o.is_deleted, 0) = 0 ORDER BY o.created_at DESC LIMIT ?"),
                 {static_cast<std::int64_t>(limit)})) {
            DashboardRecentOrder order;
            order.id = textOf(row.value(QStringLiteral("id")));
            // The id is the fallback for the number, so it has to be read first.
            order.orderNumber = textOf(row.value(QStringLiteral("order_number")), order.id);
            order.customerName = textOf(row.value(QStringLiteral("customer_name")), QStringLiteral("Müşteri"));
            order.status = textOf(row.value(QStringLiteral("status")), QStringLiteral("created"));
            order.totalAmount = legacyCents(row.value(QStringLiteral("total_amount")));
            order.itemCount = row.int64Or(QStringLiteral("items"), 0);
            order.createdAt = parseFlexibleDateTime(sql_text::rowToJson(row)["created_at"], clock_);
            orders.push_back(std::move(order));
        }
        return orders;
    } catch (const std::exception& error) {
        qDebug().noquote() << "[SqliteDashboardRepository] recent orders: " << error.what();
        return {};
    }
}

}  // namespace korvala
