/*
 * Tests the admin page and its text helpers: how it follows sync results, shows the device id,
 * turns people away by role and is operated by keyboard. The page takes its data from the
 * container, where the fixture has replaced the signed-in user and the sync provider. A test
 * therefore scripts a sync result or signs someone in, lets pending events run, and then reads the
 * widgets. The last test needs no page and calls the recovery controller directly.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QVariantAnimation>

#include "app/frame/frame_fixture.h"
#include "app/sync_scheduler/sync_scheduler_fixture.h"
#include "domain/services/device_manager.h"
#include "presentation/controllers/recovery_controller.h"
#include "presentation/pages/admin/admin_page.h"
#include "providers/sync_providers.h"
#include "support/run_task.h"
#include "support/test_paths.h"

namespace korvala::testing {
namespace {

TEST(AdminPageTextTest, deviceIdAndInitial) {
    struct Case {
        QString id;
        QString subtitle;
    };
    const QString id36 = QStringLiteral("3f2a9c1e-7b4d-4e8a-9c0f-1a2b3c4d5e6f");
    // Ids of 17 and 18 characters stay whole. The one of 36 keeps its first 18,
    // "3f2a9c1e-7b4d-4e8a" (8 + 1 + 4 + 1 + 4), followed by three dots. An empty id gives a
    // message in place of a blank line.
    const std::vector<Case> cases{
        {QString(), QStringLiteral("Cihaz kimliği alınamadı")},
        {QStringLiteral("12345678901234567"), QStringLiteral("12345678901234567")},
        {QStringLiteral("123456789012345678"), QStringLiteral("123456789012345678")},
        {id36, QStringLiteral("3f2a9c1e-7b4d-4e8a...")},
    };
    for (const Case& c : cases) EXPECT_EQ(deviceIdSubtitle(c.id), c.subtitle) << c.id.toStdString();
    // The expected letter is a plain I, not the dotted İ of Turkish upper case, while ç still
    // becomes Ç. A name of blanks falls back to A.
    EXPECT_EQ(adminInitial(QStringLiteral("ismail")), QStringLiteral("I"));
    EXPECT_EQ(adminInitial(QStringLiteral("çağrı")), QStringLiteral("Ç"));
    EXPECT_EQ(adminInitial(QStringLiteral("  ")), QStringLiteral("A"));
}

// The admin page over the real scheduler, whose passes the test scripts to fail or succeed.
class AdminPageTest : public SyncSchedulerTest {
protected:
    std::vector<ProviderOverride> extraOverrides() override {
        // The lambda runs when the provider is built, not here, so options() is asked for only at
        // that point. It captures the fixture, which must outlive the container's use of it.
        return {signedInUserFromTestState(),
                syncProvider.overrideWith([this](Ref& ref) { return makeSyncNotifier(ref.container(), options()); })};
    }
    void SetUp() override {
        SyncSchedulerTest::SetUp();
        // Has to follow the base SetUp, because it reads from the container. Tests use this
        // notifier to start a sync themselves.
        notifier_ = container_->read(syncProvider);
        signIn(frameUser(UserRole::sysadmin));
    }
    void TearDown() override {
        // A failed ASSERT can leave a test with a dialog still open. Such dialogs are rejected and
        // their events run before the base class takes its state down. topLevelWidgets() returns a
        // list of its own, so closing windows inside the loop doesn't disturb it.
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible()) dialog->reject();
        }
        QApplication::processEvents();
        SyncSchedulerTest::TearDown();
    }
    void signIn(std::optional<AuthUser> user) {
        container_->read(frameTestUserProvider.notifier)->setState(std::move(user));
        // Gives a page that is already open the chance to react to the change of user before the
        // test goes on.
        QApplication::processEvents();
    }
    std::unique_ptr<AdminPage> page(const QSize& size = {1280, 720}) {
        auto shown = std::make_unique<AdminPage>(*container_);
        shown->resize(size);
        shown->show();
        QApplication::processEvents();
        return shown;
    }
    // The result of save() is not checked, so a picture never decides whether a test passes.
    void picture(QWidget& widget, const QString& name) {
        QApplication::processEvents();
        const QString folder = buildPath(QStringLiteral("admin_centres"));
        QDir().mkpath(folder);
        widget.grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
    }
};

TEST_F(AdminPageTest, syncFailureAndRecoverySwitchDotAlertAndTileInPlace) {
    std::unique_ptr<AdminPage> shown = page();
    ASSERT_FALSE(shown->isRefused());
    EXPECT_TRUE(shown->pulseDot()->isHealthy());
    EXPECT_FALSE(shown->syncAlert()->isVisible());
    EXPECT_EQ(shown->syncTile()->badge(), QString());
    picture(*shown, QStringLiteral("admin-healthy-1280x720"));
    // Kept to show that the tile is updated in place: after the failed sync, syncTile() must still
    // be this same object, or keyboard focus on it would be lost.
    AdminTile* const tile = shown->syncTile();

    // The scripted failure stays in force for later passes until it is reset, as it is before the
    // second sync.
    scripted_.failure = QStringLiteral("Sunucuya ulaşılamadı");
    runTask(notifier_->triggerSync());
    // The sync has ended here, but the page may get to its update only when events run.
    QApplication::processEvents();
    EXPECT_FALSE(shown->pulseDot()->isHealthy());
    EXPECT_TRUE(shown->syncAlert()->isVisible());
    EXPECT_TRUE(shown->syncAlertText()->text().contains(QStringLiteral("Sunucuya ulaşılamadı")));
    EXPECT_EQ(shown->syncTile(), tile);
    EXPECT_EQ(tile->badge(), QStringLiteral("!"));
    EXPECT_EQ(tile->subtitle(), QStringLiteral("⚠️ Aktif çakışma — dokunun"));
    shown->resize(1024, 600);
    picture(*shown, QStringLiteral("admin-sync-alert-1024x600"));

    scripted_.failure.reset();
    runTask(notifier_->triggerSync());
    QApplication::processEvents();
    EXPECT_TRUE(shown->pulseDot()->isHealthy());
    EXPECT_FALSE(shown->syncAlert()->isVisible());
    EXPECT_EQ(tile->badge(), QString());
    EXPECT_EQ(tile->subtitle(), QStringLiteral("Tüm sync oturumları ve incident geçmişi"));
}

TEST_F(AdminPageTest, theDeviceTileAndDialogShowThisComputersId) {
    const QString id = QStringLiteral("3f2a9c1e-7b4d-4e8a-9c0f-1a2b3c4d5e6f");
    // Stored before the page is built, so that the tile shows this id from the start.
    ASSERT_TRUE(device().preferences->setString(QString::fromLatin1(DeviceManager::kDeviceIdKey), id));
    std::unique_ptr<AdminPage> shown = page();
    EXPECT_EQ(shown->deviceTile()->subtitle(), QStringLiteral("3f2a9c1e-7b4d-4e8a..."));
    shown->deviceTile()->setFocus();
    QTest::keyClick(shown->deviceTile(), Qt::Key_Return);
    QApplication::processEvents();
    ASSERT_TRUE(shown->deviceDialog());
    auto* text = shown->deviceDialog()->findChild<QLineEdit*>(QStringLiteral("deviceIdText"));
    ASSERT_TRUE(text);
    // The dialog shows all 36 characters, while the tile has room for the shortened form only.
    EXPECT_EQ(text->text(), id);
    EXPECT_TRUE(text->isReadOnly());
    picture(*shown->deviceDialog(), QStringLiteral("admin-device-dialog"));
    QTest::keyClick(shown->deviceDialog(), Qt::Key_Escape);
    QApplication::processEvents();
    // A closed dialog may be gone or just hidden; both count.
    EXPECT_FALSE(shown->deviceDialog() && shown->deviceDialog()->isVisible());

    // Arrows move through the tiles.
    shown->activateWindow();
    // A widget has focus only in the active window, and activation arrives later as an event.
    // Without this wait the hasFocus() check could fail after the dialog closes.
    ASSERT_TRUE(QTest::qWaitForWindowActive(shown.get()));
    shown->syncTile()->setFocus();
    QTest::keyClick(shown->syncTile(), Qt::Key_Down);
    EXPECT_TRUE(shown->auditTile()->hasFocus());
}

TEST_F(AdminPageTest, onlyAdminsOwnersAndSysadminsGetIn) {
    struct Case {
        const char* who;
        std::optional<AuthUser> user;
        bool isRefused;
    };
    // The manager holds both the audit and the recovery permission and is still refused: the role
    // decides here, not the permission codes.
    const std::vector<Case> cases{
        {"manager", frameUser(UserRole::manager, {QStringLiteral("settings:audit"), QStringLiteral("settings:recovery")}), true},
        {"nobody", std::nullopt, true},
        {"cashier", frameUser(UserRole::cashier), true},
        {"owner", frameUser(UserRole::owner), false},
        {"admin", frameUser(UserRole::admin), false},
    };
    for (const Case& c : cases) {
        signIn(c.user);
        std::unique_ptr<AdminPage> shown = page({1024, 600});
        EXPECT_EQ(shown->isRefused(), c.isRefused) << c.who;
        if (c.isRefused) {
            auto* refusal = shown->findChild<QLabel*>(QStringLiteral("refusalText"));
            ASSERT_TRUE(refusal) << c.who;
            EXPECT_EQ(refusal->text(), QStringLiteral("Bu alana erişim için yönetici yetkisi gereklidir.")) << c.who;
            // A refused page has no sync tile at all, so code that uses syncTile() must expect
            // null.
            EXPECT_FALSE(shown->syncTile()) << c.who;
            if (QString::fromLatin1(c.who) == QLatin1String("manager")) picture(*shown, QStringLiteral("admin-refused-1024x600"));
        }
    }
}

TEST_F(AdminPageTest, thePulseAnimationGoesWithTheDot) {
    std::unique_ptr<AdminPage> shown = page();
    // QPointer turns null when its object is destroyed, which lets the last check look at the
    // animation after the page is gone without touching freed memory.
    QPointer<QVariantAnimation> animation = shown->pulseDot()->animation();
    ASSERT_TRUE(animation);
    EXPECT_EQ(animation->state(), QAbstractAnimation::Running);
    EXPECT_EQ(animation->duration(), 2000);
    shown.reset();
    EXPECT_FALSE(animation);
}

TEST_F(AdminPageTest, theFullDownloadIsRefusedUnderTheMaintenanceLock) {
    DatabaseManager::setGlobalCutoffMaintenanceLock(makeLock(CutoffMaintenancePhase::locked));
    RecoveryController recovery(*container_);
    // An EXPECT and not an ASSERT, so that the test runs on to the line that clears the lock even
    // when nothing is thrown.
    EXPECT_THROW(runTask(recovery.forceFullSync()), CutoffMaintenanceActiveException);
    // The lock is global to the process and would otherwise still hold for the tests that run
    // after this one.
    DatabaseManager::setGlobalCutoffMaintenanceLock(nullptr);
}

}  // namespace
}  // namespace korvala::testing
