/*
 * Drives the cart's state machine directly and checks its status, checkout key, amounts and audit
 * rows, without recording a sale. A change shows in the state at once, while the audit rows and
 * the saved cart are written when settle() runs the event loop. Amounts are calculated in whole
 * kuruş, and the paid amount and discount follow the cart as it changes. The later tests show
 * which operations a wrong product, an ongoing payment or the maintenance lock stops, and that the
 * cart then stays as it was.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support/lira.h"
#include "app/sales_flow/sales_flow_products.h"
#include "domain/repositories/product_entity.h"
#include "domain/services/service_exceptions.h"
#include "infrastructure/migration/cutoff_maintenance_active_exception.h"
#include "sales_flow_fixture.h"

namespace korvala::testing {
namespace {

using Status = SalesFlowStatus;
// The first id handed out in a test. The last digits count up, so the second checkout in the same
// test ends in 2.
const QString firstKey = QStringLiteral("00000000-0000-4000-8000-000000000001");

class SalesFlowCartTest : public SalesFlowTest {};

// One key has to cover a whole checkout, including a refused payment and the retry, so that a
// repeated submission can be recognised as the same sale. It is dropped on completion or clearing,
// and the next cart gets a new one.
TEST_F(SalesFlowCartTest, OneCheckoutKeepsOneKeyThroughEditsAFailureAndTheRetry) {
    const ProductEntity tea = piece(QStringLiteral("TEA"), 12.5);
    const ProductEntity coffee = piece(QStringLiteral("COF"), 30.0, QStringLiteral("Kahve"));
    struct Step {
        const char* name;
        std::function<void(SalesFlowNotifier&)> run;
        Status status;
        QString key;
    };
    // The steps form one continuous run on the same notifier, so each row depends on the status
    // the row before it left. Lowering the submitting flag keeps a failed payment failed, but
    // turns one still processing into completed.
    const std::vector<Step> steps{
        {"add tea", [&](SalesFlowNotifier& f) { f.addToCart(tea); }, Status::paymentPending, firstKey},
        {"add coffee", [&](SalesFlowNotifier& f) { f.addToCart(coffee); }, Status::paymentPending, firstKey},
        {"remove coffee", [&](SalesFlowNotifier& f) { f.removeFromCart(coffee); }, Status::productsAdded, firstKey},
        {"pay", [](SalesFlowNotifier& f) { f.setSubmitting(true); }, Status::processing, firstKey},
        {"terminal refuses", [](SalesFlowNotifier& f) { f.failPayment(); }, Status::failed, firstKey},
        {"flag down", [](SalesFlowNotifier& f) { f.setSubmitting(false); }, Status::failed, firstKey},
        {"pay again", [](SalesFlowNotifier& f) { f.setSubmitting(true); }, Status::processing, firstKey},
        {"recorded", [](SalesFlowNotifier& f) { f.setSubmitting(false); }, Status::completed, QString()},
        {"cleared", [](SalesFlowNotifier& f) { f.clearCart(); }, Status::idle, QString()},
        {"next sale", [&](SalesFlowNotifier& f) { f.addToCart(tea); }, Status::paymentPending,
         QStringLiteral("00000000-0000-4000-8000-000000000002")},
        {"abandoned", [](SalesFlowNotifier& f) { f.clearCart(); }, Status::idle, QString()},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.run(flow());
        EXPECT_EQ(flow().state().status, step.status);
        EXPECT_EQ(flow().state().idempotencyKey, step.key);
    }
    settle();
    // Eleven steps give 13 rows. Each of the three adds makes two transitions, back to
    // productsAdded and on to paymentPending, and "flag down" makes none.
    const std::vector<QString> expected{
        QStringLiteral("addProduct idle→productsAdded"),
        QStringLiteral("proceedToPayment productsAdded→paymentPending"),
        QStringLiteral("addProduct paymentPending→productsAdded"),
        QStringLiteral("proceedToPayment productsAdded→paymentPending"),
        QStringLiteral("removeProduct paymentPending→productsAdded"),
        QStringLiteral("submitPayment productsAdded→processing"),
        QStringLiteral("failPayment processing→failed"),
        QStringLiteral("submitPayment failed→processing"),
        QStringLiteral("completePayment processing→completed"),
        QStringLiteral("clearCart completed→idle"),
        QStringLiteral("addProduct idle→productsAdded"),
        QStringLiteral("proceedToPayment productsAdded→paymentPending"),
        QStringLiteral("clearCart paymentPending→idle"),
    };
    EXPECT_EQ(flowAuditTrail(), expected);
    const Json metadata = lastFlowAuditMetadata();
    // Read from the state the transition made: the lines go only after it.
    EXPECT_EQ(metadata, Json::parse(R"({"idempotencyKey":"","paymentMethod":"cash","paidAmount":12.5,"total":12.5})"));
}

TEST_F(SalesFlowCartTest, AKeystrokePublishesAtOnceAndWritesOnceAfterwards) {
    flow().addToCart(piece(QStringLiteral("TEA"), 12.5));
    flow().addToCart(piece(QStringLiteral("TEA"), 12.5));
    // Nothing on disk yet: the audit rows and the save wait for the event loop.
    EXPECT_EQ(flow().state().totalCents(), 2500);
    EXPECT_TRUE(flowAuditTrail().empty());
    // Opens the preferences from disk, so it sees what has been saved and not what the notifier
    // holds in memory.
    EXPECT_FALSE(SharedPreferences(preferencesPath()).contains(QStringLiteral("korvala_cart_quantities")));
    settle();
    // Two adds with two transitions each. The audit keeps every transition, whereas the saved cart
    // holds just the final quantities.
    EXPECT_EQ(flowAuditTrail().size(), 4u);
    const Json metadata = lastFlowAuditMetadata();
    EXPECT_EQ(metadata["idempotencyKey"], toStd(firstKey));
    EXPECT_DOUBLE_EQ(metadata["total"].get<double>(), 25.0);
    // Opened again, because the object used for the earlier check was created before the save.
    SharedPreferences stored(preferencesPath());
    EXPECT_EQ(stored.getString(QStringLiteral("korvala_cart_quantities")), QStringLiteral(R"({"TEA":2})"));
    // The paid amount was never entered: it followed the cash total of 2 x 12.5.
    EXPECT_EQ(stored.getInt(QStringLiteral("korvala_cart_paid_amount_cents")), 2500);
    EXPECT_EQ(stored.getString(QStringLiteral("korvala_cart_fsm_status")), QStringLiteral("paymentPending"));
}

TEST_F(SalesFlowCartTest, AmountsOfTheCart) {
    // Subtotal and total are given in kuruş, paid amount and discount in lira, which tl() converts
    // before comparing.
    struct Case {
        const char* name;
        std::function<void(SalesFlowNotifier&)> run;
        std::int64_t subtotalCents;
        std::int64_t totalCents;
        double paidAmount;
        double discountAmount;
    };
    const ProductEntity nuts500 = weighed(QStringLiteral("N500"), 5.00);
    const ProductEntity nuts499 = weighed(QStringLiteral("N499"), 4.99);
    const ProductEntity nuts2199 = weighed(QStringLiteral("N2199"), 21.99);
    const ProductEntity nuts1250 = weighed(QStringLiteral("N1250"), 12.50);
    const ProductEntity five = piece(QStringLiteral("FIVE"), 5.0);
    const ProductEntity odd = piece(QStringLiteral("ODD"), 80.25);
    const ProductEntity tea = piece(QStringLiteral("TEA"), 12.5);
    CustomerEntity customer;
    customer.id = QStringLiteral("C1");
    customer.name = QStringLiteral("Şükrü Öztürk");
    // A weighed line is kuruş per kilogram times grams, divided by 1000 and rounded half up. So
    // 500 x 1 gives 0.5 and becomes 1, 499 x 1 gives 0.499 and becomes 0, and 2199 x 455 gives
    // 1000.545 and becomes 1001.
    const std::vector<Case> cases{
        {"half a kuruş rounds up", [&](auto& f) { f.addMeasuredToCart(nuts500, 1); }, 1, 1, 0.01, 0},
        {"under half rounds down", [&](auto& f) { f.addMeasuredToCart(nuts499, 1); }, 0, 0, 0, 0},
        {"2199 per kg for 455 g", [&](auto& f) { f.addMeasuredToCart(nuts2199, 455); }, 1001, 1001, 10.01, 0},
        {"grams add up on one line",
         [&](auto& f) {
             // The weights merge into 834 g, and 1250 x 834 / 1000 = 1042.5 rounds up to 1043.
             f.addMeasuredToCart(nuts1250, 334);
             f.addMeasuredToCart(nuts1250, 500);
         },
         1043, 1043, 10.43, 0},
        {"card follows the total",
         [&](auto& f) {
             // The method is chosen while the cart is empty, so the paid amount has to be worked
             // out again on each add, from 12.50 to 25.00.
             f.setPaymentMethod(QStringLiteral("card"));
             f.addToCart(tea);
             f.addToCart(tea);
         },
         2500, 2500, 25.0, 0},
        {"debt pays nothing now",
         [&](auto& f) {
             f.addToCart(tea);
             f.selectCustomer(customer);
             f.setPaymentMethod(QStringLiteral("debt"));
         },
         1250, 1250, 0.0, 0},
        // Half of 80.25 is no amount: the first half takes the odd kuruş.
        {"karma halves the total to the kuruş",
         [&](auto& f) {
             // 8025 / 2 is 4012.5, so 40.13 is paid now and 40.12 remains.
             f.addToCart(odd);
             f.setPaymentMethod(QStringLiteral("karma"));
         },
         8025, 8025, 40.13, 0},
        {"the discount shrinks to the subtotal a quantity change leaves",
         [&](auto& f) {
             // Setting a quantity also adds a line that is not there yet. Five pieces make 25.00
             // with 20.00 off; at three pieces the subtotal is 15.00, so the discount drops to
             // 15.00 and nothing is left to pay.
             f.updateQuantity(five, 5);
             f.setDiscount(tl(20.0));
             f.updateQuantity(five, 3);
         },
         1500, 0, 0.0, 15.0},
        {"a negative discount is none",
         [&](auto& f) {
             f.addToCart(tea);
             f.setDiscount(tl(-3.0));
         },
         1250, 1250, 12.5, 0},
        {"a discount above the subtotal is the subtotal",
         [&](auto& f) {
             f.addToCart(tea);
             f.setDiscount(tl(99.0));
         },
         1250, 0, 0.0, 12.5},
        {"deselecting during a debt sale pays cash in full",
         [&](auto& f) {
             // A debt needs someone who owes it, so removing the customer brings the paid amount
             // from 0 back to the full 12.50.
             f.addToCart(tea);
             f.selectCustomer(customer);
             f.setPaymentMethod(QStringLiteral("debt"));
             f.selectCustomer(std::nullopt);
         },
         1250, 1250, 12.5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Resets method and discount along with the lines. The negative discount case depends on
        // this: it expects the full 12.50 although an earlier case had chosen karma.
        flow().clearCart();
        c.run(flow());
        const SalesFlowState& state = flow().state();
        EXPECT_EQ(state.subtotalCents(), c.subtotalCents);
        EXPECT_EQ(state.totalCents(), c.totalCents);
        EXPECT_EQ(state.paidAmount, tl(c.paidAmount));
        EXPECT_EQ(state.discountAmount, tl(c.discountAmount));
    }
}

// Emptying a cart line by line differs from clearCart(): the status returns to idle, but the
// chosen customer and payment method stay for the next item.
TEST_F(SalesFlowCartTest, LinesMoveToTheEndAndAnEmptiedCartKeepsCustomerAndMethod) {
    const ProductEntity tea = piece(QStringLiteral("TEA"), 12.5);
    const ProductEntity coffee = piece(QStringLiteral("COF"), 30.0);
    CustomerEntity customer;
    customer.id = QStringLiteral("C1");
    flow().selectCustomer(customer);
    flow().setPaymentMethod(QStringLiteral("karma"));
    flow().addToCart(tea);
    flow().addToCart(coffee);
    flow().addToCart(tea);
    ASSERT_EQ(flow().state().cartQuantities.size(), 2u);
    // Adding tea again raises its quantity and moves its line behind the coffee, so the product
    // touched last is at the end.
    EXPECT_EQ(flow().state().cartQuantities.back(), std::make_pair(QStringLiteral("TEA"), std::int64_t{2}));
    // Drops the whole line, whereas removeFromCart takes off one piece and removes the line with
    // its last piece.
    flow().deleteFromCart(coffee);
    flow().removeFromCart(tea);
    EXPECT_EQ(flow().state().cartQuantities.front().second, 1);
    flow().removeFromCart(tea);
    const SalesFlowState& state = flow().state();
    EXPECT_TRUE(state.cartQuantities.empty());
    EXPECT_EQ(state.status, Status::idle);
    EXPECT_EQ(state.paymentMethod, QStringLiteral("karma"));
    ASSERT_TRUE(state.selectedCustomer);
    EXPECT_EQ(state.selectedCustomer->id, QStringLiteral("C1"));
}

TEST_F(SalesFlowCartTest, BadInputChangesNothing) {
    const ProductEntity tea = piece(QStringLiteral("TEA"), 12.5);
    // The last argument sets the minimum weight to 50 g, so the case with 49 is one gram short.
    const ProductEntity nuts = weighed(QStringLiteral("NUT"), 120.0, 50);
    // Starts from a cart with one valid line, so the checks can tell an untouched cart from one
    // that was reset.
    flow().addToCart(tea);
    settle();
    const std::size_t rowsBefore = flowAuditTrail().size();
    // In kuruş this is 1e17, which still fits in 64 bits; times 1000 it is 1e20, beyond the limit
    // of about 9.22e18.
    ProductEntity huge = piece(QStringLiteral("HUGE"), 1e15);
    struct Case {
        const char* name;
        std::function<QString()> run;
        QString message;
    };
    auto flowRef = [this]() -> SalesFlowNotifier& { return flow(); };
    const std::vector<Case> cases{
        {"weighed through addToCart",
         [&] { return errorText<StateError>([&] { flowRef().addToCart(nuts); }); },
         QStringLiteral("Tartılı ürün addMeasuredToCart ile eklenmelidir.")},
        {"piece through addMeasuredToCart",
         [&] { return errorText<StateError>([&] { flowRef().addMeasuredToCart(tea, 100); }); },
         QStringLiteral("Yalnız tartılı ürünlere ağırlık eklenebilir.")},
        {"under the minimum weight",
         [&] { return errorText<NamedArgumentError>([&] { flowRef().addMeasuredToCart(nuts, 49); }); },
         QStringLiteral("Minimum ağırlığın altında.")},
        {"a line beyond 64-bit kuruş",
         [&] { return errorText<ArgumentError>([&] { flowRef().updateQuantity(huge, 1000); }); },
         QStringLiteral("Satır tutarı izin verilen sınırı aşıyor.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.run(), c.message);
        const SalesFlowState& state = flow().state();
        EXPECT_EQ(state.cartQuantities.size(), 1u);
        EXPECT_EQ(state.status, Status::paymentPending);
        EXPECT_EQ(state.paidAmount, tl(12.5));
        EXPECT_EQ(state.discountAmount, MoneyCents::zero);
        // Checked without settling first: a refused call must not even schedule a save.
        EXPECT_FALSE(flow().hasPendingWrites());
    }
    EXPECT_EQ(flowAuditTrail().size(), rowsBefore);
}

// Once a payment is being processed, adding and deleting are both refused, so the amount being
// charged cannot drift from the cart.
TEST_F(SalesFlowCartTest, WhilePayingTheCartIsLockedAndTheLockStopsAClear) {
    const ProductEntity tea = piece(QStringLiteral("TEA"), 12.5);
    flow().addToCart(tea);
    flow().setSubmitting(true);
    EXPECT_THAT(errorText<StateError>([&] { flow().addToCart(tea); }).toStdString(),
                ::testing::HasSubstr("from SalesFlowStatus.processing using event SalesFlowEvent.addProduct."));
    // "<no error>" is the text for a call that did not throw, so any other text means the deletion
    // was refused.
    EXPECT_NE(errorText<StateError>([&] { flow().deleteFromCart(tea); }), QStringLiteral("<no error>"));
    EXPECT_EQ(flow().state().cartQuantities.size(), 1u);
    // Leaves processing first, so that the clear below is stopped by the maintenance lock and not
    // by a payment in progress.
    flow().failPayment();
    holdMaintenanceLock();
    EXPECT_THROW(flow().clearCart(), CutoffMaintenanceActiveException);
    // The lock has to be checked before anything is emptied; otherwise a refused clear would still
    // lose the line or the failed status.
    EXPECT_EQ(flow().state().cartQuantities.size(), 1u);
    EXPECT_EQ(flow().state().status, Status::failed);
}

}  // namespace
}  // namespace korvala::testing
