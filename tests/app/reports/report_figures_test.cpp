#include <gtest/gtest.h>

#include "app/end_of_day/end_of_day_fixture.h"
#include "infrastructure/repositories/sqlite_report_repository.h"

namespace korvala::testing {
namespace {

// A few days of March 2025 on either file, asked for 10 to 12 March.
class ReportFiguresTest : public EndOfDayTest {
protected:
    void SetUp() override {
        EndOfDayTest::SetUp();
        reports_ = std::make_unique<SqliteReportRepository>(*gateway_);
    }
    void TearDown() override {
        reports_.reset();
        EndOfDayTest::TearDown();
    }
    // Three sales, each stored in another time form, and three that stay out.
    void sellThePeriod() {
        addSale(sale(QStringLiteral("s1"), 20000, 20000).withMethod("cash").at(stored(local(10, 10), Form::millis)));
        addSale(sale(QStringLiteral("s2"), 10000, 10000).withMethod("kart").at(stored(local(11, 0, 30), Form::utcText)));
        addSale(sale(QStringLiteral("s3"), 5000, 0).withMethod("veresiye").at(stored(local(12, 23, 59), Form::localText)));
        addSale(sale(QStringLiteral("s4"), 99900, 99900).withStatus("cancelled").at(stored(local(11, 9), Form::millis)));
        addSale(sale(QStringLiteral("s5"), 7000, 7000).at(stored(local(9, 23, 59), Form::localText)));
        addSale(sale(QStringLiteral("s6"), 7000, 7000).at(stored(local(13, 0, 0), Form::millis)));
        if (core()) {
            addPayment(QStringLiteral("s1"), QStringLiteral("cash"), 20000);
            addPayment(QStringLiteral("s2"), QStringLiteral("creditCard"), 10000);
        }
    }
    // Legacy sale times are text columns: a number there would be text, never milliseconds.
    SqliteValue stored(Timestamp time, Form form) const {
        return at(time, !core() && form == Form::millis ? Form::utcText : form);
    }
    static DateRange period() { return DateRange::custom(QDate(2025, 3, 10), QDate(2025, 3, 12)); }

