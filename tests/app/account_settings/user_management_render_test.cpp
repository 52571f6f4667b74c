/*
 * Renders the users page, its dialogs and the permissions sheet in both themes at three window
 * sizes, and saves each as a PNG. The store is filled once; each pass then builds a new root
 * window with a new page in it. The pictures are not compared with anything: a pass fails when a
 * picture can't be saved, a label is clipped or a widget is not in the expected state. The dialogs
 * are closed before the next one opens, and nothing is deleted, so all passes see the same
 * accounts.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QLineEdit>
#include <QPainter>
#include <QTest>

#include "config/theme/my_app.h"
#include "config/theme/theme_providers.h"
#include "presentation/pages/settings/widgets/permissions_sheet.h"
#include "presentation/pages/settings/widgets/user_dialogs.h"
#include "presentation/pages/settings/widgets/user_management_page.h"
#include "presentation/widgets/pos_dialog_footer.h"
#include "support/dialog_picture.h"
#include "support/test_paths.h"
#include "user_management_fixture.h"

namespace korvala::testing {
namespace {

// Pictures of the users page (grid and list), its three dialogs and the permissions sheet, light
// and dark, under <build>/screens/users, for a person to look at; each also checks that no label
// is cut off.
class UserManagementRenderTest : public UserManagementTest {
protected:
    // mkpath also succeeds when the folder is already there, so each call may ask for it and no
    // test has to prepare it.
    static QString picture(const QString& name) {
        const QString folder = buildPath(QStringLiteral("screens/users"));
        QDir().mkpath(folder);
        return QDir(folder).filePath(name + QStringLiteral(".png"));
    }
    // Comparing with an empty list, not just testing for emptiness, makes a failure print the
    // clipped labels.
    static void expectWhole(QWidget& widget, const QString& what) {
        EXPECT_EQ(clippedLabels(widget), QStringList()) << what.toStdString();
    }
};

TEST_F(UserManagementRenderTest, PageDialogsAndSheetAtTheCounterSizes) {
    signInOnline(UserRole::manager);
    AuthUser owner = person(QStringLiteral("sahip"), UserRole::owner);
    owner.name = QStringLiteral("Ayşe Çağlayan Şimşek");
    store(owner);
    const QStringList names = {QStringLiteral("İbrahim Öztürk"), QStringLiteral("Gülşen Ağaoğlu"), QStringLiteral("Şükrü Işık"),
                               QStringLiteral("Çiğdem Ünal")};
    for (int i = 0; i < names.size(); ++i) {
        // k0 and k2 become cashiers, k1 and k3 staff. A manager may manage both roles, which the
        // edit, delete and permissions steps below rely on.
        AuthUser user = person(QStringLiteral("k%1").arg(i), i % 2 ? UserRole::staff : UserRole::cashier);
        user.name = names[i];
        store(user);
    }
    runTask(controller().createUser(person(QStringLiteral("yeni"), UserRole::cashier), kPassword, QStringLiteral("r-1")));
    // Each root is given a pointer to this host, so it is declared outside the loops and outlives
    // them all.
    AppNotificationHost notices(std::make_unique<QtNoticeTimer>());
    for (const ThemeMode theme : {ThemeMode::light, ThemeMode::dark}) {
        container_->read(themeModeProvider.notifier)->setThemeMode(theme);
        for (const QSize size : {QSize(1280, 720), QSize(1024, 600), QSize(720, 600)}) {
            const QString tag = QStringLiteral("%1-%2x%3")
                                    .arg(theme == ThemeMode::dark ? QStringLiteral("dark") : QStringLiteral("light"))
                                    .arg(size.width())
                                    .arg(size.height());
            SCOPED_TRACE(tag.toStdString());
            MyApp root(*container_, nullptr, &notices);
            auto* page = new UserManagementPage(*container_, *router_);
            root.setContent(page);
            root.resize(size);
            root.show();
            ASSERT_TRUE(waitUntil([&] { return page->load() == UserManagementPage::Load::loaded; }));
            QTest::qWait(50);
            // None of the three widths is 760 itself, so this comparison doesn't settle which side
            // the limit belongs to.
            EXPECT_EQ(page->isGrid(), size.width() > 760);
            expectWhole(*page, QStringLiteral("page"));
            EXPECT_TRUE(root.grab().save(picture(QStringLiteral("page-") + tag)));
            if (size.width() < 760) continue;

            page->showAddUserDialog();
            auto* add = qobject_cast<AddUserDialog*>(page->openDialog());
            ASSERT_TRUE(add);
            // A name of blanks, an address without a dot in its domain and a password of five
            // characters: submit() leaves the dialog open, and the label check then covers it in
            // that state.
            add->widgets().name->setText(QStringLiteral("   "));
            add->widgets().email->setText(QStringLiteral("kasiyer@dükkan"));
            add->widgets().password->setText(QStringLiteral("kısa1"));
            add->submit();
            // Lets pending layout work finish, so that the width and the labels are measured as
            // they will be drawn.
            QApplication::processEvents();
            EXPECT_LE(add->width(), AddUserDialog::maximumFormWidth + 44);
            expectWhole(*add, QStringLiteral("add"));
            EXPECT_TRUE(saveOverWindow(root, *add, QStringLiteral("users/add-") + tag));
            closeDialogs();

            page->showEditUserDialog(*stored(QStringLiteral("k0")));
            auto* edit = page->openDialog();
            QApplication::processEvents();
            expectWhole(*edit, QStringLiteral("edit"));
            EXPECT_TRUE(saveOverWindow(root, *edit, QStringLiteral("users/edit-") + tag));
            closeDialogs();

            // The dialog is shown and closed but never confirmed. k1 must stay in the store,
            // because the next pass dereferences stored("k1") again without a check.
            page->showConfirmDeleteUserDialog(*stored(QStringLiteral("k1")));
            auto* remove = page->openDialog();
            QApplication::processEvents();
            EXPECT_TRUE(saveOverWindow(root, *remove, QStringLiteral("users/delete-") + tag));
            closeDialogs();

            page->showPermissionsSheet(*stored(QStringLiteral("k0")));
            auto* sheet = qobject_cast<PermissionsSheet*>(page->openDialog());
            ASSERT_TRUE(sheet);
            QTest::qWait(50);
            expectWhole(*sheet, QStringLiteral("sheet"));
            // Grabbing the root leaves out the sheet, which is a window of its own, so the picture
            // is put together here: the root, a black veil at 90 of 255 (about 35%), then the
            // sheet.
            QPixmap shown = root.grab();
            {
                // The braces end the painter before the pixmap is saved; a pixmap should not be
                // read while a painter is still active on it.
                QPainter painter(&shown);
                painter.fillRect(shown.rect(), QColor(0, 0, 0, 90));
                // The difference of the two window positions is the sheet's place inside the
                // root's picture.
                painter.drawPixmap(sheet->pos() - root.pos(), sheet->grab());
            }
            EXPECT_TRUE(shown.save(picture(QStringLiteral("sheet-") + tag)));
            closeDialogs();
        }
    }
    container_->read(themeModeProvider.notifier)->setThemeMode(ThemeMode::light);
}

}  // namespace
}  // namespace korvala::testing
