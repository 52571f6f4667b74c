/*
 * Checks the user administration behind AuthService::userOps(): creating, changing and deleting
 * users, password changes, remembered credentials and the logout record. An operation is first
 * judged by the acting user's role and permissions, then goes to the portal if the session has a
 * cloud token, and then to the local table. A refusal by the portal stops the change, while a
 * portal that fails or does not know the user lets it go on locally. actAs() gives a session
 * without a token and so tests the local rules alone; signInOnline() brings the portal in.
 */
#include <gtest/gtest.h>

#include "auth_fixture.h"
#include "domain/models/permission.h"

namespace korvala {
namespace {

using testing::authFailureOf;
using testing::FakeCloud;
using testing::kPassword;
using testing::runTask;
using testing::ScriptedResponse;

const QString kNoSession = QStringLiteral("Aktif kullanıcı oturumu bulunamadı.");

AuthUser person(const QString& id, UserRole role, const QString& email = {}) {
    AuthUser user;
    user.id = id;
    user.name = QStringLiteral("Kişi ") + id;
    user.email = email.isEmpty() ? id + QStringLiteral("@example.test") : email;
    user.role = role;
    return user;
}

class UserOpsTest : public testing::AuthTest {
protected:
    AuthServiceUserOps& ops() { return auth_->userOps(); }

    // A local session (no cloud token) of the given role, stored as a local user too.
    AuthUser actAs(UserRole role, const QString& id = QStringLiteral("actor")) {
        AuthUser actor = person(id, role);
        if (!users_->getPasswordHash(id)) users_->insertUser(actor, PasswordHashService(1000).hashPassword(kPassword));
        auth_->setCurrentUser(actor);
        return actor;
    }

    // Registers the actor at the fake cloud with the wanted role and signs in for real, so the
    // session has a token and the operations reach the portal routes.
    AuthUser signInOnline(UserRole role) {
        cloud_.addAccount(cloudUser(QStringLiteral("actor"), QStringLiteral("actor@example.test"), userRoleName(role)), kPassword);
        return runTask(auth_->login(QStringLiteral("actor@example.test"), kPassword));
    }