    std::unique_ptr<SqliteReportRepository> reports_;
};

TEST_P(ReportFiguresTest, APeriodsTotalsAreTheSameOnBothFiles) {
    sellThePeriod();
    const ReportSummary summary = reports_->getSummary(period());
    EXPECT_EQ(summary.totalRevenue, MoneyCents(35000));
    EXPECT_EQ(summary.totalSales, 3);
    EXPECT_EQ(summary.totalCollected, MoneyCents(30000));
    EXPECT_EQ(summary.cardCollected, MoneyCents(10000));
    EXPECT_EQ(summary.cashCollected, MoneyCents(20000));
    EXPECT_EQ(summary.totalDebt, MoneyCents(5000));
    EXPECT_EQ(summary.averageBasket, MoneyCents(11667));
    EXPECT_EQ(summary.range, period());

    const std::vector<DailyRevenue> days = reports_->getDailyRevenue(period());
    ASSERT_EQ(days.size(), 3u);
    const std::vector<std::tuple<const char*, std::int64_t, int, std::int64_t>> expected{
        {"2025-03-10", 20000, 1, 0}, {"2025-03-11", 10000, 1, 0}, {"2025-03-12", 5000, 1, 5000}};
    for (std::size_t i = 0; i < days.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(days[i].date.toLocalIso().left(19), QString::fromLatin1(std::get<0>(expected[i])) + QStringLiteral("T00:00:00"));
        EXPECT_EQ(days[i].totalAmount, MoneyCents(std::get<1>(expected[i])));
        EXPECT_EQ(days[i].count, std::get<2>(expected[i]));
        EXPECT_EQ(days[i].debt, MoneyCents(std::get<3>(expected[i])));
    }
}

TEST_P(ReportFiguresTest, AnEmptyOrBackwardsPeriodIsZeros) {
    sellThePeriod();
    for (const DateRange& range : {DateRange::custom(QDate(2025, 2, 1), QDate(2025, 2, 28)),
                                   DateRange::custom(QDate(2025, 3, 12), QDate(2025, 3, 10))}) {
        const ReportSummary summary = reports_->getSummary(range);
        EXPECT_EQ(summary.totalRevenue, MoneyCents::zero);
        EXPECT_EQ(summary.totalSales, 0);
        EXPECT_EQ(summary.averageBasket, MoneyCents::zero);
        EXPECT_TRUE(reports_->getDailyRevenue(range).empty());
    }
}

TEST_P(ReportFiguresTest, NewCustomersOfThePeriod) {
    const QString column = core() ? QStringLiteral("updated_at") : QStringLiteral("created_at");
    const auto add = [&](const char* id, SqliteValue when, int active) {
        shop().execute(QStringLiteral("INSERT INTO customers (id, name, %1, is_active%2) VALUES (?, ?, ?, ?%3)")
                           .arg(column, core() ? QString() : QStringLiteral(", updated_at"),
                                core() ? QString() : QStringLiteral(", '2025-01-01T00:00:00.000'")),
                       {QString::fromLatin1(id), QString::fromLatin1(id), std::move(when), active});
    };
    add("in", at(local(11, 8), core() ? Form::millis : Form::localText), 1);
    add("inactive", at(local(11, 8), core() ? Form::millis : Form::localText), 0);
    add("later", at(local(20, 8), core() ? Form::millis : Form::localText), 1);
    EXPECT_EQ(reports_->getSummary(period()).newCustomers, 1);
}

// On the core file a refund stays in the money with its stored sign but is not a sale; the
// legacy file keeps refunds out of the sales altogether.
TEST_P(ReportFiguresTest, ARefundSaleInThePeriod) {
    sellThePeriod();
    addSale(sale(QStringLiteral("r1"), core() ? -5000 : 5000, core() ? -5000 : 5000)
                .withStatus("refund")
                .withReceipt("REF-s1")
                .at(stored(local(11, 12), Form::millis)));
    const ReportSummary summary = reports_->getSummary(period());
    EXPECT_EQ(summary.totalSales, 3);
    EXPECT_EQ(summary.totalRevenue, MoneyCents(core() ? 30000 : 35000));
}

// Once the ledger holds a sale of the period the legacy figures follow the ledger, and a day it
// holds shows the ledger's figures; the other days keep the sales'.
TEST_P(ReportFiguresTest, TheLegacyLedgerTellsTheDaysItHolds) {
    if (core()) GTEST_SKIP() << "the core file has no ledger view";
    addSale(sale(QStringLiteral("s1"), 20000, 15000)
                .withMethod("karma")
                .withMetadata(QStringLiteral(R"({"payment_breakdown":{"cash_applied":100,"card":50,"debt":50}})"))
                .at(at(local(10, 10), Form::localText)));
    addSale(sale(QStringLiteral("s2"), 10000, 10000).withMethod("cash").at(at(local(11, 10), Form::localText)));
    const ReportSummary summary = reports_->getSummary(period());
    EXPECT_EQ(summary.totalSales, 1) << "the ledger's one sale";
    EXPECT_EQ(summary.totalRevenue, MoneyCents(20000));
    EXPECT_EQ(summary.cardCollected, MoneyCents(5000)) << "the mixed sale's card part";
    EXPECT_EQ(summary.cashCollected, summary.totalCollected - MoneyCents(5000));
    const std::vector<DailyRevenue> days = reports_->getDailyRevenue(period());
    ASSERT_EQ(days.size(), 2u);
    EXPECT_EQ(days[0].totalAmount, MoneyCents(20000));
    EXPECT_EQ(days[1].totalAmount, MoneyCents(10000));
    EXPECT_EQ(days[1].count, 1);
}

INSTANTIATE_TEST_SUITE_P(Files, ReportFiguresTest, ::testing::Values(ShopFile::legacy, ShopFile::core),
                         [](const ::testing::TestParamInfo<ShopFile>& info) { return std::string(nameOf(info.param)); });

}  // namespace
}  // namespace korvala::testing
