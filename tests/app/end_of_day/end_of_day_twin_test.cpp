#include "end_of_day_fixture.h"

namespace korvala::testing {
namespace {

using Form = EndOfDayTest::Form;

class EndOfDayTwinTest : public EndOfDayTest {
protected:
    // One shop day written in each schema's own way: a cash, a card, a debt and a mixed sale, a
    // cancelled one, one of the evening before.
    void writeTheDay() {
        const Form form = core() ? Form::millis : Form::localText;
        struct Row {
            const char* id;
            std::int64_t total, paid, cash, card;
            const char* method;
            Timestamp at;
        };
        const std::vector<Row> rows = {
            {"cash", 1250, 1250, 1250, 0, "nakit", local(10, 0, 30)},
            {"card", 3000, 3000, 0, 3000, "kart", local(10, 12)},
            {"debt", 4000, 0, 0, 0, "veresiye", local(10, 23, 30)},
            {"mixed", 10000, 8000, 3000, 5000, "karma", local(10, 15)},
            {"evening", 999, 999, 999, 0, "nakit", local(9, 23, 30)},
        };
        for (const Row& row : rows) {
            Sale s = sale(QString::fromLatin1(row.id), row.total, row.paid).withMethod(row.method).at(at(row.at, form));
            if (QLatin1String(row.method) == QLatin1String("karma")) {
                s.withMetadata(QStringLiteral(R"({"payment_breakdown":{"cash_applied":30,"card":50,"debt":20}})"));
            }
            addSale(s.withDebt(row.total - row.paid));
            if (row.cash > 0) addPayment(QString::fromLatin1(row.id), QStringLiteral("cash"), row.cash);
            if (row.card > 0) addPayment(QString::fromLatin1(row.id), QStringLiteral("creditCard"), row.card);
        }
        addSale(sale(QStringLiteral("void"), 500, 500).withStatus("cancelled").withDebt(0).at(at(local(10, 9), form)));
    }
    void addPayment(const QString& saleId, const QString& type, std::int64_t cents) {
        if (core()) EndOfDayTest::addPayment(saleId, type, cents);
    }
};

// Where nothing names a difference, both files give the same figures for the same day.
TEST_P(EndOfDayTwinTest, TheSameDayGivesTheSameFiguresOnBothFiles) {
    writeTheDay();
    const SalesDataResult sales = repository().fetchDirectSales(QString::fromLatin1(kDay));
    EXPECT_EQ(sales.cashCount, 1);
    EXPECT_EQ(sales.cardCount, 1);
    EXPECT_EQ(sales.debtCount, 1);
    EXPECT_EQ(sales.mixedCount, 1);
    EXPECT_EQ(sales.cashAmount.value(), 1250 + 3000);
    EXPECT_EQ(sales.cardAmount.value(), 3000 + 5000);
    EXPECT_EQ(sales.debtAmount.value(), 4000 + 2000);
    EXPECT_EQ(sales.mixedTotal.value(), 10000);
    ASSERT_EQ(sales.lines.size(), 4u);
    EXPECT_EQ(sales.lines.front().id, QStringLiteral("debt"));  // newest first
    EXPECT_EQ(sales.lines.back().id, QStringLiteral("cash"));
    const TotalsRaw totals = repository().fetchTotals(QString::fromLatin1(kDay));
    EXPECT_EQ(totals.revenue.value(), 1250 + 3000 + 4000 + 10000);
}

// A stored time that names the day but does not read as a time counts on the day, at the
// moment of the read.
TEST_P(EndOfDayTwinTest, AnUnreadableTimeOnTheDayTakesTheMomentOfTheRead) {
    addSale(sale(QStringLiteral("odd"), 700, 700).withDebt(0).at(QStringLiteral("2025-03-10 öğlen")));
    const Timestamp before = SystemClock::instance().now();
    const SalesDataResult sales = repository().fetchDirectSales(QString::fromLatin1(kDay));
    ASSERT_EQ(sales.lines.size(), 1u);
    EXPECT_GE(sales.lines.front().createdAt, before);
    EXPECT_EQ(sales.cashAmount.value(), 700);
}

INSTANTIATE_TEST_SUITE_P(BothFiles, EndOfDayTwinTest, ::testing::Values(ShopFile::legacy, ShopFile::core),
                         [](const auto& info) { return std::string(nameOf(info.param)); });

}  // namespace
}  // namespace korvala::testing
