/*
 * Checks the functions that turn dashboard figures into the exact Turkish texts of the home page:
 * the metric cards, the feed rows and tab labels, the best sellers and the category bars. Small
 * builders make the inputs, and most tests then run a table of cases through one function and
 * compare whole rows, so a change in a single label or separator fails. No database or widget
 * takes part, and the tests share no state. Dashboard money is given in kuruş, while a sale's own
 * total is a double in lira.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "presentation/controllers/home_view_model.h"

namespace korvala {
namespace {

using namespace home_view;

DashboardSummary summaryOf(std::int64_t sales, std::int64_t revenue, std::int64_t collected, std::int64_t receivables) {
    return {sales, MoneyCents(revenue), MoneyCents(collected), MoneyCents(receivables)};
}

// Taken today and, unless told apart, delivered today too.
DashboardOrderSummary ordersOf(std::int64_t count, std::int64_t revenue, std::optional<std::int64_t> deliveredCount = std::nullopt,
                               std::optional<std::int64_t> deliveredRevenue = std::nullopt) {
    // The delivered figures fall back to the taken ones separately. ordersOf(2, 25050) therefore
    // means two orders both taken and delivered, while ordersOf(2, 25050, 1, 40000) means two
    // taken for 250.50 and one delivered for 400.00.
    DashboardOrderSummary orders;
    orders.todayOrderCount = count;
    orders.todayOrderRevenue = MoneyCents(revenue);
    orders.deliveredTodayCount = deliveredCount.value_or(count);
    orders.deliveredTodayRevenue = MoneyCents(deliveredRevenue.value_or(revenue));
    return orders;
}

TEST(HomeMetrics, EachCardsValueAndSubLine) {
    // The second case is the one that tells the two order figures apart. The first card adds
    // 100000 of sales to the 40000 delivered and 3 sales to 1 delivery, giving ₺1.400,00 and 4,
    // while the orders card keeps the 25050 and 2 taken today. In the refund case the minus sign
    // stands before the currency sign: -1200 becomes -₺12,00.
    const struct {
        const char* name;
        DashboardSummary summary;
        DashboardOrderSummary orders;
        std::array<MetricCardText, 4> cards;
    } cases[] = {
        {"sales and orders add up on the first card; the second counts sales only",
         summaryOf(3, 100000, 500000, 12345), ordersOf(2, 25050),
         {{{"BUGÜNKÜ CİRO", "₺1.250,50", "5 İşlem (Kasa + Sipariş)"},
           {"KASA GİRİŞİ / TAHSİLAT", "₺5.000,00", "3 Fiş Satışı + Cari Tahsilat"},
           {"SİPARİŞLER", "₺250,50", "2 Kargo & Paket"},
           {"TOPLAM PİYASA ALACAĞI", "₺123,45", "Aktif Vadeli Alacak"}}}},
        {"the turnover counts the orders delivered today; the orders card those taken today",
         summaryOf(3, 100000, 500000, 0), ordersOf(2, 25050, 1, 40000),
         {{{"BUGÜNKÜ CİRO", "₺1.400,00", "4 İşlem (Kasa + Sipariş)"},
           {"KASA GİRİŞİ / TAHSİLAT", "₺5.000,00", "3 Fiş Satışı + Cari Tahsilat"},
           {"SİPARİŞLER", "₺250,50", "2 Kargo & Paket"},
           {"TOPLAM PİYASA ALACAĞI", "₺0,00", "Aktif Vadeli Alacak"}}}},
        {"a day without business still shows what customers owe", summaryOf(0, 0, 0, 987654321), ordersOf(0, 0),
         {{{"BUGÜNKÜ CİRO", "₺0,00", "0 İşlem (Kasa + Sipariş)"},
           {"KASA GİRİŞİ / TAHSİLAT", "₺0,00", "0 Fiş Satışı + Cari Tahsilat"},
           {"SİPARİŞLER", "₺0,00", "0 Kargo & Paket"},
           {"TOPLAM PİYASA ALACAĞI", "₺9.876.543,21", "Aktif Vadeli Alacak"}}}},
        {"refunds beyond the day's takings", summaryOf(1, -1200, -50, 0), ordersOf(0, 0),
         {{{"BUGÜNKÜ CİRO", "-₺12,00", "1 İşlem (Kasa + Sipariş)"},
           {"KASA GİRİŞİ / TAHSİLAT", "-₺0,50", "1 Fiş Satışı + Cari Tahsilat"},
           {"SİPARİŞLER", "₺0,00", "0 Kargo & Paket"},
           {"TOPLAM PİYASA ALACAĞI", "₺0,00", "Aktif Vadeli Alacak"}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(metricCards(c.summary, c.orders), c.cards);
    }
}

// A user the reports are closed to sees the cards and their counts, never the day's money.
TEST(HomeMetrics, WithoutTheReportsRightNoCardShowsAnAmount) {
    // The third argument closes the amounts. The counts are still added up behind the dots, 3
    // sales and 2 orders making 5.
    const auto cards = metricCards(summaryOf(3, 100000, 500000, 12345), ordersOf(2, 25050), false);
    const std::array<MetricCardText, 4> expected{{{"BUGÜNKÜ CİRO", "••••", "5 İşlem (Kasa + Sipariş)"},
                                                  {"KASA GİRİŞİ / TAHSİLAT", "••••", "3 Fiş Satışı + Cari Tahsilat"},
                                                  {"SİPARİŞLER", "••••", "2 Kargo & Paket"},
                                                  {"TOPLAM PİYASA ALACAĞI", "••••", "Aktif Vadeli Alacak"}}};
    EXPECT_EQ(cards, expected);
}

TEST(HomeMetrics, ASumPastTheRangeStopsAtItsEndInsteadOfFailingThePage) {
    constexpr std::int64_t top = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t bottom = std::numeric_limits<std::int64_t>::min();
    // Plain signed addition would overflow here, which is undefined behaviour in C++. The sum has
    // to stay at the limit in both directions, and an ordinary sum such as -5 + 7 must come out
    // untouched.
    EXPECT_EQ(saturatingSum(MoneyCents(top), MoneyCents(1)), MoneyCents(top));
    EXPECT_EQ(saturatingSum(MoneyCents(bottom), MoneyCents(-1)), MoneyCents(bottom));
    EXPECT_EQ(saturatingSum(MoneyCents(-5), MoneyCents(7)), MoneyCents(2));
    // The first card adds the sales revenue to the delivered revenue, here the largest value
    // twice, so this reaches the limit through the cards themselves. Only the absence of an
    // exception is checked, not the text.
    EXPECT_NO_THROW(metricCards(summaryOf(1, top, 0, 0), ordersOf(1, top)));
}

// Sets just the four fields the expected rows are built from; the rest of the entity keeps its
// defaults. The id and method go through fromUtf8 because the cases hold Turkish letters in plain
// char strings.
SaleEntity saleOf(const char* id, double total, const char* method, Timestamp at) {
    SaleEntity sale;
    sale.id = QString::fromUtf8(id);
    sale.totalAmount = total;
    sale.paymentMethod = QString::fromUtf8(method);
    sale.createdAt = at;
    return sale;
}

TEST(HomeFeed, SaleRowsShowTheTimeTheShortReceiptAndThePaymentLabel) {
    const Timestamp afternoon = Timestamp::fromLocal(2025, 3, 10, 14, 5);
    const Timestamp lastYear = Timestamp::fromLocal(2024, 1, 2, 9, 30);
    // Each id shape has its own short receipt: sale-1741600000-ab12cd keeps its last part as
    // S-AB12CD, 2f9c1e77-aaaa keeps its first eight characters, and sp-000123 stays whole in
    // capitals. The row still carries the full id in its first field. Methods match whatever their
    // case, an unknown one is shown trimmed, an empty one reads Diğer, and a total that is not
    // finite becomes a dash.
    const struct {
        const char* name;
        SaleEntity sale;
        SaleFeedRow row;
    } cases[] = {
        {"a sale id with its prefix", saleOf("sale-1741600000-ab12cd", 1234.5, "cash", afternoon),
         {"sale-1741600000-ab12cd", "₺1.234,50", "14:05 · Fiş: S-AB12CD", "Nakit"}},
        {"no method", saleOf("2f9c1e77-aaaa", 10, "", afternoon), {"2f9c1e77-aaaa", "₺10,00", "14:05 · Fiş: 2F9C1E77", "Diğer"}},
        {"an unknown method, trimmed", saleOf("x1", 10, "  Çek  ", afternoon), {"x1", "₺10,00", "14:05 · Fiş: X1", "Çek"}},
        {"an earlier day: the time only", saleOf("sp-000123", 5, "KARMA", lastYear),
         {"sp-000123", "₺5,00", "09:30 · Fiş: SP-000123", "Karma"}},
        {"an amount not a number", saleOf("n", std::nan(""), "card", afternoon), {"n", "—", "14:05 · Fiş: N", "Kredi Kartı"}},
        {"an endless amount", saleOf("i", std::numeric_limits<double>::infinity(), "debt", afternoon),
         {"i", "—", "14:05 · Fiş: I", "Vadeli"}},
        {"a negative amount", saleOf("r", -12, "cash", afternoon), {"r", "-₺12,00", "14:05 · Fiş: R", "Nakit"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(saleFeedRow(c.sale), c.row);
    }
}

TEST(HomeFeed, OrderRowsAndTabLabels) {
    DashboardRecentOrder order;
    order.id = QStringLiteral("ord-1");
    order.orderNumber = QStringLiteral("SIP-1042");
    order.customerName = QStringLiteral("Şükrü Çağlayan");
    // A status the program does not know must pass through unchanged instead of being dropped or
    // replaced.
    order.status = QStringLiteral("nonsense");
    order.totalAmount = MoneyCents(125050);
    order.itemCount = 3;
    order.createdAt = Timestamp::fromLocal(2025, 3, 10, 0, 30);
    EXPECT_EQ(orderFeedRow(order), (OrderFeedRow{"ord-1", "Şükrü Çağlayan", "#SIP-1042", "3 Kalem Ürün · 00:30", "₺1.250,50",
                                                 "nonsense"}));
    // The first argument is the tab, 0 for orders and 1 for sales; the second is the number in the
    // brackets.
    EXPECT_EQ(feedTabLabel(0, 0), QStringLiteral("Son Siparişler (0)"));
    EXPECT_EQ(feedTabLabel(1, 5), QStringLiteral("Son Satışlar (5)"));
}

TEST(HomeCards, OnlyTheFirstFourBestSellers) {
    std::vector<DashboardProductPerformance> products;
    for (int rank = 1; rank <= 5; ++rank) {
        // Integer division gives falling revenues of 100000, 50000, 33333, 25000 and 20000, so the
        // fifth product is the one that has to go.
        products.push_back({QStringLiteral("Ürün %1").arg(rank), MoneyCents(100000 / rank), rank});
    }
    const std::vector<TopProductRow> rows = topProductRows(products);
    // Stops the test on a wrong size, because front() and back() on an empty vector are undefined.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows.front(), (TopProductRow{1, "Ürün 1", "₺1.000,00"}));
    EXPECT_EQ(rows.back().position, 4);
    EXPECT_TRUE(topProductRows({}).empty());
}

TEST(HomeCards, SharePillsRoundHalvesAwayFromZeroAndBarsStayInTheirTrack) {
    // 12.5 and -2.5 are exact in binary, so they test the rounding itself: half to even would give
    // 12 and -2 where 13 and -3 are wanted. The pill keeps a share beyond the track, %150, while
    // the bar is the share divided by 100 and held between 0 and 1. NaN and infinity count as zero
    // in both.
    const struct {
        double share;
        const char* pill;
        double bar;
    } cases[] = {
        {12.5, "%13", 0.125}, {12.49, "%12", 0.1249}, {0.5, "%1", 0.005}, {100.0, "%100", 1.0},
        {150.0, "%150", 1.0}, {-2.5, "%-3", 0.0},     {0.0, "%0", 0.0},   {std::nan(""), "%0", 0.0},
        {std::numeric_limits<double>::infinity(), "%0", 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.share);
        const std::vector<CategoryRow> rows = categoryRows({{QStringLiteral("Genel"), MoneyCents(1000), c.share}});
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows.front().sharePill, QString::fromUtf8(c.pill));
        EXPECT_DOUBLE_EQ(rows.front().barFill, c.bar);
    }
    // Six equal shares leave four rows, the same limit as for the best sellers.
    std::vector<DashboardCategoryShare> six(6, {QStringLiteral("Kuruyemiş"), MoneyCents(1), 10.0});
    EXPECT_EQ(categoryRows(six).size(), 4u);
}

}  // namespace
}  // namespace korvala
