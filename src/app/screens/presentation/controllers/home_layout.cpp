/*
 * Decides the home page's order and grid from widths and the low-stock flag alone. The headline
 * band gets an arrangement, which `metricCell` turns into grid cells, and the sections below it
 * come as one list or two. `metrics` is in neither list, because the band stands above both.
 */
#include "presentation/controllers/home_layout.h"

namespace korvala {

HomeLayout::MetricsArrangement HomeLayout::metricsArrangement(bool isWideBody, int bandWidth) {
    // A wide body settles it before the band's own width is looked at.
    if (isWideBody) return MetricsArrangement::oneRow;
    return bandWidth >= metricRowsWidth ? MetricsArrangement::twoRows : MetricsArrangement::stacked;
}

std::pair<int, int> HomeLayout::metricCell(MetricsArrangement arrangement, int index) {
    switch (arrangement) {
        case MetricsArrangement::oneRow: return {0, index};
        // Fills row by row: index 3 lands in row 1, column 1.
        case MetricsArrangement::twoRows: return {index / 2, index % 2};
        case MetricsArrangement::stacked: return {index, 0};
    }
    // Reached only by a value outside the enumerators, which is then placed as if stacked.
    return {index, 0};
}

std::vector<HomeSection> HomeLayout::narrowOrder(bool hasLowStock) {
    std::vector<HomeSection> order{HomeSection::orderPipeline};
    if (hasLowStock) order.push_back(HomeSection::criticalStock);
    order.insert(order.end(), {HomeSection::quickUtilities, HomeSection::operationsFeed, HomeSection::topProducts,
                               HomeSection::categoryRevenue});
    return order;
}

HomeLayout::Columns HomeLayout::wideColumns(bool hasLowStock) {
    Columns columns;
    columns.left = {HomeSection::operationsFeed, HomeSection::topProducts, HomeSection::categoryRevenue};
    columns.right = {HomeSection::orderPipeline};
    if (hasLowStock) columns.right.push_back(HomeSection::criticalStock);
    columns.right.push_back(HomeSection::quickUtilities);
    return columns;
}

}  // namespace korvala
