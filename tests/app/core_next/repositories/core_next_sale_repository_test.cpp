/*
 * Checks how CoreNextSaleRepository and CoreNextDashboardRepository read sales, returns, payments
 * and orders. The repository refuses to write sales, so the fixture's helpers plant the rows with
 * SQL and the tests read them back by id, by date range, by filter and as daily figures. A return
 * is a sales row of its own, with status REFUND, negative amounts and the original receipt number
 * after "REF-", and that number is what ties it to its sale. Tables hold cents, SaleEntity holds
 * decimal amounts and the dashboard holds MoneyCents. The helper for times uses the day the
 * fixture's clock is pinned to, so those rows count as today's.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "core_next/infrastructure/repositories/core_next_dashboard_repository.h"
#include "core_next/infrastructure/repositories/core_next_sale_repository.h"
#include "core_repository_fixture.h"
#include "platform/errors.h"

namespace korvala::testing {
namespace {

class CoreSaleRepositoryTest : public CoreRepositoryTest {
protected:
    // The base class has to go first, since it opens the database that the inserts below write to.
    void SetUp() override {
        CoreRepositoryTest::SetUp();
        product(QStringLiteral("p1"), QStringLiteral("Kalem"), QStringLiteral("piece"), QStringLiteral("adet"));
        product(QStringLiteral("p2"), QStringLiteral("Fındık"), QStringLiteral("weighed"), QStringLiteral("kg"));
        // Set up as a weighed product although its name describes a packet; the first test sells
        // it by the piece.
        product(QStringLiteral("p3"), QStringLiteral("Çay 1 kg paket"), QStringLiteral("weighed"), QStringLiteral("kg"));
        db().execute(QStringLiteral("INSERT INTO customers (id, name, updated_at) VALUES ('c1', 'Ayşe Demir', 1)"));
    }
    void product(const QString& id, const QString& name, const QString& saleType, const QString& unit) {
        db().execute(QStringLiteral("INSERT INTO products (id, barcode, name, price_cents, sale_type, unit, updated_at) "
                                    "VALUES (?, ?, ?, 1000, ?, ?, 1)"),
                     {id, id, name, saleType, unit});
    }
    // The paid amount is the total less the debt, so a total of 5000 with a debt of 3000 stores
    // 2000 as paid. An empty customer is stored as NULL, the mark of a walk-in sale. Returns pass
    // a negative total.
    void sale(const QString& id, const QString& receipt, std::int64_t total, Timestamp at,
              const QString& status = QStringLiteral("COMPLETED"), std::int64_t debt = 0, const QString& customer = {}) {
        db().execute(QStringLiteral("INSERT INTO sales (id, receipt_no, customer_id, subtotal_cents, total_cents, paid_cents, "
                                    "debt_cents, status, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                     {id, receipt, customer.isEmpty() ? SqliteValue() : SqliteValue(customer), total, total, total - debt,
                      debt, status, at.epochMilliseconds()});
    }
    // The quantity is stored exactly as given, which for goods sold by weight means thousandths:
    // 1250 is 1.25 kg. The unit price is fixed at 1000 and does not have to agree with the total.
    // The counter is static, so line ids stay unique across the tests of one run.
    void line(const QString& saleId, const QString& productId, double quantity, std::int64_t total) {
        static int n = 0;
        db().execute(QStringLiteral("INSERT INTO sale_items (id, sale_id, product_id, barcode, product_name, unit_price_cents, "
                                    "quantity, vat_rate, total_cents) VALUES (?, ?, ?, ?, 'satır', 1000, ?, 20, ?)"),
                     {QStringLiteral("l%1").arg(++n), saleId, productId, productId, quantity, total});
    }
    // Amounts are not checked against the sale, so a test may plant payments that do not add up to
    // its total.
    void payment(const QString& saleId, const QString& type, std::int64_t amount) {
        static int n = 0;
        db().execute(QStringLiteral("INSERT INTO sale_payments (id, sale_id, payment_type, amount_cents, created_at) VALUES (?, ?, ?, ?, 1)"),
                     {QStringLiteral("pay%1").arg(++n), saleId, type, amount});
    }
    CoreNextSaleRepository repo() { return CoreNextSaleRepository(context_); }
    Timestamp at(int hour, int minute = 0) { return Timestamp::fromLocal(2025, 3, 10, hour, minute); }
};

TEST_F(CoreSaleRepositoryTest, LinesShowWhatWasReturnedInTheSellingUnit) {
    sale(QStringLiteral("s1"), QStringLiteral("R1"), 5000, at(9));
    line(QStringLiteral("s1"), QStringLiteral("p1"), 5, 5000);
    line(QStringLiteral("s1"), QStringLiteral("p2"), 1250, 1250);
    line(QStringLiteral("s1"), QStringLiteral("p3"), 2, 2000);
    // Two returns belong to R1: REF-R1 itself and REF-R1-2, which has a dash and a number after
    // it. Together they take back 1 + 2 = 3 of p1, 500 thousandths or 0.5 kg of p2, and 1000 +
    // 2000 cents, which is 30.00.
    sale(QStringLiteral("r1"), QStringLiteral("REF-R1"), -1000, at(10), QStringLiteral("REFUND"));
    line(QStringLiteral("r1"), QStringLiteral("p1"), -1, -1000);
    line(QStringLiteral("r1"), QStringLiteral("p2"), -500, -500);
    sale(QStringLiteral("r2"), QStringLiteral("REF-R1-2"), -2000, at(11), QStringLiteral("REFUND"));
    line(QStringLiteral("r2"), QStringLiteral("p1"), -2, -2000);
    // Returns of a receipt that merely starts the same are not this sale's.
    sale(QStringLiteral("s10"), QStringLiteral("R10"), 5000, at(9));
    sale(QStringLiteral("r10"), QStringLiteral("REF-R10"), -1000, at(12), QStringLiteral("REFUND"));
    line(QStringLiteral("r10"), QStringLiteral("p1"), -4, -4000);
    // A dot in place of the dash makes this some other receipt's return, so its 4 pieces must not
    // be added to the 3 returned from R1.
    sale(QStringLiteral("r1x"), QStringLiteral("REF-R1.2"), -1000, at(12), QStringLiteral("REFUND"));
    line(QStringLiteral("r1x"), QStringLiteral("p1"), -4, -4000);

    // A day of many receipts reads its refunds in one pass; one sale looks its own up.
    for (int i = 0; i < 150; ++i) sale(QStringLiteral("f%1").arg(i), QStringLiteral("F%1").arg(i), 1000, at(13));
    // Finds one sale in the day's list, so the checks below can run unchanged on both ways of
    // reading. A sale that the list leaves out gives nullopt and stops the test at ASSERT_TRUE.
    const auto fromDay = [&](const QString& id) -> std::optional<SaleEntity> {
        for (const SaleEntity& sale : repo().getSalesByDateRange(at(0), at(23, 59))) {
            if (sale.id == id) return sale;
        }
        return std::nullopt;
    };
    for (const bool isDay : {false, true}) {
        SCOPED_TRACE(isDay ? "the day's sales" : "one sale");
        const auto found = isDay ? fromDay(QStringLiteral("s1")) : repo().findById(QStringLiteral("s1"));
        ASSERT_TRUE(found);
        ASSERT_EQ(found->items.size(), 3u);
        EXPECT_EQ(found->items[0]["refunded_quantity"], 3.0);
        EXPECT_EQ(found->items[1]["quantity"], 1.25);
        EXPECT_EQ(found->items[1]["sale_quantity"], 1.25);
        EXPECT_EQ(found->items[1]["refunded_quantity"], 0.5);
        EXPECT_EQ(found->items[1]["unit"], "kg");
        // The product is set up as weighed in kg, but a stored quantity of 2 is read as two
        // pieces. Taken as thousandths it would show as 0.002 kg.
        EXPECT_EQ(found->items[2]["sale_type"], "piece");
        EXPECT_EQ(found->items[2]["quantity"], 2.0);
        // The sale's own status stays completed, in small letters, after part of it is returned;
        // the return shows only in refundedAmount and refundState.
        EXPECT_EQ(found->status, QStringLiteral("completed"));
        EXPECT_EQ(found->refundedAmount, 30.0);
        EXPECT_EQ(found->refundState, QStringLiteral("partially_refunded"));
        const auto other = isDay ? fromDay(QStringLiteral("s10")) : repo().findById(QStringLiteral("s10"));
        ASSERT_TRUE(other);
        EXPECT_EQ(other->refundedAmount, 10.0);
        const auto filler = isDay ? fromDay(QStringLiteral("f7")) : repo().findById(QStringLiteral("f7"));
        ASSERT_TRUE(filler);
        EXPECT_EQ(filler->refundedAmount, 0.0);
    }
}

TEST_F(CoreSaleRepositoryTest, PaymentMethodComesFromThePaymentRows) {
    struct Case {
        QString id;
        std::vector<QString> types;
        QString method;
    };
    // Two kinds of payment make a sale mixed, a single kind gives its own name, and a sale without
    // payment rows counts as cash.
    for (const Case& c : std::vector<Case>{{"m1", {"cash", "creditCard"}, "mixed"}, {"m2", {}, "cash"}, {"m3", {"onAccount"}, "onAccount"}}) {
        SCOPED_TRACE(c.id.toStdString());
        sale(c.id, c.id, 1000, at(9));
        for (const QString& type : c.types) payment(c.id, type, 500);
        EXPECT_EQ(repo().findById(c.id)->paymentMethod, c.method);
    }
}

// Texts repeated down a long list are shared between sales; each sale must still show its own,
// whether the list cycles through a few values or through more than are kept at once. Sales of
// several payments, some at the same minute as others, come once each.
TEST_F(CoreSaleRepositoryTest, EverySaleOfALongListKeepsItsOwnCustomerStatusAndMethod) {
    const QStringList statuses{"COMPLETED", "Cancelled", "PENDING", "partial", "COMPLETED"};
    // Eleven kinds, picked below by i * 7 modulo 11. Since 7 and 11 share no factor, neighbouring
    // sales get different kinds: sale 0 gets cash, sale 1 gets t7 and sale 2 gets bankTransfer.
    const QStringList types{"cash", "creditCard", "onAccount", "bankTransfer", "t4", "t5", "t6", "t7", "t8", "t9", "t10"};
    struct Expected {
        QString customer, status, method;
    };
    std::map<QString, Expected> expected;
    for (int i = 0; i < 13; ++i) {
        db().execute(QStringLiteral("INSERT INTO customers (id, name, updated_at) VALUES (?, 'Müşteri', 1)"),
                     {QStringLiteral("cust-%1").arg(i)});
    }
    for (int i = 0; i < 60; ++i) {
        const QString id = QStringLiteral("s%1").arg(i);
        // Every seventh a walk-in; the rest among thirteen regulars.
        const QString customer = i % 7 == 0 ? QString() : QStringLiteral("cust-%1").arg(i % 13);
        const QString status = statuses.at(i % statuses.size());
        // Minutes repeat after twenty sales, so s1, s21 and s41 share 09:01. The total carries the
        // sale's number, for example 1041 cents for s41, which lets the last check below work it
        // out from the id alone.
        sale(id, QStringLiteral("R%1").arg(i), 1000 + i, at(9, i % 20), status, 0, customer);
        QString method = QStringLiteral("cash");
        // Sales 4, 9, 14 and so on get two payments, and 9, 19, 29 and so on get a third. Those
        // with remainder 3 get none and keep the cash set above.
        if (i % 5 == 4) {
            payment(id, QStringLiteral("cash"), 500);
            payment(id, QStringLiteral("creditCard"), 500 + i);
            if (i % 10 == 9) payment(id, QStringLiteral("onAccount"), 1);
            method = QStringLiteral("mixed");
        } else if (i % 5 != 3) {
            method = types.at((i * 7) % types.size());
            payment(id, method, 1000 + i);
        }
        expected[id] = {customer, status.toLower(), method};
    }
    const std::vector<SaleEntity> day = repo().getSalesByDateRange(at(0), at(23, 59));
    // A sale read once per payment row would make the list longer than the map, which has one
    // entry per id.
    ASSERT_EQ(day.size(), expected.size());
    // Newest first. Equal times are allowed, because sales sharing a minute have no order fixed
    // here.
    for (std::size_t i = 1; i < day.size(); ++i) EXPECT_GE(day[i - 1].createdAt, day[i].createdAt);
    for (const SaleEntity& sale : day) {
        SCOPED_TRACE(sale.id.toStdString());
        const Expected& want = expected.at(sale.id);
        EXPECT_EQ(sale.customerId, want.customer);
        EXPECT_EQ(sale.status, want.status);
        EXPECT_EQ(sale.paymentMethod, want.method);
        EXPECT_DOUBLE_EQ(sale.totalAmount, (1000 + sale.id.mid(1).toInt()) / 100.0);
    }
}

// Values stored in another form than the schema's are read as before: a time as ISO text, a
// total as a whole REAL; a missing time is the clock's.
TEST_F(CoreSaleRepositoryTest, OddlyStoredValuesReadAsTheirMeaning) {
    // The text time carries its own offset of +03:00, and the expected value is built from local
    // time, so the two agree where local time is three hours ahead of UTC. The total is written as
    // 2500.0 and must still read as 25.00. No customer is given, which reads as an empty id.
    db().execute(QStringLiteral("INSERT INTO sales (id, receipt_no, subtotal_cents, total_cents, paid_cents, status, created_at) "
                                "VALUES ('iso', 'I1', 1, 2500.0, 2500, 'COMPLETED', '2025-03-09T08:30:00+03:00')"));
    const std::optional<SaleEntity> iso = repo().findById(QStringLiteral("iso"));
    ASSERT_TRUE(iso);
    EXPECT_EQ(iso->createdAt, Timestamp::fromLocal(2025, 3, 9, 8, 30));
    EXPECT_DOUBLE_EQ(iso->totalAmount, 25.0);
    EXPECT_EQ(iso->customerId, QString());
    // Text that is no time at all falls back to the clock. The fixture's clock stands still, so
    // the comparison can be exact.
    db().execute(QStringLiteral("UPDATE sales SET created_at = 'not a time' WHERE id = 'iso'"));
    EXPECT_EQ(repo().findById(QStringLiteral("iso"))->createdAt, clock_.now());
}

TEST_F(CoreSaleRepositoryTest, TodayRevenueIsNetOfReturnsAndCountsLeaveThemOut) {
    // Rows sit on both edges of the day: one at midnight, one in its last second and one at the
    // following midnight, which is already tomorrow. Revenue is 10000 - 3000 + 900 = 7900 cents;
    // the cancelled 4000 and tomorrow's 700 stay out.
    sale(QStringLiteral("a"), QStringLiteral("A"), 10000, at(0, 0));
    sale(QStringLiteral("ra"), QStringLiteral("REF-A"), -3000, at(12), QStringLiteral("REFUND"));
    sale(QStringLiteral("x"), QStringLiteral("X"), 4000, at(13), QStringLiteral("CANCELLED"));
    sale(QStringLiteral("late"), QStringLiteral("L"), 900, Timestamp::fromLocal(2025, 3, 10, 23, 59, 59, 999000));
    sale(QStringLiteral("next"), QStringLiteral("N"), 700, Timestamp::fromLocal(2025, 3, 11));
    EXPECT_DOUBLE_EQ(repo().getTodayRevenue(), 79.0);
    // Today's list has all four of the day's rows, the return and the cancelled sale among them.
    // The count below is not limited to today but leaves those two out: A, L and N make 3.
    EXPECT_EQ(repo().getTodaySales().size(), 4u);
    EXPECT_EQ(repo().count(), 3);
    EXPECT_EQ(repo().findAll().size(), 5u);
}

TEST_F(CoreSaleRepositoryTest, PaymentFiltersFollowTheirWords) {
    sale(QStringLiteral("bank"), QStringLiteral("B"), 1000, at(9));
    payment(QStringLiteral("bank"), QStringLiteral("bankTransfer"), 1000);
    // This sale has no payment row at all; the veresiye filter finds it although its payment rows
    // say nothing.
    sale(QStringLiteral("debt"), QStringLiteral("D"), 1000, at(10), QStringLiteral("COMPLETED"), 1000, QStringLiteral("c1"));
    sale(QStringLiteral("cash"), QStringLiteral("C"), 1000, at(11));
    payment(QStringLiteral("cash"), QStringLiteral("cash"), 1000);
    const auto ids = [&](const SaleListFilter& filter) {
        QStringList list;
        for (const SaleEntity& s : repo().findFiltered(filter)) list << s.id;
        return list;
    };
    SaleListFilter filter;
    // The word for card also brings up a sale paid by bank transfer.
    filter.paymentMethod = QStringLiteral("kart");
    EXPECT_EQ(ids(filter), QStringList{"bank"});
    filter.paymentMethod = QStringLiteral("veresiye");
    EXPECT_EQ(ids(filter), QStringList{"debt"});
    // Cleared so that the search is tried alone. With the veresiye filter still set, debt would be
    // the only sale left to search and the result would prove little.
    filter.paymentMethod.reset();
    filter.search = QStringLiteral("ayşe");
    EXPECT_EQ(ids(filter), QStringList{"debt"});
}

TEST_F(CoreSaleRepositoryTest, CustomerNamesAreFoundWhateverTheTurkishLettersAndCase) {
    db().execute(QStringLiteral("INSERT INTO customers (id, name, updated_at) VALUES ('c2', 'ÇELİK İNŞAAT', 1), "
                                "('c3', 'ılgın şık', 1)"));
    sale(QStringLiteral("ayse"), QStringLiteral("R-100"), 1000, at(9), QStringLiteral("COMPLETED"), 0, QStringLiteral("c1"));
    sale(QStringLiteral("celik"), QStringLiteral("R-101"), 1000, at(10), QStringLiteral("COMPLETED"), 0, QStringLiteral("c2"));
    sale(QStringLiteral("ilgin"), QStringLiteral("R-102"), 1000, at(11), QStringLiteral("COMPLETED"), 0, QStringLiteral("c3"));
    sale(QStringLiteral("walkin"), QStringLiteral("R-103"), 1000, at(12));
    const struct {
        const char* search;
        QStringList ids;
    } cases[] = {
        {"ayşe", {"ayse"}},        {"AYŞE", {"ayse"}},     {"ayse", {"ayse"}},   {"Ayşe Demir", {"ayse"}},
        {"çelik", {"celik"}},      {"ÇELİK", {"celik"}},   {"celik", {"celik"}}, {"inşaat", {"celik"}},
        {"ILGIN", {"ilgin"}},      {"Şık", {"ilgin"}},     {"R-10", {"walkin", "ilgin", "celik", "ayse"}},
        {"  ", {}},                {"zeynep", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.search);
        SaleListFilter filter;
        filter.search = QString::fromUtf8(c.search);
        QStringList ids;
        for (const SaleEntity& s : repo().findFiltered(filter)) ids << s.id;
        EXPECT_EQ(ids, c.ids);
    }
}

TEST_F(CoreSaleRepositoryTest, WritesGoThroughTheEngineOnly) {
    // An empty entity is enough, as the refusal does not depend on what the sale contains.
    EXPECT_THROW(repo().create(SaleEntity{}), UnsupportedError);
    EXPECT_THROW(repo().update(SaleEntity{}), UnsupportedError);
}

TEST_F(CoreSaleRepositoryTest, DashboardSummaryNetsReturnsAndAddsCollections) {
    // Revenue is 10000 + 5000 - 3000 = 12000, with the cancelled sale left out. Of sale B only
    // 5000 - 3000 = 2000 was paid, so the money collected is 10000 + 2000 - 3000 = 9000. The
    // return lowers both sums but is not counted as a sale.
    sale(QStringLiteral("a"), QStringLiteral("A"), 10000, at(9));
    sale(QStringLiteral("b"), QStringLiteral("B"), 5000, at(10), QStringLiteral("COMPLETED"), 3000, QStringLiteral("c1"));
    sale(QStringLiteral("ra"), QStringLiteral("REF-A"), -3000, at(11), QStringLiteral("REFUND"));
    sale(QStringLiteral("x"), QStringLiteral("X"), 4000, at(12), QStringLiteral("CANCELLED"));
    CoreNextDashboardRepository dashboard(context_);
    auto summary = dashboard.getTodaySummary();
    EXPECT_EQ(summary.saleCount, 2);
    EXPECT_EQ(summary.revenue, MoneyCents(12000));
    EXPECT_EQ(summary.collected, MoneyCents(9000));
    // Only the COLLECTION entry adds to the money collected: 9000 + 2500 = 11500. The creditRefund
    // of 900 leaves it alone.
    db().execute(QStringLiteral("INSERT INTO ledger_entries (id, customer_id, entry_type, amount_cents, balance_after_cents, "
                                "description, created_at) VALUES ('le1', 'c1', 'COLLECTION', 2500, 0, 'Tahsilat', ?), "
                                "('le2', 'c1', 'creditRefund', 900, 0, 'İade', ?)"),
                 {at(13).epochMilliseconds(), at(13).epochMilliseconds()});
    summary = dashboard.getTodaySummary();
    EXPECT_EQ(summary.collected, MoneyCents(11500));
    // Seven days with today last, and the last day has the same two sales as the summary.
    EXPECT_EQ(dashboard.getWeeklyTrend().size(), 7u);
    EXPECT_EQ(dashboard.getWeeklyTrend().back().saleCount, 2);
}

TEST_F(CoreSaleRepositoryTest, DashboardReceivablesAndOrderBuckets) {
    // A negative balance is money the customer owes. The sum is 3000 + 1250 = 4250: the 500 in
    // c3's favour is not set against it, and the deleted c4 is left out.
    db().execute(QStringLiteral("UPDATE customers SET balance_cents = -3000 WHERE id = 'c1'"));
    db().execute(QStringLiteral("INSERT INTO customers (id, name, balance_cents, is_deleted, updated_at) VALUES "
                                "('c2', 'B', -1250, 0, 1), ('c3', 'C', 500, 0, 1), ('c4', 'D', -10000, 1, 1)"));
    CoreNextDashboardRepository dashboard(context_);
    EXPECT_EQ(dashboard.getTodaySummary().receivables, MoneyCents(4250));
    const std::int64_t now = clock_.now().epochMilliseconds();
    // Statuses come in several spellings and are sorted into the dashboard's groups. Of five
    // orders at 1000 cents each, one is left out of today's figures, giving 4 orders and 4000
    // cents, while the recent list still shows all five.
    for (const auto& [id, status] : std::vector<std::pair<QString, QString>>{
             {"o1", "Hazir"}, {"o2", "kargoda"}, {"o3", "teslim"}, {"o4", "iptal"}, {"o5", "refunded"}}) {
        db().execute(QStringLiteral("INSERT INTO orders (id, order_number, status, total_amount_cents, order_date, created_at, "
                                    "updated_at) VALUES (?, ?, ?, 1000, ?, ?, ?)"),
                     {id, id, status, now, now, now});
    }
    const DashboardOrderSummary summary = dashboard.getOrderSummary();
    EXPECT_EQ(summary.todayOrderCount, 4);
    EXPECT_EQ(summary.todayOrderRevenue, MoneyCents(4000));
    EXPECT_EQ(summary.readyCount, 2);
    EXPECT_EQ(summary.deliveredCount, 1);
    EXPECT_EQ(summary.waitingCount, 0);
    const auto recent = dashboard.getRecentOrders(5);
    ASSERT_EQ(recent.size(), 5u);
    // These orders have no customer, so the list shows a general word in place of a name.
    EXPECT_EQ(recent.front().customerName, QStringLiteral("Müşteri"));
}

}  // namespace
}  // namespace korvala::testing
