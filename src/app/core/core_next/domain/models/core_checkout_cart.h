#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "core_next/domain/models/core_cart_item.h"
#include "core_next/domain/models/customer_entity.h"
#include "core_next/domain/models/sale_order_entity.h"

namespace korvala {

// The lines, customer, discount and payment parts one checkout records, built from the
// counter's cart. Immutable: every change makes a new value.
struct CoreCheckoutCart {
    std::vector<CoreCartItem> items;
    std::optional<core_next::CustomerEntity> selectedCustomer;
    MoneyCents generalDiscount;
    std::vector<PaymentSplitEntity> paymentSplits;

    MoneyCents subtotal() const;
    // Subtotal less the general discount, floored at zero.
    MoneyCents total() const;
    // Every split except on-account.
    MoneyCents paidTotal() const;
    MoneyCents debtTotal() const;

    [[nodiscard]] CoreCheckoutCart withItems(std::vector<CoreCartItem> value) const;
    [[nodiscard]] CoreCheckoutCart withSelectedCustomer(std::optional<core_next::CustomerEntity> value) const;
    [[nodiscard]] CoreCheckoutCart withGeneralDiscount(MoneyCents value) const;
    [[nodiscard]] CoreCheckoutCart withPaymentSplits(std::vector<PaymentSplitEntity> value) const;

    bool operator==(const CoreCheckoutCart&) const = default;
};

}  // namespace korvala
