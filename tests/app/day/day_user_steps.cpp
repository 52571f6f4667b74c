/*
 * Drives the users page with real clicks and keys and reports what the page shows afterwards. The
 * steps that act on an account open the page first, find its tile by e-mail and await the dialog
 * which the click or key brings up. Steps that change something then wait until the dialog is
 * gone, the page has finished loading and its list shows the change. A failed check is recorded
 * and returned as null, false or no value, so the calling test decides whether to stop.
 */
#include "day_user_steps.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "day_staff_backup_device_steps.h"
#include "domain/models/permission.h"
#include "presentation/pages/settings/widgets/permissions_sheet.h"
#include "presentation/pages/settings/widgets/user_dialogs.h"
#include "presentation/pages/settings/widgets/user_management_page.h"
#include "presentation/pages/settings/widgets/user_tile.h"
#include "presentation/widgets/pos_dialog_footer.h"
#include "support/typed_text.h"

namespace korvala::testing::day_user_steps {

namespace {

// Returns a copy of the account, so the caller can keep it while the page reloads its list.
std::optional<AuthUser> listed(const UserManagementPage& page, const QString& email) {
    for (const AuthUser& user : page.users()) {
        if (user.email == email) return user;
    }
    return std::nullopt;
}

// Tiles carry only the account's id, in their "userId" property, so the e-mail is first turned
// into an id through the page's list. Null means the account is not listed, has no tile, or its
// widget is not a UserTile.
UserTile* tileOf(const UserManagementPage& page, const QString& email) {
    const std::optional<AuthUser> user = listed(page, email);
    if (!user) return nullptr;
    for (QWidget* tile : page.tiles()) {
        if (tile->property("userId").toString() == user->id) return qobject_cast<UserTile*>(tile);
    }
    return nullptr;
}

bool isReloaded(const UserManagementPage& page) { return page.load() == UserManagementPage::Load::loaded; }

// The account's sheet through its tile's "Yetkiler".
PermissionsSheet* openSheet(DayDriver& app, UserManagementPage& page, const QString& email) {
    UserTile* tile = tileOf(page, email);
    EXPECT_NE(tile, nullptr) << "the page lists no " << email.toStdString();
    if (!tile) return nullptr;
    EXPECT_FALSE(tile->permissionsRect().isEmpty()) << "no permissions button on " << email.toStdString();
    // The click goes to the tile itself at the centre of the button's rectangle, hence the check
    // above that the rectangle is not empty.
    QTest::mouseClick(tile, Qt::LeftButton, {}, tile->permissionsRect().center());
    return app.awaitDialog<PermissionsSheet>();
}

}  // namespace

UserManagementPage* openUsersPage(DayDriver& app) {
    auto* page = qobject_cast<UserManagementPage*>(
        day_staff_steps::openHubEntry(app, QStringLiteral("userManagement"), QStringLiteral("/settings/users")));
    EXPECT_NE(page, nullptr);
    if (!page) return nullptr;
    // A timeout is recorded as a failure but the page is still returned, so callers go on with
    // whatever it lists.
    EXPECT_TRUE(QTest::qWaitFor([&] { return isReloaded(*page); }, 60'000));
    return page;
}

bool renameThroughEditDialog(DayDriver& app, const QString& email, const QString& newName) {
    UserManagementPage* page = openUsersPage(app);
    if (!page) return false;
    UserTile* tile = tileOf(*page, email);
    EXPECT_NE(tile, nullptr) << "the page lists no " << email.toStdString();
    if (!tile) return false;
    tile->setFocus();
    QTest::keyClick(tile, Qt::Key_Return);
    auto* dialog = app.awaitDialog<EditUserDialog>();
    if (!dialog) return false;
    QLineEdit* name = dialog->widgets().name;
    name->setFocus();
    // Selecting the old name makes the typed text replace it instead of being added to it.
    name->selectAll();
    typeText(name, newName);
    app.shotWithDialog(QStringLiteral("86_edit_user"));
    // The dialog may be deleted when it closes. The guarded pointer then turns null, and the wait
    // below takes both deleted and hidden as closed.
    const QPointer<EditUserDialog> open(dialog);
    QTest::mouseClick(dialog->footer()->confirmButton(), Qt::LeftButton);
    // The account is looked up again on every poll, because the reload after the save brings the
    // new name.
    const bool isRenamed = QTest::qWaitFor([&] {
        if (open && open->isVisible()) return false;
        const std::optional<AuthUser> user = listed(*page, email);
        return isReloaded(*page) && user && user->name == newName;
    }, 60'000);
    EXPECT_TRUE(isRenamed) << "the account never showed under its new name";
    return isRenamed;
}

std::optional<QStringList> grantThroughSheet(DayDriver& app, const QString& email, const QString& code) {
    UserManagementPage* page = openUsersPage(app);
    if (!page) return std::nullopt;
    PermissionsSheet* sheet = openSheet(app, *page, email);
    if (!sheet) return std::nullopt;
    QCheckBox* toggle = sheet->switchFor(code);
    EXPECT_NE(toggle, nullptr) << "the sheet shows no " << code.toStdString();
    if (!toggle) return std::nullopt;
    // Space flips the switch, so it has to start off: a right already granted would be taken away
    // here.
    EXPECT_FALSE(toggle->isChecked());
    toggle->setFocus();
    QTest::keyClick(toggle, Qt::Key_Space);
    EXPECT_TRUE(toggle->isChecked());
    app.shotWithDialog(QStringLiteral("87_permissions_sheet"));
    const QPointer<PermissionsSheet> open(sheet);
    QTest::keyClick(toggle, Qt::Key_S, Qt::ControlModifier);
    const bool isSaved = QTest::qWaitFor([&] {
        if (open && open->isVisible()) return false;
        const std::optional<AuthUser> user = listed(*page, email);
        return isReloaded(*page) && user && user->permissions.contains(code);
    }, 60'000);
    EXPECT_TRUE(isSaved) << "the sheet never saved " << code.toStdString();
    if (!isSaved) return std::nullopt;
    // The last poll found the account and no events have run since, so this lookup has a value.
    return listed(*page, email)->permissions;
}

std::optional<QStringList> disabledSwitches(DayDriver& app, const QString& email) {
    UserManagementPage* page = openUsersPage(app);
    if (!page) return std::nullopt;
    PermissionsSheet* sheet = openSheet(app, *page, email);
    if (!sheet) return std::nullopt;
    QStringList disabled;
    for (Permission permission : Permissions::all()) {
        const QString code = Permissions::code(permission);
        QCheckBox* toggle = sheet->switchFor(code);
        // A code without a switch in the sheet is passed over, not counted as disabled.
        if (!toggle || toggle->isEnabled()) continue;
        disabled << code;
        // A disabled switch stays as it is under the keyboard too.
        const bool before = toggle->isChecked();
        QTest::keyClick(toggle, Qt::Key_Space);
        EXPECT_EQ(toggle->isChecked(), before) << code.toStdString();
    }
    app.shotWithDialog(QStringLiteral("88_manager_sheet"));
    const QPointer<PermissionsSheet> open(sheet);
    QTest::keyClick(sheet, Qt::Key_Escape);
    // Nothing was saved, so only the closing is awaited and not a change in the list.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !open || !open->isVisible(); }, 60'000)) << "Esc left the sheet open";
    return disabled;
}

bool deleteThroughPage(DayDriver& app, const QString& email) {
    UserManagementPage* page = openUsersPage(app);
    if (!page) return false;
    UserTile* tile = tileOf(*page, email);
    EXPECT_NE(tile, nullptr) << "the page lists no " << email.toStdString();
    if (!tile) return false;
    tile->setFocus();
    QTest::keyClick(tile, Qt::Key_Delete);
    auto* question = app.awaitDialog<DeleteUserDialog>();
    if (!question) return false;
    app.shotWithDialog(QStringLiteral("89_delete_user"));
    const QPointer<DeleteUserDialog> open(question);
    QTest::mouseClick(question->footer()->confirmButton(), Qt::LeftButton);
    // An account absent from a list that is still loading proves nothing, so the page must also be
    // loaded.
    const bool isGone = QTest::qWaitFor([&] {
        return (!open || !open->isVisible()) && isReloaded(*page) && !listed(*page, email);
    }, 60'000);
    EXPECT_TRUE(isGone) << "the page still lists " << email.toStdString();
    return isGone;
}

}  // namespace korvala::testing::day_user_steps
