#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "core_next/domain/models/core_cart_item.h"
#include "core_next/domain/models/customer_entity.h"
#include "core_next/domain/models/sale_order_entity.h"

namespace korvala {

// The core cart as the checkout reads it. Immutable: every change makes a new value, and
// `completedSale` is carried over by every with-method.
struct CoreSalesFlowState {
    std::vector<CoreCartItem> items;
    std::optional<core_next::CustomerEntity> selectedCustomer;
    MoneyCents generalDiscount;
    std::vector<PaymentSplitEntity> paymentSplits;
    bool isSubmitting = false;
    std::optional<SaleOrderEntity> completedSale;
    std::optional<QString> errorMessage;

    MoneyCents subtotal() const;
    // Subtotal less the general discount, floored at zero.
    MoneyCents total() const;
    // Every split except on-account.
    MoneyCents paidTotal() const;
    MoneyCents debtTotal() const;

    [[nodiscard]] CoreSalesFlowState withItems(std::vector<CoreCartItem> value) const;
    [[nodiscard]] CoreSalesFlowState withSelectedCustomer(std::optional<core_next::CustomerEntity> value) const;
    [[nodiscard]] CoreSalesFlowState withGeneralDiscount(MoneyCents value) const;
    [[nodiscard]] CoreSalesFlowState withPaymentSplits(std::vector<PaymentSplitEntity> value) const;
    [[nodiscard]] CoreSalesFlowState withSubmitting(bool value) const;
    [[nodiscard]] CoreSalesFlowState withErrorMessage(std::optional<QString> value) const;

    bool operator==(const CoreSalesFlowState&) const = default;
};

}  // namespace korvala
