/*
 * Drives the user management page with real mouse and key events, over the container, router and
 * store that the base fixture supplies. A test signs someone in and fills the store first, because
 * the page reads the accounts when it opens. It then reads the page's load state, users, tiles and
 * open dialog, and compares them with what was stored. A dialog stays the page's open dialog until
 * it is closed, so a test closes one before it expects another or none.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "config/theme/theme_providers.h"
#include "presentation/controllers/settings_entry_registry.h"
#include "presentation/pages/settings/widgets/full_screen_settings_page.h"
#include "presentation/pages/settings/widgets/permissions_sheet.h"
#include "presentation/pages/settings/widgets/user_dialogs.h"
#include "presentation/pages/settings/widgets/user_management_page.h"
#include "presentation/pages/settings/widgets/user_tile.h"
#include "presentation/widgets/pos_dialog_footer.h"
#include "support/shown_notices.h"
#include "user_management_fixture.h"

namespace korvala::testing {
namespace {

class UserManagementPageTest : public UserManagementTest {
protected:
    // Returns once loading has ended, whether it succeeded or failed, so a caller that needs one
    // outcome checks load() itself. The check is an EXPECT because ASSERT macros cannot be used in
    // a function that returns a value. The short wait afterwards lets the event loop run work that
    // the page puts off to a later turn. The caller owns the page.
    std::unique_ptr<UserManagementPage> openPage(QSize size = QSize(1280, 720)) {
        auto page = std::make_unique<UserManagementPage>(*container_, *router_);
        page->resize(size);
        page->show();
        EXPECT_TRUE(waitUntil([&] { return page->load() != UserManagementPage::Load::loading; }));
        QTest::qWait(50);
        return page;
    }
    // The cast is unchecked and the result is dereferenced at once, so pass only a tile of the
    // page, never the null that tileOf gives for an unknown id.
    static const UserTileView& viewOf(QWidget* tile) { return static_cast<UserTile*>(tile)->view(); }
    // Finds a tile by its "userId" property and not by position, so tests don't depend on the
    // order of the list. Gives null when no tile carries the id.
    QWidget* tileOf(UserManagementPage& page, const QString& id) {
        for (QWidget* tile : page.tiles()) {
            if (tile->property("userId").toString() == id) return tile;
        }
        return nullptr;
    }
};

TEST_F(UserManagementPageTest, TilesMarkTheOwnAccountReadOnlyOnesAndAccountsMadeHere) {
    signInOnline(UserRole::admin);
    store(person(QStringLiteral("boss"), UserRole::owner));
    store(person(QStringLiteral("sys"), UserRole::sysadmin));
    runTask(controller().createUser(person(QStringLiteral("yeni"), UserRole::cashier), kPassword, QStringLiteral("k-1")));
    auto page = openPage();
    // The signed-in actor has a tile as well: actor, boss, sys and the account made by createUser
    // make four.
    ASSERT_EQ(page->tiles().size(), 4u);
    QWidget* own = tileOf(*page, QStringLiteral("actor"));
    EXPECT_EQ(viewOf(own).title, "Yetkili actor (Siz)");
    EXPECT_EQ(viewOf(own).roleLabel, "Yönetici");
    EXPECT_TRUE(viewOf(own).isManageable);
    // An owner and a sysadmin are both out of an admin's reach. Their tiles are still listed, but
    // the area for the permissions action is empty, so there is nothing there to click.
    for (const QString& id : {QStringLiteral("boss"), QStringLiteral("sys")}) {
        EXPECT_FALSE(viewOf(tileOf(*page, id)).isManageable);
        EXPECT_TRUE(static_cast<UserTile*>(tileOf(*page, id))->permissionsRect().isEmpty());
    }
    // The account was passed in with the id "yeni" but is found as "portal-1": a created account
    // is listed under the id it was given on creation.
    QWidget* made = tileOf(*page, QStringLiteral("portal-1"));
    ASSERT_TRUE(made);
    EXPECT_TRUE(viewOf(made).isDeviceOnly);
    EXPECT_EQ(made->toolTip(), "Yalnızca bu cihazda giriş yapabilir.");
    EXPECT_FALSE(viewOf(own).isDeviceOnly);

    // "Yetkiler" on a manageable tile opens its sheet.
    QTest::mouseClick(made, Qt::LeftButton, {}, static_cast<UserTile*>(made)->permissionsRect().center());
    // The cast gives null both when no dialog is open and when one of another type is, so the
    // ASSERT covers both.
    auto* sheet = qobject_cast<PermissionsSheet*>(page->openDialog());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->model().account().id, "portal-1");
    closeDialogs();

    // A read-only tile refuses in red; a manageable one opens its edit dialog.
    takeShownNotices();
    QTest::mouseClick(tileOf(*page, QStringLiteral("boss")), Qt::LeftButton);
    // The notices gathered before the click were taken and dropped just above, so the one counted
    // here comes from clicking the read-only tile.
    const auto notices = takeShownNotices();
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices[0].first, "Bu kullanıcıyı düzenleme yetkiniz bulunmamaktadır.");
    EXPECT_FALSE(page->openDialog());
    // With no position given, the click lands in the middle of the tile. That opens the edit
    // dialog, while a click inside permissionsRect() opens the sheet.
    QTest::mouseClick(own, Qt::LeftButton);
    auto* edit = qobject_cast<EditUserDialog*>(page->openDialog());
    ASSERT_TRUE(edit);
    // An admin's own tile is manageable, yet the dialog keeps the role fixed and has no delete
    // button at all, so nobody can demote or remove themselves here.
    EXPECT_TRUE(edit->form().isRoleLocked());
    EXPECT_FALSE(edit->deleteButton());
}

TEST_F(UserManagementPageTest, AGridFrom760WideOfCellsAtMost480AndAListBelow) {
    signInOnline(UserRole::owner);
    // Seven cashiers and the signed-in owner make eight tiles.
    for (int i = 0; i < 7; ++i) store(person(QStringLiteral("k%1").arg(i), UserRole::cashier));
    struct Case {
        int width;
        bool isGrid;
        int columns;
    };
    // The expected columns are the width divided by 480, rounded up, which keeps a cell from
    // growing past 480: 1280 / 480 = 2.67 gives 3, 1024 / 480 = 2.13 gives 3, 800 / 480 = 1.67
    // gives 2. The 700 case is under 760 and falls back to a list with one column.
    for (const Case c : {Case{1280, true, 3}, Case{1024, true, 3}, Case{800, true, 2}, Case{700, false, 1}}) {
        SCOPED_TRACE(c.width);
        auto page = openPage(QSize(c.width, 720));
        EXPECT_EQ(page->isGrid(), c.isGrid);
        EXPECT_EQ(page->columns(), c.columns);
        // Eight tiles are taller than the window: the body scrolls, no tile is pressed flat.
        int below = 0;
        for (QWidget* tile : page->tiles()) {
            EXPECT_EQ(tile->height(), 92);
            if (c.isGrid) {
                EXPECT_LE(tile->width(), 480);
            }
            // Tiles sit inside nested widgets, so their tops are mapped to the page before they
            // are compared. In the list each top must be at or past the bottom of the tile before;
            // in the grid, neighbours share a row and the check would not hold.
            const int top = tile->mapTo(page.get(), QPoint()).y();
            if (!c.isGrid) {
                EXPECT_GE(top, below);
            }
            below = top + tile->height();
        }
        EXPECT_TRUE(page->frame()->findChild<QWidget*>(c.isGrid ? QStringLiteral("usersGrid") : QStringLiteral("usersList")));
    }
    // A larger text makes the cells taller.
    container_->read(fontScaleProvider.notifier)->setScale(AppFontScale::extraLarge);
    auto page = openPage();
    // The page follows the text scale only between 1.0 and 1.35, so a tile is at least 92 high and
    // at most lround(92 * 1.35) = 124.
    const double factor = std::clamp(container_->read(fontScaleProvider.notifier)->factor(), 1.0, 1.35);
    EXPECT_EQ(page->tiles().front()->height(), static_cast<int>(std::lround(92 * factor)));
}

TEST_F(UserManagementPageTest, ArrowsMoveThroughTilesEnterOpensAndDeleteAsks) {
    signInOnline(UserRole::owner);
    // Four cashiers and the owner make five tiles in three columns: indexes 0 to 2 in the first
    // row, 3 and 4 in the second. Down from 1 therefore lands on 1 + 3 = 4, and Down from 4 would
    // need index 7, which does not exist.
    for (int i = 0; i < 4; ++i) store(person(QStringLiteral("k%1").arg(i), UserRole::cashier));
    auto page = openPage();
    ASSERT_EQ(page->columns(), 3);
    const auto& tiles = page->tiles();
    tiles[0]->setFocus();
    QTest::keyClick(tiles[0], Qt::Key_Right);
    EXPECT_TRUE(tiles[1]->hasFocus());
    QTest::keyClick(tiles[1], Qt::Key_Down);
    EXPECT_TRUE(tiles[4]->hasFocus());
    QTest::keyClick(tiles[4], Qt::Key_Down);  // nothing below: stays
    EXPECT_TRUE(tiles[4]->hasFocus());
    QTest::keyClick(tiles[4], Qt::Key_Left);
    EXPECT_TRUE(tiles[3]->hasFocus());
    // Which account sits at index 3 is up to the page's order, so the id is read from the tile and
    // used for the checks on the dialog and the store.
    const QString focusedId = tiles[3]->property("userId").toString();
    QTest::keyClick(tiles[3], Qt::Key_Return);
    auto* edit = qobject_cast<EditUserDialog*>(page->openDialog());
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->form().account().id, focusedId);
    QTest::keyClick(edit, Qt::Key_Escape);
    // The next check expects no open dialog after a key press, so the page must have let go of
    // this one first.
    ASSERT_TRUE(waitUntil([&] { return page->openDialog() == nullptr; }));

    // Delete on the own tile asks nothing; on another it asks, and "Evet, Sil" removes it.
    const int own = static_cast<int>(std::find_if(tiles.begin(), tiles.end(), [](QWidget* t) {
                                        return t->property("userId").toString() == QLatin1String("actor");
                                    }) - tiles.begin());
    QTest::keyClick(tiles[own], Qt::Key_Delete);
    EXPECT_FALSE(page->openDialog());
    QTest::keyClick(tiles[3], Qt::Key_Delete);
    auto* confirm = qobject_cast<DeleteUserDialog*>(page->openDialog());
    ASSERT_TRUE(confirm);
    EXPECT_EQ(confirm->findChild<QLabel*>(QStringLiteral("deleteUserQuestion"))->text(),
              stored(focusedId)->name + QStringLiteral(" kullanıcısını silmek istediğinize emin misiniz? Bu işlem geri alınamaz."));
    QTest::mouseClick(confirm->footer()->confirmButton(), Qt::LeftButton);
    // Waiting for loaded alone could end at once, on the state from before the deletion. The
    // count, 5 - 1 = 4, shows that the list was read again.
    ASSERT_TRUE(waitUntil([&] { return page->load() == UserManagementPage::Load::loaded && page->users().size() == 4; }));
    EXPECT_FALSE(stored(focusedId));
}

TEST_F(UserManagementPageTest, TheAddActionOnlyForThoseWhoMayAssignAndTheEmptyState) {
    const AuthUser cashier = signInLocally(UserRole::cashier);
    auto page = openPage();
    // isVisibleTo asks whether the button would show with the page, so the answer doesn't depend
    // on the state of the window itself.
    EXPECT_FALSE(page->addButton()->isVisibleTo(page.get()));
    EXPECT_TRUE(page->refreshButton()->isVisibleTo(page.get()));
    EXPECT_TRUE(page->frame()->backButton()->text() == QStringLiteral("✕"));
    page.reset();

    // An empty store: the hint still speaks of the plus button, though this user has none.
    store_->remove(cashier.id);
    // The cashier stays signed in although the record is gone, so the page opens as usual and
    // finds no accounts.
    auto empty = openPage();
    EXPECT_TRUE(empty->frame()->findChild<QWidget*>(QStringLiteral("usersEmpty")));
    EXPECT_EQ(empty->frame()->findChild<QLabel*>(QStringLiteral("usersHint"))->text(),
              "Sağ üstteki + butonuyla yeni kullanıcı ekleyin.");
}

TEST_F(UserManagementPageTest, AStoreThatCannotBeReadShowsTheFailureAndTekrarDeneLoadsAgain) {
    signInLocally(UserRole::owner);
    store(person(QStringLiteral("k1"), UserRole::cashier));
    // Set before the page opens, because the first load is the one that has to fail.
    isStoreLocked_ = true;
    auto page = openPage();
    EXPECT_EQ(page->load(), UserManagementPage::Load::failed);
    EXPECT_TRUE(page->users().empty());
    EXPECT_TRUE(page->tiles().empty());
    EXPECT_EQ(page->frame()->findChild<QLabel*>(QStringLiteral("usersMessage"))->text(), "Kullanıcı listesi yüklenemedi.");
    // Nothing to add to while the list is unknown; "Yenile" stays.
    EXPECT_FALSE(page->addButton()->isVisibleTo(page.get()));
    EXPECT_TRUE(page->refreshButton()->isVisibleTo(page.get()));

    isStoreLocked_ = false;
    auto* retry = page->frame()->findChild<QPushButton*>(QStringLiteral("usersRetry"));
    ASSERT_TRUE(retry);
    QTest::mouseClick(retry, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return page->load() == UserManagementPage::Load::loaded; }));
    EXPECT_EQ(page->users().size(), 2u);
    // Loaded means that the accounts are known; their tiles may still be in the making. Count
    // tiles only after isComplete().
    EXPECT_TRUE(waitUntil([&] { return page->isComplete(); }));
    EXPECT_EQ(page->tiles().size(), 2u);
    // findChild also finds hidden widgets, so this holds only if the failure view was removed and
    // not just hidden.
    EXPECT_FALSE(page->frame()->findChild<QWidget*>(QStringLiteral("usersFailed")));
}

TEST_F(UserManagementPageTest, TwoHundredAccountsAllGetTheirTilesInOrderAfterTheFirstScreens) {
    signInLocally(UserRole::owner);
    // The number is padded to three digits, k000 to k199, so that text order and number order
    // agree; unpadded, k10 would sort before k2.
    for (int i = 0; i < 200; ++i) store(person(QStringLiteral("k%1").arg(i, 3, 10, QLatin1Char('0')), UserRole::cashier));
    for (const QSize size : {QSize(1280, 720), QSize(700, 720)}) {
        SCOPED_TRACE(size.width());
        // Built by hand and not through openPage, so that a failed load or unfinished tiles stop
        // the test before the long comparison.
        auto page = std::make_unique<UserManagementPage>(*container_, *router_);
        page->resize(size);
        page->show();
        ASSERT_TRUE(waitUntil([&] { return page->load() == UserManagementPage::Load::loaded; }));
        ASSERT_TRUE(waitUntil([&] { return page->isComplete(); }));
        // The last ones are shown and placed on the turn after they were made.
        QTest::qWait(50);
        const auto& tiles = page->tiles();
        ASSERT_EQ(tiles.size(), page->users().size());
        for (std::size_t i = 0; i < tiles.size(); ++i) {
            EXPECT_EQ(tiles[i]->property("userId").toString(), page->users()[i].id) << i;
            EXPECT_TRUE(tiles[i]->isVisibleTo(page.get())) << i;
            // Tab walks the tiles in the list's order, the later ones included.
            if (i > 0 && (i % 37 == 0 || i + 1 == tiles.size())) {
                // Samples the Tab order and doesn't walk it all: with 201 tiles this runs for i =
                // 37, 74, 111, 148, 185 and the last, 200. Focus is set afresh each time, so one
                // broken link doesn't fail the later ones.
                tiles[i - 1]->setFocus();
                QTest::keyClick(tiles[i - 1], Qt::Key_Tab);
                EXPECT_TRUE(tiles[i]->hasFocus()) << i;
            }
        }
        // Each later tile sits below the one before it (a row of the grid, or the list's next).
        const int below = tiles.back()->mapTo(page.get(), QPoint()).y();
        // Compares index 200 with index 100. In three columns these are rows 66 and 33, so the
        // check holds for the grid as well as the list.
        EXPECT_GT(below, tiles[tiles.size() / 2]->mapTo(page.get(), QPoint()).y());
        // The last tile opens its own account.
        QWidget* last = tiles.back();
        last->setFocus();
        QTest::keyClick(last, Qt::Key_Return);
        auto* edit = qobject_cast<EditUserDialog*>(page->openDialog());
        ASSERT_TRUE(edit);
        EXPECT_EQ(edit->form().account().id, page->users().back().id);
        closeDialogs();
    }
}

TEST_F(UserManagementPageTest, TheHubEntryOpensThePageForAHolderOfTheRight) {
    signInOnline(UserRole::manager);
    const SettingsEntryOpener* opener = container_->read(settingsEntryRegistryProvider)->opener(QStringLiteral("userManagement"));
    ASSERT_TRUE(opener);
    EXPECT_EQ(opener->route, "/settings/users");
    // The hub entry and the route table each hold the path on their own. Both are checked against
    // the same text, since the entry would lead elsewhere if only one changed.
    const RouteDefinition* route = routeNamed(QStringLiteral("userManagement"));
    ASSERT_TRUE(route);
    EXPECT_EQ(route->pattern, "/settings/users");
    EXPECT_EQ(route->guard.permission, "settings:users");
}

}  // namespace
}  // namespace korvala::testing