    // Stored users share kPassword as their password, which the password tests rely on.
    void store(const AuthUser& user) { users_->insertUser(user, PasswordHashService(1000).hashPassword(kPassword)); }
    // Reads the table afresh at each call, so a result taken before a change does not follow it.
    // It is empty when the row does not exist; check that before using the value.
    std::optional<AuthUser> local(const QString& id) {
        for (const AuthUser& user : users_->findAll()) {
            if (user.id == id) return user;
        }
        return std::nullopt;
    }
};

TEST_F(UserOpsTest, NobodySignedInMayCreateChangeOrDeleteAnyone) {
    store(person(QStringLiteral("t"), UserRole::staff));
    EXPECT_EQ(authFailureOf(ops().createUser(person(QStringLiteral("n"), UserRole::staff), kPassword)), kNoSession);
    EXPECT_EQ(authFailureOf(ops().updateUser(person(QStringLiteral("t"), UserRole::owner), std::nullopt)), kNoSession);
    EXPECT_EQ(authFailureOf(ops().deleteUser(QStringLiteral("t"))), kNoSession);
    // The refusals must come before any write: still the single row, and "t" has not become an
    // owner.
    EXPECT_EQ(users_->findAll().size(), 1u);
    EXPECT_EQ(local(QStringLiteral("t"))->role, UserRole::staff);
}

TEST_F(UserOpsTest, CreateChecksTheActingRoleAgainstTheNewRole) {
    const QString refused = QStringLiteral("Bu rolü atama yetkiniz bulunmamaktadır.");
    struct Case {
        UserRole actor;
        UserRole created;
        bool allowed;
    };
    // An owner may create further owners, but an admin or a manager only roles below their own.
    // Nobody here creates a sysadmin, not even a sysadmin, and cashiers and staff create no one.
    const std::vector<Case> cases = {
        {UserRole::owner, UserRole::owner, true},      {UserRole::owner, UserRole::admin, true},
        {UserRole::owner, UserRole::sysadmin, false},  {UserRole::sysadmin, UserRole::owner, true},
        {UserRole::sysadmin, UserRole::sysadmin, false}, {UserRole::admin, UserRole::admin, false},
        {UserRole::admin, UserRole::manager, true},    {UserRole::manager, UserRole::manager, false},
        {UserRole::manager, UserRole::cashier, true},  {UserRole::manager, UserRole::staff, true},
        {UserRole::cashier, UserRole::staff, false},   {UserRole::staff, UserRole::staff, false},
    };
    int serial = 0;
    for (const Case& c : cases) {
        const QString id = QStringLiteral("new-%1").arg(++serial);
        SCOPED_TRACE(QStringLiteral("%1 creates %2").arg(userRoleName(c.actor), userRoleName(c.created)).toStdString());
        actAs(c.actor);
        EXPECT_EQ(authFailureOf(ops().createUser(person(id, c.created), kPassword)), c.allowed ? QString() : refused);
        // A refused creation must not leave a row behind, and an allowed one must.
        EXPECT_EQ(local(id).has_value(), c.allowed);
    }
    // Back to an owner, whose role allows staff, so the next two refusals are about the password
    // and the e-mail.
    actAs(UserRole::owner);
    EXPECT_EQ(authFailureOf(ops().createUser(person(QStringLiteral("x"), UserRole::staff), QString())),
              QStringLiteral("Şifre boş olamaz."));
    // new-1 was created by the table's first row and holds this address, so a different id does
    // not help.
    EXPECT_EQ(authFailureOf(ops().createUser(person(QStringLiteral("y"), UserRole::staff, QStringLiteral("new-1@example.test")),
                                             kPassword)),
              QStringLiteral("Bu e-posta adresi başka bir kullanıcıda kullanılıyor."));
    const std::optional<QString> hash = users_->getPasswordHash(QStringLiteral("new-1"));
    ASSERT_TRUE(hash);
    EXPECT_TRUE(PasswordHashService(1000).verifyPassword(kPassword, *hash).isValid);
}

TEST_F(UserOpsTest, UpdateAndDeleteCheckTheActorAgainstTheTarget) {
    const QString editRefused = QStringLiteral("Bu kullanıcıyı düzenleme yetkiniz bulunmamaktadır.");
    const QString roleRefused = QStringLiteral("Bu kullanıcının rolünü değiştirme yetkiniz bulunmamaktadır.");
    const QString deleteRefused = QStringLiteral("Bu kullanıcıyı silme yetkiniz bulunmamaktadır.");
    struct Case {
        UserRole actor;
        UserRole target;
        std::optional<UserRole> newRole;  // none: only the name changes
        QString updateMessage;
        QString deleteMessage;
    };
    // The target's present role decides first, then the new role. A manager may rename a cashier
    // or make him staff, but not a manager. Editing does not follow the rules for creating: a
    // cashier may edit and delete staff though he cannot create them, and a sysadmin may do so
    // with another sysadmin.
    const std::vector<Case> cases = {
        {UserRole::manager, UserRole::cashier, std::nullopt, {}, {}},
        {UserRole::manager, UserRole::cashier, UserRole::staff, {}, {}},
        {UserRole::manager, UserRole::cashier, UserRole::manager, roleRefused, {}},
        {UserRole::manager, UserRole::manager, std::nullopt, editRefused, deleteRefused},
        {UserRole::manager, UserRole::owner, std::nullopt, editRefused, deleteRefused},
        {UserRole::cashier, UserRole::staff, std::nullopt, {}, {}},
        {UserRole::staff, UserRole::staff, std::nullopt, editRefused, deleteRefused},
        {UserRole::admin, UserRole::cashier, UserRole::admin, roleRefused, {}},
        {UserRole::admin, UserRole::sysadmin, std::nullopt, editRefused, deleteRefused},
        {UserRole::owner, UserRole::sysadmin, std::nullopt, editRefused, deleteRefused},
        {UserRole::owner, UserRole::admin, UserRole::manager, {}, {}},
        {UserRole::sysadmin, UserRole::sysadmin, std::nullopt, {}, {}},
    };
    int serial = 0;
    for (const Case& c : cases) {
        const QString id = QStringLiteral("t-%1").arg(++serial);
        SCOPED_TRACE(QStringLiteral("%1 on %2").arg(userRoleName(c.actor), userRoleName(c.target)).toStdString());
        store(person(id, c.target));
        actAs(c.actor);
        AuthUser changed = person(id, c.newRole.value_or(c.target));
        changed.name = QStringLiteral("Yeni Ad");
        EXPECT_EQ(authFailureOf(ops().updateUser(changed, std::nullopt)), c.updateMessage);
        // A refused role change must not let the name through: the update is applied as a whole or
        // not at all.
        EXPECT_EQ(local(id)->name == QLatin1String("Yeni Ad"), c.updateMessage.isEmpty());
        // Runs on the row the update left behind. In the second row the target is staff by now; in
        // the third the promotion was refused, but a manager may still delete the cashier.
        EXPECT_EQ(authFailureOf(ops().deleteUser(id)), c.deleteMessage);
        EXPECT_EQ(local(id).has_value(), !c.deleteMessage.isEmpty());
    }

    // One's own account: the name may change, the role may not, and it cannot be deleted.
    const AuthUser self = actAs(UserRole::owner, QStringLiteral("self"));
    AuthUser renamed = self;
    renamed.name = QStringLiteral("Kendim");
    // Also passes a new password, which has to be hashed and stored along with the name.
    EXPECT_EQ(authFailureOf(ops().updateUser(renamed, kPassword + "2")), QString());
    EXPECT_TRUE(PasswordHashService(1000).verifyPassword(kPassword + "2", *users_->getPasswordHash(QStringLiteral("self"))).isValid);
    // Even an owner, who may create owners and admins, cannot change his own role. So an owner
    // cannot lock himself out by mistake.
    renamed.role = UserRole::admin;
    EXPECT_EQ(authFailureOf(ops().updateUser(renamed, std::nullopt)), roleRefused);
    EXPECT_EQ(authFailureOf(ops().deleteUser(QStringLiteral("self"))), QStringLiteral("Kendi hesabınızı silemezsiniz."));
    // An id nobody here knows may be anyone's: a manager may not remove it.
    actAs(UserRole::manager);
    EXPECT_EQ(authFailureOf(ops().deleteUser(QStringLiteral("cloud-only"))), deleteRefused);
}

// Nobody may hand out a right he lacks himself, but owners and sysadmins; taking rights away,
// and a role change bringing the new role's defaults, are no grants.
TEST_F(UserOpsTest, UpdateRefusesAListThatAddsACodeTheActorLacks) {
    const QString refused = QStringLiteral("Sahip olmadığınız bir yetkiyi veremezsiniz.");
    struct Case {
        UserRole actor;
        QStringList actorList;  // empty: the role's defaults
        QStringList added;
        std::optional<UserRole> newRole;
        bool allowed;
    };
    // What counts is the list the actor really has. An admin with the default list may grant
    // settings:recovery, but one cut down to sales:view may not grant payments:reverse. An owner
    // may grant even with such a cut list. Moving a cashier to staff passes, yet adding
    // admin:users to the new defaults is refused.
    const std::vector<Case> cases = {
        {UserRole::manager, {}, {QStringLiteral("settings:database")}, std::nullopt, false},
        {UserRole::manager, {}, {QStringLiteral("reports:financial")}, std::nullopt, true},
        {UserRole::manager, {}, {}, UserRole::staff, true},
        {UserRole::manager, {}, {QStringLiteral("admin:users")}, UserRole::staff, false},
        {UserRole::admin, {QStringLiteral("sales:view")}, {QStringLiteral("payments:reverse")}, std::nullopt, false},
        {UserRole::admin, {}, {QStringLiteral("settings:recovery")}, std::nullopt, true},
        {UserRole::owner, {QStringLiteral("sales:view")}, {QStringLiteral("settings:database")}, std::nullopt, true},
        {UserRole::sysadmin, {}, {QStringLiteral("payments:reverse")}, std::nullopt, true},
    };
    int serial = 0;
    for (const Case& c : cases) {
        const QString id = QStringLiteral("g-%1").arg(++serial);
        SCOPED_TRACE(QStringLiteral("%1 adds %2").arg(userRoleName(c.actor), c.added.join(u',')).toStdString());
        AuthUser target = person(id, UserRole::cashier);
        target.permissions = Permissions::codesForRole(UserRole::cashier);
        store(target);
        // A new actor for each row, set as the session and not stored, so a row's shortened list
        // does not carry over to the next.
        AuthUser actor = person(QStringLiteral("granter-%1").arg(serial), c.actor);
        actor.permissions = c.actorList;
        auth_->setCurrentUser(actor);
        AuthUser changed = target;
        // The new role's defaults become the base list, so the codes in `added` are the ones that
        // go beyond it.
        if (c.newRole) {
            changed.role = *c.newRole;
            changed.permissions = Permissions::codesForRole(*c.newRole);
        }
        changed.permissions << c.added;
        EXPECT_EQ(authFailureOf(ops().updateUser(changed, std::nullopt)), c.allowed ? QString() : refused);
        // After a refusal the stored list must be the old one, with no part of the new list saved.
        EXPECT_EQ(local(id)->permissions, c.allowed ? changed.permissions : target.permissions);
    }
    // Removing is always allowed, a code the actor lacks included.
    AuthUser rich = person(QStringLiteral("rich"), UserRole::cashier);
    rich.permissions = {QStringLiteral("sales:view"), QStringLiteral("settings:database")};
    store(rich);
    // The manager's list is empty and so stands for the role's defaults, which lack
    // settings:database, as the table's first row shows.
    actAs(UserRole::manager, QStringLiteral("m-remover"));
    rich.permissions = {QStringLiteral("sales:view")};
    EXPECT_EQ(authFailureOf(ops().updateUser(rich, std::nullopt)), QString());
}

TEST_F(UserOpsTest, PortalBodiesCarryRoleNamesAndNoPassword) {
    signInOnline(UserRole::owner);
    // The id given here is not kept: the portal assigns "portal-1", and the local row takes that
    // id so that later updates and deletes address the same user in both places.
    runTask(ops().createUser(person(QStringLiteral("ignored"), UserRole::admin, QStringLiteral("yonetici@example.test")), kPassword));
    const auto created = cloud_.requestsTo("POST", QStringLiteral("/api/v1/portal/users"));
    ASSERT_EQ(created.size(), 1);
    // Comparing the whole body also proves what is not sent, such as a permissions field. The
    // search for the password covers the raw text.
    EXPECT_EQ(parseJson(created.front().body),
              (Json{{"name", "Kişi ignored"}, {"email", "yonetici@example.test"}, {"role_id", "admin"}}));
    EXPECT_FALSE(created.front().body.contains(kPassword.toUtf8()));
    // The server's id is the user's id here too.
    ASSERT_TRUE(local(QStringLiteral("portal-1")));
    EXPECT_EQ(local(QStringLiteral("portal-1"))->role, UserRole::admin);

    AuthUser changed = *local(QStringLiteral("portal-1"));
    changed.role = UserRole::manager;
    changed.permissions = {QStringLiteral("sales:view")};
    runTask(ops().updateUser(changed, std::nullopt));
    const auto patched = cloud_.requestsTo("PATCH", QStringLiteral("/api/v1/portal/users/portal-1"));
    ASSERT_EQ(patched.size(), 1);
    // The changed permissions are missing from the request but saved in the local row: the portal
    // knows the role and this computer keeps the list.
    EXPECT_EQ(parseJson(patched.front().body),
              (Json{{"name", "Kişi ignored"}, {"email", "yonetici@example.test"}, {"role_id", "manager"}}));
    EXPECT_EQ(local(QStringLiteral("portal-1"))->permissions, changed.permissions);

    runTask(ops().deleteUser(QStringLiteral("portal-1")));
    EXPECT_EQ(cloud_.requestsTo("DELETE", QStringLiteral("/api/v1/portal/users/portal-1")).size(), 1);
    EXPECT_FALSE(local(QStringLiteral("portal-1")));
    EXPECT_TRUE(cloud_.portalUsers().empty());
}

TEST_F(UserOpsTest, PortalRefusalsStopTheChangeAndOtherFailuresGoOnLocally) {
    signInOnline(UserRole::owner);
    // Scripts one fixed reply for a method and path. Setting the same pair again replaces the
    // reply, which the steps below depend on.
    const auto answer = [this](const QByteArray& method, const QString& path, int status, QByteArray body) {
        cloud_.route(method, path, [status, body](const auto&) { return std::optional(ScriptedResponse::json(status, body)); });
    };
    // A refusal (400, 403, 409 or 422 in this test) throws, with the server's text if it sent one
    // and a general message otherwise, and leaves the local table alone.
    answer("POST", QStringLiteral("/api/v1/portal/users"), 422, R"({"error":{"message":"E-posta zaten kayıtlı."}})");
    EXPECT_EQ(authFailureOf(ops().createUser(person(QStringLiteral("a"), UserRole::cashier), kPassword)),
              QStringLiteral("E-posta zaten kayıtlı."));
    EXPECT_FALSE(local(QStringLiteral("a")));
    answer("POST", QStringLiteral("/api/v1/portal/users"), 409, "{}");
    EXPECT_EQ(authFailureOf(ops().createUser(person(QStringLiteral("a"), UserRole::cashier), kPassword)),
              QStringLiteral("Kullanıcı sunucuda oluşturulamadı."));
    // A 502 says nothing about the user himself, so the creation goes on locally. No portal id
    // arrived, and the given id "a" is kept.
    answer("POST", QStringLiteral("/api/v1/portal/users"), 502, "{}");
    runTask(ops().createUser(person(QStringLiteral("a"), UserRole::cashier), kPassword));
    EXPECT_TRUE(local(QStringLiteral("a")));

    // 404 on update and delete: the cloud does not know it; the local change still happens.
    AuthUser renamed = *local(QStringLiteral("a"));
    renamed.name = QStringLiteral("Ali");
    runTask(ops().updateUser(renamed, std::nullopt));
    EXPECT_EQ(local(QStringLiteral("a"))->name, "Ali");
    answer("PATCH", QStringLiteral("/api/v1/portal/users/a"), 400, R"({"message":"Geçersiz rol."})");
    EXPECT_EQ(authFailureOf(ops().updateUser(renamed, std::nullopt)), QStringLiteral("Geçersiz rol."));
    answer("DELETE", QStringLiteral("/api/v1/portal/users/a"), 403, "{}");
    EXPECT_EQ(authFailureOf(ops().deleteUser(QStringLiteral("a"))), QStringLiteral("Kullanıcı sunucudan silinemedi."));
    EXPECT_TRUE(local(QStringLiteral("a")));
    // A 404 on delete means there is nothing left to remove at the portal, so the local row goes.
    // The 403 just above had to keep it.
    answer("DELETE", QStringLiteral("/api/v1/portal/users/a"), 404, "{}");
    runTask(ops().deleteUser(QStringLiteral("a")));
    EXPECT_FALSE(local(QStringLiteral("a")));
}

TEST_F(UserOpsTest, GetUsersReadsEveryBodyShapeAndMergesKeepingLocalFields) {
    signInOnline(UserRole::owner);
    // Already known here, with a list, a user name and a business code that the portal's answer
    // must not overwrite.
    AuthUser known = person(QStringLiteral("k-1"), UserRole::cashier);
    known.permissions = {QStringLiteral("sales:view")};
    users_->insertUser(known, PasswordHashService(1000).hashPassword(kPassword),
                       NewUserFields{QStringLiteral("kasiyer"), QStringLiteral("B-7"), {}});
    // Three of the eight entries are taken. The role may come as "roles", "role_name" or "role",
    // and the unknown "rolsuz" becomes staff. is_active of false or 0 drops an entry, as do an
    // empty or missing id and an item that is not an object; one bad item must not spoil the rest.
    const QByteArray list = R"([
        {"id":"k-1","name":"Yeni İsim","email":"k1@example.test","roles":["manager"],"permissions":["orders:view"]},
        {"id":"p-1","name":"Portal Bir","role_name":"cashier"},
        {"id":"p-2","name":"Portal İki","role":"rolsuz"},
        {"id":"p-3","name":"Pasif","is_active":false},
        {"id":"p-4","name":"Pasif sıfır","is_active":0},
        {"id":"","name":"Kimliksiz"},
        {"name":"Kimliksiz de"},
        "bozuk"
    ])";
    // The list may come bare, under "users" or under "data". The second and third rounds meet rows
    // the first one wrote, so they also show that merging again changes nothing and adds no
    // duplicates.
    for (const QByteArray& body : {list, "{\"users\":" + list + "}", "{\"data\":" + list + "}"}) {
        SCOPED_TRACE(body.left(10).toStdString());
        cloud_.route("GET", QStringLiteral("/api/v1/portal/users"),
                     [body](const auto&) { return std::optional(ScriptedResponse::json(200, body)); });
        const std::vector<AuthUser> users = runTask(ops().getUsers());
        QStringList ids;
        for (const AuthUser& user : users) ids << user.id;
        // Sorted first, since the order of the returned users is not part of what is checked.
        ids.sort();
        EXPECT_EQ(ids, (QStringList{"actor", "k-1", "p-1", "p-2"}));

        const AuthUser merged = *local(QStringLiteral("k-1"));
        EXPECT_EQ(merged.name, "Yeni İsim");
        EXPECT_EQ(merged.email, "k1@example.test");
        EXPECT_EQ(merged.role, UserRole::manager);
        // The portal's name, e-mail and role replace the local ones, but its "orders:view" is
        // ignored. The list that counts is the one kept on this computer.
        EXPECT_EQ(merged.permissions, known.permissions);
        EXPECT_EQ(merged.username, "kasiyer");
        EXPECT_EQ(merged.businessCode, "B-7");
        // Two portal users without an e-mail both live, with no local password.
        EXPECT_EQ(local(QStringLiteral("p-1"))->email, QString());
        EXPECT_EQ(local(QStringLiteral("p-1"))->role, UserRole::cashier);
        EXPECT_EQ(local(QStringLiteral("p-2"))->role, UserRole::staff);
        // The hash exists but is empty, which marks a user with no local password; an offline
        // sign-in refuses such a user.
        EXPECT_EQ(users_->getPasswordHash(QStringLiteral("p-2")), QString());
    }
    // A portal that cannot answer leaves the local list.
    cloud_.route("GET", QStringLiteral("/api/v1/portal/users"),
                 [](const auto&) { return std::optional(ScriptedResponse::json(500, "{}")); });
    // The actor and the three users merged before are still there: a failed request neither throws
    // nor clears the table, and leaves a telemetry entry.
    EXPECT_EQ(runTask(ops().getUsers()).size(), 4u);
    EXPECT_TRUE(telemetryFile().contains("AuthService.getUsers.portal"));
}

