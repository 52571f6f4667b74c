/*
 * Checks the home page's figures by writing rows straight into a test shop and reading them back
 * through the dashboard repositories and service. The legacy suite fixes the clock at noon on 10
 * March 2025, so its "today" never moves, while the core suite stamps its sales with the real
 * time. The last suite needs no shop: it runs the condition from buildDateRangeFilter on a scratch
 * table, once for each column type. Rows inserted by hand into legacy tables carry decimal amounts
 * and the checks compare whole cents, so a balance of -150 is expected as 15000.
 */
#include <gtest/gtest.h>

#include <set>

#include "app/end_of_day/end_of_day_fixture.h"
#include "core_next/infrastructure/services/dashboard_service.h"
#include "core_next/infrastructure/repositories/core_next_dashboard_repository.h"
#include "domain/repositories/product_entity.h"
#include "infrastructure/repositories/sqlite_dashboard_repository.h"
#include "support/temp_dir.h"

namespace korvala::testing {
namespace {

// The home page's figures on a legacy file, on 10 March 2025 at noon.
class LegacyDashboardTest : public EndOfDayTest {
protected:
    void SetUp() override {
        // The repository is built over the base fixture's gateway, so the base has to run first.
        EndOfDayTest::SetUp();
        dashboard_ = std::make_shared<SqliteDashboardRepository>(*gateway_, clock_);
    }
    void TearDown() override {
        // Let go before the base tears down what the repository was built over, in the reverse
        // order of SetUp.
        dashboard_.reset();
        EndOfDayTest::TearDown();
    }
    // Amounts are decimal, so 300 stands for 30000 cents. Each row is dated 10 March at 11:00 and
    // so falls inside the fixed clock's today.
    void ledger(const char* id, const char* type, double amount, double paid, const char* method) {
        shop().execute(QStringLiteral("INSERT INTO financial_transactions (id, type, amount, paid_amount, payment_method, created_at) "
                                      "VALUES (?, ?, ?, ?, ?, ?)"),
                       {QString::fromLatin1(id), QString::fromLatin1(type), amount, paid, QString::fromUtf8(method),
                        local(10, 11).toLocalIso()});
    }
    // The total is a SqliteValue so that a test can pass std::monostate and store NULL. Id and
    // order number are the same text, and no customer is written, which the check on the recent
    // orders' customer name relies on.
    void order(const char* id, const char* status, SqliteValue total, std::vector<double> lineTotals = {}) {
        shop().execute(QStringLiteral("INSERT INTO orders (id, order_number, status, total_amount, created_at, updated_at) "
                                      "VALUES (?, ?, ?, ?, ?, ?)"),
                       {QString::fromLatin1(id), QString::fromLatin1(id), QString::fromUtf8(status), std::move(total),
                        local(10, 9).toLocalIso(), local(10, 9).toLocalIso()});
        int n = 0;
        // Each amount becomes a line of quantity 1 with its own id, so order "d" gets "d1" and
        // "d2". The lines name product 'p', which a test passing amounts has to insert beforehand.
        for (double amount : lineTotals) {
            shop().execute(QStringLiteral("INSERT INTO order_items (id, order_id, product_id, quantity, unit_price, created_at) "
                                          "VALUES (?, ?, 'p', 1, ?, ?)"),
                           {QString::fromLatin1(id) + QString::number(++n), QString::fromLatin1(id), amount, local(10, 9).toLocalIso()});
        }
    }

