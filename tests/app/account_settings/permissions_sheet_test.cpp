/*
 * Checks the editing of a user's permission list in three layers: the working list that adds and
 * removes codes, the sheet's model that limits what the acting user may switch on and does the
 * saving, and the sheet itself, opened from the user management page. Toggles touch the working
 * copy alone; a save carries it to the stored user, while dismissing or a failed save leaves the
 * stored list as it was. The sheet tests sign in, store the user and wait for the page to load, in
 * that order. The last tests follow a saved list to the next permission guard and to the user's
 * next online sign-in.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "presentation/controllers/permissions_sheet_model.h"
#include "presentation/pages/settings/widgets/permissions_sheet.h"
#include "presentation/pages/settings/widgets/user_management_page.h"
#include "presentation/widgets/rbac_guard.h"
#include "support/shown_notices.h"
#include "user_management_fixture.h"

namespace korvala::testing {
namespace {

// Working lists hold codes as text and not as Permission values, which is what lets them carry a
// code this program does not know.
QStringList codesOf(PermissionCategory category) {
    QStringList codes;
    for (Permission permission : Permissions::inCategory(category)) codes << Permissions::code(permission);
    return codes;
}

// Looks a group up by the label shown on the sheet. An unknown label throws, so a renamed group
// ends the test at once instead of comparing the wrong codes.
const PermissionGroup& group(const QString& label) {
    for (const PermissionGroup& candidate : PermissionWorkingList::groups()) {
        if (candidate.label == label) return candidate;
    }
    throw std::runtime_error("no group");
}

TEST(PermissionWorkingListTest, EightGroupsShowEveryCodeOnceWithTheSettingsCodesApart) {
    QStringList labels;
    QStringList shown;
    for (const PermissionGroup& g : PermissionWorkingList::groups()) {
        labels << g.label;
        for (Permission p : g.permissions) shown << Permissions::code(p);
    }
    EXPECT_EQ(labels, (QStringList{"Satış", "Sipariş", "Müşteri", "Finans / Ödeme", "Stok", "Raporlar", "Yönetim / Sistem", "Ayarlar"}));
    QStringList all;
    for (Permission p : Permissions::all()) all << Permissions::code(p);
    // Comparing the groups' codes, laid end to end, with the full list catches a missing code, a
    // repeated one and one out of order in a single step.
    EXPECT_EQ(shown, all);
    EXPECT_EQ(group(QStringLiteral("Yönetim / Sistem")).permissions,
              (std::vector<Permission>{Permission::adminSettings, Permission::adminUsers}));
    EXPECT_EQ(group(QStringLiteral("Ayarlar")).permissions.size(), 8u);
}

TEST(PermissionWorkingListTest, GroupTogglesAppendOnlyWhatIsMissingAndAFullGroupEmpties) {
    // Allows every code, so that what follows depends on the group logic alone and not on who is
    // acting.
    const auto anyone = [](const QString&) { return true; };
    // Every sales code held: "Hepsi Seçili"; a tap leaves no sales code and keeps the rest.
    PermissionWorkingList full(codesOf(PermissionCategory::sales) << QStringLiteral("orders:view"));
    const PermissionGroup& sales = group(QStringLiteral("Satış"));
    EXPECT_TRUE(full.isGroupFull(sales));
    full.toggleGroup(sales, anyone);
    EXPECT_EQ(full.codes(), QStringList{"orders:view"});
    EXPECT_FALSE(full.isGroupFull(sales));

    // Two of four orders codes: the two missing ones follow the existing entries, in order.
    PermissionWorkingList half({QStringLiteral("orders:edit"), QStringLiteral("gelecek:kod"), QStringLiteral("orders:view")});
    // The group is only half held, so the toggle fills it. Existing entries keep their places, the
    // unknown code in the middle included.
    half.toggleGroup(group(QStringLiteral("Sipariş")), anyone);
    EXPECT_EQ(half.codes(), (QStringList{"orders:edit", "gelecek:kod", "orders:view", "orders:create", "orders:deliver"}));
    // An unknown code stays, and counts.
    EXPECT_EQ(half.unknownCount(), 1);
    // Three codes held plus two added make five. The unknown code counts on the left, while 31 is
    // the number of known codes.
    EXPECT_EQ(half.counterText(), "5 / 31 yetki aktif");
    // Toggling a held code takes it out where it stands; toggling a missing one puts it at the
    // end. The list keeps the order of the changes and is not sorted by group, so "sales:view"
    // comes last.
    half.toggle(QStringLiteral("orders:edit"));
    half.toggle(QStringLiteral("sales:view"));
    EXPECT_EQ(half.codes(), (QStringList{"gelecek:kod", "orders:view", "orders:create", "orders:deliver", "sales:view"}));

    EXPECT_EQ(PermissionWorkingList(Permissions::codesForRole(UserRole::cashier)).counterText(), "7 / 31 yetki aktif");
}

// Which switches the signed-in user may turn on for a cashier: owners and sysadmins all, anyone
// else only codes they hold. Turning a switch off is always possible.
TEST(PermissionWorkingListTest, OnlyCodesTheActorHoldsMayBeSwitchedOn) {
    struct Case {
        UserRole actor;
        QStringList ownList;  // empty: the role's defaults
        QString code;
        bool mayTurnOn;
    };
    // An own list replaces the role's defaults. An admin with the defaults may grant
    // "settings:database", an admin whose list holds just "sales:view" may not, and a manager
    // listed with "settings:users" may grant that code. The owner's row has a short list too, and
    // it does not limit him.
    const std::vector<Case> cases = {
        {UserRole::owner, {QStringLiteral("sales:view")}, QStringLiteral("settings:database"), true},
        {UserRole::sysadmin, {}, QStringLiteral("payments:reverse"), true},
        {UserRole::admin, {}, QStringLiteral("settings:database"), true},
        {UserRole::admin, {QStringLiteral("sales:view")}, QStringLiteral("settings:database"), false},
        {UserRole::manager, {}, QStringLiteral("settings:database"), false},
        {UserRole::manager, {}, QStringLiteral("reports:financial"), true},
        {UserRole::manager, {QStringLiteral("settings:users")}, QStringLiteral("settings:users"), true},
        {UserRole::cashier, {}, QStringLiteral("payments:record"), true},
        {UserRole::cashier, {}, QStringLiteral("orders:view"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((userRoleName(c.actor) + QStringLiteral(" ") + c.code).toStdString());
        AuthUser actor;
        actor.id = QStringLiteral("actor");
        actor.role = c.actor;
        actor.permissions = c.ownList;
        AuthUser target;
        target.id = QStringLiteral("t");
        target.role = UserRole::staff;
        // The target holds one code that does not appear in the table, so the tested code starts
        // switched off and there is always something to switch off afterwards.
        target.permissions = {QStringLiteral("settings:recovery")};
        PermissionsSheetModel model(target, actor, {});
        EXPECT_EQ(model.isSwitchEnabled(c.code), c.mayTurnOn);
        // The model is asked directly, past the switch. It must ignore a forbidden request itself,
        // so the rule does not depend on a widget being disabled.
        model.setOn(c.code, true);
        EXPECT_EQ(model.list().contains(c.code), c.mayTurnOn);
        // A code already on may always go, whoever acts.
        EXPECT_TRUE(model.isSwitchEnabled(QStringLiteral("settings:recovery")));
        model.setOn(QStringLiteral("settings:recovery"), false);
        EXPECT_FALSE(model.list().contains(QStringLiteral("settings:recovery")));
    }
    // A manager's "Hepsini Seç" on the settings card adds only the two codes he holds.
    AuthUser manager;
    manager.id = QStringLiteral("m");
    manager.role = UserRole::manager;
    AuthUser staff;
    staff.id = QStringLiteral("s");
    staff.role = UserRole::staff;
    PermissionsSheetModel model(staff, manager, {});
    // The staff member starts without any code, so the result shows exactly what the group toggle
    // added: two of the eight settings codes.
    model.toggleGroup(group(QStringLiteral("Ayarlar")));
    EXPECT_EQ(model.list().codes(), (QStringList{"settings:view", "settings:printer"}));
    // The group is not full, yet the six codes still missing are all beyond this manager. The
    // header has nothing left to add and is disabled.
    EXPECT_FALSE(model.isGroupEnabled(group(QStringLiteral("Ayarlar"))));
}

class PermissionsSheetTest : public UserManagementTest {
protected:
    // Reads the user from the store on each call, so a reopened sheet shows what was saved and not
    // what was toggled before. The result is null when the open dialog is not a permissions sheet.
    PermissionsSheet* openSheet(UserManagementPage& page, const QString& id) {
        page.showPermissionsSheet(*stored(id));
        return qobject_cast<PermissionsSheet*>(page.openDialog());
    }
    // Returns once the page has loaded its users, so the sign-in and the stored users have to be
    // in place before the call.
    std::unique_ptr<UserManagementPage> openPage() {
        auto page = std::make_unique<UserManagementPage>(*container_, *router_);
        page->resize(1280, 720);
        page->show();
        EXPECT_TRUE(waitUntil([&] { return page->load() == UserManagementPage::Load::loaded; }));
        return page;
    }
};

TEST_F(PermissionsSheetTest, SpaceTurnsTheFocusedSwitchAndCtrlSSavesUnknownCodesIncluded) {
    signInOnline(UserRole::owner);
    AuthUser kasa = person(QStringLiteral("kasa"), UserRole::cashier);
    // An unknown eighth code on top of the cashier's seven: it has to show in the counter and
    // survive the save.
    kasa.permissions << QStringLiteral("gelecek:kod");
    store(kasa);
    auto page = openPage();
    PermissionsSheet* sheet = openSheet(*page, QStringLiteral("kasa"));
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->counter()->text(), "8 / 31 yetki aktif");
    // The sheet takes at least 85 percent of the window's height. At 720 pixels that is 612, and
    // the one pixel less allows for rounding.
    EXPECT_GE(sheet->height(), static_cast<int>(page->window()->height() * 0.85) - 1);
    QCheckBox* reports = sheet->switchFor(QStringLiteral("reports:view"));
    reports->setFocus();
    QTest::keyClick(reports, Qt::Key_Space);
    EXPECT_TRUE(reports->isChecked());
    EXPECT_EQ(sheet->counter()->text(), "9 / 31 yetki aktif");
    QTest::mouseClick(sheet->groupHeader(0), Qt::LeftButton);  // "Satış": three of four held
    EXPECT_TRUE(sheet->switchFor(QStringLiteral("sales:edit"))->isChecked());
    EXPECT_TRUE(sheet->groupHeader(0)->text().contains(QStringLiteral("Hepsi Seçili")));
    // The shortcut is sent to the focused switch, so it has to reach the sheet from a widget
    // inside it.
    QTest::keyClick(reports, Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return page->openDialog() == nullptr; }));
    // The page loads its users again after a save. The store is read when that has finished.
    ASSERT_TRUE(waitUntil([&] { return page->load() == UserManagementPage::Load::loaded; }));
    // The stored order is the old list, unknown code included, followed by the added codes in the
    // order they were switched on: the reports switch first, then what the group header filled in.
    QStringList expected = kasa.permissions;
    expected << QStringLiteral("reports:view") << QStringLiteral("sales:edit");
    EXPECT_EQ(stored(QStringLiteral("kasa"))->permissions, expected);
    ASSERT_EQ(auditRows().size(), 1u);
    EXPECT_EQ(auditRows()[0].action, "user_updated");
    // The permission list itself never goes to the cloud.
    const auto patched = cloud_.requestsTo("PATCH", QStringLiteral("/api/v1/portal/users/kasa"));
    // The save still sends one request for the user; it just carries no permission list.
    ASSERT_EQ(patched.size(), 1);
    EXPECT_FALSE(patched[0].body.contains("permissions"));
}

TEST_F(PermissionsSheetTest, DismissingDiscardsAndAFailedSaveKeepsTheTogglesWithTheSheetOpen) {
    signInOnline(UserRole::owner);
    store(person(QStringLiteral("kasa"), UserRole::cashier));
    auto page = openPage();
    PermissionsSheet* sheet = openSheet(*page, QStringLiteral("kasa"));
    QTest::mouseClick(sheet->switchFor(QStringLiteral("orders:view")), Qt::LeftButton);
    EXPECT_EQ(sheet->counter()->text(), "8 / 31 yetki aktif");
    // Escape closes the sheet without saving, so the counter's eighth code must show up neither in
    // the store nor in the sheet opened next.
    QTest::keyClick(sheet, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return page->openDialog() == nullptr; }));
    EXPECT_EQ(stored(QStringLiteral("kasa"))->permissions, Permissions::codesForRole(UserRole::cashier));
    sheet = openSheet(*page, QStringLiteral("kasa"));
    EXPECT_FALSE(sheet->switchFor(QStringLiteral("orders:view"))->isChecked());

    // From here on the cloud answers the update with 403, which makes the save fail after it has
    // started.
    cloud_.route("PATCH", QStringLiteral("/api/v1/portal/users/kasa"),
                 [](const auto&) { return std::optional(ScriptedResponse::json(403, "{}")); });
    // Clears the notices shown so far, so that the count below covers the failed save alone.
    takeShownNotices();
    QTest::mouseClick(sheet->switchFor(QStringLiteral("orders:view")), Qt::LeftButton);
    QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
    // Waits for the end of the save and not for the sheet to close, since it has to stay open
    // here.
    ASSERT_TRUE(waitUntil([&] { return !sheet->model().isSaving(); }));
    QApplication::processEvents();
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(sheet->saveButton()->isEnabled());
    EXPECT_TRUE(sheet->switchFor(QStringLiteral("orders:view"))->isChecked());
    // A switch that was not touched must be usable again as well, so the user can go on editing
    // and try once more.
    EXPECT_TRUE(sheet->switchFor(QStringLiteral("sales:view"))->isEnabled());
    const auto notices = takeShownNotices();
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices[0].first, "Yetkiler güncellenemedi: Kullanıcı sunucuda güncellenemedi.");
    // A refusal by the cloud must leave no trace on this side: the stored list is still the
    // cashier's default and no audit row is written.
    EXPECT_EQ(stored(QStringLiteral("kasa"))->permissions, Permissions::codesForRole(UserRole::cashier));
    EXPECT_TRUE(auditRows().empty());
}

TEST_F(PermissionsSheetTest, ASheetOfAManagerShowsWhatHeMayNotGrantDisabled) {
    signInOnline(UserRole::manager);
    store(person(QStringLiteral("kasa"), UserRole::cashier));
    auto page = openPage();
    PermissionsSheet* sheet = openSheet(*page, QStringLiteral("kasa"));
    EXPECT_FALSE(sheet->switchFor(QStringLiteral("settings:database"))->isEnabled());
    EXPECT_FALSE(sheet->switchFor(QStringLiteral("admin:users"))->isEnabled());
    EXPECT_TRUE(sheet->switchFor(QStringLiteral("orders:view"))->isEnabled());
    EXPECT_TRUE(sheet->switchFor(QStringLiteral("payments:record"))->isEnabled());
    // Headers count from zero, so this is the seventh group, "Yönetim / Sistem", in which a
    // manager has nothing to switch on.
    EXPECT_FALSE(sheet->groupHeader(6)->isEnabled());
}

// After a save on the own account the very next guard reads the new list: an admin without
// "settings:users" is refused the users page; an owner or sysadmin passes whatever the list.
TEST_F(PermissionsSheetTest, TheOwnAccountsNewListAppliesToTheNextGuard) {
    // The three roles make the same change to their own account. The saved list loses the code in
    // each case; what differs is whether the guard goes by the list.
    for (const UserRole role : {UserRole::admin, UserRole::owner, UserRole::sysadmin}) {
        SCOPED_TRACE(userRoleName(role).toStdString());
        // One account per role, so the list saved in one round does not carry over into the next.
        const QString id = QStringLiteral("self-") + userRoleName(role);
        const AuthUser self = signInLocally(role, id);
        const std::optional<AuthUser> actor = notifier_->currentUser();
        PermissionsSheetModel model(*stored(id), actor, userAccountActionsOf(*container_));
        model.setOn(QStringLiteral("settings:users"), false);
        EXPECT_EQ(runTask(model.save()).kind, UserSaveOutcome::Kind::saved);
        // The session must hold the new list without a new sign-in; a guard that reads the current
        // user would otherwise still see the old one.
        EXPECT_FALSE(notifier_->currentUser()->permissions.contains(QStringLiteral("settings:users")));
        QWidget context;
        int opened = 0;
        // The callback counts instead of opening a page: it stays at 0 for the admin and reaches 1
        // for the owner and the sysadmin.
        requirePermissionAccess(&context, *container_, [&](const QString&, const QString&) { ++opened; },
                                Permission::settingsUsers, QStringLiteral("Kullanıcı Yönetimi"));
        EXPECT_EQ(opened, role == UserRole::admin ? 0 : 1);
        // Closes whatever the guard may have put up, so the next role starts without an open
        // dialog.
        closeDialogs();
    }
}

// The sign-in rule as it stands: a list customised here lasts only until that user's next
// online sign-in, which takes the server's list, or the role's defaults when it sends none.
TEST_F(PermissionsSheetTest, ACustomisedListIsReplacedAtThatUsersNextOnlineSignIn) {
    Json kasa = cloudUser(QStringLiteral("kasa"), QStringLiteral("kasa@example.test"), QStringLiteral("cashier"));
    cloud_.addAccount(kasa, kPassword);
    // The first sign-in brings the cloud account into the local store, where the owner's model
    // below has to find it.
    runTask(notifier_->login(QStringLiteral("kasa@example.test"), kPassword));
    runTask(notifier_->logout(QStringLiteral("Vardiya bitti.")));
    signInOnline(UserRole::owner);
    PermissionsSheetModel model(*stored(QStringLiteral("kasa")), notifier_->currentUser(), userAccountActionsOf(*container_));
    model.setOn(QStringLiteral("reports:view"), true);
    ASSERT_EQ(runTask(model.save()).kind, UserSaveOutcome::Kind::saved);
    // Makes sure that the customised code was really stored; without it the comparisons at the end
    // would prove nothing.
    ASSERT_TRUE(stored(QStringLiteral("kasa"))->permissions.contains(QStringLiteral("reports:view")));
    runTask(notifier_->logout(QStringLiteral("Vardiya bitti.")));

    runTask(notifier_->login(QStringLiteral("kasa@example.test"), kPassword));
    // Both the session and the stored user have to lose the added code. If just the session did,
    // the old list could come back from the store.
    EXPECT_EQ(notifier_->currentUser()->permissions, Permissions::codesForRole(UserRole::cashier));
    EXPECT_EQ(stored(QStringLiteral("kasa"))->permissions, Permissions::codesForRole(UserRole::cashier));
}

}  // namespace
}  // namespace korvala::testing
