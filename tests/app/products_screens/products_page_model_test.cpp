/*
 * Checks the products page's plain functions and value types without opening a window: wording of
 * filters and stock badges, the summary figures, what the list area shows, card sizes and the
 * label selection. Most tests walk a table of cases, feed each row to the functions and compare
 * the result with the texts or numbers written beside it. The expected texts are Turkish, with a
 * dot between thousands and a comma before decimals. The tests share nothing but one small text
 * helper, so they can run in any order.
 */
#include <gtest/gtest.h>

#include "presentation/pages/products_page_model.h"

#include "domain/repositories/product_entity.h"

namespace korvala::testing {
namespace {

using namespace products_page;

// A null pointer becomes an absent value, while "" becomes a present but empty string. The table
// needs both, since a stored empty text must count as no filter just as an absent one does.
std::optional<QString> text(const char* value) {
    return value ? std::optional<QString>(QString::fromUtf8(value)) : std::nullopt;
}

TEST(ProductsPageModelTest, FilterCountBadgeTextsAndChips) {
    struct Case {
        const char* name;
        const char* category;
        const char* stock;
        const char* sort;
        int count;
        QString tooltip;
        QStringList chips;
    };
    const std::vector<Case> cases{
        {"nothing chosen", nullptr, nullptr, nullptr, 0, "Ürün filtreleri", {}},
        {"the order by name is no filter", nullptr, nullptr, "name_asc", 0, "Ürün filtreleri", {}},
        {"empty texts are none", "", "", "", 0, "Ürün filtreleri", {}},
        {"all three, labels from the dialog's tables", "İçecek", "critical", "price_desc", 3, "3 filtre aktif",
         {"Kategori: İçecek", "Stok: Kritik Stok", "Sıra: Fiyat: Yüksekten Düşüğe"}},
        {"keys the tables lack show as stored", nullptr, "low", "shelf_order", 2, "2 filtre aktif",
         {"Stok: low", "Sıra: shelf_order"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(activeFilterCount(text(c.category), text(c.stock), text(c.sort)), c.count);
        // The tooltip is built from the expected count, so a wrong count fails the line above
        // without also failing here. The chip comparison below includes their order: category,
        // stock, sort.
        EXPECT_EQ(filterButtonTooltip(c.count), c.tooltip);
        QStringList chips;
        for (const ActiveEntry& entry : activeEntries(text(c.category), text(c.stock), text(c.sort))) chips << entry.label;
        EXPECT_EQ(chips, c.chips);
    }
    EXPECT_EQ(filterButtonAccessibleName(2), "2 ürün filtresi aktif");
    EXPECT_EQ(filterButtonAccessibleName(0), "Ürün filtreleri");
}

TEST(ProductsPageModelTest, StockBadgeFirstRuleThatFits) {
    struct Case {
        double quantity;
        double minStock;
        bool tracks;
        QString text;
        std::optional<QColor> color;
    };
    // The rows fix the order of the rules. Untracked stock wins even at quantity 0. Then zero or
    // less is sold out: -2 lies above its minimum of -5 and is still "Tükendi". Then the minimum
    // itself counts as critical, so 5 of 5 is "Kritik Stok" and 5.5 is not.
    const std::vector<Case> cases{
        {0, 5, true, "Tükendi", QColor(0xDC, 0x26, 0x26)},
        {-2, -5, true, "Tükendi", QColor(0xDC, 0x26, 0x26)},
        {5, 5, true, "Kritik Stok", QColor(0xE8, 0xBD, 0x3F)},
        {5.5, 5, true, "Stokta Var", QColor(0x11, 0x87, 0x5D)},
        {0, 5, false, "Stoksuz", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString() + " " + std::to_string(c.quantity));
        ProductEntity product;
        product.quantity = c.quantity;
        product.minStock = c.minStock;
        product.trackStock = c.tracks;
        const StockBadge badge = stockBadgeOf(product);
        EXPECT_EQ(badge.text, c.text);
        EXPECT_EQ(badge.color, c.color);
        EXPECT_EQ(quantityLine(product).isEmpty(), !c.tracks);
    }
}

TEST(ProductsPageModelTest, SummaryFromLoadedProductsUntilTheStockSummaryIsThere) {
    ProductEntity bought;
    bought.purchasePrice = 7.35;
    bought.price = 10.0;
    bought.quantity = 1200.5;
    bought.minStock = 5;
    ProductEntity unpriced;  // no purchase price: the sale price counts
    unpriced.purchasePrice = 0;
    unpriced.price = 0.1;
    // 3 lies under the minimum of 5, which makes this the one critical product in the loaded list.
    unpriced.quantity = 3;
    unpriced.minStock = 5;
    ProductEntity service;  // no stock keeping: counted, never critical
    service.price = 0;
    service.quantity = 0;
    service.trackStock = false;
    const std::vector<ProductEntity> loaded{bought, unpriced, service};

    const SummaryView before = summaryOf(std::nullopt, loaded);
    EXPECT_EQ(before.inventoryValue, "3 Çeşit");
    EXPECT_EQ(before.inventoryCaption, "1.203,5 Miktar");
    // 7,35 × 1200,5 = 8823,675 → 8823,68; 0,10 × 3 = 0,30; summed in kuruş.
    EXPECT_EQ(before.stockValue.value(), 882398);
    EXPECT_EQ(before.stockValueText, "₺8.823,98");
    EXPECT_EQ(before.stockCaption, "1 Kritik");

    ProductInventorySummary summary;
    summary.productCount = 100000;
    summary.totalQuantity = 2500000.25;
    summary.stockValue = 1234567.891;
    summary.criticalCount = 1234;
    // The same loaded list goes in again, yet no figure comes from it: once a stock summary is
    // present it wins outright, here with 100.000 products against 3 loaded.
    const SummaryView after = summaryOf(summary, loaded);
    EXPECT_EQ(after.inventoryValue, "100.000 Çeşit");
    EXPECT_EQ(after.inventoryCaption, "2.500.000,25 Miktar");
    EXPECT_EQ(after.stockValueText, "₺1.234.567,89");
    EXPECT_EQ(after.stockCaption, "1.234 Kritik");
}

TEST(ProductsPageModelTest, ListAreaKeepsAnEarlierListAndOffersClearOnlyWhileNarrowed) {
    const ProductListState loading = ProductListState::loading();
    EXPECT_EQ(listAreaOf(loading, {}, 0).kind, ListArea::Kind::loading);
    const ProductListState failed = ProductListState::error(QStringLiteral("x"), nullptr);
    EXPECT_EQ(listAreaOf(failed, {}, 0).kind, ListArea::Kind::failed);
    const ProductListState shown = ProductListState::data(ProductList({ProductEntity{}}));
    // toError and toLoading start from a state that holds products, so the list stays on screen.
    // The states built directly above hold none and show the failure or the wait instead.
    EXPECT_EQ(listAreaOf(shown.toError(QStringLiteral("x"), nullptr), {}, 0).kind, ListArea::Kind::products);
    EXPECT_EQ(listAreaOf(shown.toLoading(), {}, 0).kind, ListArea::Kind::products);
    const ProductListState empty = ProductListState::data(ProductList());
    // A search of blanks narrows nothing, so there is nothing to clear; real text or a filter
    // count of 1 is enough by itself.
    EXPECT_FALSE(listAreaOf(empty, QStringLiteral("  "), 0).offersClear);
    EXPECT_TRUE(listAreaOf(empty, QStringLiteral("çay"), 0).offersClear);
    EXPECT_TRUE(listAreaOf(empty, {}, 1).offersClear);
    EXPECT_EQ(listAreaOf(empty, {}, 0).kind, ListArea::Kind::empty);
}

TEST(ProductsPageModelTest, CardsFormAColumnBelow720AndCellsOfAtMost440Above) {
    struct Case {
        int width;
        double scale;
        bool isGrid;
        int cellWidth;
        int cellHeight;
        int reserved = 0;
    };
    // In a grid the width left after the reserved part is divided by the column count and rounded
    // down: 904 / 2 = 452, but 905 needs a third column, 905 / 3 = 301. With 17 reserved, (1280 -
    // 17) / 3 = 421. Text scale 2.0 raises the cell from 130 to 171, while 0.8 leaves the column's
    // 128 as it is.
    const std::vector<Case> cases{
        {719, 1.0, false, 719, 128}, {720, 1.0, true, 360, 130},  {1280, 1.0, true, 426, 130},
        {904, 1.0, true, 452, 130},  {905, 1.0, true, 301, 130},  {720, 2.0, true, 360, 171},
        {600, 0.8, false, 600, 128}, {1280, 1.0, true, 421, 130, 17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " at " + std::to_string(c.scale));
        const CardLayout layout = cardLayoutOf(c.width, c.scale, c.reserved);
        EXPECT_EQ(layout.isGrid, c.isGrid);
        EXPECT_EQ(layout.cellWidth, c.cellWidth);
        EXPECT_EQ(layout.cellHeight, c.cellHeight);
        if (layout.isGrid) {
            EXPECT_LE(layout.cellWidth - kGridGapPx, kGridCellMaxWidthPx);
        }
    }
}

TEST(ProductsPageModelTest, SelectAllTwiceSelectsThenClearsAndCompletesAHandSelection) {
    LabelSelection selection;
    selection.open();
    const std::set<QString> matching{"A", "B", "C"};
    selection.toggleAll(matching);
    EXPECT_EQ(selection.ids(), matching);
    selection.toggleAll(matching);
    EXPECT_TRUE(selection.ids().empty());

    selection.toggle(QStringLiteral("B"));
    selection.toggle(QStringLiteral("Z"));  // outside the current list
    // B alone is not the whole matching set, so this call adds A and C; the next finds all three
    // marked and removes just those. Z is not in the set and survives both. An empty set changes
    // nothing.
    selection.toggleAll(matching);
    EXPECT_EQ(selection.ids(), (std::set<QString>{"A", "B", "C", "Z"}));
    selection.toggleAll(matching);
    EXPECT_EQ(selection.ids(), (std::set<QString>{"Z"}));
    selection.toggleAll({});
    EXPECT_EQ(selection.ids(), (std::set<QString>{"Z"}));

    selection.close();
    EXPECT_FALSE(selection.isActive());
    EXPECT_TRUE(selection.ids().empty());
    EXPECT_EQ(printButtonTooltip(600), "600 etiketi yazdır");
}

}  // namespace
}  // namespace korvala::testing
