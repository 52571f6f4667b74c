/*
 * Runs the sales reports on a legacy and a core shop file and expects the same figures from both,
 * though they store money, times and refunds differently. The fixture's helpers hide those
 * differences, so most tests write rows once and read through SqliteReportRepository. The later
 * tests guard the stored day rows: after writes, repairs at opening and background rebuilds, the
 * repository's text must equal the sums made from all rows. The last suite holds the rebuild's
 * worker at a known point while a backup, a restore, a shutdown or a reset runs beside it.
 */
#include <gtest/gtest.h>

#include <QTest>
#include <atomic>
#include <functional>
#include <thread>

#include "app/end_of_day/end_of_day_fixture.h"
#include "app/infrastructure/database/gate_support.h"
#include "app/reports/report_days_oracle.h"
#include "infrastructure/database/database_file_recovery.h"
#include "infrastructure/services/backup_service.h"
#include "infrastructure/services/data_reset_service.h"
#include "infrastructure/repositories/report_days_rebuild.h"
#include "infrastructure/repositories/sqlite_report_repository.h"
#include "support/run_task.h"

namespace korvala::testing {
namespace {

// A few days of March 2025 on either file, asked for 10 to 12 March.
class ReportFiguresTest : public EndOfDayTest {
protected:
    // The base comes first because the repository is built over its gateway, and TearDown goes the
    // other way round.
    void SetUp() override {
        EndOfDayTest::SetUp();
        reports_ = std::make_unique<SqliteReportRepository>(*gateway_, clock_);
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

    // A debtor owing `balanceCents`, with sale debts of the given amounts and ages in days.
    void owes(const QString& id, std::int64_t balanceCents, const std::vector<std::pair<std::int64_t, int>>& debts) {
        const QString name = QStringLiteral("Borçlu ") + id;
        if (core()) {
            shop().execute(QStringLiteral("INSERT INTO customers (id, name, balance_cents, updated_at) VALUES (?, ?, ?, 0)"),
                           {id, name, balanceCents});
        } else {
            shop().execute(QStringLiteral("INSERT INTO customers (id, name, balance, created_at, updated_at) VALUES (?, ?, ?, "
                                          "'2025-01-01T00:00:00.000', '2025-01-01T00:00:00.000')"),
                           {id, name, balanceCents / 100.0});
        }
        int n = 0;
        for (const auto& [cents, ageDays] : debts) {
            // Ages count back from the fixed clock in days of exactly 24 hours, written as
            // microseconds, so an age of 30 is 30 days to the microsecond.
            const Timestamp when = Timestamp::fromMicroseconds(clock_.now().microseconds() - std::int64_t(ageDays) * 86'400'000'000LL);
            const QString entry = id + QStringLiteral("-d%1").arg(++n);
            if (core()) {
                shop().execute(QStringLiteral("INSERT INTO ledger_entries (id, customer_id, entry_type, amount_cents, "
                                              "balance_after_cents, description, created_at) VALUES (?, ?, 'sale', ?, 0, '', ?)"),
                               {entry, id, cents, when.epochMilliseconds()});
            } else {
                shop().execute(QStringLiteral("INSERT INTO financial_transactions (id, type, customer_id, amount, paid_amount, "
                                              "debt_amount, created_at) VALUES (?, 'sale', ?, ?, 0, ?, ?)"),
                               {entry, id, cents / 100.0, cents / 100.0, when.toLocalIso()});
            }
        }
    }
    // Lists the age groups from the newest to the oldest, so a row can be compared in one line.
    static std::vector<std::int64_t> bucketsOf(const DebtAgingRow& row) {
        return {row.days0to30.value(), row.days31to60.value(), row.days61to90.value(), row.over90Days.value()};
    }

    // The id serves as the name too. The core file keeps categories in a table of their own, and
    // OR IGNORE lets several products share one; the legacy file writes the category's name into
    // the product.
    void product(const char* id, const char* category, int vat) {
        if (core()) {
            shop().execute(QStringLiteral("INSERT OR IGNORE INTO categories (id, name, updated_at) VALUES (?, ?, 0)"),
                           {QStringLiteral("cat-") + QString::fromUtf8(category), QString::fromUtf8(category)});
            shop().execute(QStringLiteral("INSERT INTO products (id, barcode, name, category_id, price_cents, vat_rate, updated_at) "
                                          "VALUES (?, ?, ?, ?, 100, ?, 0)"),
                           {QString::fromLatin1(id), QString::fromLatin1(id), QString::fromLatin1(id),
                            QStringLiteral("cat-") + QString::fromUtf8(category), vat});
        } else {
            shop().execute(QStringLiteral("INSERT INTO products (id, name, price, quantity, category, vat, created_at, "
                                          "updated_at) VALUES (?, ?, 1, 100, ?, ?, '2025-01-01T00:00:00.000', "
                                          "'2025-01-01T00:00:00.000')"),
                           {QString::fromLatin1(id), QString::fromLatin1(id), QString::fromUtf8(category), vat});
        }
    }
    // One unit whose price is the whole amount. On the legacy file the rate is not written,
    // because the insert has no column for it there, so the VAT report has to take it from the
    // product.
    void line(const QString& saleId, const char* productId, std::int64_t cents, int vat) {
        static int next = 0;
        const QString id = QStringLiteral("line-%1").arg(++next);
        if (core()) {
            shop().execute(QStringLiteral("INSERT INTO sale_items (id, sale_id, product_id, barcode, product_name, unit_price_cents, "
                                          "quantity, vat_rate, total_cents) VALUES (?, ?, ?, ?, ?, ?, 1, ?, ?)"),
                           {id, saleId, QString::fromLatin1(productId), QString::fromLatin1(productId), QString::fromLatin1(productId),
                            cents, vat, cents});
        } else {
            shop().execute(QStringLiteral("INSERT INTO sale_items (id, sale_id, product_id, quantity, unit_price, subtotal, created_at) "
                                          "VALUES (?, ?, ?, 1, ?, ?, '2025-03-10T10:00:00.000')"),
                           {id, saleId, QString::fromLatin1(productId), cents / 100.0, cents / 100.0});
        }
    }
    // The creation date is set far from the period, to 0 on the core file and to 1 February on the
    // legacy one, so an order can only land in March by its delivery.
    void deliveredOrder(const char* id, const char* productId, std::int64_t cents, Timestamp deliveredAt) {
        if (core()) {
            shop().execute(QStringLiteral("INSERT INTO orders (id, order_number, status, total_amount_cents, order_date, created_at, "
                                          "updated_at, actual_delivery_date) VALUES (?, ?, 'delivered', ?, 0, 0, 0, ?)"),
                           {QString::fromLatin1(id), QString::fromLatin1(id), cents, deliveredAt.epochMilliseconds()});
            shop().execute(QStringLiteral("INSERT INTO order_items (id, order_id, product_id, product_name, unit_price_cents, "
                                          "total_cents, created_at) VALUES (?, ?, ?, ?, ?, ?, 0)"),
                           {QString::fromLatin1(id) + QStringLiteral("-1"), QString::fromLatin1(id), QString::fromLatin1(productId),
                            QString::fromLatin1(productId), cents, cents});
        } else {
            shop().execute(QStringLiteral("INSERT INTO orders (id, order_number, status, total_amount, created_at, updated_at, "
                                          "actual_delivery_date) VALUES (?, ?, 'delivered', ?, '2025-02-01T10:00:00.000', ?, ?)"),
                           {QString::fromLatin1(id), QString::fromLatin1(id), cents / 100.0, deliveredAt.toLocalIso(),
                            deliveredAt.toLocalIso()});
            shop().execute(QStringLiteral("INSERT INTO order_items (id, order_id, product_id, quantity, unit_price, created_at) "
                                          "VALUES (?, ?, ?, 1, ?, '2025-02-01T10:00:00.000')"),
                           {QString::fromLatin1(id) + QStringLiteral("-1"), QString::fromLatin1(id), QString::fromLatin1(productId),
                            cents / 100.0});
        }
    }

    QString shopPath() { return shop().path(); }
    // The file closed and opened again as a start opens it, with the repositories over it.
    void reopen() {
        // The repositories go before the gateway they were built over, and the gateway before its
        // database.
        reports_.reset();
        repository_.reset();
        gateway_.reset();
        if (core()) {
            // The path is asked of the open shop, so it has to be read before the database is let
            // go.
            const QString path = shopPath();
            coreDb_.reset();
            CoreAppDatabase::closeAllActiveConnections();
            coreDb_ = CoreAppDatabase::open(path);
            gateway_ = std::make_unique<DbGatewayImpl>(*coreDb_->targetDb(), events_);
        } else {
            manager_->close();
            manager_ = makeManager();
            gateway_ = std::make_unique<DbGatewayImpl>(*manager_, events_);
        }
        repository_ = std::make_unique<EndOfDayRepository>(*gateway_);
        reports_ = std::make_unique<SqliteReportRepository>(*gateway_, clock_);
    }
    // A statement run by hand on a connection of its own, as a shop's technician would.
    void byHand(const QString& sql) {
        SqliteConnection other(shopPath());
        other.exec(sql);
        other.close();
    }
    // Each period's figures as read beside the same summed from every row.
    void expectTheFullSums(const char* after) {
        SCOPED_TRACE(after);
        // The periods cut the days in different ways: a few days, a whole month, a month long
        // past, a span that starts and ends inside a month, and a year. A fault that depends on
        // where a period begins or ends would not show in one of them alone.
        const std::vector<std::pair<const char*, DateRange>> periods{
            {"10-12 March", period()},
            {"month", DateRange::thisMonth(clock_)},
            {"December", DateRange::custom(QDate(2024, 12, 1), QDate(2024, 12, 31))},
            {"mid-November to mid-January", DateRange::custom(QDate(2024, 11, 15), QDate(2025, 1, 14))},
            {"year", DateRange::custom(QDate(2024, 3, 11), QDate(2025, 3, 10))}};
        for (const auto& [name, range] : periods) {
            SCOPED_TRACE(name);
            // Both sides are text, so a mismatch prints every figure, and the traces name the
            // period and the step before it.
            EXPECT_EQ(reportFiguresOf(*reports_, range), reportFiguresSummedInFull(shop(), file(QStringLiteral("full.db")), range, clock_));
        }
    }
    // The value that the product's category column holds: an id on the core file, the name itself
    // on the legacy one. It matches what product() writes.
    QString category(const char* name) const { return core() ? QStringLiteral("cat-") + QString::fromUtf8(name) : QString::fromUtf8(name); }

    ManualClock clock_{Timestamp::fromLocal(2025, 3, 10, 12)};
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
    // 35000 over 3 sales is 11666.67, rounded to the nearest cent.
    EXPECT_EQ(summary.averageBasket, MoneyCents(11667));
    EXPECT_EQ(summary.range, period());

    const std::vector<DailyRevenue> days = reports_->getDailyRevenue(period());
    ASSERT_EQ(days.size(), 3u);
    const std::vector<std::tuple<const char*, std::int64_t, int, std::int64_t>> expected{
        {"2025-03-10", 20000, 1, 0}, {"2025-03-11", 10000, 1, 0}, {"2025-03-12", 5000, 1, 5000}};
    for (std::size_t i = 0; i < days.size(); ++i) {
        SCOPED_TRACE(i);
        // A day's date is its local midnight, whatever the hour of the sales in it.
        EXPECT_EQ(days[i].date.toLocalIso().left(19), QString::fromLatin1(std::get<0>(expected[i])) + QStringLiteral("T00:00:00"));
        EXPECT_EQ(days[i].totalAmount, MoneyCents(std::get<1>(expected[i])));
        EXPECT_EQ(days[i].count, std::get<2>(expected[i]));
        EXPECT_EQ(days[i].debt, MoneyCents(std::get<3>(expected[i])));
    }
}

// Sales over a year in every time form: each period the shop chooses (the month, "Son 3 Ay",
// the whole year) totals only its own, and its days add up to its summary.
TEST_P(ReportFiguresTest, EachPeriodTotalsItsOwnSalesAndItsDaysAddUpToThem) {
    // A sale with its local day and hour, the form its time is stored in, and a paid part whose
    // shortfall is the debt.
    struct Sold {
        const char* id;
        QDate day;
        int hour;
        std::int64_t cents;
        std::int64_t paidCents;
        Form form;
    };
    // The sales sit on the edges of the periods: "old" is at 23:30 on the day before the year
    // begins and y1 at 00:30 on its first day; y3 and q1 are on either side of 1 December. The
    // large 99900 marks the sales that a wrong edge would let in.
    const std::vector<Sold> sold{
        {"y1", QDate(2024, 3, 11), 0, 1000, 1000, Form::utcText},     {"y2", QDate(2024, 7, 4), 23, 2000, 0, Form::millis},
        {"y3", QDate(2024, 11, 30), 23, 3000, 3000, Form::localText}, {"q1", QDate(2024, 12, 1), 0, 4000, 4000, Form::millis},
        {"q2", QDate(2025, 1, 15), 12, 5000, 2500, Form::utcText},    {"q3", QDate(2025, 2, 28), 23, 6000, 6000, Form::millis},
        {"m1", QDate(2025, 3, 1), 0, 7000, 7000, Form::localText},    {"m2", QDate(2025, 3, 10), 9, 8000, 0, Form::millis},
        {"m3", QDate(2025, 3, 10), 23, 9000, 9000, Form::utcText},    {"out", QDate(2025, 3, 11), 0, 99900, 99900, Form::millis},
        {"old", QDate(2024, 3, 10), 23, 99900, 99900, Form::millis}};
    for (const Sold& one : sold) {
        const Timestamp when = Timestamp::fromLocal(one.day.year(), one.day.month(), one.day.day(), one.hour, 30);
        addSale(sale(QString::fromLatin1(one.id), one.cents, one.paidCents).at(stored(when, one.form)));
        if (core() && one.paidCents > 0) addPayment(QString::fromLatin1(one.id), QStringLiteral("cash"), one.paidCents);
    }
    // Cancelled in any case of the word, in the month: in no period.
    addSale(sale(QStringLiteral("c1"), 55500, 55500).withStatus("CANCELLED").at(stored(local(5, 10), Form::millis)));
    addSale(sale(QStringLiteral("c2"), 55500, 55500).withStatus("Iptal").at(stored(local(6, 10), Form::localText)));
    struct Period {
        const char* name;
        DateRange range;
        std::int64_t revenue;
        std::int64_t debt;
        int sales;
        int days;
    };
    // The month runs to 31 March and so includes the sale "out" of the 11th: 7000 + 8000 + 9000 +
    // 99900 = 123900. The other two end on the 10th. Three months start at 1 December and give
    // 4000 + 5000 + 6000 + 24000 = 39000; the year adds 6000 more. The debts are m2's 8000, then
    // q2's 2500, then y2's 2000.
    const std::vector<Period> periods{
        {"month", DateRange::thisMonth(clock_), 123900, 8000, 4, 3},
        {"Son 3 Ay", DateRange::last3Months(clock_), 39000, 10500, 6, 5},
        {"year", DateRange::custom(QDate(2024, 3, 11), QDate(2025, 3, 10)), 45000, 12500, 9, 8}};
    for (const Period& period : periods) {
        SCOPED_TRACE(period.name);
        const ReportSummary summary = reports_->getSummary(period.range);
        EXPECT_EQ(summary.totalRevenue, MoneyCents(period.revenue));
        EXPECT_EQ(summary.totalDebt, MoneyCents(period.debt));
        // Nothing was paid beyond the sales themselves, so what was collected is the turnover less
        // the debt.
        EXPECT_EQ(summary.totalCollected, MoneyCents(period.revenue - period.debt));
        EXPECT_EQ(summary.totalSales, period.sales);
        const std::vector<DailyRevenue> days = reports_->getDailyRevenue(period.range);
        EXPECT_EQ(static_cast<int>(days.size()), period.days);
        MoneyCents total;
        MoneyCents debt;
        int count = 0;
        // The daily rows are added up on their own and must meet the summary in amount, debt and
        // count, so no sale is lost between days or counted on two.
        for (const DailyRevenue& day : days) {
            const QDate date = QDate::fromString(day.date.toLocalIso().left(10), QStringLiteral("yyyy-MM-dd"));
            EXPECT_GE(date, period.range.firstDay());
            EXPECT_LE(date, period.range.lastDay());
            total = total + day.totalAmount;
            debt = debt + day.debt;
            count += day.count;
        }
        EXPECT_EQ(total, summary.totalRevenue);
        EXPECT_EQ(debt, summary.totalDebt);
        EXPECT_EQ(count, summary.totalSales);
    }
    // The two sales of the 10th, one in milliseconds and one in UTC text, are one day.
    const std::vector<DailyRevenue> month = reports_->getDailyRevenue(DateRange::thisMonth(clock_));
    ASSERT_EQ(month.size(), 3u);
    // Days come in date order and days without a sale have no row, so the 10th is second, between
    // the 1st and the 11th.
    EXPECT_EQ(month[1].date.toLocalIso().left(10), QStringLiteral("2025-03-10"));
    EXPECT_EQ(month[1].totalAmount, MoneyCents(17000));
    EXPECT_EQ(month[1].count, 2);
}

// Days around the clock changes (Istanbul 2014: a day of 23 hours in March, of 25 in October):
// a sale just either side of each midnight falls on its own local day.
TEST_P(ReportFiguresTest, DaysAcrossAClockChangeAreTheLocalDays) {
    const std::vector<std::tuple<const char*, QDate, int, int>> around{
        {"a", QDate(2014, 3, 30), 23, 59}, {"b", QDate(2014, 3, 31), 0, 1},   {"c", QDate(2014, 3, 31), 23, 59},
        {"d", QDate(2014, 4, 1), 0, 1},    {"e", QDate(2014, 10, 26), 23, 59}, {"f", QDate(2014, 10, 27), 0, 1},
        {"g", QDate(2014, 10, 27), 23, 59}};
    // The amounts double from sale to sale, so each day's total tells exactly which sales are in
    // it: 600 can only be b and c, 200 + 400.
    std::int64_t cents = 100;
    for (const auto& [id, day, hour, minute] : around) {
        addSale(sale(QString::fromLatin1(id), cents, cents)
                    .at(stored(Timestamp::fromLocal(day.year(), day.month(), day.day(), hour, minute), Form::millis)));
        cents *= 2;
    }
    // If a day were taken as 24 hours from its midnight, the short 31 March would run on to 01:00
    // and claim d at 00:01, and the long 26 October would end at 23:00 and lose e at 23:59.
    const std::vector<DailyRevenue> days = reports_->getDailyRevenue(DateRange::custom(QDate(2014, 3, 1), QDate(2014, 10, 31)));
    const std::vector<std::pair<const char*, std::int64_t>> expected{
        {"2014-03-30", 100}, {"2014-03-31", 600}, {"2014-04-01", 800}, {"2014-10-26", 1600}, {"2014-10-27", 3200 + 6400}};
    ASSERT_EQ(days.size(), expected.size());
    for (std::size_t i = 0; i < days.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(days[i].date.toLocalIso().left(10), QString::fromLatin1(expected[i].first));
        EXPECT_EQ(days[i].totalAmount, MoneyCents(expected[i].second));
    }
}

TEST_P(ReportFiguresTest, AnEmptyOrBackwardsPeriodIsZeros) {
    sellThePeriod();
    // One range has no sales in it, and the other starts after it ends while its two days do hold
    // sales.
    for (const DateRange& range : {DateRange::custom(QDate(2025, 2, 1), QDate(2025, 2, 28)),
                                   DateRange::custom(QDate(2025, 3, 12), QDate(2025, 3, 10))}) {
        const ReportSummary summary = reports_->getSummary(range);
        EXPECT_EQ(summary.totalRevenue, MoneyCents::zero);
        EXPECT_EQ(summary.totalSales, 0);
        // With no sales there is nothing to divide by, and the average has to be zero.
        EXPECT_EQ(summary.averageBasket, MoneyCents::zero);
        EXPECT_TRUE(reports_->getDailyRevenue(range).empty());
    }
}

TEST_P(ReportFiguresTest, NewCustomersOfThePeriod) {
    // The two files date a customer by different columns. The legacy insert also has to fill
    // updated_at, which is set to January, outside the period, so that only created_at can bring a
    // customer in.
    const QString column = core() ? QStringLiteral("updated_at") : QStringLiteral("created_at");
    const auto add = [&](const char* id, SqliteValue when, int active) {
        shop().execute(QStringLiteral("INSERT INTO customers (id, name, %1, is_active%2) VALUES (?, ?, ?, ?%3)")
                           .arg(column, core() ? QString() : QStringLiteral(", updated_at"),
                                core() ? QString() : QStringLiteral(", '2025-01-01T00:00:00.000'")),
                       {QString::fromLatin1(id), QString::fromLatin1(id), std::move(when), active});
    };
    // Of the four customers added only this one counts: the others are inactive, dated the 20th,
    // or have no id.
    add("in", at(local(11, 8), core() ? Form::millis : Form::localText), 1);
    add("inactive", at(local(11, 8), core() ? Form::millis : Form::localText), 0);
    add("later", at(local(20, 8), core() ? Form::millis : Form::localText), 1);
    // The walk-in customer a new legacy file holds (no id), made on a day of the period.
    shop().execute(QStringLiteral("DELETE FROM customers WHERE id = ''"));
    add("", at(local(11, 8), core() ? Form::millis : Form::localText), 1);
    EXPECT_EQ(reports_->getSummary(period()).newCustomers, 1);
}

// A refund is not a sale, and its money comes off the turnover on both files, as on the end of
// day: the core file stores it with its sign, the legacy file as a receipt of its own.
TEST_P(ReportFiguresTest, ARefundSaleInThePeriod) {
    sellThePeriod();
    // The amount is negative on the core file and positive on the legacy one, yet both must end at
    // 35000 - 5000 = 30000 with the count still at three.
    addSale(sale(QStringLiteral("r1"), core() ? -5000 : 5000, core() ? -5000 : 5000)
                .withStatus("refund")
                .withReceipt("REF-s1")
                .at(stored(local(11, 12), Form::millis)));
    const ReportSummary summary = reports_->getSummary(period());
    EXPECT_EQ(summary.totalSales, 3);
    EXPECT_EQ(summary.totalRevenue, MoneyCents(30000));
}

// Once the ledger holds a sale of the period the legacy figures follow the ledger, and a day it
// holds shows the ledger's figures; the other days keep the sales'.
TEST_P(ReportFiguresTest, TheLegacyLedgerTellsTheDaysItHolds) {
    if (core()) GTEST_SKIP() << "the core file has no ledger view";
    // The breakdown is in decimals: 100 in cash and 50 by card make the 15000 paid, and 50 is the
    // debt, which completes the 20000.
    addSale(sale(QStringLiteral("s1"), 20000, 15000)
                .withMethod("karma")
                .withMetadata(QStringLiteral(R"({"payment_breakdown":{"cash_applied":100,"card":50,"debt":50}})"))
                .at(at(local(10, 10), Form::localText)));
    addSale(sale(QStringLiteral("s2"), 10000, 10000).withMethod("cash").at(at(local(11, 10), Form::localText)));
    const ReportSummary summary = reports_->getSummary(period());
    // The summary leaves s2 out once the ledger decides, while the daily list below still shows it
    // on the 11th. In this case the days add up to 30000 and the summary to 20000, so the two need
    // not agree.
    EXPECT_EQ(summary.totalSales, 1) << "the ledger's one sale";
    EXPECT_EQ(summary.totalRevenue, MoneyCents(20000));
    EXPECT_EQ(summary.cardCollected, MoneyCents(5000)) << "the mixed sale's card part";
    // Cash is whatever was collected and not paid by card, so it is checked against the total
    // instead of a fixed number.
    EXPECT_EQ(summary.cashCollected, summary.totalCollected - MoneyCents(5000));
    const std::vector<DailyRevenue> days = reports_->getDailyRevenue(period());
    ASSERT_EQ(days.size(), 2u);
    EXPECT_EQ(days[0].totalAmount, MoneyCents(20000));
    EXPECT_EQ(days[1].totalAmount, MoneyCents(10000));
    EXPECT_EQ(days[1].count, 1);
}

// Core: the open debt is laid on the newest debits first, each part by its age; what the entries
// do not explain is new.
TEST_P(ReportFiguresTest, CoreDebtAgingLaysTheDebtOnTheNewestDebits) {
    if (!core()) GTEST_SKIP() << "the legacy file ages by each sale's unpaid part";
    // The debt of 1000 is laid on the newest entry first: 600 at 10 days, then the remaining 400
    // of the 700 at 40 days.
    owes(QStringLiteral("a"), -1000, {{600, 10}, {700, 40}});
    owes(QStringLiteral("b"), -500, {});
    // The entries explain 300 of the 2000, and the 1700 left over counts as new, which puts the
    // whole debt in the first group.
    owes(QStringLiteral("c"), -2000, {{300, 5}});
    // One entry on each side of two limits: 30 days is still in the first group and 31 in the
    // second, 90 in the third and 91 in the last.
    owes(QStringLiteral("edges"), -400, {{100, 30}, {100, 31}, {100, 90}, {100, 91}});
    // A customer who owes nothing is not listed, even with an entry three days old, hence four
    // rows and not five.
    owes(QStringLiteral("paid"), 0, {{900, 3}});
    const std::vector<DebtAgingRow> rows = reports_->getDebtAging();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].customerName, QStringLiteral("Borçlu c")) << "the largest debt first";
    EXPECT_EQ(bucketsOf(rows[0]), (std::vector<std::int64_t>{2000, 0, 0, 0}));
    EXPECT_EQ(bucketsOf(rows[1]), (std::vector<std::int64_t>{600, 400, 0, 0}));
    EXPECT_EQ(bucketsOf(rows[2]), (std::vector<std::int64_t>{500, 0, 0, 0}));
    EXPECT_EQ(bucketsOf(rows[3]), (std::vector<std::int64_t>{100, 100, 100, 100}));
}

// Legacy: what is owed now laid on the newest sales' unpaid parts by their dates, as on the core
// file (a collection pays the oldest debt first); a debtor the ledger does not explain comes
// last with the whole debt new, and a balance under a kuruş is no debt.
TEST_P(ReportFiguresTest, LegacyDebtAgingBySaleDates) {
    if (core()) GTEST_SKIP() << "the core file ages by its ledger entries";
    // Explained in full by its two sales, 600 + 700, unlike "part", whose balance is 400 lower
    // than the same sales.
    owes(QStringLiteral("a"), -1300, {{600, 10}, {700, 40}});
    owes(QStringLiteral("old"), -500, {{500, 120}});
    owes(QStringLiteral("none"), -250, {});
    owes(QStringLiteral("tiny"), 0, {});
    owes(QStringLiteral("part"), -900, {{600, 10}, {700, 40}});  // 400 collected since
    // Half a cent cannot be passed to owes(), which takes whole cents, so the balance is set here.
    shop().execute(QStringLiteral("UPDATE customers SET balance = -0.005 WHERE id = 'tiny'"));
    shop().execute(QStringLiteral("UPDATE customers SET balance = -13 WHERE id = 'a'"));
    shop().execute(QStringLiteral("UPDATE customers SET balance = -5 WHERE id = 'old'"));
    shop().execute(QStringLiteral("UPDATE customers SET balance = -2.5 WHERE id = 'none'"));
    shop().execute(QStringLiteral("UPDATE customers SET balance = -9 WHERE id = 'part'"));
    const std::vector<DebtAgingRow> rows = reports_->getDebtAging();
    ASSERT_EQ(rows.size(), 4u);
    // The largest debt does not come first on this file: "old" owes 500 and stands before "a" with
    // 1300.
    EXPECT_EQ(rows[0].customerName, QStringLiteral("Borçlu old"));
    EXPECT_EQ(bucketsOf(rows[0]), (std::vector<std::int64_t>{0, 0, 0, 500}));
    EXPECT_EQ(rows[1].customerName, QStringLiteral("Borçlu a"));
    EXPECT_EQ(bucketsOf(rows[1]), (std::vector<std::int64_t>{600, 700, 0, 0}));
    EXPECT_EQ(rows[2].customerName, QStringLiteral("Borçlu part"));
    // The 400 collected came off the older sale, which leaves 600 at 10 days and 300 of the 700 at
    // 40 days.
    EXPECT_EQ(bucketsOf(rows[2]), (std::vector<std::int64_t>{600, 300, 0, 0}));
    EXPECT_EQ(rows[3].customerName, QStringLiteral("Borçlu none"));
    EXPECT_EQ(bucketsOf(rows[3]), (std::vector<std::int64_t>{250, 0, 0, 0}));
}

// A discount spread over its sale's lines, a delivered order on its delivery day, and the VAT
// base of each rate, alike on both files.
TEST_P(ReportFiguresTest, CategoriesAndVatOfThePeriod) {
    product("nut", "Kuruyemiş", 1);
    product("tea", "Çay", 20);
    addSale(sale(QStringLiteral("s1"), 20000, 20000).at(stored(local(10, 10), Form::millis)));
    line(QStringLiteral("s1"), "nut", 15000, 1);
    line(QStringLiteral("s1"), "tea", 5000, 20);
    // The line says 12000 but the sale was 10000 after its discount, so the line has to shrink
    // with it: 12000 x 10000 / 12000 = 10000.
    addSale(sale(QStringLiteral("s2"), 10000, 10000).withDiscount(2000).at(stored(local(11, 10), Form::millis)));
    line(QStringLiteral("s2"), "nut", 12000, 1);
    addSale(sale(QStringLiteral("out"), 9900, 9900).at(stored(local(20, 10), Form::millis)));
    line(QStringLiteral("out"), "tea", 9900, 20);
    deliveredOrder("o1", "nut", 3000, local(12, 9));
    // Delivered on the 25th, outside the period like the sale "out", so the tea stays at 5000.
    deliveredOrder("o2", "tea", 4000, local(25, 9));

    const std::vector<CategoryRevenue> categories = reports_->getCategoryRevenue(period());
    ASSERT_EQ(categories.size(), 2u);
    EXPECT_EQ(categories[0].categoryName, QStringLiteral("Kuruyemiş"));
    EXPECT_EQ(categories[0].totalAmount, MoneyCents(28000)) << "150 + 120 x 100/120 + the order's 30";
    // The sales s1 and s2 and the order o1.
    EXPECT_EQ(categories[0].count, 3);
    EXPECT_EQ(categories[1].categoryName, QStringLiteral("Çay"));
    EXPECT_EQ(categories[1].totalAmount, MoneyCents(5000));
    EXPECT_NEAR(categories[0].sharePercent + categories[1].sharePercent, 100.0, 1e-9);
    // Shares are of the whole period: 5000 of 33000.
    EXPECT_NEAR(categories[1].sharePercent, 100.0 * 50 / 330, 1e-9);

    const std::vector<VatBreakdownRow> vat = reports_->getVatBreakdown(period());
    ASSERT_EQ(vat.size(), 2u);
    EXPECT_EQ(vat[0].vatRate, 1.0);
    // The order's 3000 is in the category but not in the VAT base: 15000 + 10000 = 25000 with the
    // tax included, and 25000 / 1.01 = 24752.48. The tax is the 248 left over, so the two parts
    // add up to the total again.
    EXPECT_EQ(vat[0].taxableAmount, MoneyCents(24752)) << "250 over 1.01";
    EXPECT_EQ(vat[0].vatAmount, MoneyCents(248));
    EXPECT_EQ(vat[1].vatRate, 20.0);
    EXPECT_EQ(vat[1].taxableAmount + vat[1].vatAmount, MoneyCents(5000));
    // 5000 / 1.2 = 4166.67, rounded up, which leaves 833 of tax.
    EXPECT_EQ(vat[1].taxableAmount, MoneyCents(4167));
}

// Best sellers by revenue, a weighed product's grams counted in kilograms on the core file.
TEST_P(ReportFiguresTest, TopProductsByRevenue) {
    product("nut", "Kuruyemiş", 1);
    product("tea", "Çay", 20);
    // An empty category, to see what name is shown for it. On the core file this makes a category
    // row whose name is empty, not a product without a category.
    product("gum", "", 20);
    if (core()) shop().execute(QStringLiteral("UPDATE products SET sale_type = 'weighed', unit = 'kg' WHERE id = 'nut'"));
    addSale(sale(QStringLiteral("s1"), 26000, 26000).at(stored(local(10, 10), Form::millis)));
    line(QStringLiteral("s1"), "nut", 15000, 1);
    line(QStringLiteral("s1"), "tea", 5000, 20);
    line(QStringLiteral("s1"), "gum", 6000, 20);
    // The same weight in each file's own unit: 1500 grams on the core file, 1.5 on the legacy one.
    // Only the sale's line is changed; the order's quantity is left as it is and counts as 1.
    if (core()) shop().execute(QStringLiteral("UPDATE sale_items SET quantity = 1500 WHERE product_id = 'nut'"));
    else shop().execute(QStringLiteral("UPDATE sale_items SET quantity = 1.5 WHERE product_id = 'nut'"));
    deliveredOrder("o1", "nut", 3000, local(12, 9));

    // The limit of two cuts off the tea, whose 5000 is below the gum's 6000.
    const std::vector<ProductPerformance> top = reports_->getTopProducts(period(), 2);
    ASSERT_EQ(top.size(), 2u);
    EXPECT_EQ(top[0].productId, QStringLiteral("nut"));
    EXPECT_EQ(top[0].revenue, MoneyCents(18000));
    EXPECT_DOUBLE_EQ(top[0].quantitySold, 2.5) << "1.5 kg sold and 1 kg ordered";
    EXPECT_EQ(top[0].category, QStringLiteral("Kuruyemiş"));
    // 18000 over 2, not over the 2.5 kg, which would give 7200, so this average is not a price per
    // kilogram.
    EXPECT_EQ(top[0].averagePrice, MoneyCents(9000));
    EXPECT_EQ(top[1].productId, QStringLiteral("gum"));
    EXPECT_EQ(top[1].category, QStringLiteral("Genel")) << "no category of its own";
}

TEST_P(ReportFiguresTest, ACoreRefundsLinesCountNegative) {
    if (!core()) GTEST_SKIP() << "legacy refunds are not sales";
    product("tea", "Çay", 20);
    addSale(sale(QStringLiteral("s1"), 5000, 5000).at(stored(local(10, 10), Form::millis)));
    line(QStringLiteral("s1"), "tea", 5000, 20);
    addSale(sale(QStringLiteral("r1"), -2000, -2000).withStatus("refund").withReceipt("REF-s1").at(stored(local(11, 10), Form::millis)));
    // The line is stored as a positive 2000 under a negative sale. The report has to take the sign
    // from the sale, or the category would show 7000 in place of 3000.
    line(QStringLiteral("r1"), "tea", 2000, 20);
    const std::vector<CategoryRevenue> categories = reports_->getCategoryRevenue(period());
    ASSERT_EQ(categories.size(), 1u);
    EXPECT_EQ(categories[0].totalAmount, MoneyCents(3000));
    const std::vector<VatBreakdownRow> vat = reports_->getVatBreakdown(period());
    ASSERT_EQ(vat.size(), 1u);
    EXPECT_EQ(vat[0].taxableAmount + vat[0].vatAmount, MoneyCents(3000));
}

// The stored day rows against the figures summed from every row, after each way a sale, a line,
// a payment, an order or a product changes: the app's own writes, statements run by hand on
// another connection, changes of a row's day, deletions.
TEST_P(ReportFiguresTest, TheDayRowsGiveTheFullSumsAfterEveryKindOfWrite) {
    product("tea", "Çay", 20);
    product("nut", "Kuruyemiş", 10);
    // A change with the name that is shown if the figures differ after it.
    struct Step {
        const char* name;
        std::function<void()> run;
    };
    // The steps build on one another and must keep their order: later ones change s1, s7, o1 and
    // o2 made earlier. The figures are read after each step, so the days a step touches have been
    // read before, and a stored row left as it was would show.
    const std::vector<Step> steps{
        {"sales in every time form and a cancellation", [&] { sellThePeriod(); }},
        {"lines of two categories on a discounted sale",
         [&] {
             // The lines come to 10001 and the sale to 9000, so neither line's share is a whole
             // number of cents: 4000 x 9000 / 10001 is 3599.64. The rounding must come out the
             // same from the day rows and from the full sum.
             addSale(sale(QStringLiteral("s7"), 9000, 9000).withDiscount(1001).at(stored(local(11, 15), Form::localText)));
             line(QStringLiteral("s7"), "tea", 4000, 20);
             line(QStringLiteral("s7"), "nut", 6001, 10);
             line(QStringLiteral("s1"), "tea", 20000, 20);
         }},
        {"an order delivered in the period", [&] { deliveredOrder("o1", "nut", 12345, local(12, 16)); }},
        {"a refund",
         [&] {
             addSale(sale(QStringLiteral("r1"), -4000, -4000).withStatus("refund").withReceipt("REF-s7").at(stored(local(12, 9), Form::millis)));
             line(QStringLiteral("r1"), "tea", 4000, 20);
         }},
        {"a payment, or a mixed sale's breakdown, written after its sale",
         [&] {
             if (core()) {
                 addPayment(QStringLiteral("s7"), QStringLiteral("creditCard"), 5000);
             } else {
                 // The legacy file tells the split of a mixed sale through a ledger row that
                 // refers to it, here 40 in cash and 50 by card for the 90 paid.
                 shop().execute(QStringLiteral("UPDATE sales SET payment_method = 'karma' WHERE id = 's7'"));
                 shop().execute(QStringLiteral("INSERT INTO financial_transactions (id, type, amount, paid_amount, reference_id, metadata, "
                                               "payment_method, created_at) VALUES ('ft-s7', 'sale', 90, 90, 's7', ?, 'karma', ?)"),
                                {QStringLiteral("{\"payment_breakdown\": {\"cash_applied\": 40, \"card\": 50}}"), local(11, 15).toLocalIso()});
             }
         }},
        {"a sale cancelled by hand on another connection", [&] { byHand(QStringLiteral("UPDATE sales SET status = 'cancelled' WHERE id = 's2'")); }},
        {"a sale moved to another day",
         [&] {
             // Two days change at once: the 10th loses the sale and the 12th gains it.
             shop().execute(QStringLiteral("UPDATE sales SET created_at = ? WHERE id = 's1'"),
                            {core() ? SqliteValue(local(12, 8).epochMilliseconds()) : SqliteValue(local(12, 8).toLocalIso())});
         }},
        {"a line's amount changed", [&] { shop().execute(QStringLiteral("UPDATE sale_items SET %1 WHERE sale_id = 's7' AND product_id = 'nut'")
                                                             .arg(core() ? QStringLiteral("total_cents = 7001") : QStringLiteral("subtotal = 70.01"))); }},
        {"a product renamed and moved to another category",
         [&] {
             // No sale or line changes here, yet the name and category shown for all the tea sold
             // do. The new category exists already, as product() made it for the nut.
             shop().execute(QStringLiteral("UPDATE products SET name = 'Siyah Çay', %1 = ? WHERE id = 'tea'")
                                .arg(core() ? QStringLiteral("category_id") : QStringLiteral("category")),
                            {category("Kuruyemiş")});
         }},
        {"an order undelivered by hand", [&] { byHand(QStringLiteral("UPDATE orders SET status = 'preparing' WHERE id = 'o1'")); }},
        {"a sale deleted", [&] { shop().execute(QStringLiteral("DELETE FROM sales WHERE id = 's3'")); }},
        {"sales with lines in November and December",
         [&] {
             // Up to here the December period held nothing. These two sales also put figures into
             // the span from mid-November and into the year, on days far from March.
             addSale(sale(QStringLiteral("d1"), 5000, 5000).at(stored(Timestamp::fromLocal(2024, 12, 15, 10), Form::millis)));
             line(QStringLiteral("d1"), "nut", 5000, 10);
             addSale(sale(QStringLiteral("d2"), 3000, 3000).at(stored(Timestamp::fromLocal(2024, 11, 20, 23, 30), Form::localText)));
             line(QStringLiteral("d2"), "tea", 3000, 20);
         }},
        {"a December line changed",
         [&] { shop().execute(QStringLiteral("UPDATE sale_items SET %1 WHERE sale_id = 'd1'")
                                  .arg(core() ? QStringLiteral("total_cents = 4500") : QStringLiteral("subtotal = 45"))); }},
        {"a refund of a day already read, written later",
         [&] {
             if (core()) {
                 // An order's refund paid back by card is a ledger row naming no sale.
                 shop().execute(QStringLiteral("INSERT INTO customers (id, name, balance_cents, updated_at) VALUES ('c-r', 'İadeci', 0, 0)"));
                 shop().execute(QStringLiteral("INSERT INTO ledger_entries (id, customer_id, reference_sale_id, entry_type, amount_cents, "
                                               "balance_after_cents, description, created_at) "
                                               "VALUES ('le-r', 'c-r', 'o1', 'REFUND_CARD', 2500, 0, 'Kart iadesi', ?)"),
                                {local(11, 17).epochMilliseconds()});
             } else {
                 shop().execute(QStringLiteral("INSERT INTO refunds (id, sale_id, amount, refund_method, reason, status, created_at) "
                                               "VALUES ('rf1', 's7', 40, 'kart', 'Bozuk', 'completed', ?)"),
                                {local(11, 17).toLocalIso()});
                 // Line ids come from a running counter and are not known here, so the refunded
                 // line is looked up by its sale and product.
                 shop().execute(QStringLiteral("INSERT INTO refund_items (id, refund_id, sale_item_id, product_id, quantity, "
                                               "unit_refund_amount, subtotal) SELECT 'rf1-1', 'rf1', id, 'tea', 1, 40, 40 "
                                               "FROM sale_items WHERE sale_id = 's7' AND product_id = 'tea'"));
             }
         }},
        {"an order taken on the 10th, not delivered yet",
         [&] {
             // Created on the 10th and pending, so there is no delivery date yet; the next step
             // delivers the same order on the 12th.
             if (core()) {
                 shop().execute(QStringLiteral("INSERT INTO orders (id, order_number, status, total_amount_cents, order_date, created_at, "
                                               "updated_at) VALUES ('o2', 'o2', 'pending', 8000, 0, ?, ?)"),
                                {local(10, 9).epochMilliseconds(), local(10, 9).epochMilliseconds()});
                 shop().execute(QStringLiteral("INSERT INTO order_items (id, order_id, product_id, product_name, unit_price_cents, "
                                               "total_cents, created_at) VALUES ('o2-1', 'o2', 'tea', 'tea', 8000, 8000, 0)"));
             } else {
                 shop().execute(QStringLiteral("INSERT INTO orders (id, order_number, status, total_amount, created_at, updated_at) "
                                               "VALUES ('o2', 'o2', 'pending', 80, ?, ?)"),
                                {local(10, 9).toLocalIso(), local(10, 9).toLocalIso()});
                 shop().execute(QStringLiteral("INSERT INTO order_items (id, order_id, product_id, quantity, unit_price, created_at) "
                                               "VALUES ('o2-1', 'o2', 'tea', 1, 80, ?)"),
                                {local(10, 9).toLocalIso()});
             }
         }},
        {"that order paid in part and delivered on the 12th",
         [&] {
             // The order was taken on the 10th and is delivered and partly paid on the 12th, 5000
             // of its 8000, so a figure dated by the wrong one of the two days would differ.
             const Timestamp delivered = local(12, 14);
             if (core()) {
                 shop().execute(QStringLiteral("UPDATE orders SET status = 'delivered', actual_delivery_date = ?, updated_at = ? WHERE id = 'o2'"),
                                {delivered.epochMilliseconds(), delivered.epochMilliseconds()});
                 shop().execute(QStringLiteral("INSERT INTO ledger_entries (id, customer_id, reference_sale_id, entry_type, amount_cents, "
                                               "balance_after_cents, description, created_at) "
                                               "VALUES ('le-o2', 'c-r', 'o2', 'PAYMENT', 5000, 0, 'Kart ile ödeme', ?)"),
                                {delivered.epochMilliseconds()});
             } else {
                 shop().execute(QStringLiteral("UPDATE orders SET status = 'delivered', actual_delivery_date = ?, updated_at = ? WHERE id = 'o2'"),
                                {delivered.toLocalIso(), delivered.toLocalIso()});
                 // The delivery's own ledger row is the order's, not a counter sale of the day.
                 shop().execute(QStringLiteral("INSERT INTO financial_transactions (id, type, amount, paid_amount, reference_id, "
                                               "payment_method, created_at) VALUES ('ft-o2', 'sale', 80, 50, 'o2', 'kart', ?)"),
                                {delivered.toLocalIso()});
             }
         }},
    };
    // Comparing after each step, not once at the end, names the change that was missed and keeps a
    // later one from covering it.
    for (const Step& step : steps) {
        step.run();
        expectTheFullSums(step.name);
    }
    // Two empty reports would also be equal, so the period must really hold money.
    EXPECT_GT(reports_->getSummary(period()).totalRevenue, MoneyCents::zero);
    // Without stored rows the repository would sum everything itself and the comparisons above
    // would prove nothing.
    EXPECT_GT(shop().queryInt64(QStringLiteral("SELECT COUNT(*) FROM report_day_products")).value_or(0), 0)
        << "the periods were read from the day rows";
}

// What the triggers could not see is caught when the file next opens: a trigger dropped by hand
// before a change, and a file kept by a build without the day rows (a restored older backup).
TEST_P(ReportFiguresTest, TheOpenRepairsDayRowsThatMissedAChange) {
    product("tea", "Çay", 20);
    sellThePeriod();
    line(QStringLiteral("s1"), "tea", 20000, 20);
    const QString dayTables =
        QStringLiteral("DROP TABLE report_days; DROP TABLE report_day_products; DROP TABLE report_day_categories; "
                       "DROP TABLE report_days_dirty; DROP TABLE report_days_dirty_products;");
    // Collected before the first case. The last case drops these names without IF EXISTS, so it
    // also needs each opening before it to have put back the triggers that the earlier cases
    // removed.
    const QString triggers = [&] {
        QString drops;
        for (const SqliteRow& row : shop().query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'trigger' AND name LIKE 'report_days_%'"))) {
            drops += QStringLiteral("DROP TRIGGER %1;").arg(row.textOr(QStringLiteral("name")));
        }
        return drops;
    }();
    struct Case {
        const char* name;
        QString sql;
    };
    // The cases run one after another on the same file. Each hides its change from the day rows in
    // a different way: a missing trigger on the sales, one on the lines, a table with other
    // columns, and no tables or triggers at all.
    const std::vector<Case> cases{
        {"a trigger dropped, then a sale's total changed by hand",
         QStringLiteral("DROP TRIGGER report_days_sales_au; UPDATE sales SET %1 WHERE id = 's1'")
             .arg(core() ? QStringLiteral("total_cents = 25000, paid_cents = 25000") : QStringLiteral("total_amount = 250, paid_amount = 250"))},
        {"a line's trigger dropped, then a line added by hand",
         QStringLiteral("DROP TRIGGER report_days_sale_items_ai; INSERT INTO sale_items %1")
             .arg(core() ? QStringLiteral("(id, sale_id, product_id, barcode, product_name, unit_price_cents, quantity, vat_rate, total_cents) "
                                          "VALUES ('hand-1', 's2', 'tea', 'tea', 'tea', 300, 1, 20, 300)")
                         : QStringLiteral("(id, sale_id, product_id, quantity, unit_price, subtotal, created_at) "
                                          "VALUES ('hand-1', 's2', 'tea', 1, 3, 3, '2025-03-11T00:30:00.000')"))},
        {"day rows of an older shape, then a sale cancelled",
         QStringLiteral("DROP TABLE report_days; CREATE TABLE report_days (day TEXT PRIMARY KEY NOT NULL, matched INTEGER NOT NULL DEFAULT 0, "
                        "sales INTEGER NOT NULL DEFAULT 0, total_cents INTEGER NOT NULL DEFAULT 0, paid_cents INTEGER NOT NULL DEFAULT 0, "
                        "debt_cents INTEGER NOT NULL DEFAULT 0, card_cents INTEGER NOT NULL DEFAULT 0, ledger_rows INTEGER NOT NULL DEFAULT 0, "
                        "ledger_sales INTEGER NOT NULL DEFAULT 0, ledger_debit_cents INTEGER NOT NULL DEFAULT 0, "
                        "ledger_credit_cents INTEGER NOT NULL DEFAULT 0); UPDATE sales SET status = 'iptal' WHERE id = 's2'")},
        {"a file without the day rows, with a sale added after",
         triggers + dayTables +
             QStringLiteral("UPDATE sales SET status = 'iptal' WHERE id = 's3'; UPDATE sales SET created_at = %1 WHERE id = 's5'")
                 .arg(core() ? QString::number(local(10, 8).epochMilliseconds()) : QStringLiteral("'2025-03-10T08:00:00.000'"))},
    };
    // Reading once fills the day rows, so the first case has something out of date to leave
    // behind.
    expectTheFullSums("the sales written");
    for (const Case& one : cases) {
        SCOPED_TRACE(one.name);
        // Taken afresh for each case, as the earlier ones have changed the figures.
        const std::string before = reportFiguresOf(*reports_, period());
        byHand(one.sql);
        reopen();
        // Until the start's worker has worked the marked days out, a period is summed from the rows
        // themselves: right, and no read builds the rows on its own thread.
        const auto rows = [&](const char* table) {
            return shop().queryInt64(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))).value_or(-1);
        };
        // The opening only marks days as due; working them out is left to the worker started
        // below.
        EXPECT_GT(rows("report_days_rebuild"), 0);
        const std::string after = reportFiguresOf(*reports_, period());
        EXPECT_NE(after, before) << "the change shows";
        expectTheFullSums(one.name);
        // Still empty after all the reads above, so reading alone stored nothing.
        EXPECT_EQ(rows("report_days"), 0);
        ASSERT_TRUE(runTask(rebuildReportDaysInBackground({shopPath()})));
        EXPECT_EQ(rows("report_days_rebuild"), 0);
        EXPECT_GT(rows("report_days"), 0);
        // Reading from rows must give the very text that summing everything gave before.
        EXPECT_EQ(reportFiguresOf(*reports_, period()), after);
        expectTheFullSums("the days worked out by the worker");
        // A sale written after the rebuild reaches the rows through its mark, as before.
        addSale(sale(QStringLiteral("late-%1").arg(&one - cases.data()), 700, 700).withDebt(0).at(stored(local(11, 9), Form::millis)));
        expectTheFullSums("a sale after the rebuild");
    }
}

