#pragma once

#include <QString>
#include <cstdint>
#include <optional>

#include "presentation/controllers/sales_flow_state.h"

namespace korvala {

// What the cart badge counts: one per weighed line, the pieces of every other line (a line
// whose product is missing counts its number as pieces).
std::int64_t cartItemCount(const CartLines<std::int64_t>& quantities, const CartLines<ProductEntity>& products);

// "0.750 kg" for a weighed line's grams, the Turkish quantity text for pieces.
QString cartQuantityText(const ProductEntity& product, std::int64_t quantity);
// "₺12,50/kg × 0.750 kg": the unit price, the weighed mark, the quantity.
QString cartLineDetailText(const ProductEntity& product, std::int64_t quantity);
// The line's amount as shown; display only, the sale's money comes from the flow's kuruş.
QString cartLineTotalText(const ProductEntity& product, std::int64_t quantity);

// The typed quantity of a counted line, checked against the product's stock. A stock of 0 or
// less means unknown, so there is no upper limit then.
class CartQuantityInput {
public:
    explicit CartQuantityInput(double stock) : stock_(stock) {}

    // Text that is not a whole number reads as 0.
    static std::int64_t readWhole(const QString& text);
    // None when the text may be applied.
    std::optional<QString> errorFor(const QString& text) const;
    // What "Güncelle" sends: the typed number, or the line's own when the text does not read.
    static std::int64_t valueFor(const QString& text, std::int64_t current);

    bool hasStock() const { return stock_ > 0; }
    // "Stokta: 5 adet" or "Stok bilgisi yok".
    QString stockLine() const;
    // "Maksimum: 5", or empty without a known stock.
    QString limitLine() const;

private:
    QString stockText() const;

    const double stock_;
};

}  // namespace korvala
