#pragma once

#include <QString>

#include "config/theme/pos_color_palette.h"

namespace korvala {

struct ProductEntity;

// How a card is drawn by its stock: dimmed and red when out, amber when low.
enum class CatalogCardLook { plain, lowStock, outOfStock };
// The badge's colour: accent, grey for a product without stock keeping, warning, danger.
enum class CatalogBadgeTone { accent, untracked, warning, danger };

// What one product card shows, derived once per product. Pure.
struct CatalogCardView {
    QString category;
    QString name;
    QString badge;
    CatalogBadgeTone badgeTone = CatalogBadgeTone::accent;
    CatalogCardLook look = CatalogCardLook::plain;
    QString price;
    bool isOutOfStock = false;

    bool operator==(const CatalogCardView&) const = default;

    static CatalogCardView of(const ProductEntity& product);
    // The small category line above the name; small type needs the stronger grey.
    static QColor categoryColour(const PosColorPalette& colors) { return colors.textSecondary; }
};

// The stock threshold of the low look: the product's minimum stock when above 0, else 5.
double catalogLowStockThreshold(const ProductEntity& product);
// Two decimals only for a price with a fraction; "/kg" after a weighed one.
QString catalogPriceText(const ProductEntity& product);

// The grid's geometry for a usable width: columns of at most 200 plus a gap of 10, sharing the
// width; height from the text scale (clamped to 1.0–1.35) at a width to height of 0.78 ÷ s.
struct CatalogGridGeometry {
    static constexpr int cellWidth = 210;
    static constexpr int gap = 10;
    static constexpr int padding = 14;
    static constexpr int compactTileWidth = 140;

    int columns = 1;
    int tileWidth = 0;
    int tileHeight = 0;

    bool operator==(const CatalogGridGeometry&) const = default;

    static CatalogGridGeometry of(int usableWidth, double textScale);
    // The same columns with tiles `pixels` narrower, their height following.
    [[nodiscard]] CatalogGridGeometry narrowedBy(int pixels, double textScale) const;
};

}  // namespace korvala