TEST_F(UserOpsTest, PasswordChangeMessagesFromTheCloudsFailure) {
    struct Case {
        const char* name;
        std::optional<int> status;
        std::optional<QString> body;
        QString own;
        QString expected;
    };
    // Without a status there was no answer, so the connection text wins even though the body has a
    // message. Otherwise the order is error.message, the top-level message, a text for 400, 401 or
    // 403, the exception's own text, and the general sentence if that is blank. Note that the
    // nested message comes first here, while at sign-in the top-level one does.
    const std::vector<Case> cases = {
        {"no status", std::nullopt, R"({"message":"x"})", "ağ", "Şifre değişikliği için sunucu bağlantısı gerekiyor. İnternet bağlantınızı kontrol edin."},
        {"error message", 400, R"({"message":"Üst","error":{"message":"İç"}})", "own", "İç"},
        {"top message", 500, R"({"message":"Üst"})", "own", "Üst"},
        {"400", 400, "{}", "own", "Mevcut şifre hatalı veya yeni şifre kurallara uymuyor."},
        {"401", 401, std::nullopt, "own", "Oturum doğrulaması başarısız. Lütfen yeniden giriş yapın."},
        {"403", 403, "not json", "own", "Oturum doğrulaması başarısız. Lütfen yeniden giriş yapın."},
        {"own message", 500, "{}", "HTTP Request failed with status code 500", "HTTP Request failed with status code 500"},
        {"empty", 500, std::nullopt, " ", "Şifre güncellenemedi. Lütfen tekrar deneyin."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AuthServiceUserOps::passwordChangeMessage(c.status, c.body, c.own), c.expected) << c.name;
    }
}

