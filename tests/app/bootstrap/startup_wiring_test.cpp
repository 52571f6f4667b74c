/*
 * Starts the application through StartupTest and looks at what the start has put together: the
 * user store and router in the container, a device reset carried to its end, a quit during a
 * running request, and two of the diagnostics steps. A test that needs a past writes it to the
 * preferences, the support folder or the legacy database before startApp(), since the start reads
 * it from there. Reaching the ready phase is not the end of the work: the first route and the
 * diagnostics follow through the event loop, so the tests pump events or wait for a step's "done"
 * line under a time limit.
 */
#include <gtest/gtest.h>

#include <QMutex>
#include <QMutexLocker>
#include "infrastructure/database/database_file_recovery.h"

#include <QLabel>
#include <QStackedWidget>

#include "config/router.h"
#include "config/theme/my_app.h"
#include "domain/models/auth_user.h"
#include "infrastructure/repositories/sqlite_user_repository.h"
#include "infrastructure/security/secret_key_source.h"
#include "infrastructure/security/secure_token_storage.h"
#include "infrastructure/services/auth_service.h"
#include "infrastructure/services/device_reset_marker.h"
#include "platform/json.h"
#include "support/fake_http_server.h"
#include "platform/sqlite.h"
#include "platform/state/provider_container.h"
#include "presentation/controllers/session_cleanup_coordinator.h"
#include "providers/auth_providers.h"
#include "providers/core_next_providers.h"
#include "providers/printing_providers.h"
#include "providers/settings_repository_providers.h"
#include "startup_fixture.h"

