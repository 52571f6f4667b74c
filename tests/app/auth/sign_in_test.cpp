/*
 * Checks AuthService::login() from the typed identifier to what is stored. The cloud is asked
 * first: a good answer seals the tokens and stores the user, an online-check stamp and a password
 * hash, while a refusal or an unusable answer leaves nothing behind. When the cloud cannot answer,
 * the local users decide, and the stamp then limits how long they may go on without it. Most of
 * the tests are tables that script one server answer or one local user per row and compare the
 * message, where an empty message means signed in.
 */
#include <gtest/gtest.h>

#include <functional>

#include "auth_fixture.h"
#include "domain/models/permission.h"

namespace korvala {
namespace {

using testing::authFailureOf;
using testing::kPassword;
using testing::FakeCloud;
using testing::runTask;
using testing::ScriptedResponse;

// Registers no account itself; a test either adds one to the fake cloud or scripts the login reply
// with answerLogin().
class SignInTest : public testing::AuthTest {
protected:
    // Tables call this once per row and rely on the newest answer replacing the one before. The
    // handler keeps its own copies of the arguments because it runs after this function has
    // returned. A delay longer than the client's time limit plays a time-out.
    void answerLogin(int status, QByteArray body, std::chrono::milliseconds delay = {}) {
        cloud_.route("POST", QStringLiteral("/api/v1/auth/login"), [status, body, delay](const auto&) {
            ScriptedResponse answer = ScriptedResponse::json(status, body);
            answer.delay = delay;
            return std::optional<ScriptedResponse>(answer);
        });
    }

