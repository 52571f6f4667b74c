/*
 * Turns product data, filter values and the list's state into the plain values the products page
 * shows. The functions keep nothing between calls; only LabelSelection holds state. One pair of
 * tests, isSet and isSortActive, decides both the filter count and the entries of the filter bar,
 * so the two agree. That count then goes into listAreaOf, where it helps decide whether an empty
 * list offers to clear the filters.
 */
#include "presentation/pages/products_page_model.h"

#include <algorithm>
#include <cmath>

#include "config/number_formatting.h"
#include "domain/repositories/product_entity.h"
#include "presentation/widgets/sales/product_filter_sort_choices.h"

namespace korvala::products_page {

namespace {

const QColor kRed{0xDC, 0x26, 0x26};
const QColor kYellow{0xE8, 0xBD, 0x3F};
const QColor kGreen{0x11, 0x87, 0x5D};

// A missing value and an empty string both mean that no filter is set.
bool isSet(const std::optional<QString>& value) { return value && !value->isEmpty(); }

QString labelIn(const std::vector<ProductFilterOption>& table, const QString& key) {
    for (const ProductFilterOption& option : table) {
        if (option.key == key) return option.label;
    }
    // A key the table does not know is shown as it is, so an active filter never gets a blank
    // label.
    return key;
}

// A product's share of the stock value in kuruş: the purchase price when there is one.
MoneyCents stockValueOf(const ProductEntity& product) {
    const double price = product.purchasePrice > 0 ? product.purchasePrice : product.price;
    // NaN or infinity has no integer value to round to, so such a product adds nothing to the sum.
    if (!std::isfinite(price) || !std::isfinite(product.quantity)) return MoneyCents::zero;
    // Rounds once, after multiplying by the quantity: 0.125 lira times 3 gives 37.5 and so 38
    // kuruş, while rounding the unit price first would give 39.
    return MoneyCents(MoneyCents::roundHalfAwayFromZero(price * 100.0 * product.quantity));
}

}  // namespace

bool isSortActive(const std::optional<QString>& sort) {
    return isSet(sort) && *sort != ProductFilterSortChoices::defaultSort;
}

int activeFilterCount(const std::optional<QString>& category, const std::optional<QString>& stock,
                      const std::optional<QString>& sort) {
    return (isSortActive(sort) ? 1 : 0) + (isSet(category) ? 1 : 0) + (isSet(stock) ? 1 : 0);
}

QString filterButtonTooltip(int count) {
    return count > 0 ? QStringLiteral("%1 filtre aktif").arg(count) : QStringLiteral("Ürün filtreleri");
}

QString filterButtonAccessibleName(int count) {
    return count > 0 ? QStringLiteral("%1 ürün filtresi aktif").arg(count) : QStringLiteral("Ürün filtreleri");
}

QString stockLabel(const QString& key) { return labelIn(ProductFilterSortChoices::stockOptions(), key); }
QString sortLabel(const QString& key) { return labelIn(ProductFilterSortChoices::sortOptions(), key); }

std::vector<ActiveEntry> activeEntries(const std::optional<QString>& category, const std::optional<QString>& stock,
                                       const std::optional<QString>& sort) {
    std::vector<ActiveEntry> entries;
    if (isSet(category)) entries.push_back({QStringLiteral("Kategori: ") + *category, ActiveEntry::Resets::category});
    if (isSet(stock)) entries.push_back({QStringLiteral("Stok: ") + stockLabel(*stock), ActiveEntry::Resets::stock});
    if (isSortActive(sort)) entries.push_back({QStringLiteral("Sıra: ") + sortLabel(*sort), ActiveEntry::Resets::sort});
    return entries;
}

StockBadge stockBadgeOf(const ProductEntity& product) {
    // The order of the tests matters: a product without stock keeping must leave here, or a
    // quantity of 0 would mark it as sold out. With a minimum of 5, a tracked quantity of 0 is
    // out, 5 is still critical and 6 is in stock.
    if (!product.trackStock) return {StockBadge::Tone::untracked, QStringLiteral("Stoksuz"), std::nullopt, kGreen};
    if (product.quantity <= 0) return {StockBadge::Tone::out, QStringLiteral("Tükendi"), kRed, kRed};
    if (product.quantity <= product.minStock) {
        return {StockBadge::Tone::critical, QStringLiteral("Kritik Stok"), kYellow, kYellow};
    }
    return {StockBadge::Tone::inStock, QStringLiteral("Stokta Var"), kGreen, kGreen};
}

QString quantityLine(const ProductEntity& product) {
    if (!product.trackStock) return {};
    return product.formattedQuantity() + QLatin1Char(' ') + product.unit;
}

SummaryView summaryOf(const std::optional<ProductInventorySummary>& summary, const std::vector<ProductEntity>& loaded) {
    SummaryView view;
    if (summary) {
        view.productCount = summary->productCount;
        view.totalQuantity = summary->totalQuantity;
        view.stockValue = std::isfinite(summary->stockValue) ? MoneyCents::fromLira(summary->stockValue) : MoneyCents::zero;
        view.criticalCount = summary->criticalCount;
    } else {
        // These figures cover only the products passed in. A tracked product with quantity 0 and
        // minimum 0 counts as critical here, although its badge says sold out.
        view.productCount = std::int64_t(loaded.size());
        std::int64_t value = 0;
        for (const ProductEntity& product : loaded) {
            view.totalQuantity += product.quantity;
            value += stockValueOf(product).value();
            // As the stock summary counts them: a product without stock keeping is never critical.
            if (product.trackStock && product.quantity <= product.minStock) ++view.criticalCount;
        }
        view.stockValue = MoneyCents(value);
    }
    view.inventoryValue = NumberFormatting::toTurkishQuantity(double(view.productCount)) + QStringLiteral(" Çeşit");
    view.inventoryCaption = NumberFormatting::toTurkishQuantity(view.totalQuantity) + QStringLiteral(" Miktar");
    view.stockValueText = NumberFormatting::kurusToTurkishCurrency(view.stockValue.value());
    view.stockCaption = NumberFormatting::toTurkishQuantity(double(view.criticalCount)) + QStringLiteral(" Kritik");
    return view;
}

ListArea listAreaOf(const ProductListState& state, const QString& searchText, int activeFilters) {
    // An earlier list stays on screen through a reload and through its failure.
    const std::optional<ProductList>& shown = state.latest();
    if (!shown) return {state.hasError() ? ListArea::Kind::failed : ListArea::Kind::loading, false};
    // A search of blanks alone does not count as narrowing the list.
    if (shown->empty()) return {ListArea::Kind::empty, !searchText.trimmed().isEmpty() || activeFilters > 0};
    return {ListArea::Kind::products, false};
}

CardLayout cardLayoutOf(int viewportWidth, double textScale, int reserved) {
    CardLayout layout;
    const double scale = std::clamp(textScale, 1.0, 1.35);
    const int cardHeight = int(std::lround(kCardHeightPx * scale));
    const int width = std::max(120, viewportWidth - reserved);
    // Uses the full width, without taking off `reserved`, so a scroll bar cannot switch between
    // column and grid.
    layout.isGrid = viewportWidth >= kGridBreakpointPx;
    if (!layout.isGrid) {
        layout.cellWidth = width;
        layout.cellHeight = cardHeight + kColumnGapPx;
        return layout;
    }
    // Each cell holds a card and the gap after it.
    const int columns = std::max(1, (width + kGridCellMaxWidthPx + kGridGapPx - 1) / (kGridCellMaxWidthPx + kGridGapPx));
    // The column count is rounded up so that no cell exceeds 452 px, card and gap together: a
    // width of 904 gives 2 columns of 452, and 905 gives 3 of 301. The division drops the
    // remaining pixels, so a row never gets wider than the view.
    layout.cellWidth = width / columns;
    layout.cellHeight = cardHeight + kGridGapPx;
    return layout;
}

void LabelSelection::close() {
    isActive_ = false;
    ids_.clear();
}

void LabelSelection::toggle(const QString& id) {
    // erase returns how many ids it removed; 0 means the id was not marked, so it is added.
    if (!ids_.erase(id)) ids_.insert(id);
}

void LabelSelection::toggleAll(const std::set<QString>& matching) {
    const bool isAllMarked =
        !matching.empty() && std::ranges::all_of(matching, [this](const QString& id) { return ids_.contains(id); });
    // Marks outside `matching` stay in both branches. With a and b marked and b and c matching,
    // the first call marks c as well; the second removes b and c and leaves a.
    if (isAllMarked) {
        for (const QString& id : matching) ids_.erase(id);
    } else {
        ids_.insert(matching.begin(), matching.end());
    }
}

QString printButtonTooltip(std::size_t count) { return QStringLiteral("%1 etiketi yazdır").arg(count); }

}  // namespace korvala::products_page
