/*
 * Checks what happens to a signed-in session after the login: token refresh, expiry, the online
 * account check, sign-out and the profile name. A test signs in against a scripted fake cloud,
 * provokes one event, then compares the places where the session lives: the service, the API
 * client, the preferences, the secret store and the notifier. A further service built by
 * makeService() over the same stores shows what a restart would read. Tasks begin to run when they
 * are created, so a test can hold one pending and look at the state halfway before runTask()
 * finishes it.
 */
#include <gtest/gtest.h>

#include "auth_fixture.h"
#include "presentation/controllers/app_auth_notifier.h"

namespace korvala {
namespace {

using testing::FakeCloud;
using testing::kPassword;
using testing::runTask;
using testing::ScriptedResponse;

// The cloud knows one account, but nobody is signed in when a test body starts. Tests that need a
// session call signIn() themselves, which lets some of them check the signed-out behaviour first.
class SessionTest : public testing::AuthTest {
protected:
    void SetUp() override {
        AuthTest::SetUp();
        cloud_.addAccount(cloudUser(), kPassword);
    }
    // Runs initialize() ahead of the login and returns the signed-in user. It may be called again
    // after a logout, as one test below does to begin a second session.
    AuthUser signIn() {
        auth_->initialize();
        return runTask(auth_->login(QStringLiteral("kasa@example.test"), kPassword));
    }
};

TEST_F(SessionTest, CallersDuringARefreshShareOneRequestAndTheNewTokenIsInstalled) {
    signIn();
    const QString before = *auth_->getJwtToken();
    // The 200 ms delay keeps the first refresh unanswered while the second caller arrives; with an
    // instant answer the two might not overlap. The route stays in place, so the third refresh
    // further down gets the same tokens.
    cloud_.route("POST", QStringLiteral("/api/v1/auth/refresh"), [](const auto&) -> std::optional<ScriptedResponse> {
        ScriptedResponse slow = ScriptedResponse::json(200, R"({"access_token":"yeni-erişim","refresh_token":"yeni-yenileme"})");
        slow.delay = std::chrono::milliseconds(200);
        return slow;
    });
    // A QCoro task runs up to its first suspension as soon as it is called, so the first request
    // is already under way when the second call is made. Running the first task to its end before
    // creating the second would give two requests in sequence.
    QCoro::Task<bool> first = auth_->refreshToken();
    QCoro::Task<bool> second = auth_->refreshToken();
    EXPECT_TRUE(runTask(std::move(first)));
    EXPECT_TRUE(runTask(std::move(second)));
    EXPECT_EQ(cloud_.requestsTo("POST", QStringLiteral("/api/v1/auth/refresh")).size(), 1);
    // Shows that the sign-in had issued a different token, so finding the scripted one in the API
    // client proves a replacement.
    EXPECT_NE(before, "yeni-erişim");
    EXPECT_EQ(api_->jwtToken(), "yeni-erişim");
    EXPECT_EQ(secrets_->readSecretSync(AuthService::refreshTokenKey), "yeni-yenileme");
    // The next refresh is a new request again.
    EXPECT_TRUE(runTask(auth_->refreshToken()));
    EXPECT_EQ(cloud_.requestsTo("POST", QStringLiteral("/api/v1/auth/refresh")).size(), 2);
}

// Separates two outcomes: false means the session cannot be renewed (no stored token, status 400,
// 401 or 403, or a reply without an access token), while an unreachable server throws an
// ApiException with 503. Callers can then end a session on the first and keep it on the second.
TEST_F(SessionTest, RefreshRefusalsGiveFalseAndNetworkFailuresA503) {
    EXPECT_FALSE(runTask(auth_->refreshToken()));  // no refresh token stored
    EXPECT_TRUE(cloud_.requestsTo("POST", QStringLiteral("/api/v1/auth/refresh")).isEmpty());

    signIn();
    for (int status : {400, 401, 403}) {
        cloud_.failRefreshWith(status);
        EXPECT_FALSE(runTask(auth_->refreshToken())) << status;
    }
    // Withdraws the 403 left over from the loop, so that the false below comes from the reply's
    // missing access_token and not from another refusal.
    cloud_.failRefreshWith(std::nullopt);
    cloud_.route("POST", QStringLiteral("/api/v1/auth/refresh"), [](const auto&) {
        return std::optional(ScriptedResponse::json(200, R"({"refresh_token":"r"})"));
    });
    EXPECT_FALSE(runTask(auth_->refreshToken()));  // an answer without a token

    // The second service reads the refresh token that signIn() stored. It must still be there
    // after the refusals above: without one refreshToken() returns false before any request, as at
    // the top of this test, and no 503 would appear.
    const std::unique_ptr<ApiClient> offline = offlineClient();
    const std::unique_ptr<AuthService> auth = makeService(*offline);
    const std::optional<ApiException> failure = testing::failureOf(auth->refreshToken());
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->statusCode(), 503);
    EXPECT_EQ(failure->message(), QStringLiteral("Oturum yenileme sunucusuna ulaşılamıyor."));
    EXPECT_TRUE(telemetryFile().contains("AuthService.refreshToken (offline/network)"));
}

// Follows an expiry from a plain API call to the user: the call is refused, the renewal is refused
// too, the session is removed from memory and from the stores, and the notifier carries the error
// to show.
TEST_F(SessionTest, AnExpiredCloudSessionEndsTheSessionAndTellsTheNotifier) {
    const AuthUser user = signIn();
    // The fixture owns the service, so this shared_ptr gets a deleter that does nothing; the
    // default one would delete the service a second time. The notifier is a local of the test body
    // and is gone before the fixture is torn down.
    AppAuthNotifier notifier(std::shared_ptr<AuthService>(auth_.get(), [](AuthService*) {}));
    ASSERT_EQ(notifier.currentUser(), user);

    // Both settings are needed. With the token expired but the refresh still working, the service
    // could renew the session and the call would not end it.
    cloud_.expireToken(*auth_->getJwtToken());
    cloud_.failRefreshWith(401);
    EXPECT_TRUE(testing::failureOf(api_->get(QStringLiteral("/company"))));

    ASSERT_TRUE(notifier.state().isError());
    EXPECT_EQ(notifier.state().errorOrNull()->message(),
              QStringLiteral("Oturum yenilenemedi: Sunucudaki oturum süresi doldu veya oturum kapatıldı."));
    EXPECT_EQ(auth_->userOps().getLastLogoutCode(), "API_SESSION_EXPIRED");
    EXPECT_FALSE(preferences_->contains(AuthService::userJsonKey));
    EXPECT_FALSE(auth_->getJwtToken());
    // A new service over the same stores finds no user either, so the expired session does not
    // come back at the next start.
    EXPECT_FALSE(makeService(*api_)->getCurrentUser());
    // One failed call leaves exactly one entry, and it names the user although the session has
    // been cleared by now.
    const std::vector<Json> history = auth_->userOps().getLogoutHistory();
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history.front()["userId"], "u-1");
}