    // Nothing of a session may be left behind by a refused sign-in.
    void expectNothingStored() {
        EXPECT_FALSE(preferences_->contains(AuthService::userJsonKey));
        EXPECT_FALSE(secrets_->readSecretSync(AuthService::accessTokenKey));
        EXPECT_FALSE(secrets_->readSecretSync(AuthService::refreshTokenKey));
        EXPECT_FALSE(auth_->getCurrentUser());
        EXPECT_EQ(api_->jwtToken(), std::nullopt);
    }
};

TEST_F(SignInTest, OnlineSignInSealsTokensStoresTheUserAndStampsTheCheck) {
    cloud_.addAccount(cloudUser(), kPassword);
    // Spaces and capitals around a known address: the sign-in has to normalise the identifier, or
    // the cloud would not find the account. The last checks of this test look at what was really
    // sent.
    const AuthUser user = runTask(auth_->login(QStringLiteral("  KASA@example.test "), kPassword));

    EXPECT_EQ(user.id, "u-1");
    EXPECT_EQ(user.companyId, FakeCloud::kCompanyId);
    EXPECT_EQ(user.role, UserRole::manager);
    // The service fills in the role's default codes here; the table of server roles below shows
    // when a list from the server takes their place.
    EXPECT_EQ(user.permissions, Permissions::codesForRole(UserRole::manager));
    EXPECT_EQ(user.username, std::nullopt);  // an e-mail is no user name

    const std::optional<QString> access = secrets_->readSecretSync(AuthService::accessTokenKey);
    const std::optional<QString> refresh = secrets_->readSecretSync(AuthService::refreshTokenKey);
    ASSERT_TRUE(access && refresh);
    EXPECT_EQ(api_->jwtToken(), access);
    // The sealed tokens live in this same preferences file. The key must therefore be present in
    // it while the plain values are not; without the check for the key, a token that was never
    // stored would pass too.
    const QByteArray stored = preferencesFile();
    for (const QString& secret : {*access, *refresh, kPassword}) {
        EXPECT_FALSE(stored.contains(secret.toUtf8())) << secret.toStdString();
    }
    EXPECT_TRUE(stored.contains("sec_auth_access_token"));
    EXPECT_FALSE(telemetryFile().contains(kPassword.toUtf8()));

    EXPECT_EQ(AuthUser::fromJson(parseJson(*preferences_->getString(AuthService::userJsonKey))), user);
    EXPECT_EQ(preferences_->getString(AuthService::verifiedAtPrefix + "u-1"), clock_.now().toUtcIso());
    // The hash kept here is what a later sign-in without the cloud is checked against, so it must
    // match the password that was typed.
    const std::optional<QString> hash = users_->getPasswordHash(QStringLiteral("u-1"));
    ASSERT_TRUE(hash);
    EXPECT_TRUE(hash->startsWith(QStringLiteral("pbkdf2-sha256$")));
    EXPECT_TRUE(PasswordHashService(1000).verifyPassword(kPassword, *hash).isValid);

    // The request carried the lower-cased, trimmed e-mail and the password as typed.
    const Json sent = parseJson(cloud_.requestsTo("POST", QStringLiteral("/api/v1/auth/login")).front().body);
    EXPECT_EQ(sent["email"], "kasa@example.test");
    EXPECT_EQ(sent["password"], toStd(kPassword));
}

TEST_F(SignInTest, EmailsAreLowerCasedByUnicodeRulesAndBlankInputIsRefusedBeforeAnyRequest) {
    cloud_.addAccount(cloudUser(QStringLiteral("u-2"), QStringLiteral("işik@example.test")), kPassword);
    // Unicode lower-casing turns "IŞIK" into "işik", with a dotted i. Turkish rules would give
    // "ışık", which is not the registered address, so the result must not depend on the computer's
    // language.
    EXPECT_EQ(runTask(auth_->login(QStringLiteral("IŞIK@EXAMPLE.TEST"), kPassword)).id, "u-2");

    for (const auto& [identifier, password] : std::vector<std::pair<QString, QString>>{
             {QStringLiteral("   "), kPassword}, {QString(), kPassword}, {QStringLiteral("kasa"), QString()}}) {
        EXPECT_EQ(authFailureOf(auth_->login(identifier, password)), QStringLiteral("Kullanıcı adı ve şifre boş olamaz."));
    }
    // The one request is the successful sign-in above; the blank inputs sent none.
    EXPECT_EQ(cloud_.requestsTo("POST", QStringLiteral("/api/v1/auth/login")).size(), 1);
}

TEST_F(SignInTest, RefusalsAndUnusableAnswersGiveTheirMessageWithoutTheLocalFallBack) {
    // A local user who could sign in offline: a refusal must not reach it.
    addLocalUser(QStringLiteral("u-9"), QStringLiteral("kasa"), UserRole::cashier, 1);
    struct Case {
        int status;
        QByteArray body;
        QString message;
    };
    const QString noCompany = QStringLiteral("Sunucu oturumunda şirket kimliği eksik. Giriş reddedildi.");
    const QString failed = QStringLiteral("Giriş başarısız.");
    // The server's own text is shown where there is one, and a top-level message wins over the one
    // inside "error" ("Üst", not "İç"). A 200 is not enough: a missing or empty company id has its
    // own message, and a missing or empty access token, a missing user id or a body of another
    // shape gives the general one.
    const std::vector<Case> cases = {
        {400, R"({"message":"Hesap kilitli."})", QStringLiteral("Hesap kilitli.")},
        {401, R"({"error":{"message":"Şifre yanlış."}})", QStringLiteral("Şifre yanlış.")},
        {401, R"({"message":"Üst","error":{"message":"İç"}})", QStringLiteral("Üst")},
        {403, R"({})", failed},
        {403, "not json", failed},
        {200, R"({"access_token":"t","refresh_token":"r","user":{"id":"u-1","company_id":""}})", noCompany},
        {200, R"({"access_token":"t","refresh_token":"r","user":{"id":"u-1"}})", noCompany},
        {200, R"({"access_token":"","refresh_token":"r","user":{"id":"u-1","company_id":"c"}})", failed},
        {200, R"({"refresh_token":"r","user":{"id":"u-1","company_id":"c"}})", failed},
        {200, R"({"access_token":"t","user":"u-1"})", failed},
        {200, R"({"access_token":"t","user":{"company_id":"c"}})", failed},
        {200, "<html>ok</html>", failed},
        {200, R"([1,2])", failed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body.toStdString());
        answerLogin(c.status, c.body);
        EXPECT_EQ(authFailureOf(auth_->login(QStringLiteral("kasa"), kPassword)), c.message);
        expectNothingStored();
    }
    // Several rows name company "c", yet none of them was accepted, so none may be remembered as
    // the last company either.
    EXPECT_FALSE(preferences_->contains(AuthService::lastCompanyKey));
}

TEST_F(SignInTest, ServerRolesAndPermissionsReadSafely) {
    struct Case {
        // A piece of JSON placed after a comma inside the user object, so it must not be empty.
        // The row that tests a missing role therefore carries an unrelated field.
        const char* user;
        UserRole role;
        QStringList permissions;
    };
    const QStringList staff = Permissions::codesForRole(UserRole::staff);
    // A usable "roles" array wins over "role", and its items may be strings or objects with a
    // name; "roles" given as a plain string is passed over. What cannot be read falls to staff,
    // the lowest role. A permissions list counts only if it is whole: the 3 in ["sales:view",3]
    // discards the list, and the role's defaults apply.
    const std::vector<Case> cases = {
        {R"("roles":["owner"],"role":"cashier")", UserRole::owner, Permissions::codesForRole(UserRole::owner)},
        {R"("roles":[{"name":"admin"}])", UserRole::admin, Permissions::codesForRole(UserRole::admin)},
        {R"("roles":"manager","role":"cashier")", UserRole::cashier, Permissions::codesForRole(UserRole::cashier)},
        {R"("role":"superuser")", UserRole::staff, staff},
        {R"("role":"Owner")", UserRole::staff, staff},
        {R"("role":5)", UserRole::staff, staff},
        {"\"x\":1", UserRole::staff, staff},
        {R"("role":"cashier","permissions":["sales:view",3])", UserRole::cashier, Permissions::codesForRole(UserRole::cashier)},
        {R"("role":"cashier","permissions":["sales:view"])", UserRole::cashier, {QStringLiteral("sales:view")}},
    };
    // The names match exactly: "sysadmin" is recognised, but " admin" with a leading space is not
    // trimmed and becomes staff, just as "Owner" does in the table.
    EXPECT_EQ(AuthService::parseServerRole(std::nullopt), UserRole::staff);
    EXPECT_EQ(AuthService::parseServerRole(QStringLiteral("sysadmin")), UserRole::sysadmin);
    EXPECT_EQ(AuthService::parseServerRole(QStringLiteral(" admin")), UserRole::staff);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user);
        answerLogin(200, QByteArray(R"({"access_token":"t","refresh_token":"r","user":{"id":"u-1","company_id":"c",)") +
                             c.user + "}}");
        const AuthUser user = runTask(auth_->login(QStringLiteral("kasa"), kPassword));
        EXPECT_EQ(user.role, c.role);
        EXPECT_EQ(user.permissions, c.permissions);
        EXPECT_EQ(user.username, "kasa");  // no "@": the identifier is the user name
    }
}