TEST_F(UserOpsTest, PasswordChangeOnlineLocallyAndTheRememberedPassword) {
    const QString next = QStringLiteral("Yeni-Parola-99");
    // Nobody is signed in yet, so these rules are applied to the input before any session or user
    // is looked up.
    for (const auto& [current, fresh, message] : std::vector<std::tuple<QString, QString, QString>>{
             {QString(), next, QStringLiteral("Mevcut şifre boş olamaz.")},
             {kPassword, QStringLiteral("kısa"), QStringLiteral("Şifre en az 8 karakter olmalı ve harf ile rakam içermelidir.")},
             {kPassword, kPassword, QStringLiteral("Yeni şifre mevcut şifreyle aynı olamaz.")}}) {
        EXPECT_EQ(authFailureOf(ops().changePassword(current, fresh, QStringLiteral("actor"))), message);
    }

    // Online, remember-me off: the cloud changes it, nothing is remembered.
    signInOnline(UserRole::cashier);
    ops().saveRememberedCredentials(kPassword, false, QStringLiteral("actor@example.test"));
    // The wording tells which side answered: the cloud's message ends in "yanlış", the local check
    // further down says "hatalı".
    EXPECT_EQ(authFailureOf(ops().changePassword(QStringLiteral("Yanlis-Parola"), next, QStringLiteral("actor"))),
              QStringLiteral("Mevcut şifre yanlış."));
    EXPECT_TRUE(runTask(ops().changePassword(kPassword, next, QStringLiteral("actor"))));
    EXPECT_EQ(cloud_.accountPassword(QStringLiteral("actor@example.test")), next);
    // The local hash has to follow the cloud's password, or the next sign-in without a connection
    // would still want the old one.
    EXPECT_TRUE(PasswordHashService(1000).verifyPassword(next, *users_->getPasswordHash(QStringLiteral("actor"))).isValid);
    EXPECT_EQ(ops().getRememberedPassword(), std::nullopt);

    // Remember-me on: the remembered password follows.
    ops().saveRememberedCredentials(next, true, QStringLiteral(" actor@example.test "));
    const QString third = QStringLiteral("Ucuncu-Parola-3");
    // The sign-in form would otherwise offer a password that no longer works. It is replaced in
    // the secret store, so the plain text does not show up in the preferences file.
    EXPECT_TRUE(runTask(ops().changePassword(next, third, QStringLiteral("actor"))));
    EXPECT_EQ(ops().getRememberedPassword(), third);
    EXPECT_EQ(ops().getRememberedUsername(), "actor@example.test");
    EXPECT_FALSE(preferencesFile().contains(third.toUtf8()));

    // Another user's password, or no token: the local path, whose result is false.
    store(person(QStringLiteral("other"), UserRole::staff));
    EXPECT_EQ(authFailureOf(ops().changePassword(QStringLiteral("Yanlis-Parola"), next, QStringLiteral("other"))),
              QStringLiteral("Mevcut şifre hatalı."));
    EXPECT_EQ(authFailureOf(ops().changePassword(kPassword, next, QStringLiteral("nobody"))), QStringLiteral("Kullanıcı bulunamadı."));
    // False is not a failure here: the password was changed, as the next line shows, but on this
    // computer alone. Real failures are thrown with a message.
    EXPECT_FALSE(runTask(ops().changePassword(kPassword, next, QStringLiteral("other"))));
    EXPECT_TRUE(PasswordHashService(1000).verifyPassword(next, *users_->getPasswordHash(QStringLiteral("other"))).isValid);
    EXPECT_EQ(ops().getRememberedPassword(), third);  // not the signed-in user's
}

