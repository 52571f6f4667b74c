/*
 * Builds the texts, badge and look of one grid tile from a product and the wizard's state. Badge
 * and look are chosen separately: the badge depends on stock alone, while a quantity in the cart
 * overrides the stock's look.
 */
#include "presentation/controllers/order_product_tile.h"

#include "config/number_formatting.h"
#include "domain/repositories/product_entity.h"
#include "presentation/controllers/order_wizard_state.h"

namespace korvala {

OrderProductTileView OrderProductTileView::of(const ProductEntity& product, const OrderWizardState& state) {
    OrderProductTileView view;
    // Locale-free upper case: "i" becomes "I", as the tiles of every shop show it.
    view.category = product.category.toUpper();
    view.name = product.name;
    view.price = NumberFormatting::toTurkishCurrency(product.price);
    view.quantity = state.quantityOf(product.id);
    view.quantityText = OrderWizardState::formatQuantity(view.quantity);
    const double stock = state.effectiveOrderStock(product);
    view.isOutOfStock = product.trackStock && stock <= 0.0;
    // The limit itself counts as low: with minStock 5, a stock of 5 is low, 5.5 is not, and 0 is
    // out of stock instead.
    const bool isLow = product.trackStock && !view.isOutOfStock && stock <= product.minStock;
    // The badge prints the product's own quantity, while the comparisons above use the state's
    // effective stock.
    const QString own = NumberFormatting::toTurkishQuantity(product.quantity);
    if (!product.trackStock) {
        view.badge = QStringLiteral("Stoksuz");
        view.badgeTone = BadgeTone::untracked;
    } else if (view.isOutOfStock) {
        view.badge = QStringLiteral("Tükendi");
        view.badgeTone = BadgeTone::danger;
    } else if (isLow) {
        view.badge = own + QLatin1Char(' ') + product.unit;
        view.badgeTone = BadgeTone::warning;
    } else {
        view.badge = own;
    }
    if (view.quantity > 0.0) {
        view.look = Look::inCart;
    } else if (view.isOutOfStock) {
        view.look = Look::outOfStock;
    } else if (isLow) {
        view.look = Look::lowStock;
    }
    return view;
}

}  // namespace korvala
