/*
 * Checks the application's main frame: the tabs and their routes, the keyboard focus, the notices
 * about printing and the hooks that follow signing in and out. The fixture builds a provider
 * container with a test user, a router whose factory creates the AppShell, and a notice host whose
 * timer does nothing. Tests change the user or the active index through the providers, or press
 * keys, and then compare the router's location, the tab bar and the index, which must agree. Two
 * tests need no shell: one calls printNoticeFor directly, the other uses the hooks with a
 * container of their own.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QLabel>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>

#include "config/router.h"
#include "config/theme/my_app.h"
#include "config/theme/theme_providers.h"
#include "platform/shared_preferences.h"
#include "frame_fixture.h"
#include "infrastructure/printing/print_queue_coordinator.h"
#include "presentation/controllers/print_notices.h"
#include "presentation/controllers/sign_in_hooks.h"
#include "presentation/pages/app_shell.h"
#include "presentation/widgets/app_notification_host.h"
#include "providers/printing_providers.h"
#include "providers/shared_preferences_providers.h"
#include "providers/shell_providers.h"
#include "support/test_paths.h"

namespace korvala {
namespace {

using testing::frameTestUserProvider;
using testing::frameUser;

// Fires nothing by itself: notices stay until the test moves on.
class HeldNoticeTimer final : public NoticeTimer {
public:
    // The callback is dropped, so no notice expires or gives way by time while a test looks at it.
    void schedule(std::chrono::milliseconds, std::function<void()>) override {}
};

// Null or a widget that is not a label gives an empty text, so a wrong page fails the comparison
// instead of crashing.
QString labelText(QWidget* widget) {
    const auto* label = qobject_cast<QLabel*>(widget);
    return label ? label->text() : QString();
}

class AppShellTest : public ::testing::Test {
protected:
    // Only the container, the router and the notices are set up here; a test picks its user and
    // then starts the router, because the guards decide by user which page opens.
    void SetUp() override {
        container_ = std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{
            testing::signedInUserFromTestState(),
            sharedPreferencesProvider.overrideWithValue(
                std::make_shared<SharedPreferences>(home_.filePath(QStringLiteral("shared_preferences.json")))),
            // A queue with nothing to print: the test announces its events itself.
            printQueueCoordinatorProvider.overrideWith([](Ref&) {
                return std::make_shared<PrintQueueCoordinator>(nullptr, std::vector<std::shared_ptr<const PrintRenderer>>{},
                                                               std::vector<std::shared_ptr<PrintTransport>>{});
            }),
        });
        // Setting this state signs a user in or out for the whole container; nullopt means signed
        // out.
        users_ = container_->read(frameTestUserProvider.notifier);
        router_ = container_->read(routerProvider);
        // The router calls this when it needs the frame. The shell gets the fixture's own notice
        // host, which is how tests can read and press its notices, and the parent widget owns it.
        router_->setShellFactory([this](QWidget* parent) -> RouterShell* {
            return new AppShell(*container_, *router_, parent, &notices_);
        });
        // Two routes get a page that names its location. Home stays unregistered on purpose: its
        // tab then shows the shell's neutral page.
        for (const char* pattern : {"/sales", "/hardware"}) {
            router_->registerPage(QString::fromLatin1(pattern), [](const RouteState& state) {
                return new QLabel(QStringLiteral("sayfa ") + state.location);
            });
        }
        notices_.mount();
    }
    // The router goes first because its shell refers to the container. No event loop runs after a
    // test, so widgets given to deleteLater are deleted here by hand and not in the middle of the
    // next test.
    void TearDown() override {
        router_.reset();
        container_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Looked up anew on each call, since the router creates and removes the shell; null when there
    // is none.
    AppShell* shell() const { return router_->widget()->findChild<AppShell*>(); }
    int activeIndex() const { return container_->read(activeShellIndexProvider.notifier)->state(); }

    QTemporaryDir home_;
    // Declared before the container and the router, so it is destroyed after them and outlives the
    // shells that point to it.
    AppNotificationHost notices_{std::make_unique<HeldNoticeTimer>()};
    std::unique_ptr<ProviderContainer> container_;
    std::shared_ptr<StateController<std::optional<AuthUser>>> users_;
    std::shared_ptr<Router> router_;
};

TEST_F(AppShellTest, TabsFollowTheKeyboardTheIndexAndTheGuards) {
    users_->setState(frameUser(UserRole::cashier));
    router_->start();
    ASSERT_NE(shell(), nullptr);
    EXPECT_EQ(router_->currentPage(), shell());
    EXPECT_EQ(shell()->tabBar()->count(), AppShell::tabCount);
    EXPECT_EQ(labelText(shell()->tabPage(0)), "Ana Sayfa") << "a neutral page until home is registered";

    // The focused tab bar moves with the arrow keys.
    shell()->tabBar()->setFocus();
    QTest::keyClick(shell()->tabBar(), Qt::Key_Right);
    EXPECT_EQ(router_->location(), "/sales");
    EXPECT_EQ(activeIndex(), 1);
    EXPECT_EQ(labelText(shell()->tabPage(1)), "sayfa /sales");

    // Setting the index from elsewhere opens that tab's location.
    container_->read(activeShellIndexProvider.notifier)->setState(3);
    EXPECT_EQ(router_->location(), "/customers");
    EXPECT_EQ(shell()->shownIndex(), 3);
    // A tab the cashier may not open leads home, and the bar and the index say so.
    shell()->tabBar()->setCurrentIndex(4);
    EXPECT_EQ(router_->location(), "/");
    EXPECT_EQ(shell()->tabBar()->currentIndex(), 0);
    EXPECT_EQ(activeIndex(), 0);

    // A page pushed over the shell closes back onto the tab it came from.
    container_->read(activeShellIndexProvider.notifier)->setState(1);
    // A push keeps the shell underneath, so after the pop tab 1 is still the one shown.
    router_->push(QStringLiteral("/hardware"));
    EXPECT_EQ(router_->location(), "/hardware");
    router_->pop();
    EXPECT_EQ(router_->currentPage(), shell());
    EXPECT_EQ(shell()->shownIndex(), 1);

    // Signed out: the shell goes with the session.
    users_->setState(std::nullopt);
    EXPECT_EQ(router_->location(), "/login");
    // The shell is deleted later and not at once; until these events run, findChild would still
    // return it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(shell(), nullptr);
}

// A click on a tab hands the keyboard to its page, whose own keys need it there; the bar
// itself, reached with Tab, keeps it for the arrow keys.
TEST_F(AppShellTest, AClickedTabLeavesTheKeyboardWithItsPage) {
    users_->setState(frameUser(UserRole::cashier));
    router_->start();
    QWidget* window = router_->widget();
    window->resize(1280, 720);
    window->show();
    window->activateWindow();
    // Qt names a focus widget only while a window of the application is active, so the focus
    // checks below need this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QTabBar* bar = shell()->tabBar();

    // A real click at the tab's centre, because setCurrentIndex would not tell a mouse user from a
    // keyboard user.
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(1).center());
    QCoreApplication::processEvents();
    EXPECT_EQ(router_->location(), "/sales");
    EXPECT_EQ(QApplication::focusWidget(), shell()->tabPage(1));

    // Focus reached by keyboard, then an arrow from tab 1 to tab 0: the page changes and the bar
    // still holds the focus.
    bar->setFocus(Qt::TabFocusReason);
    QTest::keyClick(bar, Qt::Key_Left);
    QCoreApplication::processEvents();
    EXPECT_EQ(router_->location(), "/");
    EXPECT_EQ(QApplication::focusWidget(), bar);
}

TEST_F(AppShellTest, PrintProblemsBecomeNoticesThatOpenTheHardwarePage) {
    users_->setState(frameUser(UserRole::manager));
    router_->start();
    const std::shared_ptr<PrintQueueCoordinator> queue = container_->read(printQueueCoordinatorProvider);

    // The test emits the coordinator's own signal, so the shell is reached the same way as by a
    // real print event.
    emit queue->eventPublished(PrintCoordinatorEvent{PrintCoordinatorEventType::failed, QStringLiteral("Kağıt bitti"), QStringLiteral("job-1")});
    ASSERT_TRUE(notices_.state().current);
    EXPECT_EQ(notices_.state().current->text, "Yazıcı Hatası: Kağıt bitti");
    EXPECT_EQ(notices_.state().current->action->label, "Cihazlar");
    EXPECT_TRUE(notices_.state().current->isPersistent);
    notices_.pressAction();
    EXPECT_EQ(router_->location(), "/hardware");
    // The hardware page was pushed and did not replace the shell, so the user can go back to the
    // work that was interrupted.
    EXPECT_TRUE(router_->canPop());

    router_->pop();
    // Pressing the action took the first notice away, so anything found here could come only from
    // the delivered event.
    emit queue->eventPublished(PrintCoordinatorEvent{PrintCoordinatorEventType::delivered, QStringLiteral("tamam"), {}});
    EXPECT_FALSE(notices_.state().current) << "a delivered job says nothing";
    emit queue->eventPublished(
        PrintCoordinatorEvent{PrintCoordinatorEventType::awaitingUserCheck, QStringLiteral("Fiş basıldı mı?"), {}});
    // A question to the user appears in its own words, without the printer error prefix a failure
    // gets.
    ASSERT_TRUE(notices_.state().current);
    EXPECT_EQ(notices_.state().current->text, "Fiş basıldı mı?");
    notices_.pressAction();
    EXPECT_EQ(router_->location(), "/hardware");
}

TEST(PrintNoticeTest, OnlyFailuresAndChecksSpeak) {
    int opened = 0;
    QStringList resent;
    struct Case {
        PrintCoordinatorEventType type;
        QString text;  // empty: no notice
        int seconds;
        bool persistent;
        QString action;
        QString secondAction;  // empty: none
    };
    // A failure stays until it is dealt with and offers a resend; a check lasts 6 seconds and
    // offers no resend, since the slip may already be on paper. The other four types are steps on
    // the way and stay silent.
    const std::vector<Case> cases{
        {PrintCoordinatorEventType::failed, "Yazıcı Hatası: Bağlantı yok", 5, true, "Cihazlar", "Yeniden Gönder"},
        {PrintCoordinatorEventType::awaitingUserCheck, "Bağlantı yok", 6, false, "Doğrula", ""},
        {PrintCoordinatorEventType::claimed, "", 0, false, "", ""},
        {PrintCoordinatorEventType::rendered, "", 0, false, "", ""},
        {PrintCoordinatorEventType::delivered, "", 0, false, "", ""},
        {PrintCoordinatorEventType::retryScheduled, "", 0, false, "", ""},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.text.toStdString());
        const std::optional<AppNotice> notice =
            printNoticeFor(PrintCoordinatorEvent{item.type, QStringLiteral("Bağlantı yok"), QStringLiteral("job-7")},
                           [&] { ++opened; }, [&](const QString& jobId) { resent << jobId; });
        // Both ways are checked: a silent type must give no notice, and a speaking one must not
        // lack it.
        ASSERT_EQ(notice.has_value(), !item.text.isEmpty());
        if (!notice) continue;
        EXPECT_EQ(notice->text, item.text);
        EXPECT_EQ(notice->duration, std::chrono::seconds(item.seconds));
        EXPECT_EQ(notice->isPersistent, item.persistent);
        EXPECT_EQ(notice->action->label, item.action);
        // The callbacks are run and not merely compared by label, which shows that each button is
        // tied to the right one.
        notice->action->onPressed();
        ASSERT_EQ(notice->secondAction.has_value(), !item.secondAction.isEmpty());
        if (notice->secondAction) {
            EXPECT_EQ(notice->secondAction->label, item.secondAction);
            notice->secondAction->onPressed();
        }
    }
    // One press for the failure and one for the check; both lead to the same page.
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(resent, QStringList{"job-7"}) << "only a failed job is offered again, and it is that job";
    // Without the job a failed notice offers no resend.
    const auto anonymous = printNoticeFor(PrintCoordinatorEvent{PrintCoordinatorEventType::failed, "x", {}}, [] {},
                                          [](const QString&) {});
    EXPECT_FALSE(anonymous->secondAction);
}

TEST(SignInHooksTest, EachHookHearsEachChangeOfTheSignedInFlagOnce) {
    ProviderContainer container({testing::signedInUserFromTestState()});
    const auto users = container.read(frameTestUserProvider.notifier);
    const auto hooks = container.read(signInHooksProvider);
    QStringList heard;
    // Registered while signed out, and the hook hears nothing yet: the first entry in the list is
    // the connect after the first sign-in. The returned handle is what ends the registration
    // later.
    auto realtime = hooks->registerHook(QStringLiteral("realtime"), [&](bool isIn) {
        heard << QStringLiteral("realtime %1").arg(isIn ? "connect" : "disconnect");
    });
    // This hook throws on each change it hears; the others must still be called, and the setState
    // that set it off must not fail.
    auto broken = hooks->registerHook(QStringLiteral("broken"), [](bool) { throw StateError(QStringLiteral("bozuk")); });

    users->setState(frameUser(UserRole::cashier));
    // The flag stays true here, as it stays false at the second nullopt below, so neither is a
    // change to the hooks.
    users->setState(frameUser(UserRole::manager));  // another user, still signed in
    users->setState(std::nullopt);
    users->setState(std::nullopt);
    users->setState(frameUser(UserRole::owner));
    // A late owner still starts its part of the session.
    auto printers = hooks->registerHook(QStringLiteral("printers"), [&](bool isIn) {
        heard << QStringLiteral("printers %1").arg(isIn ? "start" : "stop");
    });
    // After the cancel the last sign-out reaches the printers alone, so the list ends with
    // "printers stop" and has no second disconnect.
    realtime.cancel();
    users->setState(std::nullopt);
    EXPECT_EQ(heard, (QStringList{"realtime connect", "realtime disconnect", "realtime connect", "printers start",
                                  "printers stop"}));
}

TEST_F(AppShellTest, RendersInTheApplicationRootInBothThemesAndTheLargestText) {
    users_->setState(frameUser(UserRole::owner));
    // The same notice host serves the application root and the shell, as both show what the
    // fixture holds.
    MyApp app(*container_, nullptr, &notices_);
    app.setContent(router_->widget());
    router_->start();
    struct Look {
        const char* name;
        QSize size;
        ThemeMode mode;
        AppFontScale scale;
    };
    // Two looks share a name; the size in the file name keeps their pictures apart, as in
    // app_shell_light_1280x720.png and app_shell_light_1024x600.png. Large text comes with the
    // small window, where labels are most likely to be cut.
    const std::vector<Look> looks{{"light", QSize(1280, 720), ThemeMode::light, AppFontScale::normal},
                                  {"light", QSize(1024, 600), ThemeMode::light, AppFontScale::normal},
                                  {"dark_large_text", QSize(1024, 600), ThemeMode::dark, AppFontScale::extraLarge}};
    const QString folder = korvala::testing::buildDir() + QStringLiteral("/screens");
    QDir().mkpath(folder);
    for (const Look& look : looks) {
        SCOPED_TRACE(look.name);
        // Theme and scale change on the running application, so the shell has to restyle itself
        // without being built again.
        container_->read(themeModeProvider.notifier)->setThemeMode(look.mode);
        container_->read(fontScaleProvider.notifier)->setScale(look.scale);
        app.resize(look.size);
        app.show();
        // Gives the new size, theme and font time to pass through the layout before the picture is
        // taken and the tabs are measured.
        QTest::qWait(30);
        const QString file = folder + QStringLiteral("/app_shell_%1_%2x%3.png")
                                          .arg(QString::fromLatin1(look.name))
                                          .arg(look.size.width())
                                          .arg(look.size.height());
        EXPECT_TRUE(app.grab().save(file));
        const QTabBar* bar = shell()->tabBar();
        // The bar is as tall as its tabs, and every label fits its tab.
        EXPECT_GE(bar->height(), bar->tabRect(0).height());
        for (int index = 0; index < AppShell::tabCount; ++index) {
            // Measured with the bar's current font, so a tab that kept its width from the smaller
            // text fails at the large scale.
            EXPECT_GE(bar->tabRect(index).width(), bar->fontMetrics().horizontalAdvance(bar->tabText(index)));
        }
    }
    app.hide();
}

}  // namespace
}  // namespace korvala
