#pragma once

#include <memory>
#include <optional>

#include "core_next/infrastructure/sales/core_sales_flow_notifier.h"
#include "core_next/infrastructure/sales/sales_engine_checkout_result.h"

namespace korvala {

// Lets exactly one sale at a time through to the checkout and turns its outcome into a
// result. The cut-over maintenance lock's refusal is raised unchanged instead.
class SalesEngineAdapter {
public:
    explicit SalesEngineAdapter(std::shared_ptr<CoreSalesFlowNotifier> notifier) : notifier_(std::move(notifier)) {}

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
    bool isBusy_ = false;
};

}  // namespace korvala