namespace korvala::testing {
namespace {

class StartupWiringTest : public StartupTest {};

TEST_F(StartupWiringTest, SignInUsesTheRoutedUserStoreAndTheSessionCleanUpExists) {
    startApp();
    ASSERT_EQ(phase(), AppStartState::Phase::ready);
    ProviderContainer& container = *root_->container();
    const std::shared_ptr<IUserRepository> users = container.read(authUserRepositoryProvider);
    // Stops here on null, because a null store would also give a null cast below and pass that
    // check.
    ASSERT_NE(users, nullptr) << "the sign-in fall-back has no local users";
    // A fresh install runs on the core engine: its users are the core twin's.
    EXPECT_EQ(dynamic_cast<SqliteUserRepository*>(users.get()), nullptr);
    // Compares pointers, so the three providers have to hand out one and the same object, not
    // equal stores.
    EXPECT_EQ(users, container.read(userRepositoryProvider));
    EXPECT_EQ(users, container.read(coreNextUserRepositoryProvider));
    EXPECT_NE(container.read(sessionCleanupCoordinatorProvider), nullptr);
}

TEST_F(StartupWiringTest, TheFrameHostsTheRouterWhoseFirstRouteWaitsForTheDiagnostics) {
    startApp();
    ASSERT_EQ(phase(), AppStartState::Phase::ready);
    ASSERT_NE(root_->frame(), nullptr);
    const std::shared_ptr<Router> router = root_->container()->read(routerProvider);
    EXPECT_EQ(root_->frame()->content(), router->widget());
    EXPECT_TRUE(root_->frame()->isAncestorOf(router->widget()));
    // isVisibleTo() asks whether the label would show if its ancestor did, so the result does not
    // depend on the window being on screen. The label must still exist, as it is hidden and not
    // deleted.
    EXPECT_FALSE(root_->framePlace()->findChild<QLabel*>(QStringLiteral("startScreenTitle"))->isVisibleTo(root_->framePlace()));
    // The router's own start page stands until the diagnostics allow the first route.
    ASSERT_NE(router->widget()->currentWidget(), nullptr);

    // Nobody is signed in on a fresh install: the first route is the sign-in page.
    QElapsedTimer waited;
    // The route is set by work that runs in the event loop, so the loop pumps events until
    // location() is filled. The limit of 120000 ms turns a route that does not come into a failed
    // comparison instead of a hang.
    waited.start();
    while (router->location().isEmpty() && waited.elapsed() < 120000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(router->location(), "/login");
    // The sign-in page is the bottom of the stack, so there is no page to go back to.
    EXPECT_FALSE(router->canPop());
}

TEST_F(StartupWiringTest, AResetOfThisComputerStoppedHalfWayIsFinishedAndOpensTheFirstRunScreens) {
    // The reset had named the shop's files and stopped before the preferences went.
    {
        // The scope closes this object before the start opens the same file.
        SharedPreferences preferences(SharedPreferences::defaultFilePath());
        ASSERT_TRUE(preferences.setString(QStringLiteral("korvala_theme_mode"), QStringLiteral("dark")));
    }
    const QString pictures = QDir(supportFolder()).filePath(QStringLiteral("product_images"));
    ASSERT_TRUE(writeFile(pictures + QStringLiteral("/p-1.jpg"), "resim"));
    // The marker is the reset's list of what has to go. Once written to disk it is what tells the
    // next start that a reset was under way and which files and folders it covers.
    DeviceResetMarker marker;
    marker.databases << legacyPath();
    marker.folders << pictures;
    marker.preferencesFile = SharedPreferences::defaultFilePath();
    marker.write();

    startApp();
    ASSERT_EQ(phase(), AppStartState::Phase::ready);
    const std::shared_ptr<Router> router = root_->container()->read(routerProvider);
    QElapsedTimer waited;
    waited.start();
    while (router->location().isEmpty() && waited.elapsed() < 120000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // A plain fresh install opens "/login"; the other route shows that the start treated this
    // computer as one just reset.
    EXPECT_EQ(router->location(), "/onboarding");
    EXPECT_FALSE(QFileInfo::exists(pictures));
    EXPECT_FALSE(QFileInfo::exists(DeviceResetMarker::path()));
    EXPECT_FALSE(root_->container()->read(sharedPreferencesProvider)->contains(QStringLiteral("korvala_theme_mode")));
}

TEST_F(StartupWiringTest, AQuitWhileTheStoredSessionIsCheckedOnlineEndsCleanly) {
    // A user signed in last time, and a cloud slow to answer the check.
    FakeHttpServer cloud;
    ASSERT_TRUE(cloud.listen());
    ScriptedResponse slow = ScriptedResponse::json(200, R"({"id": "u-1", "is_active": false})");
    // The delay keeps the answer out for 400 ms after the request, which leaves time to tear the
    // application down in between.
    slow.delay = std::chrono::milliseconds(400);
    cloud.script("GET", QStringLiteral("/api/v1/users/me"), slow);
    options_.bootstrap.apiBaseUrl = cloud.url(QStringLiteral("/api/v1")).toString();
    {
        SharedPreferences preferences(SharedPreferences::defaultFilePath());
        // A stored session has two parts: the user as JSON in the preferences, and the token,
        // saved through SecureTokenStorage with the key from the default key file.
        KeyFileSecretKeySource keys(KeyFileSecretKeySource::defaultFilePath());
        SecureTokenStorage secrets(preferences, keys);
        AuthUser user;
        user.id = QStringLiteral("u-1");
        user.name = QStringLiteral("Ayşe");
        user.role = UserRole::owner;
        ASSERT_TRUE(preferences.setString(AuthService::userJsonKey, dumpJson(user.toJson())));
        secrets.saveToken(AuthService::accessTokenKey, QStringLiteral("eski-token"));
    }
    startApp();
    ASSERT_EQ(phase(), AppStartState::Phase::ready);
    // The request has to be at the server before the teardown starts. Otherwise root_ could go
    // before the check was sent, and the test would show nothing about an answer that comes late.
    ASSERT_TRUE(cloud.waitForRequests(1));

    // The window closes before the answer: the check must reach nothing of the gone start.
    waitForStartedBackup();
    root_.reset();
    host_.reset();
    // Gives the check time to end with its owners gone. The count below is taken after that, so a
    // repeated request would show up as 2.
    ASSERT_TRUE(waitForGuardedTasks());
    EXPECT_EQ(cloud.requestsTo("GET", QStringLiteral("/api/v1/users/me")).size(), 1);
}

TEST_F(StartupWiringTest, ThePrintRuntimeStartsOnTheLegacyDatabaseAfterTheFirstRoute) {
    startApp();
    ASSERT_EQ(phase(), AppStartState::Phase::ready);
    // The runtime is started by a diagnostics step that runs after the ready phase, so isStarted()
    // can be asked once that step has reported.
    ASSERT_TRUE(waitForDiagnostics(QStringLiteral("printRuntime done")));
    const std::shared_ptr<PrintingRuntime> runtime = root_->container()->read(printingRuntimeProvider);
    ASSERT_NE(runtime, nullptr);
    EXPECT_TRUE(runtime->isStarted());
}

// Qt calls a message handler on whichever thread logs, so the handler and the reader below both
// take this lock.
QMutex capturedMutex;
QStringList captured;
// qInstallMessageHandler() takes a plain function pointer, which can carry no state; the messages
// therefore go to a list at namespace scope.
void captureWiringDebug(QtMsgType, const QMessageLogContext&, const QString& message) {
    const QMutexLocker lock(&capturedMutex);
    captured << message;
}
// Matches on a part of the message, so text around it does not matter.
bool anyCaptured(const QString& part) {
    const QMutexLocker lock(&capturedMutex);
    return !captured.filter(part).isEmpty();
}

TEST_F(StartupWiringTest, TheDiagnosticsReportForeignKeyAnomaliesOfTheLegacyFile) {
    startApp();
    ASSERT_EQ(phase(), AppStartState::Phase::ready);
    // The start's own run of the check ends first, before the stray row exists, so the anomaly can
    // be reported only by the run made below.
    ASSERT_TRUE(waitForDiagnostics(QStringLiteral("integrityCheck done")));
    {
        SqliteConnection db(legacyPath());
        db.exec(QStringLiteral("PRAGMA foreign_keys = OFF; CREATE TABLE stray_parent (id INTEGER PRIMARY KEY);"
                               "CREATE TABLE stray_child (id INTEGER PRIMARY KEY, "
                               "parent_id INTEGER REFERENCES stray_parent(id));"
                               "INSERT INTO stray_child (parent_id) VALUES (7);"));
    }
    captured.clear();
    const QtMessageHandler previous = qInstallMessageHandler(captureWiringDebug);
    // Runs the one step by hand instead of starting the application a second time on the changed
    // file.
    for (const DiagnosticsStep& step : root_->diagnosticsSteps()) {
        if (step.name == QStringLiteral("integrityCheck")) step.body();
    }
    QElapsedTimer waited;
    waited.start();
    // body() may return before its result is logged, so the message is waited for with the event
    // loop running.
    while (!anyCaptured(QStringLiteral("foreign-key anomalies detected in: stray_child")) && waited.elapsed() < 120000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // File work ends before the old handler comes back, so what it logs still reaches the list.
    DatabaseFileRecovery::waitForFileWork();
    qInstallMessageHandler(previous);
    EXPECT_TRUE(anyCaptured(QStringLiteral("foreign-key anomalies detected in: stray_child")));
}

}  // namespace
}  // namespace korvala::testing
