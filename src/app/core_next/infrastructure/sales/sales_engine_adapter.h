#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "core_next/infrastructure/sales/core_sales_flow_notifier.h"
#include "core_next/infrastructure/sales/sales_engine_checkout_result.h"

namespace korvala {

// Lets exactly one sale at a time through to the checkout and turns its outcome into a
// result. Errors for which `passThrough` answers true (the cut-over maintenance lock) are
// raised unchanged instead of becoming a failure result.
class SalesEngineAdapter {
public:
    using ErrorFilter = std::function<bool(const std::exception&)>;

    explicit SalesEngineAdapter(std::shared_ptr<CoreSalesFlowNotifier> notifier, ErrorFilter passThrough = {})
        : notifier_(std::move(notifier)), passThrough_(std::move(passThrough)) {}

    // Loads a complete cart; counted lines of one product at one price merge.
    void syncFromCartItems(std::optional<core_next::CustomerEntity> customer, MoneyCents generalDiscount,
                           const std::vector<CoreCartItem>& items, std::vector<PaymentSplitEntity> paymentSplits);

    // Throws StateError("Şu anda başka bir satış işlemi devam ediyor.") while one runs.
    SalesEngineCheckoutResult executeCheckout(const ActorContext& actor, const std::optional<QString>& idempotencyKey,
                                              const QString& receiptNo);

    bool isBusy() const { return isBusy_; }
    const CoreSalesFlowNotifier& notifier() const { return *notifier_; }

private:
    const std::shared_ptr<CoreSalesFlowNotifier> notifier_;
    const ErrorFilter passThrough_;
    bool isBusy_ = false;
};

}  // namespace korvala
