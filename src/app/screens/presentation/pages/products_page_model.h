#pragma once

#include <QColor>
#include <QString>
#include <cstdint>
#include <optional>
#include <set>
#include <vector>

#include "domain/models/money_cents.h"
#include "domain/repositories/product_inventory_summary.h"
#include "presentation/controllers/products_controller.h"

namespace korvala {

struct ProductEntity;

// The products page's rules without widgets.
namespace products_page {

inline constexpr int kSearchDelayMs = 300;
inline constexpr int kNextPageMarginPx = 400;
inline constexpr int kGridBreakpointPx = 720;
inline constexpr int kGridCellMaxWidthPx = 440;
inline constexpr int kGridGapPx = 12;
inline constexpr int kColumnGapPx = 10;
inline constexpr int kCardHeightPx = 118;
inline constexpr int kSummaryRowBreakpointPx = 900;
inline constexpr int kLongPressMs = 500;

// The sort set and not the order by name.
bool isSortActive(const std::optional<QString>& sort);
// 0 to 3: an active sort, a category, a stock filter; the search text does not count.
int activeFilterCount(const std::optional<QString>& category, const std::optional<QString>& stock,
                      const std::optional<QString>& sort);
QString filterButtonTooltip(int count);
QString filterButtonAccessibleName(int count);

// The labels of the filter dialog's own tables, else the key as stored.
QString stockLabel(const QString& key);
QString sortLabel(const QString& key);

struct ActiveEntry {
    enum class Resets { category, stock, sort };
    QString label;
    Resets resets = Resets::category;
};
// "Kategori: …", "Stok: …", "Sıra: …", in this order, each only while it narrows the list.
std::vector<ActiveEntry> activeEntries(const std::optional<QString>& category, const std::optional<QString>& stock,
                                       const std::optional<QString>& sort);

struct StockBadge {
    enum class Tone { out, critical, inStock, untracked };
    Tone tone = Tone::untracked;
    QString text;
    // Red, yellow or green; none for a product without stock keeping (the theme's text colour).
    std::optional<QColor> color;
    // The stripe at the card's left edge.
    QColor stripe;
};
StockBadge stockBadgeOf(const ProductEntity& product);

// The quantity line under the badge: "12,5 kg"; empty for a product without stock keeping.
QString quantityLine(const ProductEntity& product);

struct SummaryView {
    std::int64_t productCount = 0;
    double totalQuantity = 0.0;
    MoneyCents stockValue;
    std::int64_t criticalCount = 0;
    // "<count> Çeşit", "<quantity> Miktar", the value as currency, "<critical> Kritik".
    QString inventoryValue;
    QString inventoryCaption;
    QString stockValueText;
    QString stockCaption;
};
// From the stock summary once it is there; before, from the products loaded so far, counted
// as the summary counts them.
SummaryView summaryOf(const std::optional<ProductInventorySummary>& summary, const std::vector<ProductEntity>& loaded);

struct ListArea {
    enum class Kind { loading, failed, empty, products };
    Kind kind = Kind::loading;
    // empty: "Filtreleri Temizle" is offered while something narrows the list.
    bool offersClear = false;
};
ListArea listAreaOf(const ProductListState& state, const QString& searchText, int activeFilters);
inline const QString kListFailedText = QStringLiteral("Ürünler yüklenemedi. Lütfen tekrar deneyin.");
inline const QString kEmptyText = QStringLiteral("Kayıtlı ürün bulunamadı.");

// Cell width and height of the cards: one column below 720 px, else as many cells of at most
// 440 px as fit with 12 px between them. The height follows the text scale, held to 1.0–1.35.
struct CardLayout {
    bool isGrid = false;
    int cellWidth = 0;
    int cellHeight = 0;
};
// `reserved`: pixels of the width the view keeps for itself (a scroll bar it may show).
CardLayout cardLayoutOf(int viewportWidth, double textScale, int reserved = 0);

// Which products are marked for shelf labels, and whether the cards take marks.
class LabelSelection {
public:
    bool isActive() const { return isActive_; }
    const std::set<QString>& ids() const { return ids_; }
    bool contains(const QString& id) const { return ids_.contains(id); }
    void open() { isActive_ = true; }
    // Leaving the mode forgets the marks.
    void close();
    void toggle(const QString& id);
    // Every matching id already marked: they are unmarked; else all are marked.
    void toggleAll(const std::set<QString>& matching);

private:
    bool isActive_ = false;
    std::set<QString> ids_;
};
QString printButtonTooltip(std::size_t count);

}  // namespace products_page

}  // namespace korvala
