/*
 * Turns day, summary, category and product records into what the report tabs draw: bar geometry,
 * axis scales, colours, fractions and finished Turkish texts. Each function works from its
 * arguments alone and keeps no state, so a caller holds the selection and passes it in again on
 * the next tap or key step. The bar chart depends on shared measures: layoutBarChart and
 * barChartHitIndex divide the same plot width by the same day count, and must be given equal
 * values for a hit to name the bar drawn there. Money stays in whole cents for sums and
 * comparisons, and becomes lira where a chart needs a length.
 */
#include "presentation/controllers/report_tabs_model.h"

#include <QDateTime>
#include <QHash>
#include <algorithm>
#include <cmath>

#include "config/number_formatting.h"
#include "config/turkish_normalization.h"
#include "domain/repositories/product_entity.h"

namespace korvala::report_tabs {

namespace {

QString reportMoney(MoneyCents amount) { return NumberFormatting::kurusToTurkishCurrency(amount.value()); }

// One decimal, halves up, Turkish notation: 12.5 → "12,5", 3 → "3,0".
QString tenthsText(double value) {
    // Rounding happens here, before formatting, so the formatter gets a value that already has one
    // decimal and its own treatment of halves cannot show. 12.46 becomes 124.6, then 125, then
    // 12.5.
    const std::int64_t tenths = roundHalfUp(value * 10.0);
    return NumberFormatting::toTurkishFixed(static_cast<double>(tenths) / 10.0, 1);
}

// Shared by both label styles, which differ in their suffixes alone. The thresholds are tested on
// the unrounded amount: 2 500 000 goes through tenthsText as 2.5, 12 400 becomes 12 with the
// thousands suffix, and 750 stays plain. Negative amounts fall through to the last line and carry
// no suffix.
QString scaled(double lira, const QString& millions, const QString& thousands) {
    // Converting NaN or infinity to an integer is undefined in C++, so such a value ends here as
    // an empty label before roundHalfUp sees it.
    if (!std::isfinite(lira)) return QString();
    if (lira >= 1'000'000.0) return tenthsText(lira / 1'000'000.0) + millions;
    if (lira >= 1'000.0) return QString::number(roundHalfUp(lira / 1'000.0)) + thousands;
    return QString::number(roundHalfUp(lira));
}

}  // namespace

// Halves move towards positive infinity, also below zero: 2.5 gives 3 and -2.5 gives -2. The
// caller must pass a finite value within the 64-bit range, since the cast has no check.
std::int64_t roundHalfUp(double value) { return static_cast<std::int64_t>(std::floor(value + 0.5)); }

QString barAmountLabel(double lira) { return scaled(lira, QStringLiteral("M"), QStringLiteral("K")); }
QString compactNumber(double lira) { return scaled(lira, QStringLiteral(" Mn"), QStringLiteral(" B")); }

