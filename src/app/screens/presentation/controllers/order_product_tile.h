#pragma once

#include <QString>

namespace korvala {

struct ProductEntity;
class OrderWizardState;

// What one tile of the order's product grid shows, from the product and the wizard's cart.
// Pure.
struct OrderProductTileView {
    enum class Look { plain, inCart, lowStock, outOfStock };
    enum class BadgeTone { plain, untracked, warning, danger };

    QString category;
    QString name;
    QString price;
    QString badge;
    BadgeTone badgeTone = BadgeTone::plain;
    Look look = Look::plain;
    // The cart's quantity; 0 shows the add mark instead of the stepper.
    double quantity = 0.0;
    QString quantityText;
    bool isOutOfStock = false;

    bool operator==(const OrderProductTileView&) const = default;

    static OrderProductTileView of(const ProductEntity& product, const OrderWizardState& state);
};

}  // namespace korvala
