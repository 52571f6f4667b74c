/*
 * Writes sales into a SQLite shop and checks what the repository reads back for one day: which
 * rows belong to it, how a sale is classed, and what the sums come to. Every TEST_P runs once on
 * the legacy and once on the core schema, and core() tells the body which one it has. The figure
 * tests build a sale with chained setters, stamp it with a stored time, insert it, add payment
 * rows where a core case has them, and compare fetchDirectSales or fetchTotals with literal kuruş.
 */
#include <QSet>

#include "end_of_day_fixture.h"

namespace korvala::testing {
namespace {

using Form = EndOfDayTest::Form;

// The days the range filter finds are the days sqlDate names, for every stored form, both
// sides of midnight; and the sales filter runs on the created_at index.
TEST_P(EndOfDayTest, DayFilterFindsTheDaysOfSqlDateOnEveryFormAndUsesTheIndex) {
    // Counts on across both loops, so the 3 × 4 = 12 sales get the ids s1 to s12 and the id sets
    // below can tell them apart.
    int n = 0;
    for (const Form form : {Form::millis, Form::utcText, Form::localText}) {
        // Half an hour on each side of the two midnights that bound 10 March. A day cut at a
        // midnight of another zone would move some of these rows into the wrong day.
        for (const Timestamp time : {local(9, 23, 30), local(10, 0, 30), local(10, 23, 30), local(11, 0, 30)}) {
            addSale(sale(QStringLiteral("s%1").arg(++n), 100, 100).at(at(time, form)));
        }
    }
    for (const char* key : {"2025-03-09", "2025-03-10", "2025-03-11"}) {
        const DayBounds day = *DayBounds::of(QString::fromLatin1(key));
        QSet<QString> byDate;
        // The reference answer: sqlDate turns the stored value into its day, row by row, and that
        // day is compared with the key.
        for (const SqliteRow& row : shop().query(
                 QStringLiteral("SELECT id FROM sales WHERE %1 = ?").arg(EndOfDayRepository::sqlDate(QStringLiteral("created_at"))),
                 {QString::fromLatin1(key)})) {
            byDate.insert(row.textOr(QStringLiteral("id")));
        }
        // Declared inside the loop so that each key starts with an empty list. filter() fills it
        // while it builds the text, so it has to run before the query.
        DbArguments arguments;
        const QString filter = day.filter(QStringLiteral("created_at"), arguments);
        QSet<QString> byRange;
        for (const SqliteRow& row : shop().query(QStringLiteral("SELECT id FROM sales WHERE ") + filter, arguments)) {
            byRange.insert(row.textOr(QStringLiteral("id")));
        }
        EXPECT_EQ(byRange, byDate) << key;
        // Every form that sqlDate reads lands twice on the middle day (00:30 and 23:30).
        if (QLatin1String(key) == QLatin1String("2025-03-10")) {
            // Core reads all three forms, 3 × 2 = 6; legacy finds two of them, 2 × 2 = 4. The
            // count also keeps the comparison above from passing on two empty sets.
            EXPECT_EQ(byRange.size(), core() ? 6 : 4);
        }
    }

    DbArguments arguments;
    const QString where = DayBounds::of(QString::fromLatin1(kDay))->filter(QStringLiteral("s.created_at"), arguments);
    QString plan;
    for (const SqliteRow& row : shop().query(QStringLiteral("EXPLAIN QUERY PLAN SELECT s.id FROM sales s WHERE ") + where, arguments)) {
        // The newline closes each plan step, so "SCAN s\n" below matches a bare table scan and not
        // a longer step that names an index after the table.
        plan += row.textOr(QStringLiteral("detail")) + QLatin1Char('\n');
    }
    EXPECT_TRUE(plan.contains(QStringLiteral("idx_sales_created"))) << plan.toStdString();
    EXPECT_FALSE(plan.contains(QStringLiteral("SCAN s\n"))) << plan.toStdString();
}

TEST_P(EndOfDayTest, SchemaProbeAnswersByTheSalesColumns) {
    EXPECT_EQ(repository().isCoreNextSchema(), core());
    EXPECT_TRUE(repository().hasTable(QStringLiteral("sales")));
    EXPECT_FALSE(repository().hasTable(QStringLiteral("no_such_table")));
    // A day key in another date format is refused with an error and not answered with an empty
    // day.
    EXPECT_THROW(repository().fetchDirectSales(QStringLiteral("10.03.2025")), ArgumentError);
}

// One sale with its payment rows and the parts expected of it, in kuruş. The file field picks the
// schema the case belongs to.
struct SaleCase {
    const char* name;
    ShopFile file;
    EndOfDayTest::Sale sale;
    std::vector<std::pair<const char*, std::int64_t>> payments;  // core
    const char* expectedClass;  // "cash", "card", "debt", "mixed", or "" for not a counter sale
    std::int64_t cash, card, debt;
};

class EndOfDaySaleCases : public EndOfDayTest {};

TEST_P(EndOfDaySaleCases, EachSaleCountsInItsClassWithItsParts) {
    const Timestamp noon = local(10, 12);
    // The outer at is the sale's setter, the inner one the fixture's writer of the stored value.
    // Noon keeps these cases clear of the day's edges.
    const auto on = [&](EndOfDayTest::Sale s) { return s.at(at(noon, Form::localText)); };
    // In lira: 30 + 50 + 20 = 100, which is the 10000 kuruş total of the sale that carries it.
    const QString breakdown = QStringLiteral(R"({"payment_breakdown":{"cash_applied":30,"card":50,"debt":20}})");
    // A karma sale with no usable breakdown takes its paid amount as cash and the rest as debt:
    // 10000 with 4000 paid gives 4000 and 6000. A bad card part ends the reading there, so the
    // cash of 25.5 lira stays as 2550 while card and debt stay 0. Core sales without payment rows
    // split by paid amount and debt in the same way.
    const std::vector<SaleCase> cases = {
        {"legacy nakit", ShopFile::legacy, on(sale("a", 1000, 1000).withMethod("nakit")), {}, "cash", 1000, 0, 0},
        {"legacy havale is a bank transfer", ShopFile::legacy, on(sale("b", 1000, 1000).withMethod("havale")), {}, "card", 0, 1000, 0},
        {"legacy eft", ShopFile::legacy, on(sale("b2", 700, 700).withMethod("eft")), {}, "card", 0, 700, 0},
        {"legacy veresiye", ShopFile::legacy, on(sale("c", 1000).withMethod("veresiye")), {}, "debt", 0, 0, 1000},
        {"legacy karma with breakdown", ShopFile::legacy, on(sale("d", 10000, 8000).withMethod("karma").withMetadata(breakdown)), {}, "mixed", 3000, 5000, 2000},
        {"legacy karma without breakdown", ShopFile::legacy, on(sale("e", 10000, 4000).withMethod("karma")), {}, "mixed", 4000, 0, 6000},
        {"legacy karma, broken JSON keeps nothing read", ShopFile::legacy, on(sale("e2", 10000, 4000).withMethod("karma").withMetadata(QStringLiteral("{\"payment_breakdown\":"))), {}, "mixed", 4000, 0, 6000},
        {"legacy karma, bad card part keeps the cash", ShopFile::legacy, on(sale("e3", 10000, 4000).withMethod("karma").withMetadata(QStringLiteral(R"({"payment_breakdown":{"cash_applied":"25.5","card":"x","debt":10}})"))), {}, "mixed", 2550, 0, 0},
        {"legacy cancelled", ShopFile::legacy, on(sale("f", 1000).withStatus("cancelled")), {}, "", 0, 0, 0},
        {"legacy deleted", ShopFile::legacy, on(sale("g", 1000).deletedRow()), {}, "", 0, 0, 0},
        {"legacy REF- receipt", ShopFile::legacy, on(sale("h", 1000).withReceipt("REF-1")), {}, "", 0, 0, 0},
        {"legacy refund status without REF-", ShopFile::legacy, on(sale("i", 1000).withStatus("refund")), {}, "", 0, 0, 0},
        {"core cash row", ShopFile::core, on(sale("a", 1000, 1000)), {{"cash", 1000}}, "cash", 1000, 0, 0},
        {"core bank transfer", ShopFile::core, on(sale("b", 1000, 1000)), {{"bankTransfer", 1000}}, "card", 0, 1000, 0},
        {"core credit card", ShopFile::core, on(sale("b2", 900, 900)), {{"creditCard", 900}}, "card", 0, 900, 0},
        {"core no rows, part paid", ShopFile::core, on(sale("c", 10000, 4000).withDebt(6000)), {}, "mixed", 4000, 0, 6000},
        {"core no rows, unpaid", ShopFile::core, on(sale("d", 5000).withDebt(5000)), {}, "debt", 0, 0, 5000},
        {"core no rows, paid", ShopFile::core, on(sale("d2", 5000, 5000).withDebt(0)), {}, "cash", 5000, 0, 0},
        {"core cash and unpaid debt", ShopFile::core, on(sale("e", 15000, 10000).withDebt(5000)), {{"cash", 10000}}, "mixed", 10000, 0, 5000},
        {"core cash and card", ShopFile::core, on(sale("e2", 3000, 3000).withDebt(0)), {{"cash", 1000}, {"creditCard", 2000}}, "mixed", 1000, 2000, 0},
        {"core on account row", ShopFile::core, on(sale("e3", 3000).withDebt(3000)), {{"onAccount", 3000}}, "debt", 0, 0, 3000},
        {"core cancelled", ShopFile::core, on(sale("f", 1000, 1000).withStatus("CANCELLED")), {{"cash", 1000}}, "", 0, 0, 0},
        {"core REF- receipt", ShopFile::core, on(sale("h", -1000).withReceipt("REF-1").withDebt(0)), {}, "", 0, 0, 0},
    };
    for (const SaleCase& c : cases) {
        if (c.file != GetParam()) continue;
        SCOPED_TRACE(c.name);
        // The checks below expect exactly one sale on the day, so the sale of the previous case
        // has to go first.
        shop().execute(QStringLiteral("DELETE FROM sales"));
        addSale(c.sale);
        for (const auto& [type, cents] : c.payments) addPayment(c.sale.id, QString::fromLatin1(type), cents);
        const SalesDataResult result = repository().fetchDirectSales(QString::fromLatin1(kDay));
        const QString expected = QString::fromLatin1(c.expectedClass);
        // A sale outside the counter sales must leave neither a line nor a count. The continue is
        // needed because there is no front() line to read.
        if (expected.isEmpty()) {
            EXPECT_TRUE(result.lines.empty());
            EXPECT_EQ(result.cashCount + result.cardCount + result.debtCount + result.mixedCount, 0);
            continue;
        }
        // ASSERT leaves the test here, since front() on an empty vector is undefined.
        ASSERT_EQ(result.lines.size(), 1u);
        const SaleDetailLine& line = result.lines.front();
        EXPECT_EQ(line.cashPart.value(), c.cash);
        EXPECT_EQ(line.cardPart.value(), c.card);
        EXPECT_EQ(line.debtPart.value(), c.debt);
        EXPECT_EQ(line.partyName, QStringLiteral("Genel Müşteri"));
        EXPECT_EQ(line.createdAt, noon);
        EXPECT_EQ(result.cashCount, int(expected == "cash"));
        EXPECT_EQ(result.cardCount, int(expected == "card"));
        EXPECT_EQ(result.debtCount, int(expected == "debt"));
        EXPECT_EQ(result.mixedCount, int(expected == "mixed"));
        // A mixed sale adds its parts to the same three sums as plain sales: the karma case with a
        // breakdown gives 3000, 5000 and 2000 here and 10000 in mixedTotal.
        EXPECT_EQ(result.cashAmount.value(), c.cash);
        EXPECT_EQ(result.cardAmount.value(), c.card);
        EXPECT_EQ(result.debtAmount.value(), c.debt);
        if (expected == "mixed") {
            EXPECT_EQ(result.mixedTotal, line.total);
        }
        if (!core()) {
            EXPECT_EQ(line.paymentMethod, c.sale.method);
        }
        // Revenue takes the whole total, paid or not: the veresiye sale with nothing paid still
        // brings 1000.
        const TotalsRaw totals = repository().fetchTotals(QString::fromLatin1(kDay));
        EXPECT_EQ(totals.revenue, line.total);
    }
}

// Legacy lira are made kuruş row by row: a day of many 0.1 lira sales adds up to the kuruş.
TEST_P(EndOfDayTest, LegacySumsAddUpToTheKurus) {
    // 0.1 has no exact binary form, so adding thirty lira doubles before rounding can drift.
    // Rounded per row, 30 × 10 = 300 and 30 × 1 = 30 are exact.
    for (int i = 0; i < 30; ++i) {
        addSale(sale(QStringLiteral("k%1").arg(i), 10, 10).withMethod("nakit").at(at(local(10, 9, i), core() ? Form::millis : Form::localText)).withDiscount(1));
    }
    const SalesDataResult sales = repository().fetchDirectSales(QString::fromLatin1(kDay));
    EXPECT_EQ(sales.cashCount, 30);
    EXPECT_EQ(sales.cashAmount.value(), 300);
    const TotalsRaw totals = repository().fetchTotals(QString::fromLatin1(kDay));
    EXPECT_EQ(totals.revenue.value(), 300);
    EXPECT_EQ(totals.discount.value(), 30);
}

// Past SQLite's host-parameter limit the core payment rows still all come back.
TEST_P(EndOfDayTest, ManySalesReadAllTheirPaymentRows) {
    if (!core()) GTEST_SKIP() << "payment rows are core only";
    // 1200 ids are more than 999, the default limit of older SQLite builds, so one bound parameter
    // per sale would not fit there in a single query.
    for (int i = 0; i < 1200; ++i) {
        const QString id = QStringLiteral("m%1").arg(i);
        addSale(sale(id, 100, 100).at(at(local(10, 10), Form::millis)).withDebt(0));
        addPayment(id, QStringLiteral("creditCard"), 100);
    }
    const SalesDataResult sales = repository().fetchDirectSales(QString::fromLatin1(kDay));
    // A paid sale whose payment rows went missing would be classed as cash, so a lost batch shows
    // up as a card count below 1200.
    EXPECT_EQ(sales.cardCount, 1200);
    EXPECT_EQ(sales.cardAmount.value(), 120000);
}

INSTANTIATE_TEST_SUITE_P(BothFiles, EndOfDayTest, ::testing::Values(ShopFile::legacy, ShopFile::core),
                         [](const auto& info) { return std::string(nameOf(info.param)); });
// GoogleTest instantiates by suite name, so the derived suite needs its own line even though it
// adds nothing to the fixture.
INSTANTIATE_TEST_SUITE_P(BothFiles, EndOfDaySaleCases, ::testing::Values(ShopFile::legacy, ShopFile::core),
                         [](const auto& info) { return std::string(nameOf(info.param)); });

}  // namespace
}  // namespace korvala::testing