// Lays out one slot per day between the side margins and grows the bars up from baseY. With no
// days the result carries just the canvas size, and isBlank() is true. On a canvas 406 wide, 7
// days share 350, so each slot is 50 and each bar 42.
BarChartGeometry layoutBarChart(const std::vector<DailyRevenue>& days, QSizeF size, double growth) {
    using G = BarChartGeometry;
    G geometry;
    geometry.width = size.width();
    geometry.height = size.height();
    const int n = static_cast<int>(days.size());
    if (n == 0) return geometry;
    geometry.plotHeight = geometry.height - G::topMargin - G::bottomMargin;
    geometry.baseY = geometry.height - G::bottomMargin;
    geometry.slot = (geometry.width - G::leftMargin - G::rightMargin) / n;
    // The 8 taken off leaves a gap between neighbours. The limits matter at both ends: 92 days on
    // a width of 406 give slots of about 3.8, and the lower limit keeps those bars 4 wide instead
    // of negative.
    geometry.barWidth = std::clamp(geometry.slot - 8.0, 4.0, 48.0);
    for (const DailyRevenue& day : days) geometry.largestTotal = std::max(geometry.largestTotal, day.totalAmount.toLira());

    const double largest = geometry.largestTotal;
    // Without a positive total there is no scale to label, so the grid stays empty. Otherwise five
    // lines run from the base to the top of the plot: at a height of 248 they lie at y = 212, 162,
    // 112, 62 and 12.
    if (largest > 0) {
        for (int k = 0; k <= 4; ++k) {
            geometry.grid.push_back(
                {geometry.baseY - geometry.plotHeight * k / 4.0, barAmountLabel(k * largest / 4.0)});
        }
    }
    geometry.bars.reserve(days.size());
    for (int i = 0; i < n; ++i) {
        const DailyRevenue& day = days[static_cast<std::size_t>(i)];
        G::Bar bar;
        bar.slotLeft = G::leftMargin + i * geometry.slot;
        // Half of the 8 kept free in the slot. The bar is centred in its slot while its width is
        // unclamped; in slots wider than 56 it stays at the left, which is why centreX is taken
        // from the bar and not from the slot.
        const double x = bar.slotLeft + 4.0;
        bar.centreX = x + geometry.barWidth / 2.0;
        // The local date is read only for a labelled day: a frame of the growth draws 92 bars.
        if (isBarDateLabelled(i, n)) {
            bar.dateLabel = barDateLabel(i, n, QDateTime::fromMSecsSinceEpoch(day.date.epochMilliseconds()).date());
        }
        const double total = day.totalAmount.toLira();
        // Also protects the divisions below from a largest total of 0.
        if (largest > 0 && total > 0) {
            // y runs downwards, so the top of the bar is baseY minus its height, and growth lifts
            // it from the base line.
            const double h = total / largest * geometry.plotHeight * growth;
            bar.rect = QRectF(x, geometry.baseY - h, geometry.barWidth, h);
            double d = day.debt.toLira() / largest * geometry.plotHeight * growth;
            // The debt part starts at the bar's top edge. A debt above the day's total is cut to
            // the bar's height, so it cannot reach below the base line.
            if (d > 0) bar.debt = QRectF(x, geometry.baseY - h, geometry.barWidth, std::min(d, h));
        }
        // A day without a drawn bar is still added, so an index into bars is the same as the index
        // into days, and the same one barChartHitIndex returns.
        geometry.bars.push_back(std::move(bar));
    }
    return geometry;
}

// The whole height of a slot counts, gaps included, so a low or missing bar can still be picked.
// With a width of 406 and 7 days, x = 170 lies 122 into the plot and gives day 2.
std::optional<int> barChartHitIndex(double x, double width, int dayCount) {
    if (dayCount <= 0) return std::nullopt;
    const double slot = (width - BarChartGeometry::leftMargin - BarChartGeometry::rightMargin) / dayCount;
    if (slot <= 0) return std::nullopt;
    // floor, not a plain cast: a point just left of the plot gives -1 and is refused, where a cast
    // would cut it to 0 and select the first day. The range is checked before the conversion to
    // int.
    const double index = std::floor((x - BarChartGeometry::leftMargin) / slot);
    if (index < 0 || index >= dayCount) return std::nullopt;
    return static_cast<int>(index);
}

// A tap outside the slots hits nothing and therefore clears the selection as well.
std::optional<int> barChartTap(std::optional<int> selected, double x, double width, int dayCount) {
    const std::optional<int> hit = barChartHitIndex(x, width, dayCount);
    if (hit && hit == selected) return std::nullopt;
    return hit;
}

// The step stops at both ends and does not wrap: from day 6 of 7, a delta of 1 stays on 6.
std::optional<int> barChartStep(std::optional<int> selected, int delta, int dayCount) {
    if (dayCount <= 0) return std::nullopt;
    // A selection left over from a longer period lies past the last day and is treated as none, so
    // stepping starts again from an end.
    if (!selected || *selected >= dayCount) return delta >= 0 ? 0 : dayCount - 1;
    return std::clamp(*selected + delta, 0, dayCount - 1);
}

// Counting starts at the first day, so the last one may go without a label: 30 days are labelled
// at 0, 5, 10, 15, 20 and 25.
bool isBarDateLabelled(int index, int dayCount) {
    if (dayCount <= 10) return true;
    return index % (dayCount <= 31 ? 5 : 7) == 0;
}