    ManualClock clock_{Timestamp::fromLocal(2025, 3, 10, 12)};
    std::shared_ptr<SqliteDashboardRepository> dashboard_;
};

TEST_P(LegacyDashboardTest, TodaysTakingsInEveryStoredTimeForm) {
    // The same day is stored as ISO text, as milliseconds and as seconds, and the three must all
    // be found: 10000 + 2000 + 3000 = 15000. The cancelled sale and the one of 9 March at 23:00
    // must add nothing.
    addSale(sale(QStringLiteral("text"), 10000, 10000).at(local(10, 10, 15).toLocalIso()));
    addSale(sale(QStringLiteral("ms"), 2000, 2000).at(local(10, 8).epochMilliseconds()));
    addSale(sale(QStringLiteral("s"), 3000, 0).at(local(10, 9).epochMilliseconds() / 1000));
    addSale(sale(QStringLiteral("iptal"), 9900, 9900).withStatus("iptal").at(local(10, 9).toLocalIso()));
    addSale(sale(QStringLiteral("ref"), 500, 500).withReceipt("REF-text").at(local(10, 9).toLocalIso()));
    addSale(sale(QStringLiteral("yesterday"), 700, 700).at(local(9, 23).toLocalIso()));
    shop().execute(QStringLiteral("UPDATE customers SET balance = -150 WHERE id = 'cus-1'"));
    // A second debtor owing half a cent. The receivables stay at the 15000 of the first customer,
    // so a balance this small must not round up into a cent.
    addCustomer(QStringLiteral("cus-2"), QStringLiteral("Az Borçlu"));
    shop().execute(QStringLiteral("UPDATE customers SET balance = -0.005 WHERE id = 'cus-2'"));

    DashboardSummary summary = dashboard_->getTodaySummary();
    EXPECT_EQ(summary.saleCount, 3);
    // The refund receipt's 5.00 went back out of the till.
    EXPECT_EQ(summary.revenue, MoneyCents(14500));
    // The paid parts are 10000 + 2000 + 0, less the refund receipt's 500.
    EXPECT_EQ(summary.collected, MoneyCents(11500)) << "no ledger rows: what the sales were paid";
    EXPECT_EQ(summary.receivables, MoneyCents(15000));

    ledger("c1", "collection", 300, 300, "cash");
    // This collection must add nothing, as its method says that no money came in: the ledger gives
    // 30000, and with the receipt's 500 taken off 29500 remains.
    ledger("c2", "collection", 200, 200, "veresiye");
    EXPECT_EQ(dashboard_->getTodaySummary().collected, MoneyCents(29500)) << "what came into the till by the ledger";
    // The refund of 400 outweighs the cash collection of 300, so the ledger's sum drops below zero
    // and the sales' paid parts are shown again, here 10000 + 2000.
    ledger("r1", "refund", 400, 400, "cash");
    EXPECT_EQ(dashboard_->getTodaySummary().collected, MoneyCents(12000)) << "a ledger sum of nothing falls back";
}

TEST_P(LegacyDashboardTest, TheOrderPipeline) {
    shop().execute(QStringLiteral("INSERT INTO products (id, name, price, quantity, created_at, updated_at) "
                                  "VALUES ('p', 'Fındık', 1, 100, '2025-01-01T00:00:00.000', '2025-01-01T00:00:00.000')"));
    // The statuses mix languages and letter case, and one is no known word. The counts below add
    // up to three while today's count is four, so a live order can stand in none of these stages
    // and still belong to the day.
    order("a", "Yolda", 100.0);
    order("b", "iptal", 50.0);
    order("c", "on_the_way_somewhere", 20.0);
    // With a NULL total the order is worth its lines, 30 + 12.5 = 42.5. The day's revenue is then
    // 100 + 20 + 42.5 + 10 = 172.5, without the cancelled 50.
    order("d", "delivered", std::monostate{}, {30.0, 12.5});
    order("e", "yeni", 10.0);
    const DashboardOrderSummary summary = dashboard_->getOrderSummary();
    EXPECT_EQ(summary.readyCount, 1);
    EXPECT_EQ(summary.deliveredCount, 1);
    EXPECT_EQ(summary.waitingCount, 1);
    EXPECT_EQ(summary.preparingCount, 0);
    EXPECT_EQ(summary.todayOrderCount, 4) << "all but the cancelled one";
    EXPECT_EQ(summary.todayOrderRevenue, MoneyCents(17250));
    const std::vector<DashboardRecentOrder> recent = dashboard_->getRecentOrders(5);
    // The list of recent orders keeps the cancelled one, unlike the day's count of four.
    ASSERT_EQ(recent.size(), 5u);
    // The orders were written without a customer, so the name shown is the general word.
    EXPECT_EQ(recent.front().customerName, QStringLiteral("Müşteri"));
}

TEST_P(LegacyDashboardTest, RecentSalesLowStockAndWhatFailsTheWholeCall) {
    addSale(sale(QStringLiteral("kept"), 1000, 1000).at(local(10, 10).toLocalIso()));
    addSale(sale(QStringLiteral("gone"), 1000, 1000).at(local(10, 11).toLocalIso()).deletedRow());
    // Three products around the low stock limit: 5 is low, 6 no longer is, and an inactive product
    // stays out even with 1 left.
    for (const auto& [id, quantity, active] : std::vector<std::tuple<const char*, int, int>>{{"five", 5, 1}, {"six", 6, 1}, {"off", 1, 0}}) {
        shop().execute(QStringLiteral("INSERT INTO products (id, name, price, quantity, is_active, created_at, updated_at) "
                                      "VALUES (?, ?, 1, ?, ?, '2025-01-01T00:00:00.000', '2025-01-01T00:00:00.000')"),
                       {QString::fromLatin1(id), QString::fromLatin1(id), quantity, active});
    }
    DashboardService service(dashboard_);
    const DashboardData data = service.getDashboardData();
    ASSERT_EQ(data.recentSales.size(), 1u);
    EXPECT_EQ(data.recentSales.front().id, QStringLiteral("kept"));
    ASSERT_EQ(data.lowStockProducts.size(), 1u);
    EXPECT_EQ(data.lowStockProducts.front().id, QStringLiteral("five"));

    // With foreign keys on, SQLite deletes a table's rows before dropping it and checks the
    // references; switching them off lets the table go whatever points at it.
    shop().execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
    shop().execute(QStringLiteral("DROP TABLE order_items"));
    EXPECT_EQ(dashboard_->getOrderSummary(), DashboardOrderSummary{}) << "the pipeline only goes to zero";
    EXPECT_NO_THROW(service.getDashboardData());
    // A failure reading the orders is swallowed into zeros, but without its sales table the whole
    // call must throw, so that a broken file is not shown as a day without sales.
    shop().execute(QStringLiteral("ALTER TABLE sales RENAME TO sales_gone"));
    EXPECT_ANY_THROW(service.getDashboardData());
}

// The home's best sellers on a core file: a refunded unit is no sale. Five packets of pistachio
// (749,50), one brought back (149,90), against a tea of 700,00: the tea leads, the pistachio
// shows 599,60, as the analysis tab counts it.
class CoreDashboardTest : public EndOfDayTest {
protected:
    void product(const char* id, const char* name) {
        shop().execute(QStringLiteral("INSERT INTO products (id, barcode, name, price_cents, vat_rate, unit, stock_quantity, "
                                      "critical_threshold, is_active, is_deleted, updated_at) VALUES (?, ?, ?, 100, 20, 'piece', "
                                      "10, 0, 1, 0, 0)"),
                       {QString::fromLatin1(id), QString::fromLatin1(id), QString::fromUtf8(name)});
    }
    void line(const char* saleId, const char* productId, std::int64_t quantity, std::int64_t totalCents) {
        // The counter is static, so line ids go on rising across the tests of one process. The
        // unit price is stored as 0, which means that revenue can come from total_cents alone.
        static int next = 0;
        shop().execute(QStringLiteral("INSERT INTO sale_items (id, sale_id, product_id, barcode, product_name, unit_price_cents, "
                                      "quantity, discount_cents, vat_rate, total_cents) VALUES (?, ?, ?, ?, 'x', 0, ?, 0, 20, ?)"),
                       {QStringLiteral("line-%1").arg(++next), QString::fromLatin1(saleId), QString::fromLatin1(productId),
                        QString::fromLatin1(productId), quantity, totalCents});
    }
};

TEST_P(CoreDashboardTest, ARefundedUnitIsNoBestSellerRevenue) {
    // The repository is built below without a clock, so the sales are dated with the real time to
    // be recent for it.
    const std::int64_t now = SystemClock::instance().now().epochMilliseconds();
    product("fistik", "Antep Fıstığı 200 g");
    product("cay", "Çay");
    addSale(sale(QStringLiteral("s1"), 74950, 74950).withDebt(0).at(now));
    line("s1", "fistik", 5, 74950);
    addSale(sale(QStringLiteral("s2"), 70000, 70000).withDebt(0).at(now));
    line("s2", "cay", 1, 70000);
    addSale(sale(QStringLiteral("r1"), -14990, -14990).withStatus("REFUND").withReceipt("REF-R-s1").withDebt(0).at(now));
    // The refund's line is stored with a positive total, and the refund sale above it carries the
    // minus. Left out of the sum or added to it, the pistachio's 74950 or 89940 would wrongly lead
    // the tea's 70000.
    line("r1", "fistik", 1, 14990);
    const auto dashboard = CoreNextDashboardRepository::fromCoreAppDatabase(*coreDb_);
    const std::vector<DashboardProductPerformance> top = dashboard->getTopProducts(5);
    ASSERT_EQ(top.size(), 2u);
    EXPECT_EQ(top[0].productName, QStringLiteral("Çay"));
    EXPECT_EQ(top[1].productName, QStringLiteral("Antep Fıstığı 200 g"));
    EXPECT_EQ(top[1].revenue.value(), 74950 - 14990);
}

INSTANTIATE_TEST_SUITE_P(Core, CoreDashboardTest, ::testing::Values(ShopFile::core),
                         [](const auto& info) { return std::string(nameOf(info.param)); });

// The day's filter must pick the same rows an index serves as the plain reading of every stored
// form would: a time kept in a text, an integer or a date column, in each of its forms.
class DateRangeFilterTest : public TempDirTest {};

TEST_F(DateRangeFilterTest, TheIndexedFilterPicksExactlyTheDaysRowsInEveryStoredForm) {
    const Timestamp start = Timestamp::fromLocal(2025, 3, 10);
    // The last millisecond of 10 March. Both bounds belong to the day: a row at exactly this time
    // is picked and one a millisecond later is not.
    const Timestamp end = Timestamp::fromLocal(2025, 3, 11).plusMilliseconds(-1);
    const std::int64_t ms = Timestamp::fromLocal(2025, 3, 10, 9).epochMilliseconds();
    struct Case {
        const char* name;
        SqliteValue stored;
        bool inDay;
    };
    // Each row states whether a plain reading puts it in the day. The edge cases are the last
    // millisecond, the first second of the next day, and numbers in text with a space, zeros or a
    // letter around them; one more digit makes the number ten times larger and puts it outside.
    const std::vector<Case> cases{
        {"iso text", QStringLiteral("2025-03-10T09:30:00.000"), true},
        {"date text", QStringLiteral("2025-03-10"), true},
        {"date and odd tail", QStringLiteral("2025-03-10 geç"), true},
        {"day before", QStringLiteral("2025-03-09T23:59:59.999"), false},
        {"day after", QStringLiteral("2025-03-11T00:00:00.000"), false},
        {"ms integer", ms, true},
        {"ms text", QString::number(ms), true},
        {"ms real", static_cast<double>(ms) + 0.5, true},
        {"ms last of day", end.epochMilliseconds(), true},
        {"ms next day", end.epochMilliseconds() + 1, false},
        {"seconds integer", ms / 1000, true},
        {"seconds text", QString::number(ms / 1000), true},
        {"seconds next day", end.epochMilliseconds() / 1000 + 1, false},
        {"ms text with a suffix", QString::number(ms) + QStringLiteral("Z"), true},
        {"ms text with a leading space", QStringLiteral(" ") + QString::number(ms), true},
        {"ms text with leading zeros", QStringLiteral("00") + QString::number(ms), true},
        {"ms text one digit longer", QString::number(ms) + QStringLiteral("0"), false},
        {"empty text", QString(), false},
        {"null", std::monostate{}, false},
    };
    SqliteConnection db(file(QStringLiteral("forms.db")));
    const auto [condition, arguments] = CoreNextDashboardRepository::buildDateRangeFilter(QStringLiteral("at"), start, end);
    // The declared type sets SQLite's affinity and with it the form a value really takes: TEXT
    // turns a number into text, INTEGER and DATETIME turn numeric text into a number, and no type
    // keeps it as bound. The same cases therefore reach the filter in different forms.
    for (const char* type : {"TEXT", "INTEGER", "DATETIME", ""}) {
        SCOPED_TRACE(type);
        db.exec(QStringLiteral("DROP TABLE IF EXISTS t; CREATE TABLE t (name TEXT, at %1); CREATE INDEX t_at ON t(at);")
                    .arg(QString::fromLatin1(type)));
        for (const Case& c : cases) db.execute(QStringLiteral("INSERT INTO t VALUES (?, ?)"), {QString::fromUtf8(c.name), c.stored});
        std::set<QString> picked;
        for (const SqliteRow& row : db.query(QStringLiteral("SELECT name FROM t WHERE %1").arg(condition), arguments)) {
            picked.insert(row.textOr(QStringLiteral("name")));
        }
        for (const Case& c : cases) {
            EXPECT_EQ(picked.count(QString::fromUtf8(c.name)), c.inDay ? 1u : 0u) << c.name;
        }
        // Right rows alone would not show a full table scan, so the plan of the same condition and
        // arguments must name the index.
        const auto plan = db.query(QStringLiteral("EXPLAIN QUERY PLAN SELECT name FROM t WHERE %1").arg(condition), arguments);
        ASSERT_FALSE(plan.empty());
        EXPECT_TRUE(plan.back().textOr(QStringLiteral("detail")).contains(QStringLiteral("t_at"))) << "read through the index";
    }
}

// A TEST_P suite runs only for the values given here; GoogleTest reports a suite that has none as
// a failure.
INSTANTIATE_TEST_SUITE_P(Legacy, LegacyDashboardTest, ::testing::Values(ShopFile::legacy),
                         [](const ::testing::TestParamInfo<ShopFile>& info) { return std::string(nameOf(info.param)); });

}  // namespace
}  // namespace korvala::testing
