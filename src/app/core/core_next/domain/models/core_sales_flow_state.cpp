/*
 * Computes the sales flow's totals from its current parts and builds changed copies of the state.
 * Each with-method copies the whole state and replaces one field, so the submitting flag, error
 * text and completed sale stay as they were unless set by their own call. The totals follow the
 * new parts by themselves.
 */
#include "core_next/domain/models/core_sales_flow_state.h"

namespace korvala {

MoneyCents CoreSalesFlowState::subtotal() const {
    MoneyCents sum;
    for (const auto& item : items) sum = sum + item.lineTotal();
    return sum;
}

MoneyCents CoreSalesFlowState::total() const {
    const MoneyCents value = subtotal() - generalDiscount;
    return value.value() > 0 ? value : MoneyCents::zero;
}

MoneyCents CoreSalesFlowState::paidTotal() const {
    MoneyCents sum;
    for (const auto& split : paymentSplits) {
        if (split.type != PaymentType::onAccount) sum = sum + split.amount;
    }
    return sum;
}

// The total not covered by splits other than on-account, floored at zero. A total of 1000 cents
// with 400 by card and 600 on account leaves a debt of 600.
MoneyCents CoreSalesFlowState::debtTotal() const {
    const MoneyCents value = total() - paidTotal();
    return value.value() > 0 ? value : MoneyCents::zero;
}

CoreSalesFlowState CoreSalesFlowState::withItems(std::vector<CoreCartItem> value) const {
    CoreSalesFlowState copy = *this;
    copy.items = std::move(value);
    return copy;
}

CoreSalesFlowState CoreSalesFlowState::withSelectedCustomer(std::optional<core_next::CustomerEntity> value) const {
    CoreSalesFlowState copy = *this;
    copy.selectedCustomer = std::move(value);
    return copy;
}

CoreSalesFlowState CoreSalesFlowState::withGeneralDiscount(MoneyCents value) const {
    CoreSalesFlowState copy = *this;
    copy.generalDiscount = value;
    return copy;
}

CoreSalesFlowState CoreSalesFlowState::withPaymentSplits(std::vector<PaymentSplitEntity> value) const {
    CoreSalesFlowState copy = *this;
    copy.paymentSplits = std::move(value);
    return copy;
}

CoreSalesFlowState CoreSalesFlowState::withSubmitting(bool value) const {
    CoreSalesFlowState copy = *this;
    copy.isSubmitting = value;
    return copy;
}

// Passing nullopt clears the message; withSubmitting() does not do so, so a new attempt has to
// clear it separately.
CoreSalesFlowState CoreSalesFlowState::withErrorMessage(std::optional<QString> value) const {
    CoreSalesFlowState copy = *this;
    copy.errorMessage = std::move(value);
    return copy;
}

}  // namespace korvala
