/*
 * Passes carts through the adapter that feeds the sales flow notifier and checks both the
 * adapter's result and the notifier's state. Syncing replaces the cart held by the notifier, and
 * executing then submits that cart, so a sync has to come first. Ordinary failures come back as a
 * result with a text and leave the cart in place, while a second sale during a running one and an
 * active maintenance lock are thrown to the caller.
 */
#include "core_next/infrastructure/sales/sales_engine_adapter.h"
#include "infrastructure/migration/cutoff_maintenance_active_exception.h"
#include "sales_test_support.h"

namespace korvala::testing {
namespace {

class SalesEngineAdapterTest : public CoreSalesTest {
protected:
    void SetUp() override {
        CoreSalesTest::SetUp();
        addProduct({QStringLiteral("TEA"), QStringLiteral("Çay"), 1000, 20, 10.0});
        addProduct({QStringLiteral("NUT"), QStringLiteral("Fındık"), 4000, 1, 20.0, QStringLiteral("weighed"), QStringLiteral("kg")});
        // The test keeps its own pointer to the notifier, so it can look at the state the adapter
        // changes and listen to it.
        notifier_ = std::make_shared<CoreSalesFlowNotifier>(std::make_shared<CoreCheckoutUseCase>(database_, uuids_, clock_));
        adapter_ = std::make_unique<SalesEngineAdapter>(notifier_);
    }

    std::shared_ptr<CoreSalesFlowNotifier> notifier_;
    std::unique_ptr<SalesEngineAdapter> adapter_;
};

TEST_F(SalesEngineAdapterTest, CountedLinesMergeOnlyAtTheSamePriceAndWeighedNever) {
    const auto tea = product(QStringLiteral("TEA"));
    const auto nut = product(QStringLiteral("NUT"));
    // Six lines become four. The teas at 1000 merge into one line of 5, the tea at 900 stays
    // apart, the two equal portions of nuts stay separate, and the line of 0 g is dropped.
    adapter_->syncFromCartItems(std::nullopt, MoneyCents::zero,
                                {{tea, 2, MoneyCents(1000), {}, false}, {tea, 3, MoneyCents(1000), {}, false},
                                 {tea, 1, MoneyCents(900), {}, false}, {nut, 250, MoneyCents(4000), {}, true},
                                 {nut, 250, MoneyCents(4000), {}, true}, {nut, 0, MoneyCents(4000), {}, true}},
                                {});
    const auto& items = notifier_->state().items;
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].quantity, 5);
    EXPECT_EQ(items[1].unitPrice, MoneyCents(900));
    EXPECT_TRUE(items[2].isWeighed && items[3].isWeighed);
}

TEST_F(SalesEngineAdapterTest, SuccessEmptiesTheCartAndBuildsTheLegacyMap) {
    // 750 g at 4000 per kilogram is 3000, which the cash covers exactly.
    adapter_->syncFromCartItems(std::nullopt, MoneyCents::zero,
                                {{product(QStringLiteral("NUT")), 750, MoneyCents(4000), {}, true}},
                                {{PaymentType::cash, MoneyCents(3000), {}}});
    // No key is given, so the receipt number serves as the idempotency key and comes back in the
    // result.
    const SalesEngineCheckoutResult result = adapter_->executeCheckout(actorWith(AppRole::cashier), std::nullopt, QStringLiteral("RCP-9"));
    ASSERT_TRUE(result.success);
    EXPECT_EQ(result.idempotencyKey, QStringLiteral("RCP-9"));
    EXPECT_TRUE(notifier_->state().items.empty());
    EXPECT_TRUE(notifier_->state().completedSale);
    EXPECT_FALSE(adapter_->isBusy());

    const Json map = result.toSaleEntityMap(QStringLiteral("user-1"), QStringLiteral("cash"), clock_);
    std::vector<std::string> keys;
    // Collected in iteration order, so the comparison also fixes the sequence of the keys in the
    // map.
    for (auto it = map.begin(); it != map.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "customer_id", "total_amount", "paid_amount", "discount_amount",
                                              "payment_method", "status", "created_at", "items", "idempotency_key",
                                              "is_synced", "created_by"}));
    EXPECT_DOUBLE_EQ(map["items"][0]["quantity"].get<double>(), 0.75);
    EXPECT_EQ(map["items"][0]["unit"], "kg");
    EXPECT_EQ(map["items"][0]["sale_type"], "weighed");
    EXPECT_EQ(map["created_at"], toStd(clock_.now().toLocalIso()));
}

