/*
 * Drives the backup management page with mouse clicks and key presses and checks its rows, dialogs
 * and notices against the files on disk and the stored customers. A restore or a deletion asks a
 * question first, so a test calls the page or presses a key, looks the question up among the
 * visible top-level dialogs by object name and answers it. Longer work runs through the event
 * loop, and the tests wait for the page to go idle or for the completion dialog before they look
 * at results. The flow tests run on the legacy and the core engine, the picture test on the legacy
 * one, where it saves images of the page's states.
 */
#include <gtest/gtest.h>

#include <QSet>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "app/backups/backups_fixture.h"
#include "config/theme/my_app.h"
#include "config/theme/theme_providers.h"
#include "presentation/pages/settings/backup_manage_page.h"
#include "presentation/pages/settings/widgets/full_screen_settings_page.h"
#include "presentation/widgets/app_notification_host.h"
#include "presentation/widgets/pos_dialog_footer.h"
#include "support/dialog_picture.h"
#include "support/temp_dir.h"

namespace korvala::testing {
namespace {

// The page offscreen over the real controller, service and files; notices and the way back
// are recorded.
class BackupPageTest : public BackupsTest {
protected:
    // Dialogs are closed while the page still exists, so whatever their closing sets off finds it
    // alive. The page was built on container(), so it goes before the base fixture tears down.
    void TearDown() override {
        closeDialogs();
        page_.reset();
        BackupsTest::TearDown();
    }

    // A second call in one test builds the new page first and destroys the old one afterwards, so
    // a reference from an earlier call must not be used again. Notices and back counts carry on
    // across calls; nothing here resets them.
    BackupManagePage& open(const QSize& size = {1280, 720}) {
        BackupManagePage::Options options;
        options.back = [this] { ++backs_; };
        options.notify = [this](AppNotice notice) { notices_ << notice.text; };
        page_ = std::make_unique<BackupManagePage>(container(), options);
        page_->resize(size);
        page_->show();
        QApplication::processEvents();
        return *page_;
    }
    // The service gets the user first and the notifier then re-reads it through checkAuth(), which
    // is how an already open page learns of the change. The loop is turned twice so that work
    // queued during the first turn also gets a chance to run.
    void signIn(const AuthUser& user) {
        container().read(authServiceProvider)->setCurrentUser(user);
        container().read(authNotifierProvider.notifier)->checkAuth();
        QApplication::processEvents();
        QApplication::processEvents();
    }
    // Hidden dialogs are passed over, so one that was closed but still exists does not count as
    // open. Gives null when none matches, which the tests also use to prove that a dialog is gone.
    static QDialog* openDialog(const QString& name) {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QDialog*>(widget);
            if (dialog && dialog->isVisible() && dialog->objectName() == name) return dialog;
        }
        return nullptr;
    }
    // Rejected is the answer "no", so an open question ends without its action being carried out.
    static void closeDialogs() {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible()) dialog->done(QDialog::Rejected);
        }
        QApplication::processEvents();
    }
    // Matches the whole label, so the text must be exactly the one shown. The dialog must not be
    // null; a missing button gives null.
    static QPushButton* button(QDialog* dialog, const QString& text) {
        for (QPushButton* candidate : dialog->findChildren<QPushButton*>()) {
            if (candidate->text() == text) return candidate;
        }
        return nullptr;
    }
    // Turns the event loop until the page is idle, for 60 seconds at most, and gives false when
    // the time runs out. It returns at once if nothing is running, so the work has to be started
    // before the call.
    bool waitUntilIdle() {
        return QTest::qWaitFor([this] { return !page_->isBusy(); }, 60'000);
    }
    // Goes straight to the controller instead of the page's button, so tests that count notices
    // see none for this backup. The page is not told of the new file either, hence the refresh
    // before its rows are used.
    QString makeBackup() {
        const QString path = await(controller()->backupDatabase());
        page_->refreshBackups();
        return path;
    }

    // Declared before the two records its callbacks write to, so by member order it would be
    // destroyed after them; the reset in TearDown ends it earlier.
    std::unique_ptr<BackupManagePage> page_;
    QStringList notices_;
    int backs_ = 0;
};

using BackupPageFlowTest = BackupPageTest;

