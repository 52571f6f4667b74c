#include <gtest/gtest.h>

#include "app/end_of_day/end_of_day_fixture.h"
#include "core_next/infrastructure/services/dashboard_service.h"
#include "infrastructure/repositories/sqlite_dashboard_repository.h"

namespace korvala::testing {
namespace {

// The home page's figures on a legacy file, on 10 March 2025 at noon.
class LegacyDashboardTest : public EndOfDayTest {
protected:
    void SetUp() override {
        EndOfDayTest::SetUp();
        dashboard_ = std::make_shared<SqliteDashboardRepository>(*gateway_, clock_);
    }
    void TearDown() override {
        dashboard_.reset();
        EndOfDayTest::TearDown();
    }
    void ledger(const char* id, const char* type, double amount, double paid, const char* method) {
        shop().execute(QStringLiteral("INSERT INTO financial_transactions (id, type, amount, paid_amount, payment_method, created_at) "
                                      "VALUES (?, ?, ?, ?, ?, ?)"),
                       {QString::fromLatin1(id), QString::fromLatin1(type), amount, paid, QString::fromUtf8(method),
                        local(10, 11).toLocalIso()});
    }
    void order(const char* id, const char* status, SqliteValue total, std::vector<double> lineTotals = {}) {
        shop().execute(QStringLiteral("INSERT INTO orders (id, order_number, status, total_amount, created_at, updated_at) "
                                      "VALUES (?, ?, ?, ?, ?, ?)"),
                       {QString::fromLatin1(id), QString::fromLatin1(id), QString::fromUtf8(status), std::move(total),
                        local(10, 9).toLocalIso(), local(10, 9).toLocalIso()});
        int n = 0;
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
    addSale(sale(QStringLiteral("text"), 10000, 10000).at(local(10, 10, 15).toLocalIso()));
    addSale(sale(QStringLiteral("ms"), 2000, 2000).at(local(10, 8).epochMilliseconds()));
    addSale(sale(QStringLiteral("s"), 3000, 0).at(local(10, 9).epochMilliseconds() / 1000));
    addSale(sale(QStringLiteral("iptal"), 9900, 9900).withStatus("iptal").at(local(10, 9).toLocalIso()));
    addSale(sale(QStringLiteral("ref"), 500, 500).withReceipt("REF-text").at(local(10, 9).toLocalIso()));
    addSale(sale(QStringLiteral("yesterday"), 700, 700).at(local(9, 23).toLocalIso()));
    shop().execute(QStringLiteral("UPDATE customers SET balance = -150 WHERE id = 'cus-1'"));
    addCustomer(QStringLiteral("cus-2"), QStringLiteral("Az Borçlu"));
    shop().execute(QStringLiteral("UPDATE customers SET balance = -0.005 WHERE id = 'cus-2'"));

    DashboardSummary summary = dashboard_->getTodaySummary();
    EXPECT_EQ(summary.saleCount, 3);
    EXPECT_EQ(summary.revenue, MoneyCents(15000));
    EXPECT_EQ(summary.collected, MoneyCents(12000)) << "no ledger rows: what the sales were paid";
    EXPECT_EQ(summary.receivables, MoneyCents(15000));

    ledger("c1", "collection", 300, 300, "cash");
    ledger("c2", "collection", 200, 200, "veresiye");
    EXPECT_EQ(dashboard_->getTodaySummary().collected, MoneyCents(30000)) << "what came into the till by the ledger";
    ledger("r1", "refund", 400, 400, "cash");
    EXPECT_EQ(dashboard_->getTodaySummary().collected, MoneyCents(12000)) << "a ledger sum of nothing falls back";
}

TEST_P(LegacyDashboardTest, TheOrderPipeline) {
    shop().execute(QStringLiteral("INSERT INTO products (id, name, price, quantity, created_at, updated_at) "
                                  "VALUES ('p', 'Fındık', 1, 100, '2025-01-01T00:00:00.000', '2025-01-01T00:00:00.000')"));
    order("a", "Yolda", 100.0);
    order("b", "iptal", 50.0);
    order("c", "on_the_way_somewhere", 20.0);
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
    ASSERT_EQ(recent.size(), 5u);
    EXPECT_EQ(recent.front().customerName, QStringLiteral("Müşteri"));
}

TEST_P(LegacyDashboardTest, RecentSalesLowStockAndWhatFailsTheWholeCall) {
    addSale(sale(QStringLiteral("kept"), 1000, 1000).at(local(10, 10).toLocalIso()));
    addSale(sale(QStringLiteral("gone"), 1000, 1000).at(local(10, 11).toLocalIso()).deletedRow());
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

    shop().execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
    shop().execute(QStringLiteral("DROP TABLE order_items"));
    EXPECT_EQ(dashboard_->getOrderSummary(), DashboardOrderSummary{}) << "the pipeline only goes to zero";
    EXPECT_NO_THROW(service.getDashboardData());
    shop().execute(QStringLiteral("ALTER TABLE sales RENAME TO sales_gone"));
    EXPECT_ANY_THROW(service.getDashboardData());
}

INSTANTIATE_TEST_SUITE_P(Legacy, LegacyDashboardTest, ::testing::Values(ShopFile::legacy),
                         [](const ::testing::TestParamInfo<ShopFile>& info) { return std::string(nameOf(info.param)); });

}  // namespace
}  // namespace korvala::testing