QString barDateLabel(int index, int dayCount, QDate day) {
    if (!isBarDateLabelled(index, dayCount)) return QString();
    return day.toString(dayCount > 10 && dayCount <= 31 ? QStringLiteral("dd") : QStringLiteral("dd.MM"));
}

QString barTooltipText(const DailyRevenue& day) {
    return reportMoney(day.totalAmount) + QLatin1Char('\n') + QString::number(day.count) + QStringLiteral(" satış");
}

// The text gets 12 of extra width and 8 of extra height, and the box ends 4 above the bar. Only
// the horizontal position is limited; a high bar can push the box above y = 0.
QRectF barTooltipBox(double barCentreX, double barTop, QSizeF textSize, double width) {
    const double boxWidth = textSize.width() + 12.0;
    const double boxHeight = textSize.height() + 8.0;
    double left = barCentreX - boxWidth / 2.0;
    if (left < BarChartGeometry::leftMargin) left = BarChartGeometry::leftMargin;
    // Checked after the left margin, so the right edge has priority. On a width of 406, a box 92
    // wide over centre 380 would start at 334 and end at 426; it is moved to 306 to end at 398.
    if (left + boxWidth > width - BarChartGeometry::rightMargin) left = width - BarChartGeometry::rightMargin - boxWidth;
    return QRectF(left, barTop - textSize.height() - 8.0 - 4.0, boxWidth, boxHeight);
}

// The axis ends 15% above the largest total, which leaves room over the highest point. Without a
// positive total it ends at 1, so the axis keeps a span above zero.
TrendScale trendScale(const std::vector<DailyRevenue>& days) {
    TrendScale scale;
    const int n = static_cast<int>(days.size());
    double largest = 0;
    for (const DailyRevenue& day : days) largest = std::max(largest, day.totalAmount.toLira());
    scale.axisTop = largest > 0 ? largest * 1.15 : 1.0;
    scale.isCurved = n > 2;
    scale.hasDots = n <= 10;
    if (n > 0) {
        // Whole-number form of n ÷ 5 rounded up. For 12 days the step is 3, giving 0, 3, 6 and 9,
        // and the line after the loop adds 11. For 7 days the step is 2 and the loop already ends
        // on 6, so nothing is added twice.
        const int step = std::max(1, (n + 4) / 5);
        for (int i = 0; i < n; i += step) scale.bottomLabels.push_back(i);
        if (scale.bottomLabels.back() != n - 1) scale.bottomLabels.push_back(n - 1);
    }
    return scale;
}

// x is an axis position that may lie between days: 2.4 reads day 2 and 2.5 reads day 3. Positions
// that round to outside the list give no text.
QString trendBottomLabel(double x, const std::vector<DailyRevenue>& days) {
    const std::int64_t index = roundHalfUp(x);
    if (index < 0 || index >= static_cast<std::int64_t>(days.size())) return QString();
    return QDateTime::fromMSecsSinceEpoch(days[static_cast<std::size_t>(index)].date.epochMilliseconds())
        .date()
        .toString(QStringLiteral("dd.MM"));
}

std::vector<double> trendLeftValues(double axisTop) {
    std::vector<double> values;
    for (int k = 0; k <= 4; ++k) values.push_back(axisTop * k / 4.0);
    return values;
}

// The zero check avoids a division by zero. The rate is not capped, so collecting more than the
// period's revenue shows above 100.
QString collectionRateText(const ReportSummary& summary, int decimals) {
    const std::int64_t revenue = summary.totalRevenue.value();
    const double rate = revenue == 0 ? 0.0 : static_cast<double>(summary.totalCollected.value()) / revenue * 100.0;
    return QLatin1Char('%') + NumberFormatting::toTurkishFixed(rate, decimals);
}

