/*
 * Drives the recovery and audit pages as a user would, with keys, clicks and dialogs, and checks
 * the result in the widgets, the repositories, the database and the notices. The fixture signs in
 * an admin holding both rights and leaves one deleted and one live product behind. Recovery pages
 * are ready after one round of events, while audit pages read in the background and have to be
 * waited for. The suite runs on both engines, but the audit tests skip the core one. Pictures are
 * saved along the way and are not compared with anything.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

#include "admin_centres_fixture.h"
#include "presentation/pages/admin/audit_center_page.h"
#include "presentation/pages/admin/recovery_center_page.h"
#include "presentation/widgets/app_notification_host.h"
#include "providers/customer_repository_providers.h"
#include "providers/product_repository_providers.h"
#include "support/list_container_products.h"
#include "support/shown_notices.h"
#include "support/test_paths.h"

namespace korvala::testing {
namespace {

// Pictures of the centres, for a look by eye.
void savePicture(QWidget& widget, const QString& name) {
    // Pending layout and paint work is handled first, so that the picture shows the current state.
    // The result of save() is not looked at, so a picture that cannot be written does not fail a
    // test.
    QApplication::processEvents();
    const QString folder = buildPath(QStringLiteral("admin_centres"));
    QDir().mkpath(folder);
    widget.grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// Looks through the top-level windows, because a dialog need not be reachable from the page under
// test. The visibility check matters: a dialog that was closed but still exists must not count as
// open.
QDialog* openDialog(const QString& name) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(widget);
        if (dialog && dialog->isVisible() && dialog->objectName() == name) return dialog;
    }
    return nullptr;
}

// Rejects the visible dialogs, which is the answer that confirms nothing, and then lets the
// follow-up work run.
void closeDialogs() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible()) dialog->reject();
    }
    QApplication::processEvents();
}

// Each test starts with p-1 deleted and p-2 live, so the recovery list has exactly one row and row
// 0 is p-1. The notices are emptied before and after, so the ones a test reads are its own.
class CentrePagesTest : public AdminCentresTest {
protected:
    void SetUp() override {
        AdminCentresTest::SetUp();
        signIn(frameUser(UserRole::admin, {QStringLiteral("settings:recovery"), QStringLiteral("settings:audit")}));
        (void)takeShownNotices();
        // These go straight to the repository and leave no audit events, which is why tests can
        // later expect an empty trail.
        const auto products = container().read(productRepositoryProvider);
        products->create(product(QStringLiteral("p-1"), QStringLiteral("Fındık İçi"), 250.0));
        products->create(product(QStringLiteral("p-2"), QStringLiteral("Çay"), 42.5));
        products->remove(QStringLiteral("p-1"));
    }
    // Dialogs are closed here too, because an ASSERT that fails midway leaves the test before its
    // own clean-up. This has to come before the base fixture is taken down.
    void TearDown() override {
        closeDialogs();
        (void)takeShownNotices();
        AdminCentresTest::TearDown();
    }
    std::unique_ptr<RecoveryCenterPage> recoveryPage(const QSize& size = {1280, 720}) {
        auto page = std::make_unique<RecoveryCenterPage>(container());
        page->resize(size);
        page->show();
        QApplication::processEvents();
        return page;
    }
    std::unique_ptr<AuditCenterPage> auditPage(const QSize& size = {1280, 720}) {
        auto page = std::make_unique<AuditCenterPage>(container());
        page->resize(size);
        page->show();
        // A refused page is asked first and ends the wait at once, so model() is not consulted for
        // it. Otherwise the wait ends when the chain check has answered, by which time the list is
        // in as well.
        EXPECT_TRUE(QTest::qWaitFor([&] { return page->isRefused() || page->model()->state().integrity != AuditIntegrity::pending; }, 60'000));
        QApplication::processEvents();
        return page;
    }
    // Goes in front of picture names, so the second engine's run does not overwrite the first
    // one's pictures.
    QString tag() const { return isCore() ? QStringLiteral("core") : QStringLiteral("legacy"); }
};

TEST_P(CentrePagesTest, restoreFromTheCardAndTheKeyboardBringsTheProductBack) {
    std::unique_ptr<RecoveryCenterPage> page = recoveryPage();
    // p-2 was not deleted and must not be listed.
    ASSERT_EQ(page->list()->count(), 1);
    savePicture(*page, tag() + QStringLiteral("-recovery-products-1280x720"));
    // No row is picked by hand: having the focus must be enough for Return to act on the product.
    page->list()->setFocus();
    QTest::keyClick(page->list(), Qt::Key_Return);
    QApplication::processEvents();
    // Asks the repository and not the page, so a row that merely disappeared from the list would
    // not pass.
    EXPECT_TRUE(container().read(productRepositoryProvider)->findById(QStringLiteral("p-1")));
    EXPECT_EQ(page->emptyLabel()->text(), QStringLiteral("Silinmiş (kurtarılabilir) kayıt bulunamadı."));
    const auto notices = takeShownNotices();
    ASSERT_FALSE(notices.isEmpty());
    // The latest notice is the one about the restore, and it names the product and not its id.
    EXPECT_EQ(notices.back().first, QStringLiteral("Fındık İçi başarıyla kurtarıldı."));
    savePicture(*page, tag() + QStringLiteral("-recovery-empty-1024x600"));
}

TEST_P(CentrePagesTest, purgeAsksFirstAndADeclinedQuestionChangesNothing) {
    std::unique_ptr<RecoveryCenterPage> page = recoveryPage({1024, 600});
    page->list()->setFocus();
    // The Delete key must open the question and do nothing else.
    QTest::keyClick(page->list(), Qt::Key_Delete);
    ASSERT_TRUE(page->purgeQuestion());
    savePicture(*page->purgeQuestion(), tag() + QStringLiteral("-purge-question"));
    QTest::mouseClick(page->purgeQuestion()->cancelButton(), Qt::LeftButton);
    QApplication::processEvents();
    // Counted in the table itself: a deleted product keeps its row until it is purged, so 1 here
    // means that cancelling left it alone. No event may be written for a declined question either.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM products WHERE id = 'p-1'")), 1);
    EXPECT_EQ(page->rows().size(), 1u);
    EXPECT_TRUE(trail().empty());

    // The same question, this time opened by the page's method and confirmed.
    page->askPurgeRow(0);
    ASSERT_TRUE(page->purgeQuestion());
    QTest::mouseClick(page->purgeQuestion()->confirmButton(), Qt::LeftButton);
    QApplication::processEvents();
    // Unlike a deletion, the purge takes the row out of the table.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM products WHERE id = 'p-1'")), 0);
    EXPECT_EQ(takeShownNotices().back().first, QStringLiteral("Fındık İçi kalıcı olarak silindi (Purged)."));
    EXPECT_TRUE(page->rows().empty());
}

TEST_P(CentrePagesTest, anAdminWithoutTheRightSeesTheBinButIsRefusedEachTime) {
    // Replaces the fixture's user with an admin who lacks settings:recovery. The role opens the
    // page, but the actions need the right.
    signIn(frameUser(UserRole::admin, {QStringLiteral("settings:view")}));
    std::unique_ptr<RecoveryCenterPage> page = recoveryPage();
    ASSERT_FALSE(page->isRefused());
    ASSERT_EQ(page->rows().size(), 1u);
    // Two attempts, because the refusal must appear again and not just the first time. The dialog
    // is closed in between, or the second check would find the first one.
    for (int attempt = 0; attempt < 2; ++attempt) {
        page->restoreRow(0);
        QApplication::processEvents();
        ASSERT_TRUE(openDialog(QStringLiteral("accessDeniedDialog"))) << attempt;
        closeDialogs();
    }
    // The question is still asked without the right, and the refusal comes after confirming.
    page->askPurgeRow(0);
    QTest::mouseClick(page->purgeQuestion()->confirmButton(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_TRUE(openDialog(QStringLiteral("accessDeniedDialog")));
    // The row is still there and still marked as deleted, so neither the restore nor the purge got
    // through.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM products WHERE id = 'p-1' AND is_deleted = 1")), 1);
    EXPECT_TRUE(trail().empty());

    // A manager without it is kept out of the page itself.
    closeDialogs();
    // The page is already open when the user changes, so it has to react to the new sign-in by
    // itself and swap its content for the refusal.
    signIn(frameUser(UserRole::manager));
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_TRUE(page->isRefused());
    auto* refusal = page->findChild<QLabel*>(QStringLiteral("refusalText"));
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->text(), QStringLiteral("Bu sayfaya erişim yetkiniz bulunmuyor."));
}

TEST_P(CentrePagesTest, tabsSwitchWithCtrlTabAndTheCoreSaysItKeepsNoDeletedSales) {
    // Gives the second tab a row of its own, so the switch shows in the data as well as in the
    // tab's kind.
    container().read(customerRepositoryProvider)->create(customer(QStringLiteral("c-1"), QStringLiteral("Ayşe Çınar")));
    container().read(customerRepositoryProvider)->remove(QStringLiteral("c-1"));
    std::unique_ptr<RecoveryCenterPage> page = recoveryPage();
    page->list()->setFocus();
    // The keys go to the list and not to the tab bar, so this also checks that the list does not
    // swallow Ctrl+Tab.
    QTest::keyClick(page->list(), Qt::Key_Tab, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(page->currentKind(), QStringLiteral("customer"));
    ASSERT_EQ(page->rows().size(), 1u);
    savePicture(*page, tag() + QStringLiteral("-recovery-customers-1024x600"));
    // Tabs are numbered from 0: products, customers, sales.
    page->selectTab(2);
    QApplication::processEvents();
    EXPECT_EQ(page->currentKind(), QStringLiteral("sale"));
    // The sales tab is empty on both engines, but for different reasons, and the text has to say
    // which one applies.
    EXPECT_EQ(page->emptyLabel()->text(), isCore() ? QStringLiteral("Bu veri motorunda silinen satış tutulmaz.")
                                                   : QStringLiteral("Silinmiş (kurtarılabilir) kayıt bulunamadı."));
    savePicture(*page, tag() + QStringLiteral("-recovery-sales-1280x720"));
}

TEST_P(CentrePagesTest, auditCentreFiltersFromTheKeyboardAndShowsTheDetail) {
    if (isCore()) GTEST_SKIP() << "the trail is the legacy file's on both engines";
    const std::shared_ptr<AuditController> audit = container().read(auditControllerProvider);
    // The last field is the old value, after the notes. The detail dialog below reads it back as
    // ₺42.50.
    audit->logEvent({QStringLiteral("price_changed"), QStringLiteral("product"), QStringLiteral("p-2"), QStringLiteral("₺45.00"),
                     QStringLiteral("Çay fiyatı güncellendi"), QStringLiteral("₺42.50")});
    audit->logEvent({QStringLiteral("customer_deleted"), QStringLiteral("customer"), QStringLiteral("c-9"), QString(), QString(), std::nullopt});
    audit->logSystemAction(QStringLiteral("backup"), QStringLiteral("Günlük yedek alındı"));
    {
        // Both the list and the banner wait for the workers' answers; the window goes on meanwhile.
        AuditCenterPage pending(container());
        pending.resize(1280, 720);
        pending.show();
        // Checked right after show(), before the test waits for anything. A page that read the
        // trail while being built would already hold its rows here.
        EXPECT_EQ(pending.list()->count(), 0);
        EXPECT_TRUE(pending.banner()->text().contains(QStringLiteral("denetleniyor")));
        EXPECT_TRUE(QTest::qWaitFor([&] { return pending.list()->count() == 3; }, 60'000));
        const QString folder = buildPath(QStringLiteral("admin_centres"));
        QDir().mkpath(folder);
        pending.grab().save(folder + QStringLiteral("/audit-pending-1280x720.png"));
    }
    std::unique_ptr<AuditCenterPage> page = auditPage();
    EXPECT_EQ(page->list()->count(), 3);
    EXPECT_TRUE(page->banner()->text().contains(QStringLiteral("İşlem zinciri doğrulandı")));
    // The button is hidden as long as no filter is set.
    EXPECT_FALSE(page->clearButton()->isVisible());
    savePicture(*page, QStringLiteral("audit-verified-1280x720"));

    page->searchField()->setFocus();
    // Just one of the three events has this word, in its notes. The typed text is confirmed with
    // Return, and the new list arrives later, hence the wait.
    QTest::keyClicks(page->searchField(), QStringLiteral("Çay"));
    QTest::keyClick(page->searchField(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->list()->count() == 1; }, 60'000));
    EXPECT_TRUE(page->clearButton()->isVisible());
    page->list()->setFocus();
    QTest::keyClick(page->list(), Qt::Key_Return);
    QApplication::processEvents();
    ASSERT_TRUE(page->detailDialog());
    EXPECT_EQ(page->detailDialog()->windowTitle(), QStringLiteral("Detay: PRICE_CHANGED"));
    auto* old = page->detailDialog()->findChild<QLabel*>(QStringLiteral("oldValue"));
    ASSERT_TRUE(old);
    EXPECT_EQ(old->text(), QStringLiteral("₺42.50"));
    savePicture(*page->detailDialog(), QStringLiteral("audit-detail"));
    QTest::keyClick(page->detailDialog(), Qt::Key_Escape);
    QApplication::processEvents();
    // After Escape the dialog may be gone or merely hidden, and both are fine.
    EXPECT_FALSE(page->detailDialog() && page->detailDialog()->isVisible());

    QTest::mouseClick(page->clearButton(), Qt::LeftButton);
    // One click must bring back the whole list and also empty the field, or the text on screen
    // would not match what is listed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->list()->count() == 3; }, 60'000));
    EXPECT_TRUE(page->searchField()->text().isEmpty());
    page->typeBox()->setCurrentIndex(auditTypeFilters().indexOf(QStringLiteral("customer_deleted")));
    // QComboBox sends activated() for a user's choice and not for setCurrentIndex(), so the test
    // sends the signal itself.
    emit page->typeBox()->activated(page->typeBox()->currentIndex());
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->list()->count() == 1; }, 60'000));
    // "Tümü" again with nothing else set hides the clear-all button.
    page->typeBox()->setCurrentIndex(0);
    emit page->typeBox()->activated(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->list()->count() == 3; }, 60'000));
    EXPECT_FALSE(page->clearButton()->isVisible());

    page->openRangeDialog();
    ASSERT_TRUE(page->rangeDialog());
    const QDate today = QDate::currentDate();
    // The start has a fixed lower bound, while the end may go up to 365 days past today.
    EXPECT_EQ(page->rangeDialog()->startCalendar()->minimumDate(), QDate(2025, 1, 1));
    EXPECT_EQ(page->rangeDialog()->endCalendar()->maximumDate(), today.addDays(365));
    savePicture(*page->rangeDialog(), QStringLiteral("audit-range-dialog"));
    // The events were logged just now, so a range that ends yesterday leaves out all three.
    page->rangeDialog()->startCalendar()->setSelectedDate(today.addDays(-3));
    page->rangeDialog()->endCalendar()->setSelectedDate(today.addDays(-1));
    page->rangeDialog()->accept();
    // A count of 0 is also what a list that is still loading shows, so the empty label has to be
    // visible too.
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->list()->count() == 0 && page->emptyLabel()->isVisible(); }, 60'000));
    EXPECT_TRUE(page->rangeButton()->text().contains(auditRangeText(AuditDayRange{today.addDays(-3), today.addDays(-1)})));
    savePicture(*page, QStringLiteral("audit-empty-range-1024x600"));

    // Changes the stored user name behind the application's back. The range set above has not been
    // cleared and ended yesterday, so the warning does not depend on the changed event being in
    // the list.
    db().execute(QStringLiteral("UPDATE audit_events SET user_name = 'Başkası' WHERE event_type = 'customer_deleted'"));
    page->reload();
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->banner()->text().contains(QStringLiteral("Uyarı")); }, 60'000));
    page->resize(1024, 600);
    savePicture(*page, QStringLiteral("audit-broken-1024x600"));
}

TEST_P(CentrePagesTest, auditCentreEntryFollowsRoleAndRight) {
    if (isCore()) GTEST_SKIP() << "the trail is the legacy file's on both engines";
    struct Case {
        const char* who;
        std::optional<AuthUser> user;
        bool isRefused;
    };
    // The manager gets in only with the audit right, while admin and sysadmin get in by role. The
    // admin here holds an unrelated right, which shows that the missing one does not matter for
    // entry.
    const std::vector<Case> cases{
        {"nobody", std::nullopt, true},
        {"manager", frameUser(UserRole::manager), true},
        {"manager with the audit right", frameUser(UserRole::manager, {QStringLiteral("settings:audit")}), false},
        {"admin without it", frameUser(UserRole::admin, {QStringLiteral("settings:view")}), false},
        {"sysadmin", frameUser(UserRole::sysadmin), false},
    };
    for (const Case& c : cases) {
        // The user is set before the page is built, so each case tests the decision made on entry.
        signIn(c.user);
        std::unique_ptr<AuditCenterPage> page = auditPage();
        EXPECT_EQ(page->isRefused(), c.isRefused) << c.who;
        if (c.isRefused) {
            auto* refusal = page->findChild<QLabel*>(QStringLiteral("refusalText"));
            ASSERT_TRUE(refusal) << c.who;
            EXPECT_EQ(refusal->text(), QStringLiteral("Bu sayfaya erişim yetkiniz bulunmuyor.")) << c.who;
        }
    }
}

// Each test runs once per engine, and listBackendName gives the suffix that tells the two apart in
// the results.
INSTANTIATE_TEST_SUITE_P(BothEngines, CentrePagesTest, ::testing::Values(ListBackend::legacy, ListBackend::core),
                         listBackendName);

}  // namespace
}  // namespace korvala::testing
