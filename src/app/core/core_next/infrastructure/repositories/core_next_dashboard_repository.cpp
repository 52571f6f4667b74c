/*
 * Turns rows of sales, orders, ledger entries, customers and products into the figures and lists
 * the dashboard shows. The methods that look at a period take it from today() or daysBack(), hand
 * it to buildDateRangeFilter and paste the returned condition into their SQL. The condition holds
 * positional placeholders, so its values must be bound in the order in which the conditions stand
 * in the finished text. Today's summary sets its sales figures first and then adds ledger money to
 * them, so the order of its queries matters. Nothing is kept between calls: each one reads the
 * clock or the tables again as it needs them.
 */
#include "core_next/infrastructure/repositories/core_next_dashboard_repository.h"

#include <QDate>
#include <QDebug>
#include <QStringList>
#include <map>
#include <optional>

#include "core_next/infrastructure/database/core_app_database.h"
#include "core_next/infrastructure/repositories/core_next_sale_repository.h"
#include "domain/repositories/product_entity.h"
#include "domain/utils/flexible_date.h"
#include "infrastructure/repositories/end_of_day_words.h"
#include "infrastructure/repositories/sql_text.h"

namespace korvala {
namespace {

using core_repo::toLira;

// Needs the sales table under the alias s. LOWER makes the test blind to the case of ASCII
// letters, so 'Cancelled' and 'IPTAL' are caught too.
const QString kNotCancelled = QStringLiteral("LOWER(s.status) NOT IN ('cancelled', 'iptal')");
// Either sign is enough: the status or the receipt prefix. For a sale that has neither and whose
// receipt number is NULL the whole test gives NULL, and CASE WHEN then takes its ELSE branch, so
// the row counts as an ordinary sale.
const QString kRefundRow = QStringLiteral("(LOWER(COALESCE(s.status, '')) = 'refund' OR s.receipt_no LIKE 'REF-%')");

QDate localDate(Timestamp time) { return QDate::fromString(time.toLocalDate(), Qt::ISODate); }
Timestamp midnight(QDate date) { return Timestamp::fromLocal(date.year(), date.month(), date.day()); }

// Joins the values of several conditions in one list; the order of the calls must follow the order
// of the placeholders.
void append(std::vector<SqliteValue>& to, const std::vector<SqliteValue>& values) { to.insert(to.end(), values.begin(), values.end()); }

// The date parser takes Json, while created_at may be stored as a number or as text. The stored
// kind is passed on unchanged, and anything else, such as NULL, becomes a JSON null.
Json valueToJson(const SqliteValue& value) {
    if (const auto* i = std::get_if<std::int64_t>(&value)) return *i;
    if (const auto* d = std::get_if<double>(&value)) return *d;
    if (const auto* t = std::get_if<QString>(&value)) return t->toStdString();
    return nullptr;
}

// Cuts after the milliseconds: 2024-03-05T14:07:09.123 is 23 characters long.
QString localIsoWithoutMicros(Timestamp time) { return time.toLocalIso().left(23); }

}  // namespace

std::shared_ptr<CoreNextDashboardRepository> CoreNextDashboardRepository::fromCoreAppDatabase(const CoreAppDatabase& database,
                                                                                               DeliveredOrdersReader deliveries) {
    return std::make_shared<CoreNextDashboardRepository>(CoreNextRepositoryContext::fromCoreAppDatabase(database), std::move(deliveries));
}

// The values come back in the order of the placeholders: seven for the exact test alone, or
// nineteen when the twelve range bounds stand ahead of them. The column name is pasted in as it
// is, so it must come from code, with its table alias where the query joins tables.
std::pair<QString, std::vector<SqliteValue>> CoreNextDashboardRepository::buildDateRangeFilter(const QString& column,
                                                                                               Timestamp start, Timestamp end) {
    // The day test catches start-day texts that sort below the ISO start: '2024-03-05' and
    // '2024-03-05 10:00' both come before '2024-03-05T00:00:00.000'. Later days without a time
    // pass the text range, as '2024-03-06' lies above that start. CAST reads only the leading year
    // of an ISO text, such as 2024, which is far below present-day epoch values, so such a text
    // does not match the number ranges by accident.
    const QString exact = QStringLiteral(
                              "(substr(%1, 1, 10) = ? OR (%1 >= ? AND %1 <= ?) OR (CAST(%1 AS INTEGER) >= ? AND "
                              "CAST(%1 AS INTEGER) <= ?) OR (CAST(%1 AS INTEGER) >= ? AND CAST(%1 AS INTEGER) <= ?))")
                              .arg(column);
    const std::int64_t startMs = start.epochMilliseconds();
    const std::int64_t endMs = end.epochMilliseconds();
    const QString day = start.toLocalDate();
    const QString startIso = localIsoWithoutMicros(start);
    const QString endIso = localIsoWithoutMicros(end);
    std::vector<SqliteValue> exactValues{day, startIso, endIso, startMs, endMs, startMs / 1000, endMs / 1000};

    // The exact test calls functions on the column, so alone it reads every row. Ahead of it go plain
    // ranges of the column that hold every row it can pass and that an index on the column serves:
    // one per stored form, numbers and digits kept as text apart. The text bounds never read as
    // numbers, so a number column compares them as text too; text that reads as a number only after
    // a space, a sign or zeros sorts below "0:".
    const auto digitsBounds = [](std::int64_t low, std::int64_t high) -> std::optional<std::pair<QString, QString>> {
        // Digits compare as text the way they do as numbers only when both have the same length,
        // hence the size test. For 1200 to 1299 the bounds are '120/' and '129:/'. The slash sorts
        // just before '0' and the colon just after '9', so '1200', '1299' and even '1299.5' lie
        // between them. A longer text such as '12005' also gets in, and the exact test then turns
        // it away.
        const QString lowText = QString::number(low);
        const QString highText = QString::number(high);
        if (low <= 0 || lowText.size() != highText.size()) return std::nullopt;
        return std::pair{lowText.left(lowText.size() - 1) + QLatin1Char('/'),
                         highText.left(highText.size() - 1) + QChar(highText.back().unicode() + 1) + QLatin1Char('/')};
    };
    const auto msText = digitsBounds(startMs, endMs);
    const auto secondsText = digitsBounds(startMs / 1000, endMs / 1000);
    // Without usable bounds the exact test goes out alone: it matches the same rows but gives an
    // index nothing to work with. The length test also guards the step below, which changes the
    // last character of the day.
    if (day.size() != 10 || !msText || !secondsText) return {exact, exactValues};
    QString dayEnd = day;
    // The first text after all those that begin with the day. It need not be a real date:
    // 2024-03-31 gives 2024-03-32, and 2024-03-09 gives '2024-03-0:', since the colon follows '9'.
    dayEnd.back() = QChar(dayEnd.back().unicode() + 1);
    const QString ranges = QStringLiteral(
                               "((%1 >= ? AND %1 < ?) OR (%1 >= ? AND %1 <= ?) OR (%1 >= ? AND %1 < ?) OR (%1 >= ? AND %1 < ?) "
                               "OR (%1 >= ? AND %1 < ?) OR (%1 >= ? AND %1 < ?) OR (%1 >= '' AND %1 < '0:'))")
                               .arg(column);
    // The number ranges end below the next whole number because CAST drops fractions: a stored
    // 1299.7 passes the exact test for an end of 1299, so the range has to let it through as well.
    std::vector<SqliteValue> values{day,          dayEnd,          startIso,           endIso,
                                    startMs,      endMs + 1,       msText->first,      msText->second,
                                    startMs / 1000, endMs / 1000 + 1, secondsText->first, secondsText->second};
    // The exact test is the second half of the AND, so its values go last.
    values.insert(values.end(), exactValues.begin(), exactValues.end());
    return {QStringLiteral("(%1 AND %2)").arg(ranges, exact), values};
}

// Both ends belong to the range, which is why it stops one millisecond before the next midnight.
// Taking that midnight from the calendar instead of adding 24 hours keeps the range right on days
// when the clocks change.
CoreNextDashboardRepository::Range CoreNextDashboardRepository::today() const {
    const QDate day = localDate(context_.now());
    return {midnight(day), midnight(day.addDays(1)).plusMilliseconds(-1)};
}

// Covers days + 1 calendar days, today included up to this moment: on 10 March a value of 6 starts
// at midnight on 4 March. The clock is read once, so both ends come from the same instant.
CoreNextDashboardRepository::Range CoreNextDashboardRepository::daysBack(int days) const {
    const Timestamp now = context_.now();
    return {midnight(localDate(now).addDays(-days)), now};
}

// Each figure has its own try block, so a failing query leaves its part as it was and the next
// ones still run. The sales query must stay ahead of the two ledger queries because it assigns
// `collected`, while they add to it: 100 paid on sales, 40 collected and 10 taken with an order
// make 150. Run last, it would wipe out the other 50.
DashboardSummary CoreNextDashboardRepository::getTodaySummary() {
    SqliteConnection& db = context_.db();
    DashboardSummary summary;
    try {
        // A negative balance is money the customer owes. Only those rows are summed, so one
        // customer's credit does not lower another's debt: balances of -2500 and 1000 give 2500.
        summary.receivables = MoneyCents(db.queryInt64(QStringLiteral(
                                                       "SELECT COALESCE(SUM(-balance_cents), 0) FROM customers WHERE balance_cents < 0 "
                                                       "AND COALESCE(is_deleted, 0) = 0 AND COALESCE(is_active, 1) = 1 AND id != ''"))
                                         .value_or(0));
    } catch (const std::exception& error) {
        qDebug().noquote() << "[CoreNextDashboardRepo] receivables query: " << error.what();
    }
    const Range range = today();
    try {
        const auto [condition, args] = buildDateRangeFilter(QStringLiteral("s.created_at"), range.start, range.end);
        // Refunds are left out of the number of sales, but their total and paid amounts go into
        // the sums as they are stored.
        const auto row = db.queryOne(
            QStringLiteral("SELECT COALESCE(SUM(CASE WHEN %1 THEN 0 ELSE 1 END), 0) AS n, COALESCE(SUM(s.total_cents), 0) AS revenue, "
                           "COALESCE(SUM(s.paid_cents), 0) AS paid FROM sales s WHERE %2 AND %3")
                .arg(kRefundRow, condition, kNotCancelled),
            args);
        if (row) {
            summary.saleCount = row->int64Or(QStringLiteral("n"), 0);
            summary.revenue = MoneyCents(row->int64Or(QStringLiteral("revenue"), 0));
            summary.collected = MoneyCents(row->int64Or(QStringLiteral("paid"), 0));
        }
    } catch (const std::exception& error) {
        qDebug().noquote() << "[CoreNextDashboardRepo] sales summary query: " << error.what();
    }
    try {
        const auto [condition, args] = buildDateRangeFilter(QStringLiteral("created_at"), range.start, range.end);
        // A payment that settles a hazelnut purchase credits the producer or pays off his debt
        // with his nuts: no money came into the till.
        const QString notNuts = db.tableExists(QStringLiteral("hazelnut_price_cuts"))
                                    ? QStringLiteral(" AND id NOT IN (SELECT financial_transaction_id FROM hazelnut_price_cuts "
                                                     "WHERE financial_transaction_id IS NOT NULL)")
                                    : QString();
        // The inner IS NOT NULL is needed: one NULL in the list of a NOT IN makes the test NULL
        // for each id not found there, and the sum would lose those rows. The table is looked up
        // first because naming a missing one would fail the whole query.
        const std::int64_t collections =
            db.queryInt64(QStringLiteral("SELECT COALESCE(SUM(amount_cents), 0) FROM ledger_entries WHERE %1 AND UPPER(entry_type) "
                                         "IN ('PAYMENT', 'COLLECTION', 'CREDIT', 'TAHSILAT', 'ÖDEME', 'ODEME')%2")
                              .arg(condition, notNuts),
                          args)
                .value_or(0);
        // A net sum of zero or less leaves `collected` untouched.
        if (collections > 0) summary.collected = summary.collected + MoneyCents(collections);
    } catch (const std::exception& error) {
        qDebug().noquote() << "[CoreNextDashboardRepo] ledger collections query: " << error.what();
    }
    try {
        // What an order took when it was booked: its debit row keeps the paid part in its tags,
        // as the end of day reads the down payment.
        const auto [condition, args] = buildDateRangeFilter(QStringLiteral("le.created_at"), range.start, range.end);
        // The join lets through only entries that refer to an order; what was paid on a sale has
        // already come from the sales table. The entry types here share none with the collections
        // query above, so no ledger row is added twice.
        for (const SqliteRow& row : db.query(
                 QStringLiteral("SELECT le.description FROM ledger_entries le JOIN orders o ON o.id = le.reference_sale_id "
                                "WHERE %1 AND UPPER(le.entry_type) IN ('SALE_PAID', 'DEBIT', 'SALE')")
                     .arg(condition),
                 args)) {
            // The amount is taken from the tags, not from the entry's own amount. A row without a
            // paid tag, or with one of zero, adds nothing.
            const end_of_day::LedgerTags tags = end_of_day::readLedgerTags(row.textOr(QStringLiteral("description")));
            if (tags.paidCents && *tags.paidCents > 0) summary.collected = summary.collected + MoneyCents(*tags.paidCents);
        }
    } catch (const std::exception& error) {
        qDebug().noquote() << "[CoreNextDashboardRepo] order payments query: " << error.what();
    }
    return summary;
}

// Rows are gathered by local day in code rather than in SQL, since created_at may be stored in
// several forms. The answer has seven points, oldest first, even when the query fails; days
// without sales get zeros.
std::vector<SalesTrendPoint> CoreNextDashboardRepository::getWeeklyTrend() {
    const Range range = daysBack(6);
    std::map<QString, SalesTrendPoint> buckets;
    try {
        const auto [condition, args] = buildDateRangeFilter(QStringLiteral("s.created_at"), range.start, range.end);
        for (const SqliteRow& row : context_.db().query(
                 QStringLiteral("SELECT s.created_at, s.total_cents, s.status, s.receipt_no FROM sales s WHERE %1 AND %2")
                     .arg(condition, kNotCancelled),
                 args)) {
            const QString day = parseFlexibleDateTime(valueToJson(row.value(QStringLiteral("created_at"))), *context_.clock).toLocalDate();
            SalesTrendPoint& point = buckets[day];
            point.date = day;
            // A refund changes the day's revenue but not its number of sales, as in today's
            // summary.
            point.revenue = point.revenue + MoneyCents(row.int64Or(QStringLiteral("total_cents"), 0));
            const bool refund = row.textOr(QStringLiteral("status")).toLower() == QLatin1String("refund") ||
                                row.textOr(QStringLiteral("receipt_no")).startsWith(QLatin1String("REF-"));
            if (!refund) ++point.saleCount;
        }
    } catch (const std::exception& error) {
        qDebug().noquote() << "[CoreNextDashboardRepo] weekly trend query: " << error.what();
    }
    std::vector<SalesTrendPoint> points;
    const QDate first = localDate(range.start);
    // The lookup works because the keys and these texts are both written as year-month-day. Rows
    // that fell under some other day are not picked up.
    for (int offset = 0; offset < 7; ++offset) {
        const QString day = first.addDays(offset).toString(Qt::ISODate);
        const auto found = buckets.find(day);
        points.push_back(found == buckets.end() ? SalesTrendPoint{day, MoneyCents::zero, 0} : found->second);
    }
    return points;
}

// Ranks products by what they brought in over 30 calendar days, from sale lines and order lines
// together. Grouping goes by product id, so two products with one name stay apart. A product whose
// refunds eat up its sales is dropped by HAVING: lines of 500 and a refund of 200 leave 300, while
// a refund of 500 removes it.
std::vector<DashboardProductPerformance> CoreNextDashboardRepository::getTopProducts(int limit) {
    try {
        const Range range = daysBack(29);
        const auto [salesRange, salesArgs] = buildDateRangeFilter(QStringLiteral("s.created_at"), range.start, range.end);
        const auto [ordersRange, ordersArgs] = buildDateRangeFilter(QStringLiteral("o.created_at"), range.start, range.end);
        // Bound in the order of the text: the sales range, the orders range, then the limit.
        std::vector<SqliteValue> args = salesArgs;
        append(args, ordersArgs);
        args.emplace_back(static_cast<std::int64_t>(limit));
        std::vector<DashboardProductPerformance> top;
        // UNION ALL matters: a plain UNION would melt two lines with the same product and amount
        // into one. The -ABS gives a refund line the same effect whether it is stored as 200 or as
        // -200.
        for (const SqliteRow& row : context_.db().query(
                 // A refund's lines take back what their sale brought, as the category shares count them.
                 QStringLiteral("SELECT l.product_id, COALESCE(p.name, 'Bilinmeyen Ürün') AS name, SUM(l.total_cents) AS revenue FROM ("
                                " SELECT si.product_id, CASE WHEN %1 THEN -ABS(si.total_cents) ELSE si.total_cents END AS total_cents"
                                " FROM sale_items si JOIN sales s ON s.id = si.sale_id"
                                " WHERE %2 AND LOWER(COALESCE(s.status, '')) NOT IN ('cancelled', 'iptal')"
                                " UNION ALL SELECT oi.product_id, oi.total_cents FROM order_items oi JOIN orders o ON o.id = oi.order_id"
                                " WHERE %3 AND COALESCE(o.is_deleted, 0) = 0 AND LOWER(COALESCE(o.status, '')) NOT IN ('cancelled', 'iptal')"
                                ") l LEFT JOIN products p ON p.id = l.product_id GROUP BY l.product_id HAVING revenue > 0 "
                                "ORDER BY revenue DESC LIMIT ?")
                     .arg(kRefundRow, salesRange, ordersRange),
                 args)) {
            // The rank is the size of the list before this row is added, plus one, so it runs 1,
            // 2, 3 in the order of the query.
            top.push_back({row.textOr(QStringLiteral("name")), MoneyCents(row.int64Or(QStringLiteral("revenue"), 0)),
                           static_cast<int>(top.size() + 1)});
        }
        return top;
    } catch (const std::exception&) {
        return {};
    }
}

// Needs two passes, because a share can be worked out only once the grand total is known.
// Categories that net to zero or less are left out of that total too, so the listed shares add up
// to 100 apart from rounding: 300 and 100 give 75 and 25.
std::vector<DashboardCategoryShare> CoreNextDashboardRepository::getCategoryShares() {
    try {
        const Range range = daysBack(29);
        const auto [salesRange, salesArgs] = buildDateRangeFilter(QStringLiteral("s.created_at"), range.start, range.end);
        const auto [ordersRange, ordersArgs] = buildDateRangeFilter(QStringLiteral("o.created_at"), range.start, range.end);
        std::vector<SqliteValue> args = salesArgs;
        append(args, ordersArgs);
        std::vector<std::pair<QString, std::int64_t>> groups;
        std::int64_t grand = 0;
        // The label is the category's name, then the product's own category id when no category
        // row matches it, and 'Genel' when that is blank or the product is gone.
        for (const SqliteRow& row : context_.db().query(
                 QStringLiteral("SELECT COALESCE(c.name, NULLIF(TRIM(p.category_id), ''), 'Genel') AS category, SUM(l.cents) AS total FROM ("
                                " SELECT si.product_id, CASE WHEN %1 THEN -ABS(si.total_cents) ELSE si.total_cents END AS cents"
                                " FROM sale_items si JOIN sales s ON s.id = si.sale_id"
                                " WHERE %2 AND LOWER(COALESCE(s.status, '')) NOT IN ('cancelled', 'iptal')"
                                " UNION ALL SELECT oi.product_id, oi.total_cents FROM order_items oi JOIN orders o ON o.id = oi.order_id"
                                " WHERE %3 AND COALESCE(o.is_deleted, 0) = 0 AND LOWER(COALESCE(o.status, '')) NOT IN ('cancelled', 'iptal')"
                                ") l LEFT JOIN products p ON p.id = l.product_id LEFT JOIN categories c ON c.id = p.category_id "
                                "GROUP BY category HAVING total > 0 ORDER BY total DESC")
                     .arg(kRefundRow, salesRange, ordersRange),
                 args)) {
            const std::int64_t total = row.int64Or(QStringLiteral("total"), 0);
            groups.emplace_back(row.textOr(QStringLiteral("category"), QStringLiteral("Genel")), total);
            grand += total;
        }
        std::vector<DashboardCategoryShare> shares;
        for (const auto& [name, total] : groups) {
            shares.push_back({name, MoneyCents(total), grand == 0 ? 0.0 : static_cast<double>(total) / static_cast<double>(grand) * 100.0});
        }
        return shares;
    } catch (const std::exception&) {
        return {};
    }
}

// Picks the newest ids first and then loads each sale through the sale repository. There is no
// status filter, so cancelled sales and refunds appear as well. An id that findById does not
// return is skipped, which can make the list shorter than the limit.
std::vector<SaleEntity> CoreNextDashboardRepository::getRecentSales(int limit) {
    try {
        const auto rows = context_.db().query(QStringLiteral("SELECT id FROM sales ORDER BY created_at DESC LIMIT ?"),
                                              {static_cast<std::int64_t>(limit)});
        CoreNextSaleRepository sales(context_);
        std::vector<SaleEntity> recent;
        for (const SqliteRow& row : rows) {
            if (auto sale = sales.findById(row.textOr(QStringLiteral("id")))) recent.push_back(std::move(*sale));
        }
        return recent;
    } catch (const std::exception&) {
        return {};
    }
}

// One threshold serves the whole list and is itself included; a product's own critical_threshold
// is only copied to the result. A NULL stock fails the comparison and is left out. The lowest
// stock comes first, so negative quantities lead.
std::vector<ProductEntity> CoreNextDashboardRepository::getLowStockProducts(int threshold, int limit) {
    try {
        std::vector<ProductEntity> products;
        for (const SqliteRow& row : context_.db().query(
                 QStringLiteral("SELECT p.*, c.name AS category_name FROM products p LEFT JOIN categories c ON c.id = p.category_id "
                                "WHERE p.stock_quantity <= ? AND COALESCE(p.is_deleted, 0) = 0 AND COALESCE(p.is_active, 1) = 1 "
                                "ORDER BY p.stock_quantity ASC LIMIT ?"),
                 {static_cast<std::int64_t>(threshold), static_cast<std::int64_t>(limit)})) {
            ProductEntity product;
            product.id = row.textOr(QStringLiteral("id"));
            product.name = row.textOr(QStringLiteral("name"));
            product.price = toLira(row.int64Or(QStringLiteral("price_cents"), 0));
            const std::int64_t cost = row.int64Or(QStringLiteral("cost_price_cents"), 0);
            product.purchasePrice = cost > 0 ? toLira(cost) : 0.0;
            // Quantities are cut to whole numbers for display, 2.7 to 2, but only after the query
            // has compared the stored value: with a threshold of 5, a stock of 5.4 is not listed.
            product.quantity = static_cast<double>(static_cast<std::int64_t>(row.realOr(QStringLiteral("stock_quantity"), 0.0)));
            product.minStock = static_cast<double>(static_cast<std::int64_t>(row.realOr(QStringLiteral("critical_threshold"), 5.0)));
            product.unit = row.textOr(QStringLiteral("unit"), QStringLiteral("adet"));
            product.category = row.text(QStringLiteral("category_name")).value_or(row.textOr(QStringLiteral("category_id"), QStringLiteral("Genel")));
            product.vat = static_cast<int>(row.int64Or(QStringLiteral("vat_rate"), 20));
            product.imageUrl = row.text(QStringLiteral("image_url"));
            product.saleType = row.textOr(QStringLiteral("sale_type"), QStringLiteral("piece"));
            product.minimumWeightGrams = static_cast<int>(row.int64Or(QStringLiteral("minimum_weight_grams"), 20));
            // Set for each row listed here, not read from the product.
            product.trackStock = true;
            products.push_back(product);
        }
        return products;
    } catch (const std::exception&) {
        return {};
    }
}

// One pass over the orders gives two kinds of figures. The stage counts take in orders of any
// date, while the CASE sums count only those created today.
DashboardOrderSummary CoreNextDashboardRepository::getOrderSummary() {
    try {
        const Range range = today();
        const auto [condition, args] = buildDateRangeFilter(QStringLiteral("created_at"), range.start, range.end);
        // The condition stands twice in the SELECT, so its values have to be bound twice.
        std::vector<SqliteValue> all = args;
        append(all, args);
        DashboardOrderSummary summary;
        for (const SqliteRow& row : context_.db().query(
                 QStringLiteral("SELECT status, COUNT(*) AS n, SUM(CASE WHEN %1 THEN 1 ELSE 0 END) AS today_n, "
                                "SUM(CASE WHEN %1 THEN COALESCE(total_amount_cents, 0) ELSE 0 END) AS today_cents FROM orders "
                                "WHERE COALESCE(is_deleted, 0) = 0 GROUP BY status")
                     .arg(condition),
                 all)) {
            // Grouping is by the stored spelling, so 'Ready' and 'ready' arrive as two rows.
            // Lowering the case and adding with += brings them together.
            const QString status = row.textOr(QStringLiteral("status")).toLower();
            if (status != QLatin1String("cancelled") && status != QLatin1String("iptal")) {
                summary.todayOrderCount += row.int64Or(QStringLiteral("today_n"), 0);
                summary.todayOrderRevenue = summary.todayOrderRevenue + MoneyCents(row.int64Or(QStringLiteral("today_cents"), 0));
            }
            const std::int64_t n = row.int64Or(QStringLiteral("n"), 0);
            // A status found in none of these lists adds to no stage, though it still counts among
            // today's orders unless it is cancelled.
            if (QStringList{"created", "pending", "yeni", "beklemede"}.contains(status)) summary.waitingCount += n;
            else if (QStringList{"preparing", "hazirlaniyor"}.contains(status)) summary.preparingCount += n;
            else if (QStringList{"ready", "hazir", "shipped", "yolda", "kargoda"}.contains(status)) summary.readyCount += n;
            else if (QStringList{"delivered", "completed", "teslim"}.contains(status)) summary.deliveredCount += n;
        }
        // An empty reader would throw when called, so it is tested first. The inner try keeps the
        // counts made above when the reading of deliveries fails.
        if (deliveries_) {
            try {
                const OrderBreakdown delivered = deliveries_(DayBounds::of(localDate(context_.now())));
                summary.deliveredTodayCount = delivered.deliveredCount;
                summary.deliveredTodayRevenue = delivered.deliveredTotal;
            } catch (const std::exception& error) {
                qDebug().noquote() << "[CoreNextDashboardRepo] delivered orders query: " << error.what();
            }
        }
        return summary;
    } catch (const std::exception&) {
        return {};
    }
}

// The left join keeps orders whose customer row is missing, and these get a general name.
// Cancelled orders are listed too. The item count is the number of order lines, not of pieces:
// three of one product on one line count as 1.
std::vector<DashboardRecentOrder> CoreNextDashboardRepository::getRecentOrders(int limit) {
    try {
        std::vector<DashboardRecentOrder> orders;
        for (const SqliteRow& row : context_.db().query(
                 QStringLiteral("SELECT o.*, c.name AS customer_name, (SELECT COUNT(*) FROM order_items oi WHERE oi.order_id = o.id) "
                                "AS item_count FROM orders o LEFT JOIN customers c ON c.id = o.customer_id "
                                "WHERE COALESCE(o.is_deleted, 0) = 0 ORDER BY o.created_at DESC LIMIT ?"),
                 {static_cast<std::int64_t>(limit)})) {
            DashboardRecentOrder order;
            order.id = row.textOr(QStringLiteral("id"));
            // Falls back on the id, which therefore has to be set first.
            order.orderNumber = row.textOr(QStringLiteral("order_number"), order.id);
            order.customerName = row.textOr(QStringLiteral("customer_name"), QStringLiteral("Müşteri"));
            order.status = row.textOr(QStringLiteral("status"), QStringLiteral("created"));
            order.totalAmount = MoneyCents(row.int64Or(QStringLiteral("total_amount_cents"), 0));
            order.itemCount = row.int64Or(QStringLiteral("item_count"), 0);
            order.createdAt = parseFlexibleDateTime(valueToJson(row.value(QStringLiteral("created_at"))), *context_.clock);
            orders.push_back(order);
        }
        return orders;
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace korvala
