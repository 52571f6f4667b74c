/*
 * Loads a whole cart into the notifier and runs its checkout, reporting most failures as a result
 * value instead of an exception. syncFromCartItems has to come before executeCheckout, because the
 * checkout sells whatever cart the notifier holds at that moment.
 */
#include "core_next/infrastructure/sales/sales_engine_adapter.h"

#include "infrastructure/migration/cutoff_maintenance_active_exception.h"

namespace korvala {

void SalesEngineAdapter::syncFromCartItems(std::optional<core_next::CustomerEntity> customer,
                                           MoneyCents generalDiscount, const std::vector<CoreCartItem>& items,
                                           std::vector<PaymentSplitEntity> paymentSplits) {
    // Must come first: addProduct merges into existing lines, so a leftover cart would raise the
    // quantities. It also resets customer, discount and splits, which are therefore set after the
    // lines.
    notifier_->clearCart();
    for (const auto& item : items) {
        if (item.isWeighed) notifier_->addWeighedProduct(item.product, item.quantity, item.unitPrice);
        else notifier_->addProduct(item.product, item.quantity, item.unitPrice);
    }
    notifier_->selectCustomer(std::move(customer));
    notifier_->setGeneralDiscount(generalDiscount);
    notifier_->setPaymentSplits(std::move(paymentSplits));
}

SalesEngineCheckoutResult SalesEngineAdapter::executeCheckout(const ActorContext& actor,
                                                              const std::optional<QString>& idempotencyKey,
                                                              const QString& receiptNo) {
    if (isBusy_) throw StateError(QStringLiteral("Şu anda başka bir satış işlemi devam ediyor."));
    isBusy_ = true;
    // The destructor clears the flag on every way out, including the rethrow below.
    struct BusyReset {
        bool& flag;
        ~BusyReset() { flag = false; }
    } reset{isBusy_};
    try {
        const SaleOrderEntity sale = notifier_->completeCheckout(actor, idempotencyKey, receiptNo);
        SalesEngineCheckoutResult result;
        result.success = true;
        result.saleId = sale.id;
        result.customerId = sale.customerId;
        result.discount = sale.discount;
        result.total = sale.total;
        result.paid = sale.paid;
        result.items = sale.items;
        result.createdAt = sale.createdAt;
        result.idempotencyKey = idempotencyKey.value_or(receiptNo);
        return result;
    } catch (const CutoffMaintenanceActiveException&) {
        // This handler has to precede the general one, which would otherwise turn the refusal into
        // a failed result.
        throw;
    } catch (const std::exception& error) {
        return SalesEngineCheckoutResult::failure(engineErrorText(error), idempotencyKey);
    }
}

}  // namespace korvala
