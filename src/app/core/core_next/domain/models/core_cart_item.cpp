/*
 * Prices a cart line in whole kuruş and copies it with a new quantity.
 */
#include "core_next/domain/models/core_cart_item.h"

namespace korvala {

MoneyCents CoreCartItem::lineTotal() const {
    const std::int64_t product = quantity * unitPrice.value();
    std::int64_t total = product;
    // 1250 g at 1999 per kilogram: (2 498 750 + 500) / 1000 gives 2499.
    if (isWeighed) total = quantity >= 0 ? (product + 500) / 1000 : (product - 500) / 1000;
    return MoneyCents(total > 0 ? total : 0);
}

CoreCartItem CoreCartItem::copyWith(std::int64_t newQuantity) const {
    CoreCartItem copy = *this;
    copy.quantity = newQuantity;
    copy.discount = MoneyCents::zero;
    return copy;
}

}  // namespace korvala
