/*
 * Derives the checkout's money figures from the cart's lines, discount and payment splits on each
 * call, so no stored total can go stale when a with-method swaps one part. The figures chain:
 * debtTotal() needs total() and paidTotal(), and total() needs subtotal().
 */
#include "core_next/domain/models/core_checkout_cart.h"

namespace korvala {

MoneyCents CoreCheckoutCart::subtotal() const {
    MoneyCents sum;
    for (const auto& item : items) sum = sum + item.lineTotal();
    return sum;
}

MoneyCents CoreCheckoutCart::total() const {
    const MoneyCents value = subtotal() - generalDiscount;
    return value.value() > 0 ? value : MoneyCents::zero;
}

MoneyCents CoreCheckoutCart::paidTotal() const {
    MoneyCents sum;
    for (const auto& split : paymentSplits) {
        if (split.type != PaymentType::onAccount) sum = sum + split.amount;
    }
    return sum;
}

// What is left after the real payments, so an on-account split stays counted as debt. With a total
// of 800 cents, 500 in cash and 300 on account, paidTotal() is 500 and the debt 300; paying 900
// gives zero, not -100.
MoneyCents CoreCheckoutCart::debtTotal() const {
    const MoneyCents value = total() - paidTotal();
    return value.value() > 0 ? value : MoneyCents::zero;
}

CoreCheckoutCart CoreCheckoutCart::withItems(std::vector<CoreCartItem> value) const {
    CoreCheckoutCart copy = *this;
    copy.items = std::move(value);
    return copy;
}

CoreCheckoutCart CoreCheckoutCart::withSelectedCustomer(std::optional<core_next::CustomerEntity> value) const {
    CoreCheckoutCart copy = *this;
    copy.selectedCustomer = std::move(value);
    return copy;
}

CoreCheckoutCart CoreCheckoutCart::withGeneralDiscount(MoneyCents value) const {
    CoreCheckoutCart copy = *this;
    copy.generalDiscount = value;
    return copy;
}

CoreCheckoutCart CoreCheckoutCart::withPaymentSplits(std::vector<PaymentSplitEntity> value) const {
    CoreCheckoutCart copy = *this;
    copy.paymentSplits = std::move(value);
    return copy;
}

}  // namespace korvala