TEST_P(BackupPageFlowTest, AnEmptyFolderShowsTheCardAndItsButtonMakesTheFirstBackup) {
    BackupManagePage& page = open();
    ASSERT_TRUE(page.emptyCard());
    EXPECT_TRUE(page.emptyCard()->isVisible());
    EXPECT_TRUE(page.rows().empty());
    auto* now = page.emptyCard()->findChild<QPushButton*>(QStringLiteral("backupNowButton"));
    ASSERT_TRUE(now);
    EXPECT_EQ(now->text(), QStringLiteral("Şimdi Yedek Al"));
    QTest::mouseClick(now, Qt::LeftButton);
    QTest::mouseClick(page.addButton(), Qt::LeftButton);  // a second press while busy does nothing
    ASSERT_TRUE(waitUntilIdle());
    // One press gives one file on the legacy engine and two on the core engine. Had the second
    // press been taken as well, there would be more rows here or a second notice below.
    ASSERT_EQ(page.rows().size(), isCore() ? 2u : 1u);
    EXPECT_FALSE(page.emptyCard()->isVisible());
    ASSERT_EQ(notices_.size(), 1);
    EXPECT_TRUE(notices_[0].startsWith(QStringLiteral("Yeni yedek başarıyla oluşturuldu: korvala_pos_backup_")));
    // The row's core mark has to agree with its file name: a name starting with korvala_core_v2_
    // must be marked, one starting with korvala_pos_backup_ must not.
    EXPECT_EQ(page.rows()[0]->isCore(), QFileInfo(page.rows()[0]->path()).fileName().startsWith("korvala_core_v2_"));
}

