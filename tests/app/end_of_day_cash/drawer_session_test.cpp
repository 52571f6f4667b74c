#include "drawer_fixture.h"
#include "infrastructure/network/api_client.h"
#include "infrastructure/repositories/sqlite_user_repository.h"
#include "infrastructure/security/secret_key_source.h"
#include "infrastructure/security/secure_token_storage.h"
#include "infrastructure/services/auth_service.h"
#include "infrastructure/services/telemetry_service.h"
#include "presentation/controllers/app_auth_notifier.h"
#include "presentation/controllers/session_cleanup_coordinator.h"
#include "support/run_task.h"

namespace korvala::testing {
namespace {

// The real sign-in notifier and clean-up coordinator; the cloud is never asked (a closed port).
class DrawerSessionTest : public DrawerTest {
protected:
    void SetUp() override {
        DrawerTest::SetUp();
        keys_ = std::make_unique<KeyFileSecretKeySource>(file(QStringLiteral("secure_storage.key")));
        secrets_ = std::make_unique<SecureTokenStorage>(*preferences_, *keys_);
        telemetry_ = std::make_unique<TelemetryService>(file(QStringLiteral("auth_telemetry.jsonl")));
        users_ = std::make_shared<SqliteUserRepository>(*container().read(dbGatewayProvider));
        api_ = std::make_unique<ApiClient>(QStringLiteral("http://127.0.0.1:9/api/v1"), std::chrono::milliseconds(500));
        auth_ = std::make_shared<AuthService>(*api_, *preferences_, *secrets_, [this] { return users_; }, *telemetry_,
                                              SystemClock::instance(), 1000);
        notifier_ = std::make_shared<AppAuthNotifier>(auth_);
        coordinator_ = std::make_unique<SessionCleanupCoordinator>(container(), *notifier_);
        cleanup_ = registerEndOfDaySessionCleanup(container(), *coordinator_);
    }
    void TearDown() override {
        cleanup_.cancel();
        coordinator_.reset();
        notifier_.reset();
        auth_.reset();
        DrawerTest::TearDown();
    }
    static AuthUser userOf(const QString& id, const QString& company) {
        AuthUser user;
        user.id = id;
        user.name = QStringLiteral("Kasa ") + id;
        user.companyId = company;
        return user;
    }

    std::unique_ptr<KeyFileSecretKeySource> keys_;
    std::unique_ptr<SecureTokenStorage> secrets_;
    std::unique_ptr<TelemetryService> telemetry_;
    std::shared_ptr<SqliteUserRepository> users_;
    std::unique_ptr<ApiClient> api_;
    std::shared_ptr<AuthService> auth_;
    std::shared_ptr<AppAuthNotifier> notifier_;
    std::unique_ptr<SessionCleanupCoordinator> coordinator_;
    ListenerSubscription cleanup_;
};

// A day's report read for one user or company is read again for the next; the same user
// signing in again keeps it.
TEST_P(DrawerSessionTest, EveryDaysReportIsReadAgainForTheNextUser) {
    runTask(notifier_->loginWithUser(userOf(QStringLiteral("u-1"), QStringLiteral("c-1"))));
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
        runTask(notifier_->loginWithUser(step.next));
        EXPECT_EQ(container().exists(endOfDayReportProvider.of(day(9))), step.isKept);
        EXPECT_EQ(container().exists(endOfDayReportProvider.of(day(10))), step.isKept);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, DrawerSessionTest, ::testing::Values(ListBackend::legacy), listBackendName);

}  // namespace
}  // namespace korvala::testing