// The start's rebuild of seventy marked days (three stretches), held by the worker after its first
// stretch until it is released or asked to stop, while a backup, a restore, a reset or the end comes.
class ReportDaysRebuildTest : public ReportFiguresTest {
protected:
    // Shared between the test and the worker's thread, hence the atomics. It counts the stretches
    // reached and lets a held worker go on.
    struct Hold {
        std::atomic<int> stretches{0};
        std::atomic<bool> isReleased{false};
    };

    void SetUp() override {
        ReportFiguresTest::SetUp();
        // Kept as text because some tests close the shop and still need the path afterwards.
        livePath_ = shopPath();
        for (int n = 0; n < 70; ++n) {
            // The days run without a gap from 1 December 2024 to 8 February 2025, and each total
            // is different, so a day stored under another's date would show.
            const QDate day = QDate(2024, 12, 1).addDays(n);
            addSale(sale(QStringLiteral("r%1").arg(n), 1000 + n, 1000 + n)
                        .at(stored(Timestamp::fromLocal(day.year(), day.month(), day.day(), 12), Form::millis)));
            days_ << day.toString(QStringLiteral("yyyy-MM-dd"));
        }
        // As an open leaves a file whose day rows were stale: every day marked, none stored.
        byHand(QStringLiteral("DELETE FROM report_days_dirty; DELETE FROM report_days_dirty_products; DELETE FROM report_days; "
                              "INSERT INTO report_days_rebuild (day) VALUES ('%1')")
                   .arg(days_.join(QStringLiteral("'), ('"))));
        // The hook holds its own share of the state and does not refer to the fixture, so the
        // worker can still read it while the test is being torn down.
        auto hold = hold_;
        setReportDaysStretchHookForTesting([hold] {
            hold->stretches.fetch_add(1);
            while (!hold->isReleased.load() && !DatabaseFileRecovery::isFileWorkAskedToStop()) std::this_thread::yield();
        });
    }
    void TearDown() override {
        // Release the worker first so that it can leave the hook, then wait for its file work, and
        // only then let the base close the shop.
        hold_->isReleased = true;
        setReportDaysStretchHookForTesting({});
        DatabaseFileRecovery::waitForFileWork();
        ReportFiguresTest::TearDown();
    }