TEST_F(SignInTest, ACompanyChangeClearsTheCompanyBoundKeysAndTheSameCompanyKeepsThem) {
    // Gives each company-bound key an old value, so that a key that was cleared can be told from
    // one that was kept.
    const auto fillCompanyKeys = [this] {
        for (const QString& key : AuthService::companyBoundKeys()) preferences_->setString(key, QStringLiteral("eski"));
    };
    Json user = cloudUser();
    cloud_.addAccount(user, kPassword);
    // Makes it look as if another company was used last, which is what triggers the clearing.
    // "other_key" is not bound to a company and has to survive.
    preferences_->setString(AuthService::lastCompanyKey, QStringLiteral("company-0"));
    preferences_->setString(QStringLiteral("other_key"), QStringLiteral("kalır"));
    fillCompanyKeys();

    runTask(auth_->login(QStringLiteral("kasa@example.test"), kPassword));
    for (const QString& key : AuthService::companyBoundKeys()) EXPECT_FALSE(preferences_->contains(key)) << key.toStdString();
    EXPECT_EQ(preferences_->getString(AuthService::lastCompanyKey), FakeCloud::kCompanyId);
    EXPECT_EQ(preferences_->getString(QStringLiteral("other_key")), "kalır");

    // The last company now equals the account's, so the same sign-in must leave the refilled
    // values alone.
    fillCompanyKeys();
    runTask(auth_->login(QStringLiteral("kasa@example.test"), kPassword));
    for (const QString& key : AuthService::companyBoundKeys()) EXPECT_EQ(preferences_->getString(key), "eski");
}

