/*
 * Exercises DataTransferPage as a user meets it: opened from the settings hub, refused without the
 * right, and driven through its rows and dialogs. options() replaces navigation, notices and the
 * reset services with functions that write to log, while the dialogs themselves are real. The
 * static helpers wait for a dialog by its name and press or type in it, and each press lets the
 * page's coroutine go on to the next dialog, so they must be called in the order in which the flow
 * asks. settle() is for places with no dialog to wait for.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <iostream>

#include "app/settings_screens/settings_hub_fixture.h"
#include "config/theme/my_app.h"
#include "config/theme/theme_providers.h"
#include "support/dialog_picture.h"
#include "presentation/pages/data_transfer_page.h"
#include "presentation/pages/settings/widgets/full_screen_settings_page.h"
#include "presentation/widgets/elided_label.h"
#include "presentation/pages/settings/widgets/settings_dialogs.h"
#include "presentation/widgets/pos_dialog_footer.h"

namespace korvala::testing {
namespace {

// Accepted by the fake confirmPassword in options(); anything else takes the refusal path.
const QString kRightPassword = QStringLiteral("Dogru.Sifre1");

// The data page over the hub's real router; what a clearing or a reset would change goes to
// a log instead of the shop's files (those have their own tests).
class DataTransferPageTest : public SettingsHubTest {
protected:
    // The base class must go first, as it provides the router and container used here. The plain
    // pages give the routes something to open without building the real screens.
    void SetUp() override {
        SettingsHubTest::SetUp();
        registerDataTransferPages(*router_, *container_);
        for (const char* path : {"/settings/catalog-import", "/settings/backups", "/onboarding"})
            addPlainPage(QString::fromLatin1(path));
    }
    // Dialogs are closed while the base fixture's objects still exist, since an open dialog may
    // belong to a flow that uses them.
    void TearDown() override {
        closeDialogs();
        SettingsHubTest::TearDown();
    }

    // Every callback captures the fixture, so a page made with these options must go before the
    // fixture does. log is shared by all pages of one test.
    DataTransferPage::Options options() {
        DataTransferPage::Options made;
        made.push = [this](const QString& route) { log << QStringLiteral("push ") + route; };
        made.go = [this](const QString& route) { log << QStringLiteral("go ") + route; };
        made.notify = [this](AppNotice notice) { log << QStringLiteral("notice ") + notice.text; };
        DataResetServices s;
        // The returned functions copy the pointer to the name, so they need strings that outlive
        // them; the literals passed below do.
        const auto step = [this](const char* name) {
            return [this, name] { log << QString::fromLatin1(name); };
        };
        const auto later = [this](const char* name) {
            return [this, name]() -> QCoro::Task<> {
                log << QString::fromLatin1(name);
                co_return;
            };
        };
        // Shorter than the full audit entry: the details are dropped, leaving for instance "audit
        // database_reset u-owner".
        s.logSystemAction = [this](const QString& action, const QString&, const ResetActor& actor) {
            log << QStringLiteral("audit ") + action + QStringLiteral(" ") + actor.userId;
        };
        s.resetProductCatalog = later("resetProductCatalog");
        s.reloadCatalogue = step("reloadCatalogue");
        s.resetOperationalData = later("resetOperationalData");
        s.reloadOperational = step("reloadOperational");
        s.waitUntilSynced = later("waitUntilSynced");
        // Not logged, so the count of log lines in the device reset test has no entry for it. The
        // field is read at the call, so a test may change it after the page was built.
        s.unsentRowCount = [this] { return unsent; };
        s.confirmPassword = [](const QString& typed) { return typed == kRightPassword; };
        s.prepareForFactoryReset = later("prepareForFactoryReset");
        s.revokeServerSession = later("revokeServerSession");
        s.writeResetMarker = step("writeResetMarker");
        s.removeResetMarker = step("removeResetMarker");
        s.resetLocalDatabase = step("resetLocalDatabase");
        s.forgetActiveCoreDatabase = step("forgetActiveCoreDatabase");
        s.clearAllBackups = step("clearAllBackups");
        s.clearProductImages = step("clearProductImages");
        s.clearPreferences = step("clearPreferences");
        s.reloadAfterDeviceReset = step("reloadAfterDeviceReset");
        s.logout = [this](QString) -> QCoro::Task<> {
            log << QStringLiteral("logout");
            co_return;
        };
        made.services = s;
        return made;
    }
    // The page reads the signed-in user's rights, so signIn() comes before this in the tests.
    std::unique_ptr<DataTransferPage> show(DataManagementMode mode, QSize size = {1280, 720}) {
        auto page = std::make_unique<DataTransferPage>(*container_, mode, options());
        page->resize(size);
        page->show();
        QApplication::processEvents();
        return page;
    }
    static QStringList titles(const DataTransferPage& page) {
        QStringList out;
        for (SettingsCategoryRow* row : page.rows()) out << row->titleLabel()->text();
        return out;
    }
    // On a timeout the open top-level windows are printed, which shows where the flow stopped
    // instead. The failure is an EXPECT, so the caller goes on and has to check the dialog itself.
    static void waitFor(const QString& dialog) {
        const bool found = QTest::qWaitFor([&dialog] { return openDialog(dialog) != nullptr; }, 60'000);
        if (!found) {
            for (QWidget* w : QApplication::topLevelWidgets())
                std::cerr << "  top: " << w->metaObject()->className() << " " << w->objectName().toStdString() << " "
                          << w->isVisible() << "\n";
        }
        EXPECT_TRUE(found) << dialog.toStdString();
    }
    // The click resumes the flow that waits for the answer; the events processed after it let the
    // next dialog or step appear.
    static void pressConfirm(const QString& dialog) {
        waitFor(dialog);
        QDialog* shown = openDialog(dialog);
        ASSERT_TRUE(shown);
        shown->findChild<PosDialogFooter*>()->confirmButton()->click();
        QApplication::processEvents();
    }
    // Return in the field submits the dialog, so no button is pressed. The echo mode check makes
    // sure the password is not readable on the screen.
    static void typePassword(const QString& text) {
        waitFor(QStringLiteral("resetPasswordDialog"));
        QDialog* shown = openDialog(QStringLiteral("resetPasswordDialog"));
        ASSERT_TRUE(shown);
        auto* field = shown->findChild<QLineEdit*>(QStringLiteral("resetPassword"));
        EXPECT_EQ(field->echoMode(), QLineEdit::Password);
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
        QApplication::processEvents();
    }
    // kind is the object name of an option in the dialog, such as "resetFull", and not the value
    // the plan works with.
    void chooseKind(const char* kind) {
        waitFor(QStringLiteral("resetChoiceDialog"));
        QDialog* shown = openDialog(QStringLiteral("resetChoiceDialog"));
        ASSERT_TRUE(shown);
        shown->findChild<AppearanceOption*>(QString::fromLatin1(kind))->choose();
        QApplication::processEvents();
    }
    // Five short rounds, about 25 ms in all, because one answer may queue another step. Used where
    // the test expects that nothing more appears, which leaves no condition to wait for.
    void settle() {
        for (int i = 0; i < 5; ++i) {
            QTest::qWait(5);
            QApplication::processEvents();
        }
    }

    QStringList log;
    int unsent = 0;
};

TEST_F(DataTransferPageTest, TheHubOpensTheTransferAndDangerousModesAndTheBackupModeHasItsRoute) {
    signIn(frameUser(UserRole::owner));
    // open is a key of the settings hub when isHubKey is set, otherwise a route given to the
    // router directly.
    struct Case {
        const char* open;
        bool isHubKey;
        const char* location;
        DataManagementMode mode;
        QStringList rows;
    };
    const std::vector<Case> cases{
        {"dataTransfer", true, "/settings/data?mode=transfer", DataManagementMode::transfer,
         {"Buluttan Hazır Katalog İçe Aktar", "Ürün Kataloğu İçe Aktar (.zip / .xlsx)", "Rehberden Müşteri Aktar",
          "Ürün Kataloğu Dışarı Aktar (.zip)"}},
        {"dangerZone", true, "/settings/data?mode=dangerous", DataManagementMode::dangerous,
         {"Tüm Ürün Kataloğunu Temizle", "Uygulama ve Firma Verilerini Sıfırla"}},
        {"/settings/data?mode=backup", false, "/settings/data?mode=backup", DataManagementMode::backup,
         {"Yedekleme ve Geri Yükleme"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.open);
        // Starting from the hub each time means that the location awaited below has to come from
        // this case's own step.
        router_->go(QStringLiteral("/settings"));
        QApplication::processEvents();
        if (c.isHubKey) {
            QWidget host;
            ASSERT_TRUE(openSettingsEntry(&host, *container_, *router_, QString::fromLatin1(c.open)));
        } else {
            router_->go(QString::fromLatin1(c.open));
        }
        // The route may change after the call has returned, so the location is polled before the
        // current page is taken.
        ASSERT_TRUE(QTest::qWaitFor([this, &c] { return router_->location() == QLatin1String(c.location); }, 60'000))
            << router_->location().toStdString();
        auto* page = qobject_cast<QWidget*>(router_->currentPage());
        auto* data = dynamic_cast<DataTransferPage*>(page);
        ASSERT_TRUE(data);
        EXPECT_EQ(data->mode(), c.mode);
        EXPECT_EQ(titles(*data), c.rows);
        // The full text is compared, so a title shortened to fit its label would still pass.
        EXPECT_EQ(data->frame()->titleLabel()->fullText(), DataTransferPage::titleOf(c.mode));
    }
}

TEST_F(DataTransferPageTest, WithoutTheDatabaseRightOnlyTheRefusalShows) {
    // This cashier gets no extra permission; with "settings:database" the same role can open the
    // page, as the backup test shows.
    signIn(frameUser(UserRole::cashier));
    const auto page = show(DataManagementMode::dangerous);
    EXPECT_TRUE(page->isRefused());
    EXPECT_TRUE(page->rows().empty());
    EXPECT_TRUE(page->findChild<QLabel*>(QStringLiteral("dataTransferRefusal")));
}

TEST_F(DataTransferPageTest, TransferRowsOpenTheirRoutesAndTheCardsStackBelow860) {
    signIn(frameUser(UserRole::owner));
    auto page = show(DataManagementMode::transfer);
    // The page is 1280 wide here and 820 further down, one on each side of the limit of 860.
    EXPECT_TRUE(page->isSideBySide());
    page->rows()[0]->activate();
    page->rows()[1]->activate();
    page->rows()[2]->activate();
    // The first two rows share a route and differ in the source=cloud query alone; activating them
    // in order fixes which row carries it.
    EXPECT_EQ(log, (QStringList{"push /settings/catalog-import?source=cloud", "push /settings/catalog-import",
                                "push /settings/data/contacts"}));
    // The export row opens a modal dialog instead of pushing a route, so it is checked through
    // openDialog() and not through the log.
    page->rows()[3]->activate();
    QApplication::processEvents();
    EXPECT_TRUE(page->openDialog() && page->openDialog()->isVisible()) << "the export dialog";
    EXPECT_TRUE(page->openDialog()->isModal());
    closeDialogs();
    page->resize(820, 600);
    QApplication::processEvents();
    EXPECT_FALSE(page->isSideBySide());

    // Tab walks the rows in order, Enter opens one.
    log.clear();
    // Written as i + 1 < size because the size is unsigned: with no rows, size - 1 would wrap
    // round to a huge number. Four rows give three pairs to check.
    for (std::size_t i = 0; i + 1 < page->rows().size(); ++i) {
        // The focus chain also holds widgets that Tab would skip, so those without tab focus or
        // hidden inside the page are stepped over before the comparison.
        QWidget* next = page->rows()[i]->nextInFocusChain();
        while (next && !((next->focusPolicy() & Qt::TabFocus) && next->isVisibleTo(page.get()))) next = next->nextInFocusChain();
        EXPECT_EQ(next, page->rows()[i + 1]) << i;
    }
    QTest::keyClick(page->rows()[1], Qt::Key_Return);
    EXPECT_EQ(log, QStringList{"push /settings/catalog-import"});
}

TEST_F(DataTransferPageTest, TheBackupRowAsksTheAdminGuard) {
    // The permission is enough to see the page but not to pass the guard on the row, so the two
    // checks are shown to be separate.
    signIn(frameUser(UserRole::cashier, {QStringLiteral("settings:database")}));
    {
        const auto page = show(DataManagementMode::backup);
        page->rows()[0]->activate();
        QApplication::processEvents();
        EXPECT_TRUE(deniedText().contains(QStringLiteral("Yedekleme Yönetimi"))) << deniedText().toStdString();
        EXPECT_TRUE(log.isEmpty());
        closeDialogs();
    }
    // The first page is gone by now through the block above, so the new one is built under the
    // admin's rights.
    signIn(frameUser(UserRole::admin));
    const auto page = show(DataManagementMode::backup);
    page->rows()[0]->activate();
    EXPECT_EQ(log, QStringList{"push /settings/backups"});
}

TEST_F(DataTransferPageTest, ADeviceResetThroughItsDialogsAsksThePasswordAndEndsOnOnboarding) {
    signIn(frameUser(UserRole::owner));
    const auto page = show(DataManagementMode::dangerous);
    // A wrong password first: nothing happens but the red line.
    page->rows()[1]->activate();
    chooseKind("resetFull");
    pressConfirm(QStringLiteral("resetConfirmDialog"));
    typePassword(QStringLiteral("yanlis"));
    // Gives a reset that wrongly went on the time to write to the log before it is compared.
    settle();
    EXPECT_EQ(log, QStringList{"notice Şifre doğrulanamadı."});

    log.clear();
    // Any count above zero brings up the second question after the password.
    unsent = 2;
    page->rows()[1]->activate();
    chooseKind("resetFull");
    pressConfirm(QStringLiteral("resetConfirmDialog"));
    typePassword(kRightPassword);
    // Both questions use the same dialog name, so the text below is what tells this one from the
    // confirmation already pressed.
    waitFor(QStringLiteral("resetConfirmDialog"));
    auto* unsentText = openDialog(QStringLiteral("resetConfirmDialog"))->findChild<QLabel*>(QStringLiteral("sheetText"));
    ASSERT_TRUE(unsentText);
    EXPECT_EQ(unsentText->text(), QStringLiteral("Bu cihazda buluta gönderilmemiş 2 kayıt var; sıfırlarsanız kaybolacak."));
    pressConfirm(QStringLiteral("resetConfirmDialog"));
    // The route change is the last step of the reset, so once it is logged the entries before it
    // are complete.
    ASSERT_TRUE(QTest::qWaitFor([this] { return log.contains(QStringLiteral("go /onboarding")); }, 60'000))
        << log.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(log.first(), QStringLiteral("waitUntilSynced"));
    // From the audit entry on there are 14 lines: the audit, ten steps from prepareForFactoryReset
    // to logout, the marker's removal, the notice and the route. The progress adds none, as the
    // page shows its own dialog for it.
    EXPECT_EQ(log.mid(log.indexOf(QStringLiteral("audit database_reset u-owner"))).size(), 14)
        << log.join(QLatin1Char('\n')).toStdString();
    settle();
    EXPECT_FALSE(openDialog(QStringLiteral("resetProgressDialog"))) << "the progress is closed";
}

TEST_F(DataTransferPageTest, OtherRolesAreRefusedAndClosingTheChoiceChangesNothing) {
    // Even with both permissions an admin is turned away, so the guard looks at more than these
    // two.
    signIn(frameUser(UserRole::admin, {QStringLiteral("settings:database"), QStringLiteral("settings:recovery")}));
    const auto page = show(DataManagementMode::dangerous);
    page->rows()[0]->activate();
    // The guard comes after the confirmation, so the question has to be accepted before the
    // refusal can be seen.
    pressConfirm(QStringLiteral("resetConfirmDialog"));
    settle();
    // The denial names the action by the label handed to the guard, which tells this refusal from
    // the reset's one below.
    EXPECT_TRUE(deniedText().contains(QStringLiteral("Ürün Kataloğunu Temizleme"))) << deniedText().toStdString();
    closeDialogs();
    page->rows()[1]->activate();
    chooseKind("resetStandard");
    pressConfirm(QStringLiteral("resetConfirmDialog"));
    settle();
    EXPECT_TRUE(deniedText().contains(QStringLiteral("Sıfırlama Yetkisi"))) << deniedText().toStdString();
    closeDialogs();
    // Esc closes the choice: no choice.
    page->rows()[1]->activate();
    waitFor(QStringLiteral("resetChoiceDialog"));
    QTest::keyClick(openDialog(QStringLiteral("resetChoiceDialog")), Qt::Key_Escape);
    settle();
    // Without a choice the flow must end before its next question. The empty log then covers this
    // whole test: two refusals and one closed choice have changed nothing.
    EXPECT_FALSE(openDialog(QStringLiteral("resetConfirmDialog")));
    EXPECT_TRUE(log.isEmpty()) << log.join(QLatin1Char('\n')).toStdString();
}

// Pictures of the three modes and the reset's dialogs under <build>/screens, for a person to
// look at; each checks that no row's title is cut.
TEST_F(DataTransferPageTest, TheModesAndTheResetDialogsAtTheCounterSizes) {
    signIn(frameUser(UserRole::owner));
    // Outlives every window below, since each is given its address.
    AppNotificationHost notices(std::make_unique<QtNoticeTimer>());
    for (const ThemeMode theme : {ThemeMode::light, ThemeMode::dark}) {
        container_->read(themeModeProvider.notifier)->setThemeMode(theme);
        for (const QSize size : {QSize(1280, 720), QSize(1024, 600)}) {
            const QString tag = QStringLiteral("%1-%2x%3")
                                    .arg(theme == ThemeMode::dark ? QStringLiteral("dark") : QStringLiteral("light"))
                                    .arg(size.width())
                                    .arg(size.height());
            SCOPED_TRACE(tag.toStdString());
            for (const auto& [mode, name] : std::vector<std::pair<DataManagementMode, QString>>{
                     {DataManagementMode::transfer, QStringLiteral("transfer")},
                     {DataManagementMode::backup, QStringLiteral("backup")},
                     {DataManagementMode::dangerous, QStringLiteral("dangerous")}}) {
                // A new window for each mode, so no dialog or layout of the mode before can show
                // up in the picture.
                MyApp root(*container_, nullptr, &notices);
                auto* page = new DataTransferPage(*container_, mode, options());
                root.setContent(page);
                root.resize(size);
                root.show();
                QTest::qWait(0);
                QApplication::processEvents();
                EXPECT_EQ(clippedLabels(root), QStringList{}) << name.toStdString();
                const QString folder = buildPath(QStringLiteral("screens"));
                QDir().mkpath(folder);
                EXPECT_TRUE(root.grab().save(QDir(folder).filePath(QStringLiteral("data-%1-%2.png").arg(name, tag))));
                // The other two modes are done after their one picture; the rest walks through the
                // reset, whose row exists in the dangerous mode.
                if (mode != DataManagementMode::dangerous) continue;
                page->rows()[1]->activate();
                waitFor(QStringLiteral("resetChoiceDialog"));
                EXPECT_TRUE(saveOverWindow(root, *openDialog(QStringLiteral("resetChoiceDialog")),
                                           QStringLiteral("data-reset-choice-") + tag));
                // Choosing the company reset is enough to reach the confirmation and the password,
                // and the owner passes the guard between them.
                chooseKind("resetStandard");
                waitFor(QStringLiteral("resetConfirmDialog"));
                EXPECT_TRUE(saveOverWindow(root, *openDialog(QStringLiteral("resetConfirmDialog")),
                                           QStringLiteral("data-reset-confirm-") + tag));
                pressConfirm(QStringLiteral("resetConfirmDialog"));
                waitFor(QStringLiteral("resetPasswordDialog"));
                EXPECT_TRUE(saveOverWindow(root, *openDialog(QStringLiteral("resetPasswordDialog")),
                                           QStringLiteral("data-reset-password-") + tag));
                // Closing the password question ends the flow before any service runs. It has to
                // wind up here, while the page and its window still exist.
                closeDialogs();
                settle();
                // Built by hand because the flow above stops before its own progress would show.
                // It is declared after root, its parent, and so is destroyed first; the other way
                // round the parent would delete an object on the stack.
                ResetProgressDialog progress(QStringLiteral("İşlem sürüyor, lütfen bekleyin..."), &root);
                progress.show();
                QApplication::processEvents();
                EXPECT_TRUE(saveOverWindow(root, progress, QStringLiteral("data-reset-progress-") + tag));
                progress.finish();
                // The log is shared by the windows of this test, so it is emptied before the next
                // one.
                log.clear();
            }
        }
    }
}

}  // namespace
}  // namespace korvala::testing