TEST_P(BackupPageFlowTest, DecliningEitherQuestionChangesNothing) {
    BackupManagePage& page = open();
    addCustomer(QStringLiteral("c-1"), QStringLiteral("AYŞE"));
    const QString backup = makeBackup();
    addCustomer(QStringLiteral("c-2"), QStringLiteral("BURAK"));
    ASSERT_FALSE(page.rows().empty());
    // The key goes to the page itself, with no row focused by the test; the first Down must put
    // the focus on the first row, which then takes the Delete key.
    QTest::keyClick(&page, Qt::Key_Down);
    BackupFileRowWidget* first = page.rows()[0];
    ASSERT_TRUE(first->hasFocus());

    QTest::keyClick(first, Qt::Key_Delete);
    QDialog* question = openDialog(QStringLiteral("backupDeleteQuestion"));
    ASSERT_TRUE(question);
    EXPECT_TRUE(question->findChild<QLabel*>(QStringLiteral("sheetText"))->text().startsWith(
        QLatin1Char('"') + QFileInfo(first->path()).fileName() + QStringLiteral("\" yedek dosyası cihazdan")));
    QTest::keyClick(question, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_FALSE(openDialog(QStringLiteral("backupDeleteQuestion")));
    EXPECT_TRUE(QFile::exists(first->path()));

    // Looked up by path, not by position: on the core engine a backup adds two files, and the
    // first row need not be the one makeBackup() returned.
    const auto row = std::find_if(page.rows().begin(), page.rows().end(), [&](auto* r) { return r->path() == backup; });
    ASSERT_NE(row, page.rows().end());
    QTest::mouseClick((*row)->restoreButton(), Qt::LeftButton);
    question = openDialog(QStringLiteral("backupRestoreQuestion"));
    ASSERT_TRUE(question);
    QPushButton* cancel = button(question, QStringLiteral("İptal"));
    ASSERT_TRUE(cancel);
    QTest::mouseClick(cancel, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_FALSE(openDialog(QStringLiteral("restoreProgressDialog")));
    // BURAK was added after the backup, so his still being listed shows that no restore ran.
    EXPECT_EQ(shownCustomers(), (QStringList{QStringLiteral("AYŞE"), QStringLiteral("BURAK")}));
    EXPECT_TRUE(notices_.isEmpty());
}

TEST_P(BackupPageFlowTest, ARestoreShowsItsProgressThenTheCompletionAndLeaves) {
    BackupManagePage& page = open();
    // One customer before the backup and one after it: a restore that worked leaves AYŞE alone,
    // one that did nothing leaves both.
    addCustomer(QStringLiteral("c-1"), QStringLiteral("AYŞE"));
    const QString backup = makeBackup();
    addCustomer(QStringLiteral("c-2"), QStringLiteral("BURAK"));
    page.restoreBackup(backup);
    QDialog* question = openDialog(QStringLiteral("backupRestoreQuestion"));
    ASSERT_TRUE(question);
    QTest::mouseClick(button(question, QStringLiteral("Geri Yükle")), Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_TRUE(page.progressDialog());
    QTest::keyClick(page.progressDialog(), Qt::Key_Escape);  // Esc and the window's close do nothing while it runs
    page.progressDialog()->close();
    QApplication::processEvents();
    // A failed restore ends in a notice and not in this dialog, so the notices are printed if the
    // wait runs out.
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.completionDialog() != nullptr; }, 60'000)) << notices_.join('|').toStdString();
    EXPECT_FALSE(openDialog(QStringLiteral("restoreProgressDialog")));
    EXPECT_EQ(shownCustomers(), QStringList{QStringLiteral("AYŞE")});
    // The restore is done by now, yet the page must stay until the completion is acknowledged; the
    // way back is taken once, on the press of Tamam.
    EXPECT_EQ(backs_, 0);
    QTest::mouseClick(button(page.completionDialog(), QStringLiteral("Tamam")), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(backs_, 1);
    EXPECT_TRUE(notices_.isEmpty()) << notices_.join('|').toStdString();
}

TEST_P(BackupPageFlowTest, ARestoreWithoutTheDatabaseRightIsRefusedAfterTheQuestion) {
    // The admin role opens the page, but restoring asks for a right of its own, which
    // settings:view does not give.
    signIn(frameUser(UserRole::admin, {QStringLiteral("settings:view")}));
    BackupManagePage& page = open();
    ASSERT_FALSE(page.isRefused());  // the admin role may look
    addCustomer(QStringLiteral("c-1"), QStringLiteral("AYŞE"));
    const QString backup = makeBackup();
    addCustomer(QStringLiteral("c-2"), QStringLiteral("BURAK"));
    page.restoreBackup(backup);
    QTest::mouseClick(button(openDialog(QStringLiteral("backupRestoreQuestion")), QStringLiteral("Geri Yükle")), Qt::LeftButton);
    QApplication::processEvents();
    QDialog* denied = openDialog(QStringLiteral("accessDeniedDialog"));
    ASSERT_TRUE(denied);
    EXPECT_TRUE(denied->findChild<QLabel*>(QStringLiteral("accessDeniedBody"))->text().contains(QStringLiteral("Yedek Geri Yükleme Yetkisi")));
    // No progress dialog and both customers still there: the refusal came before the restore
    // touched any data.
    EXPECT_FALSE(page.progressDialog());
    EXPECT_EQ(shownCustomers(), (QStringList{QStringLiteral("AYŞE"), QStringLiteral("BURAK")}));
}

TEST_P(BackupPageFlowTest, WhoMayNotEnterSeesOnlyTheRefusal) {
    struct Case {
        const char* name;
        AuthUser user;
        bool isRefused;
    };
    // The cashier is given no rights and is kept out, the manager enters through settings:database
    // alone, and the sysadmin enters with no right listed here.
    const std::vector<Case> cases = {
        {"cashier", frameUser(UserRole::cashier), true},
        {"manager with the right", frameUser(UserRole::manager, {QStringLiteral("settings:database")}), false},
        {"sysadmin", frameUser(UserRole::sysadmin), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        signIn(c.user);
        BackupManagePage& page = open();
        EXPECT_EQ(page.isRefused(), c.isRefused);
        // For a refused user the buttons do not exist at all, so null is expected and not a hidden
        // button.
        EXPECT_EQ(page.refreshButton() == nullptr, c.isRefused);
        EXPECT_EQ(page.addButton() == nullptr, c.isRefused);
        auto* refusal = page.findChild<QLabel*>(QStringLiteral("backupRefusal"));
        // A user who may enter can have no refusal label or a hidden one; both count as not
        // refused.
        EXPECT_EQ(refusal && refusal->isVisible(), c.isRefused);
        if (refusal) {
            EXPECT_EQ(refusal->text(), QStringLiteral("Bu sayfaya erişim yetkiniz bulunmuyor."));
        }
    }
}

TEST_P(BackupPageFlowTest, AFileRemovedAfterTheListIsReportedAndNothingElseChanges) {
    BackupManagePage& page = open();
    const QString backup = makeBackup();
    // Removed behind the page's back and without a refresh, so the page still offers a file that
    // is no longer there.
    QFile::remove(backup);
    page.restoreBackup(backup);
    QTest::mouseClick(button(openDialog(QStringLiteral("backupRestoreQuestion")), QStringLiteral("Geri Yükle")), Qt::LeftButton);
    // The restore fails in its own time; sharing and deleting have to wait until the page is free
    // again.
    ASSERT_TRUE(waitUntilIdle());
    QApplication::processEvents();
    page.shareBackup(backup);  // left to the general error handling: no notice, no crash
    page.deleteBackup(backup);
    QTest::mouseClick(button(openDialog(QStringLiteral("backupDeleteQuestion")), QStringLiteral("Sil")), Qt::LeftButton);
    QApplication::processEvents();
    // The exact list also proves that sharing added nothing. Deleting a file that is already gone
    // counts as deleted, and its entry leaves the list.
    EXPECT_EQ(notices_, (QStringList{QStringLiteral("Geri yükleme başarısız: Geri yüklenecek yedek dosyası bulunamadı."),
                                     QStringLiteral("Yedek dosyası silindi.")}));
    EXPECT_FALSE(page.shownFiles().contains(backup));
    EXPECT_FALSE(page.completionDialog());
}

// A long list shows its first screen at once and the rest over the next turns; a backup made
// meanwhile still lists every file once, in order, and the keys reach the last row.
TEST_P(BackupPageFlowTest, ALongListGetsEveryRowInOrderAlsoWhenANewBackupComesMidway) {
    QDir().mkpath(backupFolder());
    const QDateTime now = QDateTime::currentDateTime();
    for (int index = 0; index < 40; ++index) {
        // Gives forty distinct names: index 0 becomes korvala_pos_backup_20261000_120000.db and
        // index 39 becomes korvala_pos_backup_20261039_120000.db.
        const QString path = QDir(backupFolder()).filePath(
            QStringLiteral("korvala_pos_backup_2026%1_120000.db").arg(1000 + index, 4, 10, QLatin1Char('0')));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // These files are listed here and not restored, so the opening words of a SQLite header
        // are content enough.
        file.write("SQLite format 3");
        file.setFileTime(now.addSecs(-60 * (index + 1)), QFileDevice::FileModificationTime);
    }
    // Built by hand and not through open(), which turns the event loop: further rows could arrive
    // there, and the checks for an unfinished list with exactly firstRows rows would come too
    // late.
    BackupManagePage::Options options;
    options.notify = [this](AppNotice notice) { notices_ << notice.text; };
    page_ = std::make_unique<BackupManagePage>(container(), options);
    BackupManagePage& page = *page_;
    page.resize(1280, 720);
    page.show();
    EXPECT_FALSE(page.isComplete());
    EXPECT_EQ(page.rows().size(), std::size_t(BackupManagePage::firstRows));
    // A backup of its own before the rest of the rows came.
    const QString made = makeBackup();
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.isComplete(); }, 60'000));
    // A little more event loop after the list calls itself complete, so that a leftover turn of
    // the first pass would show up as surplus rows in the checks below.
    QTest::qWait(20);
    ASSERT_EQ(static_cast<qsizetype>(page.rows().size()), page.shownFiles().size());
    EXPECT_TRUE(page.shownFiles().contains(made));
    QSet<QString> seen;
    // Starts below zero so that a first row at the very top, y = 0, still passes the strict
    // comparison.
    int lastTop = -1;
    for (std::size_t i = 0; i < page.rows().size(); ++i) {
        BackupFileRowWidget* row = page.rows()[i];
        EXPECT_EQ(row->path(), page.shownFiles()[qsizetype(i)]) << i;
        // Asks whether the row is hidden within the page, not whether it is on screen, so rows
        // scrolled out of view pass too.
        EXPECT_TRUE(row->isVisibleTo(&page)) << i;
        EXPECT_FALSE(seen.contains(row->path())) << "listed twice: " << row->path().toStdString();
        seen.insert(row->path());
        // Tops are taken in the page's coordinates, whatever the rows' parents are; strictly
        // growing values show that the layout follows the list and that no two rows sit on the
        // same spot.
        const int top = row->mapTo(&page, QPoint()).y();
        EXPECT_GT(top, lastTop) << i;
        lastTop = top;
    }
    // No row of the first pass is left behind the list.
    qsizetype built = 0;
    // Counts the widgets in the tree and not rows(), because a row dropped from the list but still
    // a child of the page would be missing from rows().
    for (QWidget* child : page.findChildren<QWidget*>()) built += dynamic_cast<BackupFileRowWidget*>(child) ? 1 : 0;
    EXPECT_EQ(built, page.shownFiles().size());
    page.rows().front()->setFocus();
    // With n rows this sends n - 1 presses, each to whatever holds the focus at that moment, so a
    // single press that fails to move on leaves the last row unreached.
    for (std::size_t i = 1; i < page.rows().size(); ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_TRUE(page.rows().back()->hasFocus());
}

INSTANTIATE_TEST_SUITE_P(Engines, BackupPageFlowTest, ::testing::Values(ListBackend::legacy, ListBackend::core), listBackendName);

// Pictures for a person to look at, in the application's own root and theme.
class BackupPageRenderTest : public BackupPageTest {
protected:
    // The folder is an absolute path that must be writable; if it is not, the EXPECT around the
    // save fails.
    static QString picture(const QString& name) {
        const QString folder = QStringLiteral("/work/notes/png-h40");
        QDir().mkpath(folder);
        return QDir(folder).filePath(name + QStringLiteral(".png"));
    }
};

TEST_P(BackupPageRenderTest, EveryStateInBothThemesAtTheCounterSizes) {
    // Each root in the loop is handed a pointer to this host, so it is declared outside and
    // outlives them all.
    AppNotificationHost notices(std::make_unique<QtNoticeTimer>());
    for (const ThemeMode theme : {ThemeMode::light, ThemeMode::dark}) {
        container().read(themeModeProvider.notifier)->setThemeMode(theme);
        for (const QSize size : {QSize(1280, 720), QSize(1024, 600)}) {
            // For example dark-1024x600. Two themes by two sizes with six pictures each make 24,
            // and the completion at the end makes 25.
            const QString tag = QStringLiteral("%1-%2x%3").arg(theme == ThemeMode::dark ? "dark" : "light").arg(size.width()).arg(size.height());
            SCOPED_TRACE(tag.toStdString());
            // The round before left its backups in the folder; without this only the first round
            // would show the empty page.
            QDir(backupFolder()).removeRecursively();
            signIn(frameUser(UserRole::admin));
            MyApp root(container(), nullptr, &notices);
            auto* page = new BackupManagePage(container());
            root.setContent(page);
            root.resize(size);
            root.show();
            QApplication::processEvents();
            EXPECT_TRUE(root.grab().save(picture(QStringLiteral("empty-") + tag)));
            // page_ is not set for this page, so makeBackup(), which refreshes page_, cannot be
            // used; the backups are made and the page refreshed by hand.
            for (int made = 0; made < 3; ++made) await(controller()->backupDatabase());
            page->refreshBackups();
            QApplication::processEvents();
            EXPECT_TRUE(clippedLabels(*page).isEmpty()) << clippedLabels(*page).join('|').toStdString();
            EXPECT_TRUE(root.grab().save(picture(QStringLiteral("full-") + tag)));

            page->deleteBackup(page->rows()[0]->path());
            QApplication::processEvents();
            EXPECT_TRUE(page->openQuestion()->grab().save(picture(QStringLiteral("delete-question-") + tag)));
            // Answering no keeps the files, so the first row is still there for the restore
            // question that follows.
            closeDialogs();
            page->restoreBackup(page->rows()[0]->path());
            QApplication::processEvents();
            EXPECT_TRUE(page->openQuestion()->grab().save(picture(QStringLiteral("restore-question-") + tag)));
            closeDialogs();

            // Made directly and not through a restore, so the bar stands still at 0.55 for the
            // picture. finish() ends it, as closing the window does not.
            RestoreProgressDialog progress(page);
            progress.setFraction(0.55);
            progress.show();
            QApplication::processEvents();
            EXPECT_TRUE(progress.grab().save(picture(QStringLiteral("progress-") + tag)));
            progress.finish();

            // The user changes while the page is open: the same page has to turn into the refusal
            // without being built again.
            signIn(frameUser(UserRole::cashier));
            QApplication::processEvents();
            EXPECT_TRUE(root.grab().save(picture(QStringLiteral("refusal-") + tag)));
        }
    }
    // The completion dialog, once, from a real restore.
    signIn(frameUser(UserRole::admin));
    BackupManagePage& page = open();
    const QString backup = makeBackup();
    page.restoreBackup(backup);
    QTest::mouseClick(button(openDialog(QStringLiteral("backupRestoreQuestion")), QStringLiteral("Geri Yükle")), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.completionDialog() != nullptr; }, 60'000));
    EXPECT_TRUE(page.completionDialog()->grab().save(picture(QStringLiteral("completion"))));
}

// The picture names carry theme and size but no engine, so a second engine here would write over
// the first one's files.
INSTANTIATE_TEST_SUITE_P(Engines, BackupPageRenderTest, ::testing::Values(ListBackend::legacy), listBackendName);

}  // namespace
}  // namespace korvala::testing