std::vector<MetricCard> summaryCards(const ReportSummary& summary, const QColor& brand) {
    // One positive part is enough to show the cash and card split, the other then reading as zero.
    // With neither, the caption falls back to the collection rate.
    const bool hasSplit = summary.cashCollected > MoneyCents::zero || summary.cardCollected > MoneyCents::zero;
    const QString collectedCaption =
        hasSplit ? QStringLiteral("Nakit: ") + reportMoney(summary.cashCollected) + QStringLiteral(" · Kart: ") +
                       reportMoney(summary.cardCollected)
                 : collectionRateText(summary, 1) + QStringLiteral(" tahsilat oranı");
    return {
        {QStringLiteral("Toplam ciro"), reportMoney(summary.totalRevenue), QStringLiteral("payments"), cashGreen,
         QString::number(summary.totalSales) + QStringLiteral(" tamamlanan satış")},
        {QStringLiteral("Tahsil edilen"), reportMoney(summary.totalCollected), QStringLiteral("wallet"), brand,
         collectedCaption},
        {QStringLiteral("Vadeli satış"), reportMoney(summary.totalDebt), QStringLiteral("clock"),
         summary.totalDebt > MoneyCents::zero ? debtOrange : cashGreen,
         collectionRateText(summary, 0) + QStringLiteral(" tahsilat · ") + QString::number(summary.newCustomers) +
             QStringLiteral(" yeni cari")},
        {QStringLiteral("Ortalama sepet"), reportMoney(summary.averageBasket), QStringLiteral("basket"), cardBlue,
         QStringLiteral("Satış başına ortalama tutar")},
    };
}

int cardsPerLine(int width) {
    if (width >= 980) return 4;
    if (width >= 520) return 2;
    return 1;
}

QColor categoryColour(int index, const QColor& secondaryText) {
    static const QColor fixed[] = {cashGreen, trendGold, cardBlue, debtOrange, deepGreen};
    // In C++ the remainder of a negative number is negative, so six is added and the remainder
    // taken again: -1 becomes 5, the last slot. This keeps the array index below in range.
    const int slot = ((index % donutSectionCount) + donutSectionCount) % donutSectionCount;
    return slot < 5 ? fixed[slot] : secondaryText;
}

// Keeps the order of the categories, so section i belongs to row i of categoryRows and shares its
// colour index. Categories past the sixth are left out, not gathered into a common section.
std::vector<double> donutSections(const std::vector<CategoryRevenue>& categories) {
    std::vector<double> sections;
    for (const CategoryRevenue& category : categories) {
        if (static_cast<int>(sections.size()) == donutSectionCount) break;
        const double total = category.totalAmount.toLira();
        sections.push_back(total > 0 ? total : 0.01);
    }
    return sections;
}

// The fraction compares a row with the largest category, not with the sum: against a largest of
// 400, a total of 100 fills 0.25. The percentage in the caption comes ready in the record.
std::vector<CategoryRow> categoryRows(const std::vector<CategoryRevenue>& categories) {
    MoneyCents largest = MoneyCents::zero;
    for (const CategoryRevenue& category : categories) largest = std::max(largest, category.totalAmount);
    std::vector<CategoryRow> rows;
    rows.reserve(categories.size());
    int index = 0;
    for (const CategoryRevenue& category : categories) {
        CategoryRow row;
        row.name = category.categoryName;
        row.caption = QString::number(category.count) + QStringLiteral(" işlem · %") +
                      NumberFormatting::toTurkishFixed(category.sharePercent, 1);
        row.total = reportMoney(category.totalAmount);
        if (largest > MoneyCents::zero && category.totalAmount > MoneyCents::zero) {
            row.fraction = static_cast<double>(category.totalAmount.value()) / static_cast<double>(largest.value());
        }
        // Colours repeat after six rows, so the seventh has the first one's colour although the
        // donut holds no section for it.
        row.colourIndex = index++ % donutSectionCount;
        rows.push_back(std::move(row));
    }
    return rows;
}