TEST_F(SessionTest, AnAccountOfThisComputerOnlyStaysSignedInWhenACloudCallFindsNoSession) {
    // The owner signs out (the cloud session is revoked) and a staff account made on this
    // computer signs in from the local store alone.
    signIn();
    runTask(auth_->logout(QStringLiteral("USER_LOGOUT"), QStringLiteral("Çıkış")));
    // She gets no online-check stamp (std::nullopt). SignInTest shows an ordinary local user
    // without a stamp being refused, so her id goes on the device-only list before she signs in.
    addLocalUser(QStringLiteral("u-elif"), QStringLiteral("elif"), UserRole::staff, std::nullopt);
    preferences_->setStringList(QStringLiteral("auth_device_only_user_ids"), {QStringLiteral("u-elif")});
    const AuthUser staff = runTask(auth_->login(QStringLiteral("elif"), kPassword));
    ASSERT_EQ(staff.id, QStringLiteral("u-elif"));
    AppAuthNotifier notifier(std::shared_ptr<AuthService>(auth_.get(), [](AuthService*) {}));
    ASSERT_EQ(notifier.currentUser(), staff);

    // A sync pass's call has no session to renew: it fails, and she is still signed in.
    EXPECT_TRUE(testing::failureOf(api_->get(QStringLiteral("/company"))));
    EXPECT_FALSE(notifier.state().isError());
    EXPECT_EQ(notifier.currentUser(), staff);
    EXPECT_EQ(auth_->getCurrentUser(), staff);
    EXPECT_NE(auth_->userOps().getLastLogoutCode(), "API_SESSION_EXPIRED");
}

