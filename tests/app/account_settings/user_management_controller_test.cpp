/*
 * Calls the user management controller without any widgets and checks that the local store, the
 * portal and the audit log agree after each change or refusal. Every test signs in through the
 * fake cloud first, since what the controller allows depends on the acting user. The whole set
 * runs once on the legacy user store and once on the core store. The choice is made in `SetUp`,
 * before a test body writes any account.
 */
#include <gtest/gtest.h>

#include "user_management_fixture.h"

namespace korvala::testing {
namespace {

// Selects the repository behind `store_`: `legacy` keeps the one the base fixture made, `core`
// swaps it through `useCoreStore`.
enum class Store { legacy, core };

class UserManagementControllerTest : public UserManagementTest, public ::testing::WithParamInterface<Store> {
protected:
    // The base must run first because it assigns `store_` itself and would overwrite an earlier
    // swap. The sign-in service needs no rebuilding afterwards, as it reaches the store through a
    // callback.
    void SetUp() override {
        UserManagementTest::SetUp();
        if (GetParam() == Store::core) useCoreStore();
    }
};

// Takes one account through create, update and delete, and compares store and portal after each
// step. The audit log is read once at the end.
TEST_P(UserManagementControllerTest, EachChangeReachesStoreAndPortalAndIsAuditedAfterwards) {
    signInOnline(UserRole::owner);
    AuthUser created = person(QStringLiteral("new"), UserRole::cashier);
    created.name = QStringLiteral("Ali \"Kasa\" Yılmaz");
    runTask(controller().createUser(created, QStringLiteral("Parola12"), QStringLiteral("key-1")));
    ASSERT_EQ(cloud_.portalUsers().size(), 1u);
    // The portal assigns the id, and the local account is kept under it rather than under the
    // "new" given above. All later calls have to use this id.
    const QString portalId = fromStd(cloud_.portalUsers().front()["id"].get<std::string>());
    ASSERT_TRUE(stored(portalId));
    EXPECT_TRUE(controller().isDeviceOnlyUser(portalId));

    // Starts from the stored copy so that it carries the portal's id.
    AuthUser changed = *stored(portalId);
    changed.role = UserRole::staff;
    // Changing the role alone would leave the cashier's permission codes in the copy, so both are
    // set together.
    changed.permissions = Permissions::codesForRole(UserRole::staff);
    runTask(controller().updateUser(changed));
    EXPECT_EQ(stored(portalId)->role, UserRole::staff);
    EXPECT_EQ(cloud_.portalUsers().front()["role_id"], "staff");
    runTask(controller().deleteUser(portalId));
    EXPECT_FALSE(stored(portalId));
    EXPECT_TRUE(cloud_.portalUsers().empty());
    // The mark for an account made on this device must go with the account.
    EXPECT_FALSE(controller().isDeviceOnlyUser(portalId));

    // Rows come in the order they were written, so the index stands for the step: 0 create, 1
    // update, 2 delete.
    const std::vector<AuditRow> rows = auditRows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].action, "user_created");
    EXPECT_EQ(rows[1].action, "user_updated");
    EXPECT_EQ(rows[2].action, "user_deleted");
    // The details name the account the controller was given, and a quote stays valid JSON.
    EXPECT_EQ(tryParseJson(rows[0].details.toUtf8()),
              (Json{{"id", "new"}, {"name", "Ali \"Kasa\" Yılmaz"}, {"role", "cashier"}}));
    EXPECT_EQ(parseJson(rows[1].details.toUtf8()), (Json{{"id", toStd(portalId)}, {"name", "Ali \"Kasa\" Yılmaz"}, {"role", "staff"}}));
    EXPECT_EQ(parseJson(rows[2].details.toUtf8()), (Json{{"id", toStd(portalId)}}));
    // "Yetkili actor" is the name `signInOnline` builds from its default id, so each row names the
    // person acting and not the account changed.
    for (const AuditRow& row : rows) EXPECT_EQ(row.userName, "Yetkili actor");
}

