/*
 * Checks what a cart looks like after the program stops and starts again on the same preferences
 * file. Each test changes or writes a cart, drops or sets aside the container, and lets the next
 * flow() call build a new one that restores from disk. What has reached the file by then decides
 * the result, so settle() before a restart, or its absence, is part of what a test states.
 */
#include <gtest/gtest.h>

#include "sales_flow_fixture.h"

#include "app/sales_flow/sales_flow_products.h"
#include "domain/repositories/product_entity.h"

namespace korvala::testing {
namespace {

using Status = SalesFlowStatus;

class SalesFlowRestoreTest : public SalesFlowTest {
protected:
    // Writes through a separate preferences object, then replaces preferences_ with one freshly
    // read from the file. A container that already exists keeps the old object, so callers reset
    // it first.
    void writeRaw(const Json& values) {
        SharedPreferences raw(preferencesPath());
        ASSERT_TRUE(raw.update(values));
        preferences_ = std::make_shared<SharedPreferences>(preferencesPath());
    }
};

TEST_F(SalesFlowRestoreTest, ACartStoppedMidPaymentPaysAgainUnderItsKey) {
    flow().addToCart(piece(QStringLiteral("TEA"), 12.5));
    flow().setSubmitting(true);
    const QString key = flow().state().idempotencyKey;
    ASSERT_FALSE(key.isEmpty());
    // No settle() comes before this: the cart and its key must already be on disk when
    // setSubmitting(true) returns, or a payment cut off here would come back without its key.
    restartWithoutFlush();

    const SalesFlowState& restored = flow().state();
    EXPECT_EQ(restored.status, Status::failed);
    EXPECT_EQ(restored.idempotencyKey, key);
    EXPECT_FALSE(restored.isSubmitting);
    EXPECT_EQ(restored.totalCents(), 1250);
    // A failed cart may be submitted again, and it must keep the restored key instead of drawing a
    // new one, so both attempts count as the same payment.
    flow().setSubmitting(true);
    EXPECT_EQ(flow().state().status, Status::processing);
    EXPECT_EQ(flow().state().idempotencyKey, key);
}

TEST_F(SalesFlowRestoreTest, RestoresWhatIsReadableOfADamagedStore) {
    const Json tea = piece(QStringLiteral("TEA"), 12.5).toMap();
    struct Case {
        const char* name;
        Json stored;
        std::size_t lines;
        Status status;
        std::int64_t totalCents;
    };
    // Amounts follow from the lines that survive: "3" is read as a number, so 3 × 12.50 gives
    // 3750, while the list under BAD and the zero quantity are dropped. Without any line the cart
    // is idle, whatever status, payment or customer was stored.
    const std::vector<Case> cases{
        {"quantities not JSON", {{"korvala_cart_quantities", "{nope"}, {"korvala_cart_fsm_status", "failed"}}, 0,
         Status::idle, 0},
        {"products not JSON, no status: lines without amounts, idle",
         {{"korvala_cart_quantities", R"({"TEA":2})"}, {"korvala_cart_products", "[["}}, 1, Status::idle, 0},
        {"unknown status",
         {{"korvala_cart_quantities", R"({"TEA":2})"},
          {"korvala_cart_products", toStd(dumpJson(Json{{"TEA", tea}}))},
          {"korvala_cart_fsm_status", "checkoutV0"}},
         1, Status::paymentPending, 2500},
        {"wrong types under the keys",
         {{"korvala_cart_quantities", R"({"TEA":"3","BAD":[1],"ZERO":0})"},
          {"korvala_cart_products", toStd(dumpJson(Json{{"TEA", tea}, {"BAD", 7}}))},
          {"korvala_cart_paid_amount", "many"},
          {"korvala_cart_customer", "{\"id\":"},
          {"korvala_cart_fsm_status", "completed"}},
         1, Status::completed, 3750},
        {"amounts and a customer but no lines",
         {{"korvala_cart_paid_amount", 40.0}, {"korvala_cart_fsm_status", "paymentPending"},
          {"korvala_cart_customer", R"({"id":"C1","name":"Ali"})"}},
         0, Status::idle, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        container_.reset();
        SharedPreferences(preferencesPath()).clear();
        writeRaw(c.stored);
        EXPECT_EQ(flow().state().cartQuantities.size(), c.lines);
        EXPECT_EQ(flow().state().status, c.status);
        EXPECT_EQ(flow().state().totalCents(), c.totalCents);
    }
}

TEST_F(SalesFlowRestoreTest, ACompletedCartComesBackWithoutKeySoItCannotPayTwice) {
    flow().addToCart(piece(QStringLiteral("TEA"), 12.5));
    flow().setSubmitting(true);
    flow().setSubmitting(false);
    // Lets the completed state reach the file; before that the file may still hold the payment in
    // progress, which would restore as failed with its key.
    settle();
    restartWithoutFlush();
    EXPECT_EQ(flow().state().status, Status::completed);
    EXPECT_TRUE(flow().state().idempotencyKey.isEmpty());
    EXPECT_THROW(flow().setSubmitting(true), StateError);
}

TEST_F(SalesFlowRestoreTest, AClearedCartStaysClearedAfterARestart) {
    struct Case {
        const char* name;
        std::function<void()> before;
        std::function<void()> clear;
        std::function<void()> restart;
    };
    const ProductEntity tea = piece(QStringLiteral("TEA"), 12.5);
    const std::vector<Case> cases{
        {"cleared, written, killed", [] {}, [this] { flow().clearCart(); }, [this] {
             settle();
             restartWithoutFlush();
         }},
        {"a save still queued when cleared",
         [&] {
             // Settling first leaves the second addToCart as the one save still waiting when the
             // cart is cleared. That older save must not bring the line back.
             settle();
             flow().addToCart(tea);  // queued, not yet written
         },
         [this] { flow().clearCart(); }, [this] { restart(); }},
        {"session change", [] {}, [this] { flow().clearForSessionChange(); }, [this] {
             settle();
             restartWithoutFlush();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        flow().addToCart(tea);
        settle();
        c.before();
        // Counted after before() and ahead of the clearing, so a row added later can come from
        // nothing but the clearing or the restart.
        const std::size_t rows = flowAuditTrail().size();
        c.clear();
        // Must match the case's name above exactly, or the audit check is skipped without notice.
        const bool isSessionChange = std::string(c.name) == "session change";
        c.restart();
        EXPECT_TRUE(flow().state().cartQuantities.empty());
        EXPECT_EQ(flow().state().status, Status::idle);
        if (isSessionChange) {
            EXPECT_EQ(flowAuditTrail().size(), rows);  // no trace of the clean-up
        }
        // Gives the next case a new container that starts from the cleared cart.
        restart();
    }
}

}  // namespace
}  // namespace korvala::testing
