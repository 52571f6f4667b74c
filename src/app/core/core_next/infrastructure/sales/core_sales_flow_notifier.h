#pragma once

#include <memory>
#include <optional>

#include "core_next/domain/models/core_sales_flow_state.h"
#include "core_next/domain/use_cases/core_checkout_use_case.h"
#include "platform/state/state_notifier.h"

namespace korvala {

// Holds the one core cart and hands it to the checkout, one checkout at a time.
class CoreSalesFlowNotifier : public StateNotifier<CoreSalesFlowState> {
public:
    explicit CoreSalesFlowNotifier(std::shared_ptr<const CoreCheckoutUseCase> checkout)
        : StateNotifier(CoreSalesFlowState{}), checkout_(std::move(checkout)) {}

    // Merges into a counted line of the same product at the same price.
    void addProduct(const core_next::ProductEntity& product, std::int64_t quantity, MoneyCents unitPrice);
    // Zero grams or less changes nothing; weighed lines are never merged.
    void addWeighedProduct(const core_next::ProductEntity& product, std::int64_t grams, MoneyCents pricePerKilogram);
    void selectCustomer(std::optional<core_next::CustomerEntity> customer);
    void setGeneralDiscount(MoneyCents discount);
    void setPaymentSplits(std::vector<PaymentSplitEntity> splits);
    void clearCart();

    // On success the cart empties and `completedSale` holds the sale; on an error the cart is
    // kept with the error's text and the same error is raised again. A second call while one
    // runs throws StateError("Satış işlemi zaten devam ediyor.").
    SaleOrderEntity completeCheckout(const ActorContext& actor, const std::optional<QString>& idempotencyKey,
                                     const QString& receiptNo);

private:
    const std::shared_ptr<const CoreCheckoutUseCase> checkout_;
};

// Text of an error as the sales screens show it.
QString engineErrorText(const std::exception& error);

}  // namespace korvala