TEST_F(UserOpsTest, RememberedCredentialsLiveInTheSecretStore) {
    EXPECT_TRUE(ops().isRememberMeEnabled());  // never stored
    ops().saveRememberedCredentials(kPassword, true, QStringLiteral("  kasa  "));
    EXPECT_EQ(ops().getRememberedUsername(), "kasa");
    EXPECT_EQ(ops().getRememberedPassword(), kPassword);
    EXPECT_FALSE(preferencesFile().contains(kPassword.toUtf8()));
    EXPECT_TRUE(preferencesFile().contains("sec_auth_remembered_password"));
    // Switching remember-me off also removes what was stored earlier, and the password passed
    // along with it is not kept.
    ops().saveRememberedCredentials(kPassword, false, QStringLiteral("kasa"));
    EXPECT_FALSE(ops().isRememberMeEnabled());
    EXPECT_EQ(ops().getRememberedUsername(), std::nullopt);
    EXPECT_EQ(ops().getRememberedPassword(), std::nullopt);
}

TEST_F(UserOpsTest, LogoutHistoryKeepsTheNewestTenAndAnUnreadableValueReadsAsEmpty) {
    actAs(UserRole::cashier);
    // Twelve records against a limit of ten: "neden 1" and "neden 2" fall out, the list runs from
    // 12 at the front to 3 at the back. The clock moves one second each time, so the last logout
    // time can belong only to the newest record.
    for (int i = 1; i <= 12; ++i) {
        clock_.set(clock_.now().plusMilliseconds(1000));
        ops().recordLogoutReason(QStringLiteral("neden %1").arg(i), QStringLiteral("USER_SWITCH"),
                                 i == 12 ? std::optional<QString>(QStringLiteral("ayrıntı")) : std::nullopt);
    }
    const std::vector<Json> history = ops().getLogoutHistory();
    ASSERT_EQ(history.size(), 10u);
    EXPECT_EQ(history.front()["reason"], "neden 12");
    EXPECT_EQ(history.front()["details"], "ayrıntı");
    EXPECT_EQ(history.front()["userId"], "actor");
    EXPECT_EQ(history.back()["reason"], "neden 3");
    EXPECT_EQ(ops().getLastLogoutTime(), clock_.now());

    // What a fresh start reads back, then a clear.
    const std::unique_ptr<AuthService> again = makeService(*api_);
    EXPECT_EQ(again->userOps().getLastLogoutReason(), "neden 12");
    EXPECT_EQ(again->userOps().getLastLogoutDetails(), "ayrıntı");
    EXPECT_EQ(again->userOps().getLastLogoutTime(), clock_.now());
    // The clearing is checked through further new services, so it must have reached the store and
    // not just this object's memory.
    again->userOps().clearLastLogoutReason();
    EXPECT_EQ(makeService(*api_)->userOps().getLastLogoutCode(), std::nullopt);
    EXPECT_EQ(makeService(*api_)->userOps().getLastLogoutTime(), std::nullopt);

    // A plain string, a list with an item that is not JSON, and a bool where a list of strings
    // belongs. Each must read as no history, as a start must not fail on a damaged record.
    for (const auto& damage : std::vector<std::function<void()>>{
             [this] { preferences_->setString(QStringLiteral("auth_logout_history"), QStringLiteral("[]")); },
             [this] { preferences_->setStringList(QStringLiteral("auth_logout_history"), {QStringLiteral("{bozuk")}); },
             [this] { preferences_->setBool(QStringLiteral("auth_logout_history"), true); }}) {
        damage();
        EXPECT_TRUE(makeService(*api_)->userOps().getLogoutHistory().empty());
    }
    // Not a timestamp, so the time reads as absent.
    preferences_->setString(QStringLiteral("auth_last_logout_time"), QStringLiteral("dün"));
    EXPECT_EQ(makeService(*api_)->userOps().getLastLogoutTime(), std::nullopt);
}

