/*
 * Keeps the cart as one state value and replaces it through setState on each change, so listeners
 * receive complete states. Cart edits copy the current lines, change the copy and publish it.
 * Checkout marks the state as submitting, passes it to the use case, and then publishes either an
 * empty cart with the finished sale or the old cart with an error text.
 */
#include "core_next/infrastructure/sales/core_sales_flow_notifier.h"

#include "core_next/domain/auth/authorization_exception.h"

namespace korvala {

// Casts are tried in order and the first match decides, so a StateError gets its "Bad state: "
// prefix before the general AppError case is reached.
QString engineErrorText(const std::exception& error) {
    if (const auto* denied = dynamic_cast<const AuthorizationException*>(&error)) return denied->toString();
    if (const auto* state = dynamic_cast<const StateError*>(&error)) return QStringLiteral("Bad state: ") + state->message();
    if (const auto* app = dynamic_cast<const AppError*>(&error)) return app->message();
    return QString::fromUtf8(error.what());
}

void CoreSalesFlowNotifier::addProduct(const core_next::ProductEntity& product, std::int64_t quantity,
                                       MoneyCents unitPrice) {
    std::vector<CoreCartItem> items = state().items;
    for (auto& item : items) {
        // The price is part of the match, so the same product at 10.00 and at 12.00 stays on two
        // lines and neither price is lost.
        if (item.product.id == product.id && !item.isWeighed && item.unitPrice == unitPrice) {
            item = item.copyWith(item.quantity + quantity);
            setState(state().withItems(std::move(items)));
            return;
        }
    }
    items.push_back({product, quantity, unitPrice, MoneyCents::zero, false});
    setState(state().withItems(std::move(items)));
}

void CoreSalesFlowNotifier::addWeighedProduct(const core_next::ProductEntity& product, std::int64_t grams,
                                              MoneyCents pricePerKilogram) {
    if (grams <= 0) return;
    std::vector<CoreCartItem> items = state().items;
    items.push_back({product, grams, pricePerKilogram, MoneyCents::zero, true});
    setState(state().withItems(std::move(items)));
}

void CoreSalesFlowNotifier::selectCustomer(std::optional<core_next::CustomerEntity> customer) {
    setState(state().withSelectedCustomer(std::move(customer)));
}

void CoreSalesFlowNotifier::setGeneralDiscount(MoneyCents discount) { setState(state().withGeneralDiscount(discount)); }

void CoreSalesFlowNotifier::setPaymentSplits(std::vector<PaymentSplitEntity> splits) {
    setState(state().withPaymentSplits(std::move(splits)));
}

void CoreSalesFlowNotifier::clearCart() { setState(CoreSalesFlowState{}); }

SaleOrderEntity CoreSalesFlowNotifier::completeCheckout(const ActorContext& actor,
                                                        const std::optional<QString>& idempotencyKey,
                                                        const QString& receiptNo) {
    // Stands outside the try on purpose: inside it, the handler would clear the submitting mark of
    // the checkout that is still running.
    if (state().isSubmitting) throw StateError(QStringLiteral("Satış işlemi zaten devam ediyor."));
    try {
        // Inside the try: a listener that throws must not leave the cart marked as submitting.
        setState(state().withSubmitting(true).withErrorMessage(std::nullopt));
        CheckoutRequest request;
        request.flowState = state();
        request.receiptNo = receiptNo;
        request.idempotencyKey = idempotencyKey;
        request.actor = actor;
        SaleOrderEntity sale = checkout_->execute(request);
        // Starting from a fresh state also resets customer, discount, splits, error text and the
        // submitting mark.
        CoreSalesFlowState done;
        done.completedSale = sale;
        setState(std::move(done));
        return sale;
    } catch (const std::exception& error) {
        setState(state().withSubmitting(false).withErrorMessage(engineErrorText(error)));
        // Rethrows the original object, so callers can still catch it by its own type.
        throw;
    }
}

}  // namespace korvala
