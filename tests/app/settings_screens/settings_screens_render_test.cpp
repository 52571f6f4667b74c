/*
 * Builds the settings page inside the application root for three looks at two window sizes, saves
 * a picture of what it draws and checks widths. The look is written to the shared container first,
 * then root and page are built anew for that turn. Within a turn the same page goes from its wide
 * form to one column, to an empty search and on to three dialogs, so a step has to undo its change
 * before the next picture is taken. Layout and painting depend on the event loop, which is why it
 * is run between a change and its checks.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QScrollArea>
#include <QTest>

#include "app/settings_screens/settings_hub_fixture.h"
#include "config/theme/my_app.h"
#include "presentation/pages/settings/widgets/settings_dialogs.h"
#include "support/test_paths.h"
#include "support/typed_text.h"

namespace korvala::testing {
namespace {

// Pictures of the hub and its dialogs as the application draws them (its root, style sheet,
// theme and text size), under <build>/screens/settings, for a person to look at. Each also
// checks that nothing runs past the right edge.
class SettingsScreensRenderTest : public SettingsHubTest {
protected:
    // Creates the folder first, because saving a pixmap does not create missing directories and
    // would return false. The name "hub-light-1280x720" becomes hub-light-1280x720.png in that
    // folder.
    static QString picture(const QString& name) {
        const QString folder = buildPath(QStringLiteral("screens/settings"));
        QDir().mkpath(folder);
        return QDir(folder).filePath(name + QStringLiteral(".png"));
    }
    // The widest row of the hub against the width the frame gives it.
    static void expectNoOverflow(SettingsPage& page) {
        // The ASSERT below returns from this helper alone; the calling test goes on with its next
        // line.
        auto* scroll = page.findChild<QScrollArea*>();
        ASSERT_TRUE(scroll);
        // The viewport is measured and not the scroll area, so a frame or a vertical scroll bar
        // does not count as room for the rows.
        const int right = scroll->viewport()->width();
        for (QWidget* row : page.findChildren<SettingsCategoryRow*>()) {
            if (!row->isVisible()) continue;
            // Maps the point just past the row's right edge, so equality is allowed: a row at x 0
            // that is 700 wide in a viewport of 700 gives 700 <= 700.
            EXPECT_LE(row->mapTo(scroll->viewport(), QPoint(row->width(), 0)).x(), right) << row->objectName().toStdString();
        }
    }
};

TEST_F(SettingsScreensRenderTest, HubStatesAndDialogsAtTheCounterSizes) {
    // Empty actions are enough here, since the test clicks no row.
    for (const char* key : {"account", "businessInfo", "catalogSettings", "userManagement", "gibPortal", "gibInvoices",
                            "whatsappNotices", "dataTransfer", "backups", "dangerZone", "support", "about", "adminPanel"}) {
        registry().registerAction(QString::fromLatin1(key), [](QWidget*) {});
    }
    signIn(frameUser(UserRole::sysadmin));
    // Declared outside the loops because each root gets a pointer to it; it outlives them all.
    AppNotificationHost notices(std::make_unique<QtNoticeTimer>());
    struct Look {
        const char* name;
        ThemeMode theme;
        AppFontScale scale;
    };
    // Three looks at two sizes make six turns, and six pictures a turn make 36 files.
    const Look looks[] = {{"light", ThemeMode::light, AppFontScale::normal},
                          {"dark", ThemeMode::dark, AppFontScale::normal},
                          {"light-130", ThemeMode::light, AppFontScale::extraLarge}};
    for (const Look& look : looks) {
        container_->read(themeModeProvider.notifier)->setThemeMode(look.theme);
        container_->read(fontScaleProvider.notifier)->setScale(look.scale);
        for (const QSize size : {QSize(1280, 720), QSize(1024, 600)}) {
            // The tag keeps the file names apart and names the failing turn, for example
            // "light-130-1024x600".
            const QString tag = QStringLiteral("%1-%2x%3").arg(QString::fromLatin1(look.name)).arg(size.width()).arg(size.height());
            SCOPED_TRACE(tag.toStdString());
            MyApp root(*container_, nullptr, &notices);
            auto* page = new SettingsPage(*container_, *router_);
            root.setContent(page);
            root.resize(size);
            root.show();
            QApplication::processEvents();
            QApplication::processEvents();
            expectNoOverflow(*page);
            EXPECT_TRUE(root.grab().save(picture(QStringLiteral("hub-") + tag)));

            // The one-column picture keeps the tag of the wide size:
            // "hub-one-column-light-1280x720" is taken after the root was set to 760 by 720.
            page->resize(700, size.height());
            root.resize(760, size.height());
            QApplication::processEvents();
            EXPECT_FALSE(page->layoutShown().isTwoColumns);
            expectNoOverflow(*page);
            EXPECT_TRUE(root.grab().save(picture(QStringLiteral("hub-one-column-") + tag)));
            root.resize(size);
            QApplication::processEvents();

            typeText(page->searchField(), QStringLiteral("kasa çekmecesi"));
            QApplication::processEvents();
            EXPECT_TRUE(page->view().isEmptySearch);
            EXPECT_TRUE(root.grab().save(picture(QStringLiteral("empty-search-") + tag)));
            page->clearSearch();
            QApplication::processEvents();

            // The openers return while their dialog is still showing, so the loop can measure,
            // grab and close it. They capture by reference and must not be kept beyond this turn.
            const std::vector<std::pair<QString, std::function<QDialog*()>>> dialogs{
                {"theme", [&] { return openThemeDialog(page, *container_); }},
                {"font-scale", [&] { return openFontScaleDialog(page, *container_); }},
                {"logout", [&] { return openLogoutQuestion(page, [](bool) {}); }},
            };
            for (const auto& [name, open] : dialogs) {
                QDialog* dialog = open();
                QApplication::processEvents();
                EXPECT_LE(dialog->width(), 440);
                EXPECT_TRUE(dialog->grab().save(picture(name + QStringLiteral("-dialog-") + tag)));
                // Closed before the next one opens; the pointer is not used after this.
                dialog->reject();
                QApplication::processEvents();
            }
        }
    }
    // The test body has no ASSERT of its own that could return early, so these two values are put
    // back even after failed checks.
    container_->read(themeModeProvider.notifier)->setThemeMode(ThemeMode::light);
    container_->read(fontScaleProvider.notifier)->setScale(AppFontScale::normal);
}

}  // namespace
}  // namespace korvala::testing
