/*
 * Checks the home page's layout rules as plain functions, without a window, a database or an event
 * loop. Widths go in and a column count, an arrangement or an order of sections comes out, so the
 * exact switching points can be pinned down here.
 */
#include <gtest/gtest.h>

#include "presentation/controllers/home_layout.h"

namespace korvala {
namespace {

using Arrangement = HomeLayout::MetricsArrangement;
using S = HomeSection;

// Each rule is tried one pixel short of its width and exactly at it: 520 for the band, 720 for the
// utilities, 960 for the body. The limits are therefore inclusive, and moving one means changing
// both rows around it.
TEST(HomeLayout, EachRuleSwitchesExactlyAtItsWidth) {
    const struct {
        const char* name;
        int width;
        bool isWide;
        int utilityColumns;
        Arrangement narrowBand;
    } cases[] = {
        {"phone", 360, false, 2, Arrangement::stacked},
        {"band one short", 519, false, 2, Arrangement::stacked},
        {"band at its rule", 520, false, 2, Arrangement::twoRows},
        {"utilities one short", 719, false, 2, Arrangement::twoRows},
        {"utilities at their rule", 720, false, 4, Arrangement::twoRows},
        {"body one short", 959, false, 4, Arrangement::twoRows},
        {"body at its rule", 960, true, 4, Arrangement::twoRows},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HomeLayout::isWideBody(c.width), c.isWide);
        EXPECT_EQ(HomeLayout::utilityColumns(c.width), c.utilityColumns);
        EXPECT_EQ(HomeLayout::metricsArrangement(false, c.width), c.narrowBand);
        // The wide flag wins over the width: even at 360 the band is one row when the page is
        // wide.
        EXPECT_EQ(HomeLayout::metricsArrangement(true, c.width), Arrangement::oneRow) << "a wide page puts the band in a row";
    }
}

// Cells are row first, then column. In two rows, index 2 starts the second row at (1, 0).
TEST(HomeLayout, MetricCellsReadLeftToRightThenDown) {
    const std::vector<std::pair<int, int>> oneRow{{0, 0}, {0, 1}, {0, 2}, {0, 3}};
    const std::vector<std::pair<int, int>> twoRows{{0, 0}, {0, 1}, {1, 0}, {1, 1}};
    const std::vector<std::pair<int, int>> stacked{{0, 0}, {1, 0}, {2, 0}, {3, 0}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(HomeLayout::metricCell(Arrangement::oneRow, i), oneRow[static_cast<std::size_t>(i)]);
        EXPECT_EQ(HomeLayout::metricCell(Arrangement::twoRows, i), twoRows[static_cast<std::size_t>(i)]);
        EXPECT_EQ(HomeLayout::metricCell(Arrangement::stacked, i), stacked[static_cast<std::size_t>(i)]);
    }
}

// The banner's place is the same in both layouts, right after the pipeline, and without it the
// other sections close up in unchanged order.
TEST(HomeLayout, TheBannerStandsBetweenPipelineAndUtilitiesOnlyWhenStockRunsLow) {
    EXPECT_EQ(HomeLayout::narrowOrder(true), (std::vector<S>{S::orderPipeline, S::criticalStock, S::quickUtilities,
                                                             S::operationsFeed, S::topProducts, S::categoryRevenue}));
    EXPECT_EQ(HomeLayout::narrowOrder(false), (std::vector<S>{S::orderPipeline, S::quickUtilities, S::operationsFeed,
                                                              S::topProducts, S::categoryRevenue}));
    // The wide body splits the narrow order in two: the feed and the lists go left, the pipeline,
    // banner and utilities right. The columns together hold the same six sections, so a new
    // section needs a place in both functions.
    const HomeLayout::Columns low = HomeLayout::wideColumns(true);
    EXPECT_EQ(low.left, (std::vector<S>{S::operationsFeed, S::topProducts, S::categoryRevenue}));
    EXPECT_EQ(low.right, (std::vector<S>{S::orderPipeline, S::criticalStock, S::quickUtilities}));
    EXPECT_EQ(HomeLayout::wideColumns(false).right, (std::vector<S>{S::orderPipeline, S::quickUtilities}));
}

}  // namespace
}  // namespace korvala
