/*
 * Checks the two access guards, one for a permission and one for administrators, by what a caller
 * sees: either the action has run, or a refusal dialog hangs under the screen. Each case builds a
 * new container whose current user is fixed by an override, calls the guard and looks at both
 * results at once, without waiting. The dialog is found by its object name below one shared screen
 * widget, so a case that leaves a refusal open has to remove it before the next one starts.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <memory>
#include <optional>

#include "domain/models/auth_user.h"
#include "platform/state/provider_container.h"
#include "presentation/widgets/rbac_guard.h"
#include "providers/auth_providers.h"

namespace korvala::testing {
namespace {

using Roles = std::optional<std::vector<UserRole>>;

// Id and name are the same for each role, so the granted cases can compare the action's arguments
// with one fixed text.
AuthUser userOf(UserRole role, QStringList permissions) {
    AuthUser user;
    user.id = QStringLiteral("u-7");
    user.name = QStringLiteral("Gülşen Öztürk");
    user.role = role;
    user.permissions = std::move(permissions);
    return user;
}

class RbacGuardTest : public ::testing::Test {
protected:
    // Replaces the fixture's container, so a reference returned by an earlier call dangles after
    // the next one. An empty optional becomes a null user, which stands for nobody signed in.
    ProviderContainer& containerFor(std::optional<AuthUser> user) {
        container_ = std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{
            currentUserProvider.overrideWith([user](Ref&) -> std::shared_ptr<const AuthUser> {
                return user ? std::make_shared<const AuthUser>(*user) : nullptr;
            })});
        return *container_;
    }
    QDialog* openDialog() const { return screen_.findChild<QDialog*>(QStringLiteral("accessDeniedDialog")); }

    QWidget screen_;
    std::unique_ptr<ProviderContainer> container_;
};

struct PermissionCase {
    const char* name;
    std::optional<AuthUser> user;
    Permission permission;
    // Without a value there is no limit by role. With one, the role must be in the list as well:
    // an owner passes with no codes at all, but is refused when the list holds just cashier, and
    // an admin who holds settings:recovery is refused when the list is owner and sysadmin.
    Roles allowedRoles;
    bool isGranted;
};

TEST_F(RbacGuardTest, PermissionGuardRunsTheActionOrShowsTheRefusal) {
    const QStringList none;
    const Roles ownerAndSysadmin = std::vector<UserRole>{UserRole::owner, UserRole::sysadmin};
    // A sysadmin who holds just sales:view still gets settingsUsers and adminSettings, yet needs
    // orders:edit in the list for ordersEdit. A cashier gets settingsDatabase through the held
    // code alone.
    const std::vector<PermissionCase> cases = {
        {"owner with an empty list", userOf(UserRole::owner, none), Permission::paymentsReverse, std::nullopt, true},
        {"owner inside the allowed roles", userOf(UserRole::owner, none), Permission::settingsRecovery,
         ownerAndSysadmin, true},
        {"owner outside the allowed roles", userOf(UserRole::owner, none), Permission::salesPrint,
         std::vector<UserRole>{UserRole::cashier}, false},
        {"sysadmin, administration code", userOf(UserRole::sysadmin, {QStringLiteral("sales:view")}),
         Permission::settingsUsers, std::nullopt, true},
        {"sysadmin, admin:settings", userOf(UserRole::sysadmin, {QStringLiteral("sales:view")}),
         Permission::adminSettings, std::nullopt, true},
        {"sysadmin, other code not held", userOf(UserRole::sysadmin, {QStringLiteral("sales:view")}),
         Permission::ordersEdit, std::nullopt, false},
        {"sysadmin holding the other code", userOf(UserRole::sysadmin, {QStringLiteral("orders:edit")}),
         Permission::ordersEdit, std::nullopt, true},
        {"cashier holding the code", userOf(UserRole::cashier, {QStringLiteral("settings:database")}),
         Permission::settingsDatabase, std::nullopt, true},
        {"cashier missing the code", userOf(UserRole::cashier, {QStringLiteral("sales:view")}),
         Permission::settingsDatabase, std::nullopt, false},
        {"admin holding the code but not an allowed role",
         userOf(UserRole::admin, {QStringLiteral("settings:recovery")}), Permission::settingsRecovery,
         ownerAndSysadmin, false},
        {"sysadmin as an allowed role", userOf(UserRole::sysadmin, none), Permission::settingsRecovery,
         ownerAndSysadmin, true},
        {"nobody signed in", std::nullopt, Permission::salesView, std::nullopt, false},
    };
    for (const PermissionCase& item : cases) {
        SCOPED_TRACE(item.name);
        ProviderContainer& container = containerFor(item.user);
        QStringList calls;
        requirePermissionAccess(
            &screen_, container, [&](const QString& id, const QString& name) { calls.append(id + '|' + name); },
            item.permission, QStringLiteral("Yedek Geri Yükleme Yetkisi"), item.allowedRoles);
        QDialog* dialog = openDialog();
        if (item.isGranted) {
            // The list has exactly one entry, so this also proves that the action ran once, with
            // the id first and the name second.
            EXPECT_EQ(calls, QStringList{QStringLiteral("u-7|Gülşen Öztürk")});
            EXPECT_EQ(dialog, nullptr);
        } else {
            EXPECT_TRUE(calls.isEmpty());
            // Stops the test here, since the lines below go through the pointer.
            ASSERT_NE(dialog, nullptr);
            EXPECT_TRUE(dialog->isVisible());
            EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("accessDeniedBody"))->text(),
                      QStringLiteral("Bu işlem için gerekli yetkiye sahip değilsiniz.\n"
                                     "(İşlem: Yedek Geri Yükleme Yetkisi)"));
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("accessDeniedClose")), Qt::LeftButton);
            QTest::qWait(0);
            // The closed dialog may still wait for its deferred deletion, and such events are not
            // sure to run outside an event loop, so they are sent by hand. A dialog left behind
            // would be found by the next case and make a granted one fail.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_EQ(openDialog(), nullptr);
            EXPECT_TRUE(calls.isEmpty());
        }
    }
}

TEST_F(RbacGuardTest, AdminGuardLooksAtTheRoleOnly) {
    // Manager, cashier and staff get every code the owner's role has and are still refused, while
    // admin, owner and sysadmin pass with no codes. Codes therefore have no say in this guard.
    const QStringList every = Permissions::codesForRole(UserRole::owner);
    const std::vector<std::pair<AuthUser, bool>> cases = {
        {userOf(UserRole::admin, {}), true},       {userOf(UserRole::owner, {}), true},
        {userOf(UserRole::sysadmin, {}), true},    {userOf(UserRole::manager, every), false},
        {userOf(UserRole::cashier, every), false}, {userOf(UserRole::staff, every), false},
    };
    for (const auto& [user, isGranted] : cases) {
        SCOPED_TRACE(userRoleName(user.role).toStdString());
        int calls = 0;
        requireAdminAccess(&screen_, containerFor(user), [&](const QString&, const QString&) { ++calls; },
                           QStringLiteral("Yedekleme Yönetimi"));
        EXPECT_EQ(calls, isGranted ? 1 : 0);
        QDialog* dialog = openDialog();
        EXPECT_EQ(dialog != nullptr, !isGranted);
        // Deletes at once instead of waiting for events, so the next openDialog() can't find this
        // refusal. On a granted case the pointer is null, which delete accepts.
        delete dialog;
    }
    int calls = 0;
    requireAdminAccess(&screen_, containerFor(std::nullopt), [&](const QString&, const QString&) { ++calls; },
                       QStringLiteral("Yedekleme Yönetimi"));
    EXPECT_EQ(calls, 0);
    EXPECT_NE(openDialog(), nullptr);
}

// The guard has returned before the action's own later work runs, and a throwing action or a
// closed screen never reaches the caller.
TEST_F(RbacGuardTest, TheGuardReturnsAfterCallingAndNeverThrows) {
    ProviderContainer& container = containerFor(userOf(UserRole::owner, {}));
    QStringList order;
    requirePermissionAccess(
        &screen_, container,
        [&](const QString&, const QString&) {
            order.append(QStringLiteral("called"));
            // A queued call is put in the event queue and runs no earlier than processEvents()
            // below. That gives the order called, guard returned, later work; a guard that ran the
            // event loop itself before returning would swap the last two. The lambda refers to the
            // local list, so the queue has to be emptied while this test is still running.
            QMetaObject::invokeMethod(qApp, [&] { order.append(QStringLiteral("later work")); }, Qt::QueuedConnection);
        },
        Permission::salesPrint, QStringLiteral("Fiş Yazdırma"));
    order.append(QStringLiteral("guard returned"));
    QCoreApplication::processEvents();
    EXPECT_EQ(order, (QStringList{QStringLiteral("called"), QStringLiteral("guard returned"),
                                  QStringLiteral("later work")}));

    EXPECT_NO_THROW(requirePermissionAccess(
        &screen_, container, [](const QString&, const QString&) { throw std::runtime_error("boom"); },
        Permission::salesPrint, QStringLiteral("Fiş Yazdırma")));

    // This call destroys the owner's container, so the reference named container must not be used
    // from here on.
    ProviderContainer& cashier = containerFor(userOf(UserRole::cashier, {QStringLiteral("sales:view")}));
    // The cashier lacks the print permission, so this takes the refusal path, with no parent
    // widget and an empty action. Neither may throw, and nothing may turn up under the screen.
    EXPECT_NO_THROW(requirePermissionAccess(nullptr, cashier, {}, Permission::salesPrint, QStringLiteral("Fiş Yazdırma")));
    EXPECT_EQ(openDialog(), nullptr);
}

}  // namespace
}  // namespace korvala::testing
