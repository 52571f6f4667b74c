#pragma once

#include <QColor>
#include <QDate>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "domain/reports/report_records.h"

// The figures, scales and texts of the sales and best-seller tabs, without a widget.
namespace korvala {
struct ProductEntity;
}

namespace korvala::report_tabs {

// Fixed colours of the tabs.
inline const QColor cashGreen{0x11, 0x87, 0x5D};
inline const QColor debtOrange{0xF9, 0x73, 0x16};
inline const QColor cardBlue{0x25, 0x63, 0xEB};
inline const QColor trendGold{0xE8, 0xBD, 0x3F};
inline const QColor deepGreen{0x08, 0x6B, 0x48};
inline const QColor rankGold{0xB8, 0x87, 0x0E};
inline const QColor barGreen{0x16, 0xA3, 0x4A};
inline const QColor barDebt{0xEA, 0xB3, 0x08};

// The one rounding of the chart labels: halves up, whatever the formatter does elsewhere.
std::int64_t roundHalfUp(double value);

// The bar chart's scale labels: "2.5M", "12K", "750".
QString barAmountLabel(double lira);
// The trend chart's: "2.5 Mn", "12 B", "750".
QString compactNumber(double lira);

// The bar chart in a canvas of a given size: margins 48, 8, 12 and 36.
struct BarChartGeometry {
    static constexpr double leftMargin = 48;
    static constexpr double rightMargin = 8;
    static constexpr double topMargin = 12;
    static constexpr double bottomMargin = 36;

    struct GridLine {
        double y = 0;
        QString label;
    };
    struct Bar {
        // Empty for a day that draws no bar (a total of 0 or less).
        QRectF rect;
        // The debt part at the top of the bar; empty without debt.
        QRectF debt;
        double slotLeft = 0;
        double centreX = 0;
        // Date label, or empty where the day carries none.
        QString dateLabel;
    };

    double width = 0;
    double height = 0;
    double slot = 0;
    double barWidth = 0;
    double plotHeight = 0;
    double baseY = 0;
    // The largest day total, from 0; days below 0 leave it alone.
    double largestTotal = 0;
    std::vector<GridLine> grid;
    std::vector<Bar> bars;

    // Nothing is drawn at all: no days, or every total 0.
    bool isBlank() const { return bars.empty() || largestTotal <= 0; }
};

// `growth` from 0 to 1 scales every bar and debt part.
BarChartGeometry layoutBarChart(const std::vector<DailyRevenue>& days, QSizeF size, double growth);
// The day of the slot under `x`, or none left of the plot or past the last slot.
std::optional<int> barChartHitIndex(double x, double width, int dayCount);
// A tap on the selected day clears the selection; any other tap selects what it hits.
std::optional<int> barChartTap(std::optional<int> selected, double x, double width, int dayCount);
// Left or Right from the selection (none starts at the first or the last day).
std::optional<int> barChartStep(std::optional<int> selected, int delta, int dayCount);
// Every day up to 10, every 5th up to 31, every 7th past that.
bool isBarDateLabelled(int index, int dayCount);
// "dd.MM" for up to 10 days and every 7th past 31, "dd" at every 5th between.
QString barDateLabel(int index, int dayCount, QDate day);
// "₺1.234,50\n3 satış".
QString barTooltipText(const DailyRevenue& day);
// The tooltip box for a text of `textSize` over a bar: kept between x = 48 and `width` − 8.
QRectF barTooltipBox(double barCentreX, double barTop, QSizeF textSize, double width);

// The trend chart's axes and series.
struct TrendScale {
    double axisTop = 1;
    // Positions of the bottom labels: every ⌈n ÷ 5⌉ and both ends.
    std::vector<int> bottomLabels;
    bool isCurved = false;
    bool hasDots = false;
};
TrendScale trendScale(const std::vector<DailyRevenue>& days);
// "dd.MM" of the day at round(x), empty outside the days.
QString trendBottomLabel(double x, const std::vector<DailyRevenue>& days);
// Five left-axis values from 0 to the top.
std::vector<double> trendLeftValues(double axisTop);

// The four summary cards.
struct MetricCard {
    QString title;
    QString value;
    QString icon;
    QColor accent;
    QString caption;
};
// `brand` is the palette's brand colour of "Tahsil edilen".
std::vector<MetricCard> summaryCards(const ReportSummary& summary, const QColor& brand);
// "%87.5" with `decimals` decimals; 0 when there is no revenue.
QString collectionRateText(const ReportSummary& summary, int decimals);
// 4 from 980, 2 from 520, else 1.
int cardsPerLine(int width);

// The category section: the first six in the donut, every one in the list.
inline constexpr int donutSectionCount = 6;
// Colour i mod 6; the sixth is the palette's secondary text colour.
QColor categoryColour(int index, const QColor& secondaryText);
// The donut's section sizes: a total of 0 or less still shows as a sliver.
std::vector<double> donutSections(const std::vector<CategoryRevenue>& categories);
struct CategoryRow {
    QString name;
    QString caption;
    QString total;
    double fraction = 0;
    int colourIndex = 0;
};
std::vector<CategoryRow> categoryRows(const std::vector<CategoryRevenue>& categories);
// The donut stands left of the list from 680.
inline bool isDonutBeside(int width) { return width >= 680; }
// A header's trailing piece stays on its line from 560.
inline bool isTrailingBeside(int width) { return width >= 560; }
// The scroll body's side margins: 24, 12 below 720.
inline int sideMargin(int width) { return width < 720 ? 12 : 24; }

// The best sellers as shown for a search and a sort.
struct BestSellerRow {
    int rank = 0;
    QString productId;
    QString name;
    std::optional<QString> imageReference;
    QString caption;
    QString revenue;
    QString quantity;
    double fraction = 0;
    QColor bar;
};
struct BestSellers {
    std::vector<BestSellerRow> rows;
    // Set when no row passes.
    QString emptyTitle;
    QString emptyText;
};
// `products` is the product list on hand, or none while it loads or after it failed. The search
// and the names are compared in the one Turkish fold.
BestSellers rankBestSellers(const std::vector<ProductPerformance>& performance,
                            const std::vector<ProductEntity>* products, const QString& search, bool byQuantity);
// 1 gold, 2 the palette's secondary text colour, 3 orange, the rest green.
QColor rankBadgeColour(int rank, const QColor& secondaryText);
// "3 kg", "2.50 kg", "4 adet".
QString quantityText(double quantity, bool isWeighed);

}  // namespace korvala::report_tabs
