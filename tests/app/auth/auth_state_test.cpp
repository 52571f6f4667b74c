#include <gtest/gtest.h>

#include "auth_fixture.h"
#include "core_next/domain/auth/actor_context.h"
#include "platform/state/provider_container.h"
#include "presentation/controllers/session_cleanup_coordinator.h"
#include "providers/auth_providers.h"
#include "providers/core_next_providers.h"
#include "providers/network_providers.h"
#include "providers/shared_preferences_providers.h"

namespace korvala {
namespace {

using testing::kPassword;
using testing::runTask;

template <class T>
std::shared_ptr<T> borrowed(T& value) {
    return std::shared_ptr<T>(&value, [](T*) {});
}

QString describe(const AppState<AuthUser>& state) {
    return state.when([] { return QStringLiteral("loading"); },
                      [](const AuthUser& user) { return QStringLiteral("success:") + user.id; },
                      [](const AppException& error) { return QStringLiteral("error:") + error.message(); });
}

// A user read once per build, to see when the clean-up invalidates it.
int perUserBuilds = 0;
const Provider<const int> perUserListProvider{QStringLiteral("perUserListProvider"), [](Ref&) {
                                                  return std::make_shared<const int>(++perUserBuilds);
                                              }};

class AuthStateTest : public testing::AuthTest {
protected:
    void SetUp() override {
        AuthTest::SetUp();
        cloud_.addAccount(cloudUser(), kPassword);
        cloud_.addAccount(cloudUser(QStringLiteral("u-2"), QStringLiteral("ikinci@example.test"), QStringLiteral("cashier")),
                          kPassword);
        container_ = std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{
            apiClientProvider.overrideWithValue(borrowed(*api_)),
            sharedPreferencesProvider.overrideWithValue(borrowed(*preferences_)),
            secureTokenStorageProvider.overrideWithValue(borrowed(*secrets_)),
            authUserRepositoryProvider.overrideWithValue(users_),
            authServiceProvider.overrideWithValue(borrowed(*auth_)),
        });
        notifier_ = container_->read(authNotifierProvider.notifier);
        subscription_ = notifier_->addListener([this](const AppState<AuthUser>& state) { events_ << describe(state); }, false);
    }
    void TearDown() override {
        subscription_.cancel();
        notifier_.reset();
        container_.reset();
        AuthTest::TearDown();
    }

    QStringList takeEvents() { return std::exchange(events_, {}); }

