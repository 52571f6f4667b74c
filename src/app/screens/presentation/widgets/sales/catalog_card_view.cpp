/*
 * Turns a product record into the texts, look and badge of its card, and a pixel width into the
 * columns and tile size of the grid. The stock state is settled first, out before low, and both
 * look and badge follow from it. The geometry works in whole pixels, each step feeding the next:
 * columns from the width, tile width from the columns, height from the tile width.
 */
#include "presentation/widgets/sales/catalog_card_view.h"

#include <algorithm>
#include <cmath>

#include "config/number_formatting.h"
#include "config/turkish_normalization.h"
#include "domain/repositories/product_entity.h"
#include "domain/utils/safe_money.h"

namespace korvala {

double catalogLowStockThreshold(const ProductEntity& product) {
    return product.minStock > 0 ? product.minStock : 5.0;
}

QString catalogPriceText(const ProductEntity& product) {
    // 12.50 is 1250 cents with a remainder of 50, so two decimals; 12.00 leaves 0 and shows none.
    const bool hasFraction = SafeMoney::toCents(product.price) % 100 != 0;
    QString text = NumberFormatting::toTurkishCurrency(product.price, hasFraction ? 2 : 0);
    if (product.isWeighed()) text += QStringLiteral("/kg");
    return text;
}

CatalogCardView CatalogCardView::of(const ProductEntity& product) {
    CatalogCardView view;
    view.category = TurkishNormalization::toTurkishUpperCase(product.category);
    view.name = product.name;
    view.price = catalogPriceText(product);
    const bool isWeighed = product.isWeighed();
    const bool tracksStock = product.trackStock;
    view.isOutOfStock = tracksStock && product.quantity <= 0;
    // The threshold itself counts as low: with a minimum stock of 8, a quantity of 8 is low and
    // 8.5 is not.
    const bool isLow = tracksStock && !view.isOutOfStock && product.quantity <= catalogLowStockThreshold(product);
    view.look = view.isOutOfStock ? CatalogCardLook::outOfStock : isLow ? CatalogCardLook::lowStock : CatalogCardLook::plain;
    view.badgeTone = view.isOutOfStock ? CatalogBadgeTone::danger
                     : isLow           ? CatalogBadgeTone::warning
                     : tracksStock     ? CatalogBadgeTone::accent
                                       : CatalogBadgeTone::untracked;
    const QString stock = NumberFormatting::toTurkishQuantity(product.quantity);
    if (!tracksStock) {
        view.badge = isWeighed ? QStringLiteral("⚖ Stoksuz") : QStringLiteral("Stoksuz");
    } else if (view.isOutOfStock) {
        view.badge = QStringLiteral("Tükendi");
    } else if (isWeighed) {
        // Comes before the low case, so a weighed product that runs low keeps this text; only its
        // look and tone change.
        view.badge = QStringLiteral("⚖ kg");
    } else if (isLow) {
        view.badge = stock + QStringLiteral(" adet");
    } else {
        view.badge = stock;
    }
    return view;
}

namespace {

int tileHeightFor(int tileWidth, double textScale) {
    // A tile 156 wide is 200 high at scale 1.0 and 270 at 1.35, where the growth stops.
    return static_cast<int>(std::lround(tileWidth * std::clamp(textScale, 1.0, 1.35) / 0.78));
}

}  // namespace

CatalogGridGeometry CatalogGridGeometry::of(int usableWidth, double textScale) {
    CatalogGridGeometry geometry;
    const int usable = std::max(1, usableWidth);
    // Rounds up: a width of 900 gives (900 + 209) / 210 = 5 columns, then (900 - 4 * 10) / 5 = 172
    // for a tile.
    geometry.columns = std::max(1, (usable + cellWidth - 1) / cellWidth);
    geometry.tileWidth = std::max(1, (usable - (geometry.columns - 1) * gap) / geometry.columns);
    geometry.tileHeight = tileHeightFor(geometry.tileWidth, textScale);
    return geometry;
}

CatalogGridGeometry CatalogGridGeometry::narrowedBy(int pixels, double textScale) const {
    CatalogGridGeometry narrower = *this;
    narrower.tileWidth = std::max(1, tileWidth - pixels);
    narrower.tileHeight = tileHeightFor(narrower.tileWidth, textScale);
    return narrower;
}

}  // namespace korvala