// A manager tries four forbidden changes. Each must fail with its own message, and the checks
// after the loop show that no trace was left.
TEST_P(UserManagementControllerTest, RefusedCallsWriteNoAuditRow) {
    signInOnline(UserRole::manager);
    store(person(QStringLiteral("boss"), UserRole::owner));
    store(person(QStringLiteral("kasa"), UserRole::cashier));
    AuthUser renamed = *stored(QStringLiteral("boss"));
    renamed.name = QStringLiteral("Başka");
    AuthUser widened = *stored(QStringLiteral("kasa"));
    // Adds one code the manager does not hold; the rest of the account is unchanged, so the
    // refusal can only come from this code.
    widened.permissions << QStringLiteral("settings:database");
    struct Case {
        const char* what;
        // Held as a function so that the call is made inside the loop, under its trace, and not
        // while the table is being built. `renamed` and `widened` are captured by reference and
        // must outlive the loop.
        std::function<QCoro::Task<>()> call;
        QString message;
    };
    const std::vector<Case> cases = {
        {"an owner's role",
         [&] { return controller().createUser(person(QStringLiteral("o"), UserRole::owner), kPassword, QStringLiteral("k")); },
         QStringLiteral("Bu rolü atama yetkiniz bulunmamaktadır.")},
        {"a higher account", [&] { return controller().updateUser(renamed); },
         QStringLiteral("Bu kullanıcıyı düzenleme yetkiniz bulunmamaktadır.")},
        {"a code not held", [&] { return controller().updateUser(widened); },
         QStringLiteral("Sahip olmadığınız bir yetkiyi veremezsiniz.")},
        {"oneself", [&] { return controller().deleteUser(QStringLiteral("actor")); },
         QStringLiteral("Kendi hesabınızı silemezsiniz.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(authFailureOf(c.call()), c.message);
    }
    EXPECT_TRUE(auditRows().empty());
    EXPECT_EQ(stored(QStringLiteral("boss"))->name, "Kişi boss");
    EXPECT_FALSE(stored(QStringLiteral("kasa"))->permissions.contains(QStringLiteral("settings:database")));
    // The refusal has to come before any request: the portal must not receive a change that the
    // local store then lacks.
    EXPECT_TRUE(cloud_.requestsTo("PATCH", QStringLiteral("/api/v1/portal/users/kasa")).isEmpty());
}

TEST_P(UserManagementControllerTest, ARetriedCreateWithItsKeyMakesOnePortalAccount) {
    signInOnline(UserRole::owner);
    // The same user action twice (a retry after an answer that never came back), then another.
    runTask(controller().createUser(person(QStringLiteral("k"), UserRole::cashier), kPassword, QStringLiteral("one-action")));
    // The returned message is dropped on purpose: whether the repeat ends in a failure is not
    // checked, only what the portal received and kept.
    authFailureOf(controller().createUser(person(QStringLiteral("k"), UserRole::cashier), kPassword, QStringLiteral("one-action")));
    runTask(controller().createUser(person(QStringLiteral("m"), UserRole::cashier), kPassword, QStringLiteral("another-action")));
    // Three requests but two accounts: the first two share the key "one-action", so the fake
    // portal counts them as one creation.
    EXPECT_EQ(cloud_.portalUsers().size(), 2u);
    const auto sent = cloud_.requestsTo("POST", QStringLiteral("/api/v1/portal/users"));
    ASSERT_EQ(sent.size(), 3);
    EXPECT_EQ(sent[0].header("idempotency-key"), "one-action");
    EXPECT_EQ(sent[1].header("idempotency-key"), "one-action");
    EXPECT_EQ(sent[2].header("idempotency-key"), "another-action");
    EXPECT_EQ(stored(QStringLiteral("portal-1"))->name, "Kişi k");
}

// The cloud holds no password for an account made here, so it refuses it; this computer's
// store signs it in, with the password exactly as it was typed.
TEST_P(UserManagementControllerTest, AnAccountMadeHereSignsInOnThisComputer) {
    signInOnline(UserRole::owner);
    AuthUser cashier = person(QStringLiteral("yeni"), UserRole::cashier);
    cashier.username = QStringLiteral("kasa1");
    // The trailing blank belongs to the password and decides the two logins below.
    runTask(controller().createUser(cashier, QStringLiteral("Parola12 "), QStringLiteral("k-1")));
    // Written straight into the store, past the controller, so unlike "yeni" this account was not
    // made through user management here.
    store(person(QStringLiteral("eski"), UserRole::cashier));
    // Of the five entries only the last, the username, is given a value, so that this account can
    // try to sign in as "kasa2".
    store_->updateUserFields(*stored(QStringLiteral("eski")), UserFieldUpdates{std::nullopt, std::nullopt, std::nullopt,
                                                                            std::nullopt, QStringLiteral("kasa2")});
    // Ends the owner's session, so that the current user checked below can only come from the
    // cashier's login.
    runTask(notifier_->logout(QStringLiteral("Vardiya bitti.")));

    EXPECT_EQ(authFailureOf(service_->login(QStringLiteral("kasa1"), QStringLiteral("Parola12"))),
              QStringLiteral("Kullanıcı adı veya şifre hatalı."));
    runTask(service_->login(QStringLiteral("kasa1"), QStringLiteral("Parola12 ")));
    ASSERT_TRUE(service_->getCurrentUser());
    EXPECT_EQ(service_->getCurrentUser()->id, "portal-1");
    EXPECT_EQ(service_->getCurrentUser()->role, UserRole::cashier);
    // Any other account the cloud refuses stays refused, whatever this store holds.
    EXPECT_NE(authFailureOf(service_->login(QStringLiteral("kasa2"), kPassword)), QString());
}

// Runs every test above on both stores. The lambda supplies the name endings, which GoogleTest
// requires to be unique and free of characters such as blanks or hyphens.
INSTANTIATE_TEST_SUITE_P(Stores, UserManagementControllerTest, ::testing::Values(Store::legacy, Store::core),
                         [](const auto& info) { return info.param == Store::core ? "core" : "legacy"; });

}  // namespace
}  // namespace korvala::testing