// The cloud cannot be asked: the local users decide, under the offline lease.
TEST_F(SignInTest, WhenTheCloudIsUnreachableTheLocalUsersDecideUnderTheLease) {
    // Three ways of not getting an answer: a 5xx status, a refused connection and a reply that
    // takes too long. They are functions so that each route is set only when its row runs;
    // otherwise the last answerLogin() would decide for the others.
    const auto unreachable = std::vector<std::pair<const char*, std::function<std::unique_ptr<ApiClient>()>>>{
        {"500", [this] {
             answerLogin(500, R"({"message":"bakımda"})");
             return std::make_unique<ApiClient>(cloud_.baseUrl(), std::chrono::milliseconds(1500));
         }},
        {"refused", [this] { return offlineClient(); }},
        {"time-out", [this] {
             answerLogin(200, R"({})", std::chrono::milliseconds(1500));
             // This client gives up after 200 ms while the reply takes 1500 ms, so the request
             // ends in a time-out.
             return std::make_unique<ApiClient>(cloud_.baseUrl(), std::chrono::milliseconds(200));
         }},
    };
    for (const auto& [name, makeClient] : unreachable) {
        SCOPED_TRACE(name);
        const std::unique_ptr<ApiClient> client = makeClient();
        const std::unique_ptr<AuthService> auth = makeService(*client);
        // Each row gets a user named after it, such as "u-500" with the user name "500", stamped
        // two days ago and so within the lease.
        addLocalUser(QStringLiteral("u-%1").arg(name), name, UserRole::cashier, 2);
        const AuthUser user = runTask(auth->login(QString::fromLatin1(name), kPassword));
        EXPECT_EQ(user.id, QStringLiteral("u-%1").arg(name));
        EXPECT_EQ(auth->getCurrentUser(), user);
    }
}

TEST_F(SignInTest, OfflineLeaseAndCredentialsTable) {
    const std::unique_ptr<ApiClient> client = offlineClient();
    const std::unique_ptr<AuthService> auth = makeService(*client);
    const QString wrong = QStringLiteral("Kullanıcı adı veya şifre hatalı.");
    struct Case {
        const char* name;
        std::optional<double> verifiedDaysAgo;
        QString login;
        QString password;
        QString message;  // empty: signed in
    };
    // The lease ends at seven whole days: exactly 7.0 is refused, one minute less (7.0 - 1.0 / 24
    // / 60) still signs in. Credentials are judged before the lease, so a wrong password without a
    // stamp gets the credentials message and does not reveal that the account exists but lacks a
    // stamp.
    const std::vector<Case> cases = {
        {"no stamp", std::nullopt, "ayse", kPassword, QStringLiteral("Çevrimdışı giriş için önceden senkronizasyon gereklidir.")},
        {"seven whole days", 7.0, "ayse", kPassword,
         QStringLiteral("Güvenlik nedeniyle (offline policy) 7 günde bir çevrimiçi giriş yapmalısınız.")},
        {"just inside", 7.0 - 1.0 / 24 / 60, "ayse", kPassword, {}},
        {"unknown user", 1.0, "kimse", kPassword, wrong},
        {"wrong password", 1.0, "ayse", "Yanlis-Parola", wrong},
        {"no stamp, wrong password", std::nullopt, "ayse", "Yanlis-Parola", wrong},
        {"right password", 0.5, "ayse", kPassword, {}},
    };
    int serial = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = QStringLiteral("local-%1").arg(++serial);
        const QString username = QStringLiteral("ayse%1").arg(serial);
        addLocalUser(id, username, UserRole::cashier, c.verifiedDaysAgo);
        // "ayse" in the table stands for the row's own user, "ayse1" in the first row. Other names
        // are used as typed, which is how "kimse" stays unknown.
        const QString login = c.login == QLatin1String("ayse") ? username : c.login;
        EXPECT_EQ(authFailureOf(auth->login(login, c.password)), c.message);
        // No local sign-in renews the lease.
        const auto stamp = preferences_->getString(AuthService::verifiedAtPrefix + id);
        EXPECT_EQ(stamp.has_value(), c.verifiedDaysAgo.has_value());
        EXPECT_EQ(auth->getCurrentUser().has_value(), c.message.isEmpty());
        if (auth->getCurrentUser()) {
            EXPECT_EQ(auth->getCurrentUser()->id, id);
        }
        // Ends the session of a row that signed in, so the next row's check for a current user
        // starts from nobody. It also runs after refused rows, where there is no one to sign out.
        runTask(auth->logout(QStringLiteral("MANUAL_LOGOUT"), QStringLiteral("test")));
    }
}

