/*
 * Turns the cart's quantity and product maps into the figures and Turkish texts shown on screen,
 * and checks a quantity typed by hand. A quantity means grams for a weighed product and pieces for
 * any other, so the cart functions branch on isWeighed() before they count, scale or label it. The
 * CartQuantityInput methods work on raw text: errorFor judges it through readWhole, while valueFor
 * parses it separately with another fallback. Nothing here changes the cart.
 */
#include "presentation/widgets/sales/cart_panel_model.h"

#include "config/number_formatting.h"
#include "domain/repositories/product_entity.h"
#include "domain/utils/safe_money.h"

namespace korvala {

std::int64_t cartItemCount(const CartLines<std::int64_t>& quantities, const CartLines<ProductEntity>& products) {
    std::int64_t count = 0;
    for (const auto& [id, quantity] : quantities) {
        const ProductEntity* product = findCartLine(products, id);
        // The && binds tighter than ?:, so a missing product falls to the quantity branch. A line
        // of 750 g plus a line of 3 pieces counts 1 + 3 = 4.
        count += product && product->isWeighed() ? 1 : quantity;
    }
    return count;
}

QString cartQuantityText(const ProductEntity& product, std::int64_t quantity) {
    // Grams as kilograms with three decimals and the decimal comma of every screen.
    if (product.isWeighed()) return NumberFormatting::toTurkishFixed(static_cast<double>(quantity) / 1000.0, 3) + QStringLiteral(" kg");
    return NumberFormatting::toTurkishQuantity(static_cast<double>(quantity));
}

QString cartLineDetailText(const ProductEntity& product, std::int64_t quantity) {
    QString text = NumberFormatting::toTurkishCurrency(product.price);
    if (product.isWeighed()) text += QStringLiteral("/kg");
    return text + QStringLiteral(" × ") + cartQuantityText(product, quantity);
}

QString cartLineTotalText(const ProductEntity& product, std::int64_t quantity) {
    // The kuruş the line charges, so the figure shown is the one paid and printed.
    const std::optional<std::int64_t> cents = cartLineCents(product, quantity);
    if (cents) return NumberFormatting::toTurkishCurrency(SafeMoney::fromCents(*cents));
    // Without a kuruş amount the figure is worked out in floating point: 750 g at 12.50 per kg
    // gives 0.75 × 12.50 = 9.375 before formatting.
    const double amount = static_cast<double>(quantity) / (product.isWeighed() ? 1000.0 : 1.0);
    return NumberFormatting::toTurkishCurrency(product.price * amount);
}

std::int64_t CartQuantityInput::readWhole(const QString& text) {
    bool isNumber = false;
    const qlonglong value = text.trimmed().toLongLong(&isNumber);
    // Empty text, letters, "2,5" and numbers too large for 64 bits all fail to parse and give 0,
    // which errorFor then refuses as below 1.
    return isNumber ? value : 0;
}

std::optional<QString> CartQuantityInput::errorFor(const QString& text) const {
    const std::int64_t value = readWhole(text);
    if (value < 1) return QStringLiteral("En az 1 olmalı");
    // hasStock() must come first, or an unknown stock of 0 would refuse every quantity. With a
    // stock of 2.5, 2 passes and 3 is refused.
    if (hasStock() && static_cast<double>(value) > stock_) {
        return QStringLiteral("Stok yetersiz (max %1)").arg(stockText());
    }
    return std::nullopt;
}

std::int64_t CartQuantityInput::valueFor(const QString& text, std::int64_t current) {
    bool isNumber = false;
    const qlonglong value = text.trimmed().toLongLong(&isNumber);
    // Only unreadable text falls back to the current quantity; a typed "0" does parse and comes
    // back as 0.
    return isNumber ? value : current;
}

QString CartQuantityInput::stockLine() const {
    return hasStock() ? QStringLiteral("Stokta: %1 adet").arg(stockText()) : QStringLiteral("Stok bilgisi yok");
}

QString CartQuantityInput::limitLine() const {
    return hasStock() ? QStringLiteral("Maksimum: ") + stockText() : QString();
}

// The stock as its plain number: 5 for 5.0, 2.5 as it is.
QString CartQuantityInput::stockText() const { return QString::number(stock_, 'g', 15); }

}  // namespace korvala