    std::unique_ptr<ProviderContainer> container_;
    std::shared_ptr<AppAuthNotifier> notifier_;
    ListenerSubscription subscription_;
    QStringList events_;
};

TEST_F(AuthStateTest, SignInAndOutAsAnEventLogAndNothingEverThrows) {
    EXPECT_EQ(describe(notifier_->state()), "error:No stored user found");

    runTask(notifier_->login(QStringLiteral("kasa@example.test"), QStringLiteral("yanlis-parola")));
    runTask(notifier_->login(QStringLiteral("  "), kPassword));
    runTask(notifier_->login(QStringLiteral("kasa@example.test"), kPassword, false));
    runTask(notifier_->logout(QStringLiteral("Çıkış yapıldı.")));
    EXPECT_EQ(takeEvents(), (QStringList{"loading", "error:E-posta veya şifre hatalı.", "loading",
                                         "error:Kullanıcı adı ve şifre boş olamaz.", "loading", "success:u-1",
                                         "error:Çıkış yapıldı."}));
    EXPECT_EQ(notifier_->getLastLogoutCode(), "MANUAL_LOGOUT");
    EXPECT_FALSE(notifier_->isRememberMeEnabled());
    EXPECT_EQ(notifier_->getRememberedPassword(), std::nullopt);

    // Remember-me by default; a sign-in forgets the last logout reason.
    runTask(notifier_->login(QStringLiteral("kasa@example.test"), kPassword));
    EXPECT_EQ(notifier_->getRememberedPassword(), kPassword);
    EXPECT_EQ(notifier_->getRememberedUsername(), "kasa@example.test");
    EXPECT_EQ(notifier_->getLastLogoutCode(), std::nullopt);
    EXPECT_EQ(notifier_->getLogoutHistory().size(), 1u);

    // checkAuth reads the stored user again.
    takeEvents();
    notifier_->checkAuth();
    EXPECT_EQ(takeEvents(), (QStringList{"loading", "success:u-1"}));

    // A sign-out whose revoke cannot reach anyone still signs out, quietly.
    const std::unique_ptr<ApiClient> offline = offlineClient();
    const std::unique_ptr<AuthService> offlineAuth = makeService(*offline);
    AppAuthNotifier offlineNotifier(borrowed(*offlineAuth));
    ASSERT_TRUE(offlineNotifier.currentUser());
    EXPECT_NO_THROW(runTask(offlineNotifier.logout(QStringLiteral("Çıkış"))));
    EXPECT_EQ(describe(offlineNotifier.state()), "error:Çıkış");
}

TEST_F(AuthStateTest, DerivedProvidersAndTheActorFollowTheSession) {
    EXPECT_EQ(container_->read(currentUserProvider), nullptr);
    EXPECT_FALSE(*container_->read(isAuthenticatedProvider));
    EXPECT_EQ(container_->read(authProvider)->accessToken, std::nullopt);
    EXPECT_FALSE(container_->read(pendingAuthPostFlowGateProvider.state) && *container_->read(pendingAuthPostFlowGateProvider.state));
    const std::shared_ptr<ActorContextSource> actors = container_->read(actorContextSourceProvider);
    EXPECT_EQ(actors->currentActor(), std::nullopt);

    runTask(notifier_->login(QStringLiteral("kasa@example.test"), kPassword));
    ASSERT_TRUE(container_->read(currentUserProvider));
    EXPECT_EQ(container_->read(currentUserProvider)->id, "u-1");
    EXPECT_TRUE(*container_->read(isAuthenticatedProvider));
    EXPECT_EQ(container_->read(authProvider)->accessToken, api_->jwtToken());
    EXPECT_EQ(actors->currentActor(), (ActorContext{QStringLiteral("u-1"), AppRole::manager, QStringLiteral("Kasa Bir")}));

    runTask(notifier_->logout(QStringLiteral("Çıkış")));
    EXPECT_EQ(container_->read(currentUserProvider), nullptr);
    EXPECT_FALSE(*container_->read(isAuthenticatedProvider));
    EXPECT_EQ(container_->read(authProvider)->accessToken, std::nullopt);
    EXPECT_EQ(actors->currentActor(), std::nullopt);
}

TEST_F(AuthStateTest, CleanUpsRunOncePerSignOutAndPerUserOrCompanyChange) {
    const std::shared_ptr<SessionCleanupCoordinator> cleanup = container_->read(sessionCleanupCoordinatorProvider);
    QStringList ran;
    const ListenerSubscription realtime = cleanup->registerCleanup(QStringLiteral("realtime"), [&] { ran << "realtime"; });
    ListenerSubscription cart = cleanup->registerCleanup(QStringLiteral("cart"), [&] { ran << "cart"; });
    const ListenerSubscription failing =
        cleanup->registerCleanup(QStringLiteral("failing"), [] { throw StateError(QStringLiteral("boom")); });
    cleanup->registerPerUserProvider(perUserListProvider);
    const auto runs = [&] { return cleanup->completedRuns(); };
    const auto listBuilt = [&] { return container_->exists(perUserListProvider); };

    container_->read(perUserListProvider);
    runTask(notifier_->login(QStringLiteral("kasa@example.test"), kPassword));  // first sign-in: nothing to end
    EXPECT_EQ(runs(), 0);
    runTask(notifier_->login(QStringLiteral("kasa@example.test"), kPassword));  // same user again
    EXPECT_EQ(runs(), 0);
    EXPECT_TRUE(listBuilt());

    runTask(notifier_->login(QStringLiteral("ikinci@example.test"), kPassword));  // another user
    EXPECT_EQ(runs(), 1);
    EXPECT_EQ(ran, (QStringList{"realtime", "cart"}));
    EXPECT_FALSE(listBuilt());

    AuthUser otherCompany = *notifier_->currentUser();
    otherCompany.companyId = QStringLiteral("company-2");
    runTask(notifier_->loginWithUser(otherCompany));  // same user, another company
    EXPECT_EQ(runs(), 2);
    runTask(notifier_->loginWithUser(otherCompany));
    EXPECT_EQ(runs(), 2);

    cart.cancel();
    container_->read(perUserListProvider);
    runTask(notifier_->logout(QStringLiteral("Çıkış")));
    EXPECT_EQ(runs(), 3);
    EXPECT_EQ(ran, (QStringList{"realtime", "cart", "realtime", "cart", "realtime"}));
    EXPECT_FALSE(listBuilt());

    // Signed out, a failed sign-in and a second sign-out end nothing more.
    runTask(notifier_->login(QStringLiteral("kasa@example.test"), QStringLiteral("yanlis-parola")));
    runTask(notifier_->logout(QStringLiteral("Çıkış")));
    EXPECT_EQ(runs(), 3);

    // A session the cloud ends counts once too.
    auth_->initialize();
    runTask(notifier_->login(QStringLiteral("kasa@example.test"), kPassword));
    EXPECT_EQ(runs(), 3);
    cloud_.expireToken(*auth_->getJwtToken());
    cloud_.failRefreshWith(401);
    testing::failureOf(api_->get(QStringLiteral("/company")));
    EXPECT_EQ(runs(), 4);
    EXPECT_EQ(container_->read(currentUserProvider), nullptr);
}

TEST_F(AuthStateTest, TheStartUpStepHooksTheClientAndChecksQuietly) {
    runTask(auth_->login(QStringLiteral("kasa@example.test"), kPassword));
    const QString token = *auth_->getJwtToken();
    api_->setJwtToken(std::nullopt);
    clock_.set(clock_.now().plusMilliseconds(3600 * 1000));

    runTask(bootstrapAuthSession(*container_));
    EXPECT_EQ(api_->jwtToken(), token);
    EXPECT_TRUE(container_->exists(sessionCleanupCoordinatorProvider));
    EXPECT_EQ(preferences_->getString(AuthService::verifiedAtPrefix + "u-1"), clock_.now().toUtcIso());

    // Unreachable cloud: the step ends quietly and the stored sign-in stays.
    const std::unique_ptr<ApiClient> offline = offlineClient();
    ProviderContainer offlineContainer({apiClientProvider.overrideWithValue(borrowed(*offline)),
                                        sharedPreferencesProvider.overrideWithValue(borrowed(*preferences_)),
                                        secureTokenStorageProvider.overrideWithValue(borrowed(*secrets_)),
                                        authUserRepositoryProvider.overrideWithValue(users_)});
    EXPECT_NO_THROW(runTask(bootstrapAuthSession(offlineContainer)));
    EXPECT_TRUE(offlineContainer.read(currentUserProvider));
}

TEST_F(AuthStateTest, TheStartUpCheckAndItsServiceOutliveTheirContainerSafely) {
    runTask(auth_->login(QStringLiteral("kasa@example.test"), kPassword));
    // The cloud answers slowly, and says the account was closed.
    testing::ScriptedResponse closed = testing::ScriptedResponse::json(200, R"({"id": "u-1", "is_active": false})");
    closed.delay = std::chrono::milliseconds(300);
    cloud_.server().script("GET", QStringLiteral("/api/v1/users/me"), closed);
    auto container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{
        apiClientProvider.overrideWithValue(borrowed(*api_)),
        sharedPreferencesProvider.overrideWithValue(borrowed(*preferences_)),
        secureTokenStorageProvider.overrideWithValue(borrowed(*secrets_)),
        authUserRepositoryProvider.overrideWithValue(users_)});
    const std::shared_ptr<AuthService> kept = container->read(authServiceProvider);

    // A retry or a quit ends the container while the answer is on its way.
    QCoro::Task<> check = bootstrapAuthSession(*container);
    container.reset();
    EXPECT_NO_THROW(runTask(std::move(check)));
    EXPECT_EQ(cloud_.requestsTo("GET", QStringLiteral("/api/v1/users/me")).size(), 1);
    EXPECT_EQ(preferences_->getString(AuthService::userJsonKey), std::nullopt) << "the closed account still ends";

    // Whoever kept the service signs in without reaching the container: it finds no user
    // store now, where it used to read the gone container.
    EXPECT_NO_THROW(runTask(kept->login(QStringLiteral("kasa@example.test"), kPassword)));
    EXPECT_TRUE(kept->getCurrentUser());
}

}  // namespace
}  // namespace korvala