TEST_F(SessionTest, ACloudCallWithNobodySignedInRecordsNoSessionEnd) {
    // Signed out: a sync pass's call that still goes out finds no session at the cloud.
    signIn();
    runTask(auth_->logout(QStringLiteral("MANUAL_LOGOUT"), QStringLiteral("Kullanıcı oturumu kapattı.")));
    ASSERT_FALSE(auth_->getCurrentUser());
    AppAuthNotifier notifier(std::shared_ptr<AuthService>(auth_.get(), [](AuthService*) {}));
    // Folds the notifier's state into one string, empty when there is no error. The test does not
    // fix what a notifier created after a logout shows; it only demands that the failed call
    // leaves it unchanged.
    const auto shownError = [&] { return notifier.state().isError() ? notifier.state().errorOrNull()->message() : QString(); };
    const QString signedOut = shownError();

    EXPECT_TRUE(testing::failureOf(api_->get(QStringLiteral("/company"))));
    // The logout stays the last and only session end; the notifier hears of none.
    EXPECT_EQ(shownError().toStdString(), signedOut.toStdString());
    EXPECT_EQ(auth_->userOps().getLastLogoutCode(), "MANUAL_LOGOUT");
    const std::vector<Json> history = auth_->userOps().getLogoutHistory();
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history.front()["code"], "MANUAL_LOGOUT");

    // A sign-in after it works as ever, and an expired session of it still ends.
    signIn();
    cloud_.expireToken(*auth_->getJwtToken());
    cloud_.failRefreshWith(401);
    EXPECT_TRUE(testing::failureOf(api_->get(QStringLiteral("/company"))));
    EXPECT_EQ(auth_->userOps().getLastLogoutCode(), "API_SESSION_EXPIRED");
    EXPECT_EQ(auth_->userOps().getLogoutHistory().size(), 2u);
}

TEST_F(SessionTest, TheOnlineCheckStampsRefreshesTheRoleAndEndsADeactivatedAccount) {
    signIn();
    AppAuthNotifier notifier(std::shared_ptr<AuthService>(auth_.get(), [](AuthService*) {}));
    // Moves the clock on three days, 259,200,000 ms, so that a stamp written by the check differs
    // from the one the sign-in wrote.
    clock_.set(clock_.now().plusMilliseconds(3 * 24 * 3600 * 1000LL));
    // account() hands out the fake cloud's own record, so this edits the server side alone. The
    // client still holds the role from the sign-in until the check fetches the new one.
    cloud_.account(QStringLiteral("kasa@example.test"))["role"] = "cashier";
    runTask(auth_->checkCurrentUserSessionOnline());
    EXPECT_EQ(preferences_->getString(AuthService::verifiedAtPrefix + "u-1"), clock_.now().toUtcIso());
    EXPECT_EQ(auth_->getCurrentUser()->role, UserRole::cashier);
    EXPECT_EQ(notifier.currentUser()->role, UserRole::cashier);
    EXPECT_EQ(makeService(*api_)->getCurrentUser()->role, UserRole::cashier);

    cloud_.account(QStringLiteral("kasa@example.test"))["is_active"] = false;
    runTask(auth_->checkCurrentUserSessionOnline());
    EXPECT_FALSE(auth_->getCurrentUser());
    EXPECT_EQ(auth_->userOps().getLastLogoutCode(), "USER_DEACTIVATED");
    ASSERT_TRUE(notifier.state().isError());
    EXPECT_EQ(notifier.state().errorOrNull()->message(),
              QStringLiteral("Kullanıcı hesabı yönetici tarafından devre dışı bırakıldı."));
    // Nobody signed in: nothing is asked.
    const auto asked = cloud_.requestsTo("GET", QStringLiteral("/api/v1/users/me")).size();
    runTask(auth_->checkCurrentUserSessionOnline());
    EXPECT_EQ(cloud_.requestsTo("GET", QStringLiteral("/api/v1/users/me")).size(), asked);
}