    // Returns with the worker stopped in the hook after its first stretch. Waiting this way keeps
    // the event loop running, and the limit of a minute turns a worker that never starts into a
    // failure in place of a hang. The caller has to keep the task and finish it.
    QCoro::Task<bool> startTheRebuild() {
        QCoro::Task<bool> rebuilding = rebuildReportDaysInBackground({livePath_});
        EXPECT_TRUE(QTest::qWaitFor([&] { return hold_->stretches.load() >= 1; }, 60'000));
        return rebuilding;
    }
    BackupService& backups() {
        // Built on first use, over the manager as it then is. On the legacy file the core path
        // names a file that does not exist, so the legacy database is the one to be backed up.
        if (!backups_) {
            BackupServiceOptions options;
            options.backupFolder = [this] { return file(QStringLiteral("backups")); };
            options.coreDatabasePath = [this] { return core() ? livePath_ : file(QStringLiteral("absent-core.db")); };
            backups_ = std::make_unique<BackupService>(*manager_, std::move(options));
        }
        return *backups_;
    }
    static QString backupOf(const DualBackupResult& result, bool isCore) {
        // Gives empty text if that side was not backed up, which the tests check before they go
        // on.
        return (isCore ? result.corePath : result.legacyPath).value_or(QString());
    }
    static std::int64_t countIn(const QString& path, const QString& sql) {
        // A read-only connection of its own, so that counting works while the shop is closed and
        // changes nothing. A query that returns no value gives -1, which no count can be.
        SqliteConnection connection(path, SqliteConnection::OpenMode::ReadOnly);
        return connection.queryInt64(sql).value_or(-1);
    }

    std::shared_ptr<Hold> hold_ = std::make_shared<Hold>();
    QStringList days_;
    QString livePath_;
    std::unique_ptr<BackupService> backups_;
};

TEST_P(ReportDaysRebuildTest, ABackupDuringTheRebuildIsWholeWithEachDayStoredOrMarked) {
    QCoro::Task<bool> rebuilding = startTheRebuild();
    // The worker is in the hook at this moment, so the copy is taken with the rebuild part done.
    const QString copy = backupOf(runTask(backups().backupDualDatabasesInBackground()), core());
    ASSERT_FALSE(copy.isEmpty());
    hold_->isReleased = true;
    // True means that no days were left: the backup did not make the rebuild stop.
    EXPECT_TRUE(runTask(std::move(rebuilding)));

    EXPECT_EQ(SqliteConnection(copy, SqliteConnection::OpenMode::ReadOnly).queryText(QStringLiteral("PRAGMA integrity_check")),
              QStringLiteral("ok"));
    const QString inClause = QStringLiteral("('%1')").arg(days_.join(QStringLiteral("', '")));
    // After a first stretch of 31 days that is 31 stored and 39 marked. A day stored without its
    // mark removed would be counted twice, and one unmarked before it is stored would be missing.
    EXPECT_EQ(countIn(copy, QStringLiteral("SELECT COUNT(*) FROM report_days WHERE day IN %1").arg(inClause)) +
                  countIn(copy, QStringLiteral("SELECT COUNT(*) FROM report_days_rebuild")),
              70)
        << "every day once: stored or marked";
    EXPECT_EQ(countIn(copy, QStringLiteral("SELECT COUNT(*) FROM report_days WHERE day IN (SELECT day FROM report_days_rebuild)")), 0);
    // A stored day of the copy is the day the finished rebuild stores.
    SqliteConnection compare(copy, SqliteConnection::OpenMode::ReadOnly);
    compare.exec(QStringLiteral("ATTACH DATABASE '%1' AS live").arg(livePath_));
    // The left join also counts a day of the copy that the live file lacks, so zero means each
    // stored day exists there with the same figures.
    EXPECT_EQ(compare.queryInt64(QStringLiteral("SELECT COUNT(*) FROM report_days c LEFT JOIN live.report_days l ON l.day = c.day "
                                                "WHERE l.day IS NULL OR l.matched != c.matched OR l.total_cents != c.total_cents "
                                                "OR l.paid_cents != c.paid_cents")),
              0);
    expectTheFullSums("the rebuild finished beside the backup");
}

TEST_P(ReportDaysRebuildTest, ARestoreStopsTheRebuildBeforeItsSwapAndKeepsTheRestoredFiles) {
    // Taken before the rebuild starts, so this backup has all 70 days marked and none stored.
    const QString backup = backupOf(runTask(backups().backupDualDatabasesInBackground()), core());
    ASSERT_FALSE(backup.isEmpty());
    QCoro::Task<bool> rebuilding = startTheRebuild();
    // The hold has not been released, so the worker can only leave the hook by being asked to
    // stop.
    ASSERT_TRUE(runTask(backups().restoreDatabaseInBackground(backup)));
    // Whatever the hold does now, the rebuild has ended before the swap.
    hold_->isReleased = true;
    EXPECT_FALSE(runTask(std::move(rebuilding))) << "stopped with days left";
    // Still one stretch, so the worker did not begin another after the hold was lifted.
    EXPECT_EQ(hold_->stretches.load(), 1);
    EXPECT_EQ(countIn(livePath_, QStringLiteral("SELECT COUNT(*) FROM report_days_rebuild")), 70) << "the backup's marks";
    // A worker that still had the path after the swap would have left rows here.
    EXPECT_EQ(countIn(livePath_, QStringLiteral("SELECT COUNT(*) FROM report_days")), 0) << "no day written into the restored file";
    EXPECT_EQ(SqliteConnection(livePath_, SqliteConnection::OpenMode::ReadOnly).queryText(QStringLiteral("PRAGMA integrity_check")),
              QStringLiteral("ok"));
}

TEST_P(ReportDaysRebuildTest, TheEndStopsTheRebuildAndTheNextStartFinishesIt) {
    QCoro::Task<bool> rebuilding = startTheRebuild();
    // What the end tears down last waits for the worker's current stretch, and no more: the hold
    // is still on, so only that wait's ask can end it.
    reports_.reset();
    repository_.reset();
    gateway_.reset();
    // The manager goes last, once nothing built over it remains, and letting it go is what asks
    // the worker to stop.
    manager_.reset();
    EXPECT_TRUE(QTest::qWaitFor([&] { return rebuilding.isReady(); }, 60'000));
    hold_->isReleased = true;
    EXPECT_FALSE(runTask(std::move(rebuilding))) << "stopped with days left";
    EXPECT_EQ(hold_->stretches.load(), 1);
    // The stretch that was under way is kept: its 31 days are stored and unmarked, and 39 wait for
    // the next start.
    EXPECT_EQ(countIn(livePath_, QStringLiteral("SELECT COUNT(*) FROM report_days_rebuild")), 70 - 31);

    // reopen() closes the manager on the legacy file, so there must be one again before it is
    // called.
    manager_ = makeManager();
    reopen();
    // The hold was released above, so this run passes the hook without stopping and does the 39
    // days left.
    EXPECT_TRUE(runTask(rebuildReportDaysInBackground({livePath_})));
    EXPECT_EQ(countIn(livePath_, QStringLiteral("SELECT COUNT(*) FROM report_days_rebuild")), 0);
    expectTheFullSums("the next start's rebuild");
}

TEST_P(ReportDaysRebuildTest, AResetOfThisComputersFilesWaitsForTheRebuildsStretch) {
    QCoro::Task<bool> rebuilding = startTheRebuild();
    // The reset deletes the files, so the test lets go of what it has open on them first, and the
    // core file's connections are closed as well.
    reports_.reset();
    repository_.reset();
    gateway_.reset();
    if (core()) {
        coreDb_.reset();
        CoreAppDatabase::closeAllActiveConnections();
    }
    DataResetService(*manager_, [this] { return core() ? livePath_ : file(QStringLiteral("absent-core.db")); }).resetLocalDatabase();
    // The hold is still on: only the reset's wait can have ended the worker, before the files went.
    EXPECT_TRUE(QTest::qWaitFor([&] { return rebuilding.isReady(); }, 60'000));
    hold_->isReleased = true;
    EXPECT_FALSE(runTask(std::move(rebuilding)));
    EXPECT_EQ(hold_->stretches.load(), 1);
    // In WAL mode SQLite keeps two more files beside the database. A worker that still had it open
    // could leave one of them behind, so all three names must be gone.
    for (const QString& side : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        EXPECT_FALSE(QFileInfo::exists(livePath_ + side)) << qPrintable(side);
    }
}

TEST_P(ReportDaysRebuildTest, NothingIsWrittenUnderACutOversLockOrASwapsFlag) {
    struct Case {
        const char* name;
        std::function<void()> hold;
    };
    const std::vector<Case> cases{
        {"a cut-over's lock", [] { DatabaseManager::setGlobalCutoffMaintenanceLock(makeLock(CutoffMaintenancePhase::locked)); }},
        {"a swap's backup flag", [] { DatabaseManager::setBackupInProgress(true); }},
    };
    // Released from the start, so a rebuild that wrongly begins shows as a counted stretch and
    // does not wait in the hook.
    hold_->isReleased = true;
    for (const Case& one : cases) {
        SCOPED_TRACE(one.name);
        one.hold();
        // False with no stretch counted: the rebuild gave up before its first day, and the marks
        // stay for a later run.
        EXPECT_FALSE(runTask(rebuildReportDaysInBackground({livePath_})));
        // Both settings are global to the process, so they are cleared after each case; otherwise
        // the next case, the final run and later tests would be refused as well.
        DatabaseManager::setGlobalCutoffMaintenanceLock(nullptr);
        DatabaseManager::setBackupInProgress(false);
        EXPECT_EQ(hold_->stretches.load(), 0);
        EXPECT_EQ(countIn(livePath_, QStringLiteral("SELECT COUNT(*) FROM report_days_rebuild")), 70);
        EXPECT_EQ(countIn(livePath_, QStringLiteral("SELECT COUNT(*) FROM report_days")), 0);
    }
    // The refusals did no lasting harm: the same 70 marks are now worked out in full.
    EXPECT_TRUE(runTask(rebuildReportDaysInBackground({livePath_})));
    expectTheFullSums("the rebuild once both are gone");
}

// The suite derives from ReportFiguresTest but does not repeat its tests, since GoogleTest ties a
// TEST_P to the class it names. Each suite therefore needs its own list of files.
INSTANTIATE_TEST_SUITE_P(Files, ReportDaysRebuildTest, ::testing::Values(ShopFile::legacy, ShopFile::core),
                         [](const ::testing::TestParamInfo<ShopFile>& info) { return std::string(nameOf(info.param)); });

INSTANTIATE_TEST_SUITE_P(Files, ReportFiguresTest, ::testing::Values(ShopFile::legacy, ShopFile::core),
                         [](const ::testing::TestParamInfo<ShopFile>& info) { return std::string(nameOf(info.param)); });

}  // namespace
}  // namespace korvala::testing
