/*
 * Runs two registers against a fake cloud to check what the shop's cloud session may do while a
 * cashier is signed in on register A. The owner signs in online, creates the cashier locally and
 * hands over, after which A's passes still travel on the owner's session. Sales are written
 * straight into A's database, sent by a pass of A and looked for on B after a pass of B. The order
 * of sign-outs, sign-ins and passes is what each test is about, as a switch of users keeps the
 * session while the owner's manual sign-out revokes it.
 */
#include <gtest/gtest.h>

#include "app/legacy_sync/legacy_sync_fixture.h"
#include "domain/events/event_publisher.h"
#include "domain/models/permission.h"
#include "infrastructure/database/db_gateway_impl.h"
#include "infrastructure/repositories/sqlite_user_repository.h"
#include "infrastructure/security/secret_key_source.h"
#include "infrastructure/security/secure_token_storage.h"
#include "infrastructure/services/auth_service.h"
#include "infrastructure/services/auth_service_user_ops.h"
#include "infrastructure/services/telemetry_service.h"

namespace korvala::testing {
namespace {

const QString kOwnerEmail = QStringLiteral("sahip@dukkan.test");
const QString kOwnerPassword = QStringLiteral("Sahip-Parola-42");
const QString kCashierName = QStringLiteral("kasiyer1");
const QString kCashierPassword = QStringLiteral("Kasiyer-Parola-7");

// A cash sale as the counter writes it, left for the next pass to send.
void deviceSessionSale(Device& till, const QString& saleId, const QString& productId, double quantity) {
    const QString at = QStringLiteral("2026-06-01T10:00:00.000Z");
    const double price = till.real(QStringLiteral("SELECT price FROM products WHERE id = ?"), {productId});
    till.sql().rawInsert(QStringLiteral("INSERT INTO sales (id, customer_id, total_amount, paid_amount, payment_method, created_at, "
                                        "updated_at, is_synced) VALUES (?, '', ?, ?, 'cash', ?, ?, 0)"),
                         {saleId, price * quantity, price * quantity, at, at});
    till.sql().rawInsert(QStringLiteral("INSERT INTO sale_items (id, sale_id, product_id, quantity, unit_price, subtotal, created_at) "
                                        "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                         {saleId + QStringLiteral("-1"), saleId, productId, quantity, price, price * quantity, at});
    // The stock is lowered relative to its present value, and the new updated_at and is_synced = 0
    // mark the product as changed.
    till.sql().rawUpdate(QStringLiteral("UPDATE products SET quantity = quantity - ?, updated_at = ?, is_synced = 0 WHERE id = ?"),
                         {quantity, at, productId});
}

// Two registers of one shop on the fake cloud. Register A signs in through the real sign-in
// service over its own preferences, secret store and user table; B keeps a token of its own.
class DeviceSessionSyncTest : public LegacySyncTest {
protected:
    // Builds the sign-in service from the bottom up, since each part is constructed over the ones
    // before it. The base set-up comes first because the cloud and the devices are used right
    // after it.
    void SetUp() override {
        LegacySyncTest::SetUp();
        cloud_.addAccount(Json{{"id", "owner-1"}, {"email", toStd(kOwnerEmail)}, {"name", "Derya Sahip"}, {"role", "owner"},
                               {"company_id", toStd(FakeCloud::kCompanyId)}, {"is_active", true}},
                          kOwnerPassword);
        a_ = &device(QStringLiteral("dev-a"));
        b_ = &device(QStringLiteral("dev-b"));
        // Register A starts without a token, so a token seen on its client later was put there by
        // the sign-in service.
        a_->client->setJwtToken(std::nullopt);
        keys_ = std::make_unique<KeyFileSecretKeySource>(file(QStringLiteral("dev-a/secure_storage.key")));
        secrets_ = std::make_unique<SecureTokenStorage>(*a_->preferences, *keys_);
        telemetry_ = std::make_unique<TelemetryService>(file(QStringLiteral("dev-a/telemetry.jsonl")), clock_);
        gateway_ = std::make_unique<DbGatewayImpl>(*a_->manager, events_);
        users_ = std::make_shared<SqliteUserRepository>(*gateway_, clock_);
        // The user repository is handed over as a function that reads users_ at the time of the
        // call, not as a fixed pointer.
        auth_ = std::make_unique<AuthService>(*a_->client, *a_->preferences, *secrets_, [this] { return users_; }, *telemetry_,
                                              clock_, 1000);
        auth_->initialize();
        // One product at 12.5 with 50 in stock; the totals and stock figures in the tests follow
        // from these two numbers.
        remote(QStringLiteral("product"), QStringLiteral("p-tea"),
               Json{{"name", "Çay"}, {"price", 12.5}, {"quantity", 50}, {"updated_at", "2026-06-01T09:00:00.000Z"}});
    }
    // Takes the parts down in reverse: the service, the repository it asks for, then the gateway
    // over A's database manager. This has to happen before the base tear-down deals with the
    // devices underneath.
    void TearDown() override {
        auth_.reset();
        users_.reset();
        gateway_.reset();
        LegacySyncTest::TearDown();
    }

    // The owner signs in online, adds a cashier on this register and hands the till over.
    void handOverToTheCashier() {
        runTask(auth_->login(kOwnerEmail, kOwnerPassword));
        AuthUser cashier;
        cashier.id = QStringLiteral("user-1");
        cashier.name = QStringLiteral("Elif Kasiyer");
        cashier.email = QStringLiteral("elif@dukkan.test");
        cashier.username = kCashierName;
        cashier.role = UserRole::cashier;
        cashier.permissions = AuthService::getPermissionsForRole(UserRole::cashier);
        runTask(auth_->userOps().createUser(cashier, kCashierPassword));
        runTask(auth_->logout(QStringLiteral("USER_SWITCH"), QStringLiteral("Başka kullanıcıyla giriş yapmak için oturum sonlandırıldı.")));
        EXPECT_EQ(a_->client->jwtToken(), std::nullopt) << "nothing reaches the cloud while nobody is signed in";
        const AuthUser signedIn = runTask(auth_->login(kCashierName, kCashierPassword));
        // A failed assertion here ends this helper and not the test, so callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE.
        ASSERT_EQ(signedIn.role, UserRole::cashier);
    }

    // Counts the requests the fake cloud has recorded for one method and path; 0 shows that a call
    // never left the register.
    int requestsTo(const char* method, const QString& path) const { return static_cast<int>(cloud_.requestsTo(method, path).size()); }

    // Both point at devices handed out by the base fixture and are not owned here.
    Device* a_ = nullptr;
    Device* b_ = nullptr;
    ManualClock clock_{Timestamp::fromUtc(2026, 6, 1, 9, 0, 0)};
    EventPublisher events_;
    // The order of declaration follows the dependencies, because members are destroyed in reverse:
    // secrets_ goes before the keys_ it was built on.
    std::unique_ptr<KeyFileSecretKeySource> keys_;
    std::unique_ptr<SecureTokenStorage> secrets_;
    std::unique_ptr<TelemetryService> telemetry_;
    std::unique_ptr<DbGatewayImpl> gateway_;
    std::shared_ptr<SqliteUserRepository> users_;
    std::unique_ptr<AuthService> auth_;
};

// Follows a sale from A to B: one pass of A sends it and one pass of B fetches it.
TEST_F(DeviceSessionSyncTest, ACashiersSaleOnTheShopsSessionReachesTheOtherRegisterAfterOnePass) {
    // B takes its first pass before there is a sale, so the later stock of 48 has to come from A.
    b_->sync();
    ASSERT_NO_FATAL_FAILURE(handOverToTheCashier());
    a_->sync();  // the product arrives
    deviceSessionSale(*a_, QStringLiteral("s-elif"), QStringLiteral("p-tea"), 2);

    a_->sync();
    b_->sync();
    // 2 x 12.5 = 25 for the sale, and 50 - 2 = 48 left in stock.
    EXPECT_EQ(b_->real(QStringLiteral("SELECT total_amount FROM sales WHERE id = 's-elif'")), 25.0) << b_->log();
    EXPECT_EQ(b_->real(QStringLiteral("SELECT quantity FROM products WHERE id = 'p-tea'")), 48.0);
    // A also has to mark its own sales as sent, or the next pass would pick them up again.
    EXPECT_EQ(a_->count(QStringLiteral("SELECT COUNT(*) AS n FROM sales WHERE is_synced = 0")), 0);

    // Her sign-out is no sign-out of the shop: the next person's sales still go.
    runTask(auth_->logout(QStringLiteral("MANUAL_LOGOUT"), QStringLiteral("Kullanıcı oturumu kapattı.")));
    // The reason is MANUAL_LOGOUT, the same as for the owner, but the cashier's sign-out revokes
    // nothing on the cloud.
    EXPECT_TRUE(cloud_.revokedRefreshTokens().isEmpty());
    runTask(auth_->login(kCashierName, kCashierPassword));
    deviceSessionSale(*a_, QStringLiteral("s-elif-2"), QStringLiteral("p-tea"), 1);
    a_->sync();
    b_->sync();
    EXPECT_EQ(b_->real(QStringLiteral("SELECT total_amount FROM sales WHERE id = 's-elif-2'")), 12.5) << b_->log();
}

// The owner's own sign-out ends the shop's session on the cloud: the cashier after her works
// offline, and her sale waits in the outbox until someone signs in online again.
TEST_F(DeviceSessionSyncTest, ACashiersSaleAfterTheOwnersSignOutWaitsForTheNextOnlineSignIn) {
    b_->sync();
    ASSERT_NO_FATAL_FAILURE(handOverToTheCashier());
    a_->sync();  // the product arrives
    runTask(auth_->logout(QStringLiteral("USER_SWITCH"), QStringLiteral("Başka kullanıcıyla giriş yapmak için oturum sonlandırıldı.")));
    runTask(auth_->login(kOwnerEmail, kOwnerPassword));
    // The owner's new sign-in replaced the session kept for the shop. The old one is revoked
    // before the count is taken, so the increase by one below belongs to the sign-out alone.
    runTask(auth_->revokeReplacedSession());
    const int revokedBefore = int(cloud_.revokedRefreshTokens().size());
    runTask(auth_->logout(QStringLiteral("MANUAL_LOGOUT"), QStringLiteral("Kullanıcı oturumu kapattı.")));
    ASSERT_EQ(int(cloud_.revokedRefreshTokens().size()), revokedBefore + 1) << "the owner's own sign-out revokes the session";

    const AuthUser cashier = runTask(auth_->login(kCashierName, kCashierPassword));
    // The cashier can still sign in without a cloud session, with the same role.
    ASSERT_EQ(cashier.role, UserRole::cashier);
    EXPECT_EQ(a_->client->jwtToken(), std::nullopt) << "a revoked session is never put back";
    deviceSessionSale(*a_, QStringLiteral("s-offline"), QStringLiteral("p-tea"), 3);
    // The type of the exception is left open; what counts is that the pass fails and the sale
    // stays unsent.
    EXPECT_ANY_THROW(a_->sync()) << "without a session the pass ends at its first call";
    b_->sync();
    // Here -1.0 is the reading for a sale that B does not have; a real total would be 37.5.
    EXPECT_EQ(b_->real(QStringLiteral("SELECT total_amount FROM sales WHERE id = 's-offline'")), -1.0) << b_->log();
    EXPECT_EQ(a_->count(QStringLiteral("SELECT COUNT(*) AS n FROM sales WHERE id = 's-offline' AND is_synced = 0")), 1);

    // The next online sign-in gives the shop a session again, and the waiting sale goes.
    runTask(auth_->logout(QStringLiteral("USER_SWITCH"), QStringLiteral("Başka kullanıcıyla giriş yapmak için oturum sonlandırıldı.")));
    runTask(auth_->login(kOwnerEmail, kOwnerPassword));
    a_->sync();
    b_->sync();
    // The waiting sale arrives with its full total, 3 x 12.5 = 37.5, and lowers the stock from 50
    // to 47.
    EXPECT_EQ(b_->real(QStringLiteral("SELECT total_amount FROM sales WHERE id = 's-offline'")), 37.5) << b_->log();
    EXPECT_EQ(b_->real(QStringLiteral("SELECT quantity FROM products WHERE id = 'p-tea'")), 47.0);
    EXPECT_EQ(a_->count(QStringLiteral("SELECT COUNT(*) AS n FROM sales WHERE is_synced = 0")), 0);
}

// The session in use belongs to the owner while the person signed in is the cashier. The test
// calls the operations that could mix the two up and checks both sides: her local role and rights,
// and the requests and password on the cloud.
TEST_F(DeviceSessionSyncTest, TheShopsSessionNeverLendsTheOwnersAccountToTheCashier) {
    ASSERT_NO_FATAL_FAILURE(handOverToTheCashier());
    const QStringList cashierRights = AuthService::getPermissionsForRole(UserRole::cashier);

    // The cloud's own account answer is the owner's: it never reaches her role or rights.
    runTask(auth_->checkCurrentUserSessionOnline());
    // Asking the cloud with the shop's token would describe the owner, so the online check must
    // send no request at all for her.
    EXPECT_EQ(requestsTo("GET", QStringLiteral("/api/v1/users/me")), 0);
    EXPECT_EQ(auth_->getCurrentUser()->role, UserRole::cashier);
    EXPECT_EQ(auth_->getCurrentUser()->permissions, cashierRights);
    // Her name and password are hers alone: the owner's cloud account is left as it is.
    runTask(auth_->updateProfileName(QStringLiteral("Elif K.")));
    EXPECT_EQ(requestsTo("PATCH", QStringLiteral("/api/v1/users/me")), 0);
    const QString cashierId = auth_->getCurrentUser()->id;
    EXPECT_FALSE(runTask(auth_->userOps().changePassword(kCashierPassword, QStringLiteral("Yeni-Kasiyer-8"), cashierId)));
    EXPECT_EQ(requestsTo("POST", QStringLiteral("/api/v1/auth/change-password")), 0);
    // The owner's password on the cloud is read back as well, so the check does not rest on the
    // request count alone.
    EXPECT_EQ(cloud_.accountPassword(kOwnerEmail), kOwnerPassword);

    // The cloud ending the shop's session leaves her signed in, with the sync waiting.
    runTask(auth_->triggerSessionExpired(QStringLiteral("Oturum süresi doldu."), QStringLiteral("API_SESSION_EXPIRED")));
    // Asserted because the user is dereferenced on the next line.
    ASSERT_TRUE(auth_->getCurrentUser());
    EXPECT_EQ(auth_->getCurrentUser()->username, kCashierName);
    EXPECT_EQ(auth_->getJwtToken(), std::nullopt);
    // The token has to be gone from the client as well as from the service, otherwise passes would
    // go on using the ended session.
    EXPECT_EQ(a_->client->jwtToken(), std::nullopt);
}

TEST_F(DeviceSessionSyncTest, TheOwnersNextOnlineSignInReplacesTheShopsSessionAndEndsTheOldOneOnTheCloud) {
    ASSERT_NO_FATAL_FAILURE(handOverToTheCashier());
    // The refresh token is noted before the owner returns, as it is the one that has to turn up in
    // the cloud's revoked list.
    const std::optional<QString> kept = auth_->storedRefreshToken();
    ASSERT_TRUE(kept) << "the shop's session went with the owner";
    runTask(auth_->logout(QStringLiteral("USER_SWITCH"), QStringLiteral("Başka kullanıcıyla giriş yapmak için oturum sonlandırıldı.")));

    const AuthUser owner = runTask(auth_->login(kOwnerEmail, kOwnerPassword));
    EXPECT_EQ(owner.role, UserRole::owner);
    runTask(auth_->revokeReplacedSession());
    // Exactly one token is revoked, and it is the kept one. The owner's new session must not be on
    // the list, and the stored token has to differ from the old one.
    EXPECT_EQ(cloud_.revokedRefreshTokens(), QStringList{*kept});
    EXPECT_NE(auth_->storedRefreshToken(), kept);
    // The owner's own sign-out ends it on the cloud as before.
    runTask(auth_->logout(QStringLiteral("MANUAL_LOGOUT"), QStringLiteral("Kullanıcı oturumu kapattı.")));
    // Two by now: the replaced session and the one the owner has just signed out of.
    EXPECT_EQ(cloud_.revokedRefreshTokens().size(), 2);
    EXPECT_EQ(auth_->getJwtToken(), std::nullopt);
}

}  // namespace
}  // namespace korvala::testing