TEST_F(SalesEngineAdapterTest, FailureKeepsTheCartAndReportsTheText) {
    // The payment of 900 matches 1000 less the discount of 100, so the amounts agree and the
    // cashier's missing permission is what stops the sale.
    adapter_->syncFromCartItems(std::nullopt, MoneyCents(100), {{product(QStringLiteral("TEA")), 1, MoneyCents(1000), {}, false}},
                                {{PaymentType::cash, MoneyCents(900), {}}});
    const SalesEngineCheckoutResult result = adapter_->executeCheckout(actorWith(AppRole::cashier), std::nullopt, QStringLiteral("RCP-1"));
    EXPECT_FALSE(result.success);
    EXPECT_FALSE(result.idempotencyKey) << "a failure keeps the caller's key, which was none";
    EXPECT_EQ(result.errorMessage,
              QStringLiteral("AuthorizationException: Yetkisiz işlem: İskonto uygulama. Gerekli izin: applyDiscount, Kullanıcı rolü: cashier"));
    const auto& state = notifier_->state();
    EXPECT_EQ(state.items.size(), 1u);
    EXPECT_EQ(state.generalDiscount, MoneyCents(100));
    EXPECT_FALSE(state.isSubmitting);
    // The screen may read the text from either place, so the state and the result must hold the
    // same one.
    EXPECT_EQ(state.errorMessage, result.errorMessage);

    // Replaces the line and the discount left over from the failed sale. The empty cart then fails
    // with the StateError text, including its "Bad state: " prefix.
    adapter_->syncFromCartItems(std::nullopt, MoneyCents::zero, {}, {});
    EXPECT_EQ(adapter_->executeCheckout(actorWith(AppRole::cashier), QStringLiteral("k"), QStringLiteral("RCP-2")).errorMessage,
              QStringLiteral("Bad state: Sepet boş; satış yapılamaz."));
}

TEST_F(SalesEngineAdapterTest, OneSaleAtATimeAndTheMaintenanceLockPassesThrough) {
    adapter_->syncFromCartItems(std::nullopt, MoneyCents::zero, {{product(QStringLiteral("TEA")), 1, MoneyCents(1000), {}, false}},
                                {{PaymentType::cash, MoneyCents(1000), {}}});
    // A listener sees the submitting state while the checkout runs: a second sale arriving
    // then is refused, and the maintenance lock's refusal raised there must pass through.
    std::optional<QString> secondAttempt;
    auto subscription = notifier_->addListener(
        [&](const CoreSalesFlowState& state) {
            // Limits the listener to one attempt. Later notifications, such as the one for the
            // state after the failure, must neither start another sale nor throw again.
            if (!state.isSubmitting || secondAttempt) return;
            try {
                adapter_->executeCheckout(actorWith(AppRole::cashier), std::nullopt, QStringLiteral("RCP-X"));
                // An empty text would mean that the second sale was let through, which differs
                // from no value, meaning the listener never got that far.
                secondAttempt = QString();
            } catch (const StateError& error) {
                secondAttempt = error.message();
            }
            // Raised from inside the first checkout, while its state is still submitting.
            throw CutoffMaintenanceActiveException(QStringLiteral("Bakım modu"), CutoffMaintenancePhase::locked,
                                                   QStringLiteral("sale"), clock_.now());
        },
        false);
    // Unlike the refusals in the failure test, this exception is not turned into a result with an
    // error text.
    EXPECT_THROW(adapter_->executeCheckout(actorWith(AppRole::cashier), std::nullopt, QStringLiteral("RCP-1")),
                 CutoffMaintenanceActiveException);
    EXPECT_EQ(secondAttempt, QStringLiteral("Şu anda başka bir satış işlemi devam ediyor."));
    // The exception must not leave the adapter locked: neither the busy flag nor the submitting
    // state stays set, and the cart keeps its line for another try.
    EXPECT_FALSE(adapter_->isBusy());
    EXPECT_FALSE(notifier_->state().isSubmitting);
    EXPECT_EQ(notifier_->state().items.size(), 1u);
    EXPECT_EQ(count(QStringLiteral("sales")), 0);
}

}  // namespace
}  // namespace korvala::testing