QString quantityText(double quantity, bool isWeighed) {
    // The tolerance absorbs floating-point residue from summed quantities: 2.9999999999 counts as
    // whole and reads 3, while 2.5 keeps two decimals.
    const bool isWhole = std::abs(quantity - std::round(quantity)) < 1e-9;
    const QString number =
        isWhole ? QString::number(static_cast<long long>(std::llround(quantity))) : NumberFormatting::toTurkishFixed(quantity, 2);
    return number + (isWeighed ? QStringLiteral(" kg") : QStringLiteral(" adet"));
}

QColor rankBadgeColour(int rank, const QColor& secondaryText) {
    if (rank == 1) return rankGold;
    if (rank == 2) return secondaryText;
    if (rank == 3) return debtOrange;
    return cashGreen;
}

// Filters by the search, sorts, then builds the rows, so ranks and bar lengths refer to the rows
// shown and change with the search. The lookup and the shown list hold pointers into the caller's
// vectors, which must stay unchanged during the call; the result holds no such pointers.
BestSellers rankBestSellers(const std::vector<ProductPerformance>& performance,
                            const std::vector<ProductEntity>* products, const QString& search, bool byQuantity) {
    QHash<QString, const ProductEntity*> lookup;
    // Without a product list the rows still appear, but carry no image and count in "adet",
    // because the lookup finds nothing.
    if (products) {
        for (const ProductEntity& product : *products) lookup.insert(product.id, &product);
    }
    const QString query = TurkishNormalization::normalizeTurkish(search);
    std::vector<const ProductPerformance*> shown;
    for (const ProductPerformance& item : performance) {
        if (query.isEmpty() || TurkishNormalization::normalizeTurkish(item.productName).contains(query) ||
            TurkishNormalization::normalizeTurkish(item.category).contains(query)) {
            shown.push_back(&item);
        }
    }
    // A stable sort keeps equal items in their incoming order, so ties do not swap places between
    // calls. The comparison must stay strict, as the sort requires.
    std::stable_sort(shown.begin(), shown.end(), [byQuantity](const ProductPerformance* a, const ProductPerformance* b) {
        return byQuantity ? a->quantitySold > b->quantitySold : a->revenue > b->revenue;
    });

    BestSellers result;
    if (shown.empty()) {
        // Tells a period without sales from a search without matches, since each needs its own
        // advice.
        if (performance.empty()) {
            result.emptyTitle = QStringLiteral("Henüz ürün verisi yok");
            result.emptyText = QStringLiteral("Seçili dönemde tamamlanmış satış bulunamadı.");
        } else {
            result.emptyTitle = QStringLiteral("Aramaya uygun ürün bulunamadı");
            result.emptyText = QStringLiteral("Farklı bir ürün veya kategori adı deneyin.");
        }
        return result;
    }
    // Taken over the filtered rows, so the first row fills its bar even when a search hides
    // stronger products.
    double largestRevenue = 0;
    double largestQuantity = 0;
    for (const ProductPerformance* item : shown) {
        largestRevenue = std::max(largestRevenue, item->revenue.toLira());
        largestQuantity = std::max(largestQuantity, item->quantitySold);
    }
    int rank = 0;
    for (const ProductPerformance* item : shown) {
        BestSellerRow row;
        row.rank = ++rank;
        row.productId = item->productId;
        // Trimming serves the test alone; a name with text in it is shown as stored.
        row.name = item->productName.trimmed().isEmpty() ? QStringLiteral("Bilinmeyen") : item->productName;
        const ProductEntity* entity = lookup.value(item->productId, nullptr);
        if (entity) row.imageReference = entity->imageUrl;
        row.caption = item->category + QStringLiteral(" · Ort. ") + reportMoney(item->averagePrice);
        row.revenue = reportMoney(item->revenue);
        row.quantity = quantityText(item->quantitySold, entity && entity->isWeighed());
        const double value = byQuantity ? item->quantitySold : item->revenue.toLira();
        const double largest = byQuantity ? largestQuantity : largestRevenue;
        row.fraction = largest > 0 && value > 0 ? value / largest : 0.0;
        row.bar = row.rank == 1 ? trendGold : (byQuantity ? cardBlue : cashGreen);
        result.rows.push_back(std::move(row));
    }
    return result;
}

}  // namespace korvala::report_tabs
