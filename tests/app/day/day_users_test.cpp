#include <gtest/gtest.h>

#include <QSet>

#include "day_driver.h"
#include "day_fixture.h"
#include "day_staff_backup_device_steps.h"
#include "day_user_steps.h"
#include "domain/models/permission.h"
#include "domain/models/user_role.h"
#include "domain/services/user_access_rules.h"
#include "platform/state/provider_container.h"
#include "presentation/controllers/user_management_forms.h"
#include "providers/auth_providers.h"

namespace korvala::testing {
namespace {

const DayUser kCashier{QStringLiteral("Elif Şahin"), QStringLiteral("elif@sirin.test"), QStringLiteral("Kasiyer"),
                       QStringLiteral("elif"), QStringLiteral("Çalışkan-Elif-7")};
const DayUser kManager{QStringLiteral("Mert Öztürk"), QStringLiteral("mert@sirin.test"), QStringLiteral("Müdür"),
                       QStringLiteral("mert"), QStringLiteral("Güçlü-Mert-42")};
const QString kRenamed = QStringLiteral("Elif Şahin Kaya");
const QString kUsersRight = QStringLiteral("settings:users");

QSet<QString> setOf(const QStringList& codes) { return QSet<QString>(codes.begin(), codes.end()); }

using DayUsersTest = DayTest;

// The owner adds a cashier and a manager on the users page, renames the cashier, gives the
// manager the users page through his sheet; the manager then finds in the cashier's sheet
// every right he lacks himself off and locked; the owner deletes the cashier.
TEST_P(DayUsersTest, AccountsAreAddedEditedGrantedAndDeletedThroughTheUsersPage) {
    DayDriver& app = startApp();
    ASSERT_TRUE(app.registerShop(kShop));
    for (const DayUser& user : {kCashier, kManager}) {
        const std::optional<QString> note = day_staff_steps::addUserThroughPage(app, user);
        ASSERT_TRUE(note) << user.username.toStdString();
        EXPECT_EQ(*note, deviceOnlyUserText);
        ASSERT_TRUE(app.backToTab());
    }
    ASSERT_TRUE(day_user_steps::renameThroughEditDialog(app, kCashier.email, kRenamed));
    ASSERT_TRUE(app.backToTab());
    const std::optional<QStringList> managerCodes = day_user_steps::grantThroughSheet(app, kManager.email, kUsersRight);
    ASSERT_TRUE(managerCodes);
    // Appended to the role's own list, nothing else changed.
    EXPECT_EQ(setOf(*managerCodes), setOf(Permissions::codesForRole(UserRole::manager)) + QSet<QString>{kUsersRight});
    ASSERT_TRUE(app.backToTab());

    // The renamed cashier signs in on this computer with the role's rights.
    ASSERT_TRUE(app.signOut());
    ASSERT_TRUE(app.signIn(kCashier.username, kCashier.password));
    std::shared_ptr<const AuthUser> signedIn = app.container().read(currentUserProvider);
    ASSERT_TRUE(signedIn);
    EXPECT_EQ(signedIn->name, kRenamed);
    EXPECT_EQ(signedIn->role, UserRole::cashier);
    EXPECT_EQ(setOf(signedIn->permissions), setOf(Permissions::codesForRole(UserRole::cashier)));
    ASSERT_TRUE(app.signOut());

    // The manager reaches the users page with the right he was given, and may hand on only the
    // rights he holds: every other switch in the cashier's sheet is off and disabled.
    ASSERT_TRUE(app.signIn(kManager.username, kManager.password));
    signedIn = app.container().read(currentUserProvider);
    ASSERT_TRUE(signedIn);
    ASSERT_TRUE(signedIn->permissions.contains(kUsersRight)) << "the granted right did not last to his sign-in";
    const std::optional<QStringList> locked = day_user_steps::disabledSwitches(app, kCashier.email);
    ASSERT_TRUE(locked);
    QSet<QString> expected;
    for (Permission permission : Permissions::all()) {
        const QString code = Permissions::code(permission);
        if (!signedIn->permissions.contains(code) && !Permissions::codesForRole(UserRole::cashier).contains(code)) expected << code;
    }
    EXPECT_FALSE(expected.isEmpty());
    EXPECT_TRUE(expected.contains(QStringLiteral("settings:database")));
    EXPECT_EQ(setOf(*locked), expected);
    ASSERT_TRUE(app.backToTab());
    ASSERT_TRUE(app.signOut());

    // The owner deletes the cashier.
    ASSERT_TRUE(app.signIn(kShop.email, kShop.password));
    ASSERT_TRUE(day_user_steps::deleteThroughPage(app, kCashier.email));
    app.shot(QStringLiteral("89_users_after_delete"));
    ASSERT_TRUE(app.backToTab());
}

INSTANTIATE_TEST_SUITE_P(Engines, DayUsersTest, ::testing::Values(Engine::legacy, Engine::core), engineName);

}  // namespace
}  // namespace korvala::testing
