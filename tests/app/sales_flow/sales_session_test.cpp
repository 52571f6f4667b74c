/*
 * Signs users in and out through a live notifier and checks when the sales cart is kept and when
 * it is emptied. The fixture ties a sign-in session and a clean-up subscription to the container,
 * and takes them down in a fixed order. Each test step signs in over the user left by the step
 * before, so the order of steps is part of the test.
 */
#include <gtest/gtest.h>

#include "sales_flow_fixture.h"
#include "app/sales_flow/sales_flow_products.h"
#include "support/run_task.h"
#include "support/sign_in_session.h"

namespace korvala::testing {
namespace {

// The real sign-in notifier and clean-up coordinator; the cloud is never asked (a closed port).
class SalesSessionTest : public SalesFlowTest {
protected:
    void SetUp() override {
        SalesFlowTest::SetUp();
        session_ = std::make_unique<SignInSession>(container(), *preferences_, gateway(), path());
        cleanup_ = registerSalesFlowSessionCleanup(container(), *session_->coordinator);
    }
    void TearDown() override {
        // The subscription ends before the coordinator it was registered on goes, and the
        // container is dropped while the session, built from it, still exists.
        cleanup_.cancel();
        session_->coordinator.reset();
        container_.reset();
        session_.reset();
        SalesFlowTest::TearDown();
    }
    static AuthUser userOf(const QString& id, const QString& company) { return SignInSession::userOf(id, company); }
    AppAuthNotifier& notifier() { return *session_->notifier; }

    std::unique_ptr<SignInSession> session_;
    ListenerSubscription cleanup_;
};

TEST_F(SalesSessionTest, TheCartBelongsToOneUserOfOneCompany) {
    struct Step {
        const char* name;
        AuthUser next;
        bool isCartKept;
    };
    const std::vector<Step> steps{
        {"same user, record refreshed", userOf(QStringLiteral("u-1"), QStringLiteral("c-1")), true},
        {"another user", userOf(QStringLiteral("u-2"), QStringLiteral("c-1")), false},
        {"same user, another company", userOf(QStringLiteral("u-2"), QStringLiteral("c-2")), false},
    };
    runTask(notifier().loginWithUser(userOf(QStringLiteral("u-1"), QStringLiteral("c-1"))));
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // A step that kept the cart hands it on; one that emptied it gets a fresh TEA here, so no
        // step starts with an empty cart.
        if (flow().state().cartQuantities.empty()) flow().addToCart(piece(QStringLiteral("TEA"), 12.5));
        settle();
        const std::size_t rows = flowAuditTrail().size();
        AuthUser next = step.next;
        // The changed name makes the record differ even where both ids match.
        next.name += QStringLiteral(" (yeni)");
        runTask(notifier().loginWithUser(next));
        settle();
        EXPECT_EQ(flow().state().cartQuantities.empty(), !step.isCartKept);
        EXPECT_EQ(flowAuditTrail().size(), rows);  // no trace of the clean-up
    }
    flow().addToCart(piece(QStringLiteral("TEA"), 12.5));
    runTask(notifier().logout(QStringLiteral("Çıkış")));
    settle();
    EXPECT_TRUE(flow().state().cartQuantities.empty());
    restart();
    EXPECT_TRUE(flow().state().cartQuantities.empty());
}

}  // namespace
}  // namespace korvala::testing
