#include "drawer_fixture.h"
#include "support/run_task.h"
#include "support/sign_in_session.h"

namespace korvala::testing {
namespace {

// The real sign-in notifier and clean-up coordinator; the cloud is never asked (a closed port).
class DrawerSessionTest : public DrawerTest {
protected:
    void SetUp() override {
        DrawerTest::SetUp();
        session_ = std::make_unique<SignInSession>(container(), *preferences_, *container().read(dbGatewayProvider), path());
        cleanup_ = registerEndOfDaySessionCleanup(container(), *session_->coordinator);
    }
    void TearDown() override {
        cleanup_.cancel();
        session_->coordinator.reset();
        session_.reset();
        DrawerTest::TearDown();
    }
    static AuthUser userOf(const QString& id, const QString& company) { return SignInSession::userOf(id, company); }
    AppAuthNotifier& notifier() { return *session_->notifier; }

    std::unique_ptr<SignInSession> session_;
    ListenerSubscription cleanup_;
};

// A day's report read for one user or company is read again for the next; the same user
// signing in again keeps it.
TEST_P(DrawerSessionTest, EveryDaysReportIsReadAgainForTheNextUser) {
    runTask(notifier().loginWithUser(userOf(QStringLiteral("u-1"), QStringLiteral("c-1"))));
    report(day(9));
    report(day(10));
    struct Step {
        const char* name;
        AuthUser next;
        bool isKept;
    };
    const std::vector<Step> steps{
        {"same user again", userOf(QStringLiteral("u-1"), QStringLiteral("c-1")), true},
        {"another user", userOf(QStringLiteral("u-2"), QStringLiteral("c-1")), false},
        {"another company", userOf(QStringLiteral("u-2"), QStringLiteral("c-2")), false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        report(day(9));
        report(day(10));
        runTask(notifier().loginWithUser(step.next));
        EXPECT_EQ(container().exists(endOfDayReportProvider.of(day(9))), step.isKept);
        EXPECT_EQ(container().exists(endOfDayReportProvider.of(day(10))), step.isKept);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, DrawerSessionTest, ::testing::Values(ListBackend::legacy), listBackendName);

}  // namespace
}  // namespace korvala::testing