TEST_F(UserOpsTest, ConfirmingThePasswordChecksTheSignedInUsersLocalHashOnly) {
    EXPECT_FALSE(ops().confirmCurrentPassword(kPassword)) << "nobody signed in";
    actAs(UserRole::owner);
    EXPECT_TRUE(ops().confirmCurrentPassword(kPassword));
    // Near misses count as wrong: the comparison neither trims nor ignores case, and an empty
    // entry does not pass.
    for (const QString& wrong : {QString(), QStringLiteral(" "), kPassword + QStringLiteral("x"), kPassword.toUpper()}) {
        EXPECT_FALSE(ops().confirmCurrentPassword(wrong)) << wrong.toStdString();
    }
    // Another user's password is no confirmation, and a user without a stored hash has none.
    store(person(QStringLiteral("other"), UserRole::owner));
    users_->updatePasswordHash(QStringLiteral("other"), PasswordHashService(1000).hashPassword(QStringLiteral("Baska.123")));
    EXPECT_FALSE(ops().confirmCurrentPassword(QStringLiteral("Baska.123")));
    // Empties the actor's own hash. The password that worked above must now fail, with no fallback
    // to the cloud.
    users_->updatePasswordHash(QStringLiteral("actor"), QString());
    EXPECT_FALSE(ops().confirmCurrentPassword(kPassword));
    // No call reaches the cloud.
    EXPECT_TRUE(cloud_.requests().empty());
}

}  // namespace
}  // namespace korvala