TEST_F(SessionTest, SignOutTakesEffectLocallyBeforeTheRevokeAnswers) {
    signIn();
    // Read before the logout, which wipes it. The revoke request must still carry this token, so
    // the service has to take hold of it before clearing the store.
    const QString refresh = *secrets_->readSecretSync(AuthService::refreshTokenKey);
    cloud_.route("POST", QStringLiteral("/api/v1/auth/logout"), [](const auto&) -> std::optional<ScriptedResponse> {
        ScriptedResponse slow = ScriptedResponse::json(200, "{}");
        slow.delay = std::chrono::milliseconds(300);
        return slow;
    });
    // The call returns once logout() waits for the revoke, held back here for 300 ms. The checks
    // that follow have to stay ahead of runTask(): afterwards they would pass even if the service
    // cleared its state only after the reply.
    QCoro::Task<> pending = auth_->logout(QStringLiteral("MANUAL_LOGOUT"), QStringLiteral("Çıkış yapıldı"));

    // As if the program were closed now: a fresh start reads nobody signed in.
    SharedPreferences reopened(file(QStringLiteral("shared_preferences.json")));
    // Uses the fixture's own keys, so a missing token means it was removed from the file and not
    // that it could not be unsealed.
    SecureTokenStorage reopenedSecrets(reopened, *keys_);
    EXPECT_FALSE(reopened.contains(AuthService::userJsonKey));
    EXPECT_FALSE(reopenedSecrets.readSecretSync(AuthService::accessTokenKey));
    EXPECT_FALSE(reopenedSecrets.readSecretSync(AuthService::refreshTokenKey));
    EXPECT_EQ(api_->jwtToken(), std::nullopt);

    runTask(std::move(pending));
    const auto revokes = cloud_.requestsTo("POST", QStringLiteral("/api/v1/auth/logout"));
    ASSERT_EQ(revokes.size(), 1);
    EXPECT_EQ(parseJson(revokes.front().body)["refresh_token"], toStd(refresh));
    EXPECT_EQ(auth_->userOps().getLastLogoutCode(), "MANUAL_LOGOUT");
}

TEST_F(SessionTest, NoSecretReachesTelemetryTheLogoutRecordOrTheStoredSession) {
    signIn();
    const QString access = *auth_->getJwtToken();
    const QString refresh = *auth_->storedRefreshToken();
    // With remember-me on, the password is stored as well, which gives the search of the
    // preferences file below a third secret to look for.
    auth_->userOps().saveRememberedCredentials(kPassword, true, QStringLiteral("kasa@example.test"));
    cloud_.failRefreshWith(500);
    // The result is ignored on purpose: the refresh is here to take the failure path before the
    // files are searched.
    testing::failureOf(auth_->refreshToken());
    runTask(auth_->logout(QStringLiteral("USER_SWITCH"), QStringLiteral("Kullanıcı değişti")));
    // Proves that the telemetry file has content; the searches below would pass on an empty one.
    EXPECT_TRUE(telemetryFile().contains("auth_logout_recorded"));
    for (const QByteArray& stored : {telemetryFile(), preferencesFile()}) {
        for (const QString& secret : {access, refresh, kPassword}) {
            EXPECT_FALSE(stored.contains(secret.toUtf8())) << secret.toStdString();
        }
    }
}

// The result of updateProfileName() tells whether the cloud took the name, not whether the local
// change was made. With nobody signed in it fails with a message, and a blank name gives false
// without a request.
TEST_F(SessionTest, ProfileNameGoesToTheCloudTheStoredUserAndTheLocalRow) {
    EXPECT_EQ(testing::authFailureOf(auth_->updateProfileName(QStringLiteral("Ayşe"))),
              QStringLiteral("Aktif kullanıcı oturumu bulunamadı."));
    signIn();
    EXPECT_FALSE(runTask(auth_->updateProfileName(QStringLiteral("   "))));
    EXPECT_TRUE(cloud_.requestsTo("PATCH", QStringLiteral("/api/v1/users/me")).isEmpty());

    // The fake answers 404 to this PATCH: the cloud failed, the local name still changes.
    EXPECT_FALSE(runTask(auth_->updateProfileName(QStringLiteral("  Ayşe Çınar "))));
    EXPECT_EQ(parseJson(cloud_.requestsTo("PATCH", QStringLiteral("/api/v1/users/me")).front().body)["name"], "Ayşe Çınar");
    cloud_.route("PATCH", QStringLiteral("/api/v1/users/me"), [](const auto&) {
        return std::optional(ScriptedResponse::json(200, "{}"));
    });
    // The same call gives true once the route answers 200. The name is then read from the running
    // service, from the stored session and from the users table, which must agree.
    EXPECT_TRUE(runTask(auth_->updateProfileName(QStringLiteral("Ayşe"))));
    EXPECT_EQ(auth_->getCurrentUser()->name, "Ayşe");
    EXPECT_EQ(makeService(*api_)->getCurrentUser()->name, "Ayşe");
    EXPECT_EQ(users_->findAll().front().name, "Ayşe");
}

}  // namespace
}  // namespace korvala
