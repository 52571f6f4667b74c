#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "core_next/domain/auth/actor_context.h"
#include "core_next/domain/models/sale_order_entity.h"
#include "core_next/domain/use_cases/core_checkout_use_case.h"
#include "core_next/domain/use_cases/core_refund_use_case.h"
#include "core_next/infrastructure/database/core_app_database.h"
#include "domain/services/sale_recorder.h"

namespace korvala {

// The counter's sales on the core file: the cart goes to the checkout as it is, the actor is
// always the signed-in user (never what a screen claims), and an engine error reaches the
// caller as the engine raised it. One checkout at a time; main thread only.
class CoreSaleRecorder final : public SaleRecorder {
public:
    CoreSaleRecorder(std::shared_ptr<CoreAppDatabase> database, std::shared_ptr<const CoreCheckoutUseCase> checkout,
                     std::shared_ptr<const CoreRefundUseCase> refunds, std::shared_ptr<const ActorContextSource> actors,
                     const Clock& clock = SystemClock::instance());

    // ArgumentError/StateError for a cart the engine cannot take (before the engine sees it),
    // StateError("Şu anda başka bir satış işlemi devam ediyor.") while one runs, StateError
    // when nobody is signed in; the cut-over lock's refusal and the checkout's errors unchanged.
    RecordedSale record(const SaleCart& cart, const SalePayment& payment, const SaleActor& actor) override;
    void returnItems(const SaleReturn& request, const SaleActor& actor) override;
    // Debts are collected from the customer's page here.
    void recordLaterPayment(const LaterPayment& payment, const SaleActor& actor) override;
    bool takesLaterPaymentsOnTheSale() const override { return false; }
    std::vector<PendingSaleReceipt> pendingReceipts() override;
    void settleReceipt(const QString& saleId) override;

    // The split of a sale's amount due over payment parts, from the payment word and metadata.
    static std::vector<PaymentSplitEntity> buildSalePaymentSplits(const SalePayment& payment, MoneyCents amountDue,
                                                                  const std::optional<core_next::CustomerEntity>& customer);
    // The pay-out channels when the sale's history makes them unambiguous; none otherwise.
    static std::optional<std::vector<RefundPaymentSplit>> buildRefundPaymentDistributions(
        SqliteConnection& connection, const QString& refundMethod, const std::vector<RefundItemRequest>& lines,
        const QString& saleId);
    // The sale as the legacy screens and the receipt read it: lira as decimals, weighed lines in
    // kg, `created_by` the creator's user id ("Kasiyer" when none).
    static Json legacySaleMap(const SaleOrderEntity& sale, const std::optional<QString>& createdBy,
                              const QString& paymentMethod, const std::optional<QString>& idempotencyKey);

    // The signed-in user, or StateError when there is none.
    static ActorContext requireActor(const ActorContextSource& actors);

private:
    const std::shared_ptr<CoreAppDatabase> database_;
    const std::shared_ptr<const CoreCheckoutUseCase> checkout_;
    const std::shared_ptr<const CoreRefundUseCase> refunds_;
    const std::shared_ptr<const ActorContextSource> actors_;
    const Clock& clock_;
    bool isBusy_ = false;
};

}  // namespace korvala
