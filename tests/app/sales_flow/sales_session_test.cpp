#include <gtest/gtest.h>

#include "infrastructure/network/api_client.h"
#include "infrastructure/repositories/sqlite_user_repository.h"
#include "infrastructure/security/secret_key_source.h"
#include "infrastructure/security/secure_token_storage.h"
#include "infrastructure/services/auth_service.h"
#include "infrastructure/services/telemetry_service.h"
#include "presentation/controllers/app_auth_notifier.h"
#include "presentation/controllers/session_cleanup_coordinator.h"
#include "sales_flow_fixture.h"
#include "support/run_task.h"

namespace korvala::testing {
namespace {

// The real sign-in notifier and clean-up coordinator; the cloud is never asked (a closed port).
class SalesSessionTest : public SalesFlowTest {
protected:
    void SetUp() override {
        SalesFlowTest::SetUp();
        keys_ = std::make_unique<KeyFileSecretKeySource>(file(QStringLiteral("secure_storage.key")));
        secrets_ = std::make_unique<SecureTokenStorage>(*preferences_, *keys_);
        telemetry_ = std::make_unique<TelemetryService>(file(QStringLiteral("telemetry.jsonl")));
        users_ = std::make_shared<SqliteUserRepository>(gateway());
        api_ = std::make_unique<ApiClient>(QStringLiteral("http://127.0.0.1:9/api/v1"), std::chrono::milliseconds(500));
        auth_ = std::make_shared<AuthService>(*api_, *preferences_, *secrets_, [this] { return users_; }, *telemetry_,
                                              SystemClock::instance(), 1000);
        notifier_ = std::make_shared<AppAuthNotifier>(auth_);
        coordinator_ = std::make_unique<SessionCleanupCoordinator>(container(), *notifier_);
        cleanup_ = registerSalesFlowSessionCleanup(container(), *coordinator_);
    }
    void TearDown() override {
        cleanup_.cancel();
        coordinator_.reset();
        container_.reset();
        notifier_.reset();
        auth_.reset();
        SalesFlowTest::TearDown();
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
    runTask(notifier_->loginWithUser(userOf(QStringLiteral("u-1"), QStringLiteral("c-1"))));
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        if (flow().state().cartQuantities.empty()) flow().addToCart(piece(QStringLiteral("TEA"), 12.5));
        settle();
        const std::size_t rows = flowAuditTrail().size();
        AuthUser next = step.next;
        next.name += QStringLiteral(" (yeni)");
        runTask(notifier_->loginWithUser(next));
        settle();
        EXPECT_EQ(flow().state().cartQuantities.empty(), !step.isCartKept);
        EXPECT_EQ(flowAuditTrail().size(), rows);  // no trace of the clean-up
    }
    flow().addToCart(piece(QStringLiteral("TEA"), 12.5));
    runTask(notifier_->logout(QStringLiteral("Çıkış")));
    settle();
    EXPECT_TRUE(flow().state().cartQuantities.empty());
    restart();
    EXPECT_TRUE(flow().state().cartQuantities.empty());
}

}  // namespace
}  // namespace korvala::testing