TEST_F(SignInTest, OfflineVerificationRefusesEmptyHashesAndRenewsOldOnes) {
    const std::unique_ptr<ApiClient> client = offlineClient();
    const std::unique_ptr<AuthService> auth = makeService(*client);
    addLocalUser(QStringLiteral("u-1"), QStringLiteral("eski"), UserRole::cashier, 1);
    // An older, weaker form of the same password.
    users_->updatePasswordHash(QStringLiteral("u-1"), PasswordHashService(10).hashPassword(kPassword));
    // The right password passes against the old hash, and that is the moment to renew it, while
    // the plain text is at hand. The stored form then begins with the count of 1000 instead of 10.
    runTask(auth->login(QStringLiteral("eski"), kPassword));
    EXPECT_TRUE(users_->getPasswordHash(QStringLiteral("u-1"))->startsWith(QStringLiteral("pbkdf2-sha256$1000$")));

    // A portal user has no local password: nothing typed opens it.
    AuthUser portal;
    portal.id = QStringLiteral("p-1");
    portal.name = QStringLiteral("Portal");
    // The empty string is stored as the hash, which is the mark of a user without a local
    // password. Verification has to refuse it outright.
    users_->insertUser(portal, QString(), NewUserFields{QStringLiteral("portal"), {}, {}});
    // A fresh stamp rules the lease out as the reason, so the refusal has to come from the empty
    // hash.
    preferences_->setString(AuthService::verifiedAtPrefix + "p-1", clock_.now().toUtcIso());
    for (const QString& password : {QStringLiteral("x"), kPassword}) {
        EXPECT_EQ(authFailureOf(auth->login(QStringLiteral("portal"), password)), QStringLiteral("Kullanıcı adı veya şifre hatalı."));
    }
    // Nor does its reserved address sign in.
    EXPECT_EQ(authFailureOf(auth->login(QStringLiteral("p-1@portal.invalid"), kPassword)),
              QStringLiteral("Kullanıcı adı veya şifre hatalı."));
}

TEST_F(SignInTest, ADamagedStoredSessionReadsAsSignedOut) {
    // Broken JSON, a list instead of an object, an empty id, and permissions of the wrong type. A
    // new service is made for each because this is about what a start makes of the stored value;
    // it must come up signed out and not throw.
    for (const QString& damaged : {QStringLiteral("{not json"), QStringLiteral("[]"), QStringLiteral(R"({"id":""})"),
                                   QStringLiteral(R"({"id":"u","permissions":"x"})")}) {
        preferences_->setString(AuthService::userJsonKey, damaged);
        EXPECT_EQ(makeService(*api_)->getCurrentUser(), std::nullopt) << damaged.toStdString();
    }
    // A sealed token that no longer opens reads as none.
    preferences_->setString(QStringLiteral("sec_auth_access_token"), QStringLiteral("v1:AAAA"));
    EXPECT_EQ(makeService(*api_)->getJwtToken(), std::nullopt);
}

}  // namespace
}  // namespace korvala
