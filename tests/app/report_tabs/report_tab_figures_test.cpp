/*
 * Pins the arithmetic and the Turkish texts behind the report tabs without opening a window. Small
 * builders make days, summaries, categories and products from amounts in cents, and the tests pass
 * them to the functions that lay out the bar chart, scale the trend chart, caption the cards and
 * rank the best sellers. Most of the expected numbers sit at a boundary, one step on either side
 * of where the result changes. Each call works from its arguments alone, so the tests share no
 * state and need no order.
 */
#include <gtest/gtest.h>

#include <QDate>
#include <cmath>
#include <limits>

#include "domain/reports/report_period_label.h"
#include "domain/repositories/product_entity.h"
#include "presentation/controllers/report_tabs_model.h"

namespace korvala::testing {
namespace {

using namespace report_tabs;

// Index 0 is 1 January 2025, so index 28 is labelled 29.01 and index 31 falls on 1 February.
// Amounts are in cents: 10000 is ₺100,00.
DailyRevenue dayOf(int index, std::int64_t totalCents, std::int64_t debtCents = 0, int count = 1) {
    DailyRevenue day;
    const QDate date = QDate(2025, 1, 1).addDays(index);
    day.date = Timestamp::fromLocal(date.year(), date.month(), date.day());
    day.totalAmount = MoneyCents(totalCents);
    day.debt = MoneyCents(debtCents);
    day.count = count;
    return day;
}

// Consecutive days with equal totals, for tests where only the number of days matters.
std::vector<DailyRevenue> daysOf(int n, std::int64_t totalCents = 10000) {
    std::vector<DailyRevenue> days;
    for (int i = 0; i < n; ++i) days.push_back(dayOf(i, totalCents));
    return days;
}

// The slot is the width less 56, shared among the days: 48 on the left and 8 on the right stay
// free. The expected bars fit the slot less 8, held between 4 and 48. At 856 with 20 days the slot
// is 800 / 20 = 40 and the bar 32; with 10 days the slot is 80 and 72 is cut to 48. With 92 days
// the slot is about 8.09, so the bar is raised to 4.
TEST(BarChartGeometryTest, SlotAndBarWidthAtBothBounds) {
    struct Case {
        int days;
        double width;
        double slot;
        double bar;
        double firstLeft;
    };
    const Case cases[] = {
        {1, 112, 56, 48, 52},            // one day: W − 56, the bar held at 48
        {1, 800, 744, 48, 52},           // not centred: starts 4 into its slot
        {92, 800, 744.0 / 92, 4, 52},    // "Son 3 Ay": held at the lower bound
        {10, 856, 80, 48, 52},
        {20, 856, 40, 32, 52},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.days);
        const BarChartGeometry g = layoutBarChart(daysOf(c.days), QSizeF(c.width, 270), 1.0);
        EXPECT_NEAR(g.slot, c.slot, 1e-9);
        EXPECT_DOUBLE_EQ(g.barWidth, c.bar);
        // The first bar starts at 52 in each case: the plot begins at 48 and the bar 4 further in,
        // whatever the slot's width.
        EXPECT_DOUBLE_EQ(g.bars.front().rect.left(), c.firstLeft);
        // The height of 270 leaves 36 below the base line for the dates and 12 above the plot: 270
        // − 36 = 234 and 234 − 12 = 222.
        EXPECT_DOUBLE_EQ(g.baseY, 234);
        EXPECT_DOUBLE_EQ(g.plotHeight, 222);
    }
}

// Up to 10 days each bar has its day and month. From 11 to 31 days each fifth bar is labelled with
// the day alone, and from 32 on each seventh with day and month again. For 92 days that gives
// indexes 0, 7 … 91, which is 14 labels.
TEST(BarChartGeometryTest, DateLabelsByDayCount) {
    // Collects the indexes of the bars that carry a label beside the texts, so spacing and format
    // can be checked apart.
    const auto labelled = [](int n) {
        std::vector<int> positions;
        QStringList texts;
        const BarChartGeometry g = layoutBarChart(daysOf(n), QSizeF(800, 270), 1.0);
        for (int i = 0; i < n; ++i) {
            if (g.bars[static_cast<std::size_t>(i)].dateLabel.isEmpty()) continue;
            positions.push_back(i);
            texts << g.bars[static_cast<std::size_t>(i)].dateLabel;
        }
        return std::make_pair(positions, texts);
    };
    const auto ten = labelled(10);
    EXPECT_EQ(ten.first.size(), 10u);
    EXPECT_EQ(ten.second.first(), QStringLiteral("01.01"));
    EXPECT_EQ(ten.second.last(), QStringLiteral("10.01"));
    const auto eleven = labelled(11);
    EXPECT_EQ(eleven.first, (std::vector<int>{0, 5, 10}));
    EXPECT_EQ(eleven.second, (QStringList{QStringLiteral("01"), QStringLiteral("06"), QStringLiteral("11")}));
    EXPECT_EQ(labelled(31).first, (std::vector<int>{0, 5, 10, 15, 20, 25, 30}));
    const auto thirtyTwo = labelled(32);
    EXPECT_EQ(thirtyTwo.first, (std::vector<int>{0, 7, 14, 21, 28}));
    EXPECT_EQ(thirtyTwo.second.last(), QStringLiteral("29.01"));
    EXPECT_EQ(labelled(92).first.size(), 14u);
}

// Five lines stand at quarters of the largest total. For 150000 cents they are 0, 375, 750, 1 125
// and 1 500, and the last two shorten to 1K and 2K. Two neighbouring labels can therefore look
// further apart than their lines are.
TEST(BarChartGeometryTest, GridLabelsRoundHalvesUp) {
    struct Case {
        std::int64_t largestCents;
        QStringList labels;
    };
    const Case cases[] = {
        {150000, {"0", "375", "750", "1K", "2K"}},  // 1 125 and 1 500: halves up
        {1000000, {"0", "3K", "5K", "8K", "10K"}},  // 2 500 and 7 500
        {250000000, {"0", "625K", "1,3M", "1,9M", "2,5M"}},
        {40000, {"0", "100", "200", "300", "400"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.largestCents);
        // The larger day comes second, so a scale taken from the first day would fail.
        const BarChartGeometry g = layoutBarChart({dayOf(0, c.largestCents / 2), dayOf(1, c.largestCents)},
                                                  QSizeF(600, 270), 1.0);
        QStringList labels;
        for (const auto& line : g.grid) labels << line.label;
        EXPECT_EQ(labels, c.labels);
        EXPECT_DOUBLE_EQ(g.grid.front().y, g.baseY);
        // The topmost line is the plot's upper edge, 234 − 222 = 12.
        EXPECT_DOUBLE_EQ(g.grid.back().y, 12);
    }
}

// Heights are shares of the largest total, here 1 000. The first bar fills the plot's 222 and its
// debt of 250 takes the upper quarter, 55.5. The second is 500 / 1 000 of 222, which is 111, and
// its debt is cut to the bar.
TEST(BarChartGeometryTest, BarsDebtPartsAndBadTotals) {
    const std::vector<DailyRevenue> days{
        dayOf(0, 100000, 25000),  // a quarter on account
        dayOf(1, 50000, 90000),   // debt above the total: covers the bar, no more
        dayOf(2, 0, 5000),        // debt without a total: nothing
        dayOf(3, -70000),         // a refund day: no bar, the scale stays at 1 000
    };
    const BarChartGeometry g = layoutBarChart(days, QSizeF(456, 270), 1.0);
    EXPECT_DOUBLE_EQ(g.largestTotal, 1000.0);
    EXPECT_DOUBLE_EQ(g.bars[0].rect.height(), 222);
    EXPECT_DOUBLE_EQ(g.bars[0].debt.height(), 222 / 4.0);
    EXPECT_DOUBLE_EQ(g.bars[0].debt.top(), g.bars[0].rect.top());
    EXPECT_DOUBLE_EQ(g.bars[1].rect.height(), 111);
    EXPECT_EQ(g.bars[1].debt, g.bars[1].rect);
    EXPECT_TRUE(g.bars[2].rect.isEmpty());
    EXPECT_TRUE(g.bars[2].debt.isEmpty());
    EXPECT_TRUE(g.bars[3].rect.isEmpty());

    // The last argument scales the bars' height during the growth animation. Half of it gives 222
    // / 2 = 111 with the bottom still on the base line, so bars rise from below.
    const BarChartGeometry half = layoutBarChart(days, QSizeF(456, 270), 0.5);
    EXPECT_DOUBLE_EQ(half.bars[0].rect.height(), 111);
    EXPECT_DOUBLE_EQ(half.bars[0].rect.bottom(), half.baseY);

    // Debt does not count towards the scale. Without a positive total there is nothing to divide
    // by, and the chart is blank with no grid lines.
    const BarChartGeometry zero = layoutBarChart({dayOf(0, 0, 3000), dayOf(1, 0)}, QSizeF(456, 270), 1.0);
    EXPECT_TRUE(zero.isBlank());
    EXPECT_TRUE(zero.grid.empty());
    const BarChartGeometry refundsOnly = layoutBarChart({dayOf(0, -5000)}, QSizeF(456, 270), 1.0);
    EXPECT_TRUE(refundsOnly.isBlank());
}

// Each slot includes its left edge and excludes its right one: 127.9 is still bar 0 and 128 is bar
// 1. Beyond the last slot, from 848 on, nothing is hit. The whole slot answers, not just the bar
// drawn in it.
TEST(BarChartGeometryTest, HitIndexTapsAndKeys) {
    // 10 days on 856: slots of 80 from x = 48.
    struct Hit {
        double x;
        std::optional<int> index;
    };
    const Hit hits[] = {{47.9, std::nullopt}, {48, 0}, {127.9, 0}, {128, 1}, {847.9, 9}, {848, std::nullopt},
                        {-10, std::nullopt}};
    for (const Hit& hit : hits) {
        SCOPED_TRACE(hit.x);
        EXPECT_EQ(barChartHitIndex(hit.x, 856, 10), hit.index);
    }
    // With no days there is no slot to divide by, so there is no hit.
    EXPECT_EQ(barChartHitIndex(100, 856, 0), std::nullopt);
    // (130 − 48) / 80 is 1.025, so bar 1; x = 300 gives 3.15, so bar 3. A tap left of the plot, at
    // 20, clears the selection.
    EXPECT_EQ(barChartTap(std::nullopt, 130, 856, 10), 1);
    EXPECT_EQ(barChartTap(1, 130, 856, 10), std::nullopt);  // the selected bar again hides it
    EXPECT_EQ(barChartTap(1, 300, 856, 10), 3);
    EXPECT_EQ(barChartTap(1, 20, 856, 10), std::nullopt);
    // Without a selection, a step forward starts at the first bar and a step back at the last. At
    // either end the selection stays put and does not wrap round.
    EXPECT_EQ(barChartStep(std::nullopt, 1, 10), 0);
    EXPECT_EQ(barChartStep(std::nullopt, -1, 10), 9);
    EXPECT_EQ(barChartStep(9, 1, 10), 9);
    EXPECT_EQ(barChartStep(0, -1, 10), 0);
    EXPECT_EQ(barChartStep(4, -1, 10), 3);
    EXPECT_EQ(barChartStep(12, 1, 3), 0);  // a selection beyond a shorter new list
}

// The box is 12 wider and 8 higher than its text and ends 4 above the bar's top: 100 − 30 − 12 =
// 58, plus 38, is 96. It is centred on the bar unless that would leave the plot.
TEST(BarChartGeometryTest, TooltipBoxStaysInsideThePlot) {
    const QSizeF text(60, 30);
    // Centred on 54 the box would start at 54 − 36 = 18, so it is moved to the plot's left edge at
    // 48. The one at 190 would end at 226 and is moved back to 200 − 8 = 192.
    const QRectF first = barTooltipBox(52 + 2, 100, text, 200);
    EXPECT_DOUBLE_EQ(first.left(), 48);
    EXPECT_DOUBLE_EQ(first.width(), 72);
    EXPECT_DOUBLE_EQ(first.height(), 38);
    EXPECT_DOUBLE_EQ(first.top(), 100 - 30 - 12);
    const QRectF last = barTooltipBox(190, 100, text, 200);
    EXPECT_DOUBLE_EQ(last.right(), 192);
    const QRectF middle = barTooltipBox(120, 100, text, 400);
    EXPECT_DOUBLE_EQ(middle.center().x(), 120);
    EXPECT_EQ(barTooltipText(dayOf(0, 123450, 0, 3)), QStringLiteral("₺1.234,50\n3 satış"));
}

// The expected label steps fit the day count divided by 5 and rounded up, with the last day added
// when the steps miss it. For 11 days the step is 3, giving 0, 3, 6, 9 and then 10; for 92 it is
// 19, giving 0 to 76 and then 91. Curves begin at 3 days, and dots end after 10.
TEST(TrendScaleTest, AxisLabelsCurvesAndDots) {
    struct Case {
        int days;
        std::vector<int> bottom;
        bool curved;
        bool dots;
    };
    const Case cases[] = {
        {1, {0}, false, true},
        {2, {0, 1}, false, true},
        {3, {0, 1, 2}, true, true},
        {10, {0, 2, 4, 6, 8, 9}, true, true},
        {11, {0, 3, 6, 9, 10}, true, false},
        {12, {0, 3, 6, 9, 11}, true, false},
        {92, {0, 19, 38, 57, 76, 91}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.days);
        const TrendScale scale = trendScale(daysOf(c.days));
        EXPECT_EQ(scale.bottomLabels, c.bottom);
        EXPECT_EQ(scale.isCurved, c.curved);
        EXPECT_EQ(scale.hasDots, c.dots);
    }
    // The axis leaves 15% above the largest total: 10 000 × 1.15 = 11 500. The debt of 20 000 on
    // the second day does not raise it.
    EXPECT_NEAR(trendScale({dayOf(0, 500000), dayOf(1, 1000000, 2000000)}).axisTop, 11500, 1e-9);
    // Days without a positive total still get an axis of height 1, so the scale does not collapse
    // to nothing.
    EXPECT_DOUBLE_EQ(trendScale({dayOf(0, 0), dayOf(1, 0)}).axisTop, 1);
    EXPECT_DOUBLE_EQ(trendScale({dayOf(0, -4000)}).axisTop, 1);
    EXPECT_EQ(compactNumber(trendLeftValues(11500).back()), QStringLiteral("12 B"));

    const std::vector<DailyRevenue> three = daysOf(3);
    // An axis position is rounded to the nearest day first: 1.4 is day 1 and 1.5 is day 2. Then
    // −0.6 becomes −1 and 2.6 becomes 3, both outside the three days, so they have no label.
    EXPECT_EQ(trendBottomLabel(1.4, three), QStringLiteral("02.01"));
    EXPECT_EQ(trendBottomLabel(1.5, three), QStringLiteral("03.01"));
    EXPECT_EQ(trendBottomLabel(-0.6, three), QString());
    EXPECT_EQ(trendBottomLabel(2.6, three), QString());
}

// Amounts below 1 000 and thousands are shown whole, millions with one decimal and a comma. The
// unit is picked before rounding, so 999 999 stays in thousands and reads 1000. Halves go up in
// both forms: 1 250 000 is 1.25 million and reads 1,3.
TEST(CompactNumberTest, HalvesRoundUpInBothLabelForms) {
    struct Case {
        double amount;
        const char* trend;
        const char* bar;
    };
    const Case cases[] = {
        {0, "0", "0"},
        {749.5, "750", "750"},
        {750, "750", "750"},
        {999, "999", "999"},
        {1000, "1 B", "1K"},
        {1500, "2 B", "2K"},
        {2500, "3 B", "3K"},  // the formatter's half-even would write 2
        {12400, "12 B", "12K"},
        {999999, "1000 B", "1000K"},
        {1000000, "1,0 Mn", "1,0M"},
        {1250000, "1,3 Mn", "1,3M"},
        {1200000, "1,2 Mn", "1,2M"},
        {2500000, "2,5 Mn", "2,5M"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amount);
        EXPECT_EQ(compactNumber(c.amount), QString::fromUtf8(c.trend));
        EXPECT_EQ(barAmountLabel(c.amount), QString::fromUtf8(c.bar));
    }
    // An amount that is not finite gives an empty label, not a printed "nan" or "inf".
    EXPECT_EQ(compactNumber(std::numeric_limits<double>::quiet_NaN()), QString());
    EXPECT_EQ(barAmountLabel(std::numeric_limits<double>::infinity()), QString());
}

// The amounts are stored as given and need not add up, so a case can set a debt of one cent beside
// figures that leave ₺100,00 uncollected. Sales, new customers and the average basket are the same
// in each case.
ReportSummary summaryOf(std::int64_t revenue, std::int64_t collected, std::int64_t cash, std::int64_t card,
                        std::int64_t debt) {
    ReportSummary summary;
    summary.totalRevenue = MoneyCents(revenue);
    summary.totalCollected = MoneyCents(collected);
    summary.cashCollected = MoneyCents(cash);
    summary.cardCollected = MoneyCents(card);
    summary.totalDebt = MoneyCents(debt);
    summary.totalSales = 7;
    summary.newCustomers = 2;
    summary.averageBasket = MoneyCents(14286);
    return summary;
}

TEST(SummaryCardsTest, CaptionsAndTheDebtAccent) {
    const QColor brand(0x08, 0x6B, 0x48);
    struct Case {
        const char* name;
        ReportSummary summary;
        const char* collected;
        const char* debt;
        QColor debtAccent;
    };
    // The collected card shows the split as soon as there is cash or card money, even when one
    // part is zero, and the rate otherwise. The rate is 87500 / 100000 = 87.5%: the collected card
    // keeps the decimal, the debt card rounds it to 88. Zero revenue gives a rate of 0 and no
    // division by zero. One cent of debt is enough for the orange accent.
    const Case cases[] = {
        {"no revenue", summaryOf(0, 0, 0, 0, 0), "%0,0 tahsilat oranı", "%0 tahsilat · 2 yeni cari", cashGreen},
        {"a split", summaryOf(100000, 87500, 50000, 37500, 12500),
         "Nakit: ₺500,00 · Kart: ₺375,00", "%88 tahsilat · 2 yeni cari", debtOrange},
        {"card part 0", summaryOf(100000, 40000, 40000, 0, 60000), "Nakit: ₺400,00 · Kart: ₺0,00",
         "%40 tahsilat · 2 yeni cari", debtOrange},
        {"collected without a split", summaryOf(80000, 70000, 0, 0, 1), "%87,5 tahsilat oranı",
         "%88 tahsilat · 2 yeni cari", debtOrange},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<MetricCard> cards = summaryCards(c.summary, brand);
        ASSERT_EQ(cards.size(), 4u);
        EXPECT_EQ(cards[0].caption, QStringLiteral("7 tamamlanan satış"));
        EXPECT_EQ(cards[1].caption, QString::fromUtf8(c.collected));
        EXPECT_EQ(cards[1].accent, brand);
        EXPECT_EQ(cards[2].caption, QString::fromUtf8(c.debt));
        EXPECT_EQ(cards[2].accent, c.debtAccent);
        EXPECT_EQ(cards[3].value, QStringLiteral("₺142,86"));
    }
}

// Each threshold belongs to the wider layout: 980 still gives four cards on a line and 979 gives
// two. A width of 0 gives one card, so the result can be used as a divisor or column count.
TEST(SummaryCardsTest, CardsPerLineAndSectionWidths) {
    const std::pair<int, int> widths[] = {{1280, 4}, {980, 4}, {979, 2}, {520, 2}, {519, 1}, {0, 1}};
    for (const auto& [width, perLine] : widths) EXPECT_EQ(cardsPerLine(width), perLine) << width;
    EXPECT_TRUE(isDonutBeside(680));
    EXPECT_FALSE(isDonutBeside(679));
    EXPECT_TRUE(isTrailingBeside(560));
    EXPECT_FALSE(isTrailingBeside(559));
    EXPECT_EQ(sideMargin(720), 24);
    EXPECT_EQ(sideMargin(719), 12);
}

TEST(CategorySectionTest, SixSectionsSliversAndCyclingColours) {
    std::vector<CategoryRevenue> categories;
    for (int i = 0; i < 8; ++i) {
        CategoryRevenue category;
        category.categoryName = QStringLiteral("K%1").arg(i);
        // The zero is put at index 5, inside the six sections the donut shows, to bring out its
        // sliver.
        category.totalAmount = MoneyCents(i == 5 ? 0 : (8 - i) * 10000);
        category.count = i + 1;
        category.sharePercent = 12.34;
        categories.push_back(category);
    }
    const std::vector<double> sections = donutSections(categories);
    // Eight categories give six sections. An amount of zero becomes 0.01, so its section still
    // exists.
    EXPECT_EQ(sections, (std::vector<double>{800, 700, 600, 500, 400, 0.01}));
    // The rows keep all eight categories. Their bars are measured against the top row, 700 / 800 =
    // 0.875, and the zero category has a true 0 here, not the donut's sliver. Colours repeat after
    // six, so row 6 has the colour of row 0.
    const std::vector<CategoryRow> rows = categoryRows(categories);
    ASSERT_EQ(rows.size(), 8u);
    EXPECT_EQ(rows[0].fraction, 1.0);
    EXPECT_DOUBLE_EQ(rows[1].fraction, 0.875);
    EXPECT_EQ(rows[5].fraction, 0.0);
    EXPECT_EQ(rows[6].colourIndex, 0);
    EXPECT_EQ(rows[7].colourIndex, 1);
    EXPECT_EQ(rows[2].caption, QStringLiteral("3 işlem · %12,3"));
    EXPECT_EQ(rows[0].total, QStringLiteral("₺800,00"));
    const QColor secondary(0x61, 0x70, 0x69);
    const QColor expected[] = {cashGreen, trendGold, cardBlue, debtOrange, deepGreen, secondary, cashGreen};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(categoryColour(i, secondary), expected[i]) << i;

    // With nothing sold at all the largest amount is zero, and the fraction has to be 0 and not
    // the result of 0 / 0.
    std::vector<CategoryRevenue> allZero(2);
    EXPECT_EQ(categoryRows(allZero)[0].fraction, 0.0);
    EXPECT_EQ(donutSections(allZero), (std::vector<double>{0.01, 0.01}));
}

// The average price is a quarter of the revenue whatever the quantity, so a row that worked it out
// itself would show. For 50000 cents and 2.5 units the caption must say ₺125,00, not ₺200,00.
ProductPerformance performance(const char* id, const char* name, const char* category, double quantity,
                               std::int64_t revenue) {
    ProductPerformance item;
    item.productId = QString::fromUtf8(id);
    item.productName = QString::fromUtf8(name);
    item.category = QString::fromUtf8(category);
    item.quantitySold = quantity;
    item.revenue = MoneyCents(revenue);
    item.averagePrice = MoneyCents(revenue / 4);
    return item;
}

// The product's name is set to its id, which would appear in the rows if they took the name from
// here and not from the sales figures.
ProductEntity entity(const char* id, bool weighed, std::optional<QString> image = std::nullopt) {
    ProductEntity product;
    product.id = QString::fromUtf8(id);
    product.name = product.id;
    if (weighed) {
        product.saleType = QStringLiteral("weighed");
        product.unit = QStringLiteral("kg");
    }
    product.imageUrl = std::move(image);
    return product;
}

QStringList namesOf(const BestSellers& result) {
    QStringList names;
    for (const BestSellerRow& row : result.rows) names << row.name;
    return names;
}

// Outer spaces and case do not matter, and dotted and dotless i count as one letter: "findik"
// finds "Fındık". A match may lie in the name or the category and may be partial, so "kuru" finds
// both "Kuru" and "Kuruyemiş". The items are already in order of revenue, so the expected lists
// keep their order.
TEST(BestSellersTest, SearchFoldsTurkishLettersInNamesAndCategories) {
    const std::vector<ProductPerformance> items{
        performance("p1", "ELMA", "Meyve", 3, 30000),   performance("p2", "Armut", "Elma", 2, 20000),
        performance("p3", "İNCİR", "Kuru", 1, 10000),   performance("p4", "Fındık", "Kuruyemiş", 4, 5000),
        performance("p5", "Çay", "İçecek", 5, 4000),
    };
    struct Case {
        const char* search;
        QStringList names;
    };
    const Case cases[] = {
        {"", {"ELMA", "Armut", "İNCİR", "Fındık", "Çay"}},
        {"  eLmA ", {"ELMA", "Armut"}},
        {"incir", {"İNCİR"}},
        {"İncir", {"İNCİR"}},
        {"findik", {"Fındık"}},
        {"kuru", {"İNCİR", "Fındık"}},
        {"içecek", {"Çay"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.search);
        EXPECT_EQ(namesOf(rankBestSellers(items, nullptr, QString::fromUtf8(c.search), false)), c.names);
    }
    const BestSellers none = rankBestSellers(items, nullptr, QStringLiteral("zeytin"), false);
    EXPECT_TRUE(none.rows.empty());
    EXPECT_EQ(none.emptyTitle, QStringLiteral("Aramaya uygun ürün bulunamadı"));
    EXPECT_EQ(none.emptyText, QStringLiteral("Farklı bir ürün veya kategori adı deneyin."));
    // With no sales at all the text speaks of missing data even while a search is typed in; the
    // search text is for a list that had something to filter.
    for (const char* search : {"", "elma"}) {
        const BestSellers empty = rankBestSellers({}, nullptr, QString::fromUtf8(search), false);
        EXPECT_EQ(empty.emptyTitle, QStringLiteral("Henüz ürün verisi yok"));
        EXPECT_EQ(empty.emptyText, QStringLiteral("Seçili dönemde tamamlanmış satış bulunamadı."));
    }
}

// The same four items are ranked by revenue and by quantity. A name of blanks only is shown as
// "Bilinmeyen", and whole quantities lose their decimals, so 3.0 reads "3 kg" and 2.5 reads "2,50
// kg".
TEST(BestSellersTest, SortsUnitsBarsAndBadges) {
    const std::vector<ProductPerformance> items{
        performance("kg1", "Fındık", "Kuruyemiş", 2.5, 50000), performance("p1", "Çay", "İçecek", 4, 20000),
        performance("kg2", "Ceviz", "Kuruyemiş", 3.0, 10000), performance("gone", "   ", "Genel", 1, 0),
    };
    const std::vector<ProductEntity> products{entity("kg1", true, QStringLiteral("/img/f.png")), entity("p1", false),
                                              entity("kg2", false), entity("kg2", true)};
    const BestSellers byRevenue = rankBestSellers(items, &products, {}, false);
    EXPECT_EQ(namesOf(byRevenue), (QStringList{"Fındık", "Çay", "Ceviz", "Bilinmeyen"}));
    EXPECT_EQ(byRevenue.rows[0].quantity, QStringLiteral("2,50 kg"));
    EXPECT_EQ(byRevenue.rows[1].quantity, QStringLiteral("4 adet"));
    EXPECT_EQ(byRevenue.rows[2].quantity, QStringLiteral("3 kg"));  // the later entry of an id wins
    EXPECT_EQ(byRevenue.rows[3].quantity, QStringLiteral("1 adet"));  // not in the product list
    EXPECT_EQ(byRevenue.rows[0].imageReference, std::optional<QString>(QStringLiteral("/img/f.png")));
    EXPECT_EQ(byRevenue.rows[3].imageReference, std::nullopt);
    EXPECT_EQ(byRevenue.rows[0].caption, QStringLiteral("Kuruyemiş · Ort. ₺125,00"));
    // Measured against the leader in the chosen order: 200 / 500 by revenue here, 2.5 / 4 by
    // quantity below. The first bar is gold in both, and the others change colour with the order.
    EXPECT_DOUBLE_EQ(byRevenue.rows[1].fraction, 0.4);
    EXPECT_EQ(byRevenue.rows[3].fraction, 0.0);
    EXPECT_EQ(byRevenue.rows[0].bar, trendGold);
    EXPECT_EQ(byRevenue.rows[1].bar, cashGreen);

    const BestSellers byQuantity = rankBestSellers(items, &products, {}, true);
    EXPECT_EQ(namesOf(byQuantity), (QStringList{"Çay", "Ceviz", "Fındık", "Bilinmeyen"}));
    EXPECT_DOUBLE_EQ(byQuantity.rows[2].fraction, 2.5 / 4);
    EXPECT_EQ(byQuantity.rows[0].bar, trendGold);
    EXPECT_EQ(byQuantity.rows[1].bar, cardBlue);
    EXPECT_EQ(byQuantity.rows[1].rank, 2);

    // Without a product list there is no unit to look up, so even the weighed item falls back to
    // "adet".
    const BestSellers withoutList = rankBestSellers(items, nullptr, {}, false);
    EXPECT_EQ(withoutList.rows[0].quantity, QStringLiteral("2,50 adet"));

    // The search is applied before the bars are measured. "Ceviz" has 100 of the leader's 500, but
    // alone in the list it becomes first, with a full gold bar.
    const BestSellers alone = rankBestSellers(items, &products, QStringLiteral("ceviz"), false);
    ASSERT_EQ(alone.rows.size(), 1u);
    EXPECT_EQ(alone.rows[0].fraction, 1.0);
    EXPECT_EQ(alone.rows[0].bar, trendGold);

    const QColor secondary(0x61, 0x70, 0x69);
    const std::pair<int, QColor> badges[] = {{1, rankGold}, {2, secondary}, {3, debtOrange}, {4, cashGreen}, {10, cashGreen}};
    for (const auto& [rank, colour] : badges) EXPECT_EQ(rankBadgeColour(rank, secondary), colour) << rank;
}

TEST(ReportTabTextTest, PeriodLabels) {
    EXPECT_EQ(reportPeriodLabel(DateRangePreset::today), QStringLiteral("Bugün"));
    EXPECT_EQ(reportPeriodLabel(DateRangePreset::thisWeek), QStringLiteral("Bu Hafta"));
    EXPECT_EQ(reportPeriodLabel(DateRangePreset::thisMonth), QStringLiteral("Bu Ay"));
    EXPECT_EQ(reportPeriodLabel(DateRangePreset::last3Months), QStringLiteral("Son 3 Ay"));
    // A custom range is named by kind; its dates are not part of this label.
    EXPECT_EQ(reportPeriodLabel(DateRangePreset::custom), QStringLiteral("Özel Aralık"));
}

}  // namespace
}  // namespace korvala::testing
