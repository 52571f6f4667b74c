#pragma once

#include <utility>
#include <vector>

namespace korvala {

// The home page's places, named so the order can be decided without widgets.
enum class HomeSection { metrics, operationsFeed, topProducts, categoryRevenue, orderPipeline, criticalStock, quickUtilities };

// Where the home page puts its cards at a given width. Pure.
class HomeLayout {
public:
    static constexpr int wideBodyWidth = 960;
    static constexpr int metricRowsWidth = 520;
    static constexpr int utilitiesRowWidth = 720;

    enum class MetricsArrangement { oneRow, twoRows, stacked };

    static bool isWideBody(int bodyWidth) { return bodyWidth >= wideBodyWidth; }
    // The band follows the page on a wide body, else its own width.
    static MetricsArrangement metricsArrangement(bool isWideBody, int bandWidth);
    // Row and column of the metric card `index` (0 to 3).
    static std::pair<int, int> metricCell(MetricsArrangement arrangement, int index);
    // Tiles per row of the utilities card: all four, or two rows of two.
    static int utilityColumns(int cardWidth) { return cardWidth >= utilitiesRowWidth ? 4 : 2; }

    // Below the headline band, as one column.
    static std::vector<HomeSection> narrowOrder(bool hasLowStock);
    // Below the headline band, as two columns sharing the width 60 : 40; the best sellers and
    // the category revenue stand side by side at the end of the left one.
    struct Columns {
        std::vector<HomeSection> left;
        std::vector<HomeSection> right;
        bool operator==(const Columns&) const = default;
    };
    static Columns wideColumns(bool hasLowStock);
    static constexpr int wideLeftStretch = 60;
    static constexpr int wideRightStretch = 40;
};

}  // namespace korvala
