/*
 * Checks what a catalogue card shows for one product and how large the tiles come out. The first
 * two tests build a product, pass it through CatalogCardView::of or catalogPriceText, and compare
 * texts, look and tone with a table of cases. The last one feeds a width and a text scale to
 * CatalogGridGeometry::of. No widget is created and no state is shared between the tests.
 */
#include <gtest/gtest.h>

#include "presentation/widgets/sales/catalog_card_view.h"

#include "domain/repositories/product_entity.h"

namespace korvala::testing {
namespace {

// Sets just what the card tests vary and derives the unit from the sale type, so "weighed" gives
// "kg" and other values give "adet". The price is left unset; the price test fills it in itself.
ProductEntity stocked(double quantity, double minStock, const char* saleType = "piece", bool trackStock = true) {
    ProductEntity product;
    product.id = QStringLiteral("8690000000001");
    product.name = QStringLiteral("Çay");
    product.category = QStringLiteral("içecek");
    product.quantity = quantity;
    product.minStock = minStock;
    product.saleType = QString::fromLatin1(saleType);
    product.unit = product.saleType == u"weighed" ? QStringLiteral("kg") : QStringLiteral("adet");
    product.trackStock = trackStock;
    return product;
}

TEST(CatalogCardViewTest, StockBadgesAndLooks) {
    using L = CatalogCardLook;
    using T = CatalogBadgeTone;
    struct Case {
        const char* name;
        ProductEntity product;
        const char* badge;
        L look;
        T tone;
    };
    // A minimum of 0 stands for the default threshold of 5, and a quantity equal to the threshold
    // still counts as low: 5 is low, 6 is not. Tracking is decided before the quantity, so an
    // untracked product with -3 stays plain.
    const std::vector<Case> cases = {
        {"low against the default threshold of 5", stocked(3, 0), "3 adet", L::lowStock, T::warning},
        {"at the default threshold", stocked(5, 0), "5 adet", L::lowStock, T::warning},
        {"above the default threshold", stocked(6, 0), "6", L::plain, T::accent},
        {"low against its own minimum", stocked(8, 10), "8 adet", L::lowStock, T::warning},
        {"above its own minimum", stocked(11, 10), "11", L::plain, T::accent},
        {"fractional stock", stocked(12.25, 2), "12,25", L::plain, T::accent},
        {"large stock grouped", stocked(1250, 5), "1.250", L::plain, T::accent},
        {"none left", stocked(0, 5), "Tükendi", L::outOfStock, T::danger},
        {"below zero", stocked(-2, 5), "Tükendi", L::outOfStock, T::danger},
        {"weighed with stock", stocked(40, 5, "weighed"), "⚖ kg", L::plain, T::accent},
        {"weighed and low keeps the kg badge", stocked(2, 5, "weighed"), "⚖ kg", L::lowStock, T::warning},
        {"weighed and out", stocked(0, 5, "weighed"), "Tükendi", L::outOfStock, T::danger},
        {"untracked never out", stocked(0, 5, "piece", false), "Stoksuz", L::plain, T::untracked},
        {"untracked weighed", stocked(-3, 5, "weighed", false), "⚖ Stoksuz", L::plain, T::untracked},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CatalogCardView view = CatalogCardView::of(c.product);
        EXPECT_EQ(view.badge, QString::fromUtf8(c.badge));
        EXPECT_EQ(view.look, c.look);
        EXPECT_EQ(view.badgeTone, c.tone);
        EXPECT_EQ(view.isOutOfStock, c.look == L::outOfStock);
    }
}

TEST(CatalogCardViewTest, CategoryInTurkishUpperCaseAndPriceDecimalsOnlyForAFraction) {
    ProductEntity product = stocked(10, 5);
    // The Turkish capital of "i" is the dotted "İ", which a locale-neutral conversion would turn
    // into "I".
    EXPECT_EQ(CatalogCardView::of(product).category, QStringLiteral("İÇECEK"));
    // Decimals depend on the rounded price: 19.999 rounds to 20.00 and so shows as "₺20", while
    // 12.5 keeps both digits.
    const std::vector<std::tuple<double, const char*, const char*>> prices = {
        {20.0, "piece", "₺20"},        {12.5, "weighed", "₺12,50/kg"}, {1234.0, "piece", "₺1.234"},
        {0.99, "piece", "₺0,99"},      {300.0, "weighed", "₺300/kg"},  {19.999, "piece", "₺20"},
    };
    for (const auto& [price, saleType, text] : prices) {
        product.price = price;
        product.saleType = QString::fromLatin1(saleType);
        EXPECT_EQ(catalogPriceText(product), QString::fromUtf8(text)) << price << saleType;
    }
    // A packet's name wins over a weighed sale type, as at the counter.
    product.name = QStringLiteral("Fındık Paket");
    product.price = 12.5;
    EXPECT_EQ(catalogPriceText(product), QStringLiteral("₺12,50"));
}

TEST(CatalogCardViewTest, ColumnsRoundUpAndTheTextScaleMakesTallerTiles) {
    struct Case {
        int usable;
        double scale;
        CatalogGridGeometry expected;
    };
    // Columns are the usable width divided by 210, rounded up, and the gaps of 10 come off before
    // the split. For 421 that is 3 columns, (421 - 20) / 3 = 133 wide and 133 / 0.78 = 171 high.
    // The scale affects the height alone: 205 * 1.15 / 0.78 = 302. A width of 0 still yields one
    // tile of 1 by 1.
    const std::vector<Case> cases = {
        {420, 1.0, {2, 205, 263}},   // exactly two cells
        {421, 1.0, {3, 133, 171}},   // one pixel more: a third column, compact tiles
        {210, 1.0, {1, 210, 269}},
        {100, 1.0, {1, 100, 128}},
        {1096, 1.0, {6, 174, 223}},
        {420, 0.85, {2, 205, 263}},  // clamped up to 1.0
        {420, 1.15, {2, 205, 302}},
        {420, 2.0, {2, 205, 355}},   // clamped down to 1.35
        {0, 1.0, {1, 1, 1}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CatalogGridGeometry::of(c.usable, c.scale), c.expected) << c.usable << " at " << c.scale;
    }
}

}  // namespace
}  // namespace korvala::testing
