/*
 * Starts the application on temporary files and checks how it comes up: the order of its steps,
 * the fallbacks, the failure screen with its retry, the checks that run after the first route and
 * the choice of engine. A test typically arranges files or options first, calls startApp(),
 * requires a start phase and then looks at the container, the diagnostics log or the telemetry
 * file. Path overrides, the maintenance lock and the notice host are shared by the process, so
 * several tests clear or replace them on purpose.
 */
#include <gtest/gtest.h>

#include <QCoro/QCoroFuture>
#include <QFile>
#include <QPromise>
#include <algorithm>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTest>

#include "infrastructure/database/database_file_recovery.h"
#include "core_next/infrastructure/database/core_app_database.h"
#include "core_next/infrastructure/routing/dual_database_routing_coordinator.h"
#include "infrastructure/bootstrap/error_boundary.h"
#include "infrastructure/bootstrap/pilot_cutover_gate.h"
#include "infrastructure/migration/cutoff_maintenance_lock.h"
#include "infrastructure/repositories/sqlite_database_health_repository.h"
#include "infrastructure/repositories/sqlite_customer_repository.h"
#include "platform/errors.h"
#include "platform/shared_preferences.h"
#include "platform/state/provider_container.h"
#include "presentation/widgets/app_notification_host.h"
#include "presentation/widgets/branded_splash_screen.h"
#include "providers/core_next_providers.h"
#include "providers/database_providers.h"
#include "providers/customer_repository_providers.h"
#include "providers/shared_preferences_providers.h"
#include "startup_fixture.h"
#include "support/temp_dir.h"

namespace korvala::testing {
namespace {

// The bootstrap is only built here, not run. The lists are compared whole, so a step added,
// renamed or moved has to be changed here as well; unfinishedRestore, for one, must stay ahead of
// legacyDatabase.
TEST(AppBootstrapSteps, RunInTheStartOrderAndEveryOneHasABody) {
    const QStringList expected{
        "crashReporting", "trustedRootCertificate", "errorBoundary",     "turkishLocale",
        "sqliteSetup",    "unfinishedRestore",      "unfinishedDeviceReset",  "sharedPreferences", "maintenanceLock",   "legacyDatabase",
        "apiClient",      "authentication",         "datasetLoader",     "cutoverPreparation",
        "freshInstallInitializer", "databaseRouting", "pilotGate",       "migrationRunner",
        "engineWiring",   "engineChoiceLog",        "selectedCorePath"};
    AppBootstrap bootstrap;
    EXPECT_EQ(bootstrap.preAppStepNames(), expected);
    QStringList places;
    // Gathers the names of steps without a body instead of asserting on each, so a failure prints
    // all of them at once.
    for (const AppBootstrap::Step& step : bootstrap.preAppSteps()) {
        if (!step.body) places << step.name;
    }
    EXPECT_EQ(places, QStringList{});
}

class AppStartTest : public StartupTest {};

TEST_F(AppStartTest, FallBacksLetTheStartGoOn) {
    // One start that must reach ready despite a fault. The arrange part runs after SetUp and
    // before startApp, the check once the app is up.
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::function<void()> check;
    };
    const std::vector<Case> cases{
        {"missing certificate", [] {}, [] {}},
        {"unreadable lock storage",
         [this] {
             // The storage throws when it is asked for. The start must still install a lock, and
             // an idle one, so that code reading the global lock does not meet null.
             options_.bootstrap.lockStorage = [](const std::shared_ptr<SharedPreferences>&)
                 -> std::shared_ptr<IMaintenancePersistenceStorage> { throw StateError("storage unreachable"); };
         },
         [] {
             const auto lock = DatabaseManager::globalCutoffMaintenanceLock();
             ASSERT_NE(lock, nullptr);
             EXPECT_EQ(lock->state().phase, CutoffMaintenancePhase::idle);
         }},
        {"damaged preferences file",
         [] { ASSERT_TRUE(writeFile(SharedPreferences::defaultFilePath(), "{not json")); },
         [this] {
             // The fresh install's first write keeps the damaged file aside and starts a sound one.
             const auto preferences = root_->container()->read(sharedPreferencesProvider);
             EXPECT_EQ(readFile(SharedPreferences::defaultFilePath() + ".damaged"), QByteArray("{not json"));
             EXPECT_EQ(preferences->getString(cutover_keys::migrationState), QStringLiteral("completed"));
         }},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // The framework has already run SetUp once and will run TearDown once at the end, so each
        // round tears down first and sets up again. Fresh options keep the throwing lock storage
        // of one case out of the next.
        TearDown();
        options_ = AppRootOptions{};
        SetUp();
        testCase.arrange();
        startApp();
        ASSERT_EQ(phase(), AppStartState::Phase::ready) << root_->startNotifier().state().errorText.toStdString();
        EXPECT_EQ(root_->stack()->currentWidget(), root_->framePlace());
        testCase.check();
    }
}

TEST_F(AppStartTest, NewerLegacySchemaShowsTheFailureAndRetryStartsCleanAfterTheFileIsReplaced) {
    writeNewerSchemaLegacyFile();
    AppCompositionRoot& root = startApp();
    ASSERT_EQ(phase(), AppStartState::Phase::failed);
    const AppStartState failed = root.startNotifier().state();
    EXPECT_TRUE(failed.errorText.contains(QStringLiteral("daha yüksek şema sürümü"))) << failed.errorText.toStdString();
    // The reference is computed from the error text alone, so the same failure gives the same
    // reference. Its form is ERR- followed by six upper-case hexadecimal digits.
    EXPECT_EQ(failed.errorReference, ErrorBoundary::generateErrorReference(failed.errorText));
    EXPECT_TRUE(failed.errorReference.contains(QRegularExpression(QStringLiteral("^ERR-[0-9A-F]{6}$"))));
    EXPECT_EQ(root.stack()->currentWidget(), root.failureScreen());
    // A failed start must leave no container behind, since its providers would stand on a database
    // that did not open.
    EXPECT_EQ(root.container(), nullptr);
    auto* title = root.failureScreen()->findChild<QLabel*>(QStringLiteral("splashTitle"));
    auto* reference = root.failureScreen()->findChild<QLabel*>(QStringLiteral("splashReference"));
    EXPECT_EQ(title->text(), QStringLiteral("Sistem Başlatılamadı"));
    EXPECT_TRUE(reference->text().endsWith(failed.errorReference));

    // What the failed attempt left, which the retry must not meet.
    DatabaseManager::setBackupInProgress(true);
    DatabaseManager::setCoreNextDatabasePathOverride(file("stale-core.db"));
    CoreAppDatabase::setCoreDatabasePathOverride(file("stale-core.db"));
    // Kept for the comparison at the end: the retry has to install a lock of its own and not go on
    // with this one.
    const auto staleLock = DatabaseManager::globalCutoffMaintenanceLock();
    ASSERT_NE(staleLock, nullptr);

    // Takes away the cause of the failure. With the newer file still in place the retry would fail
    // in the same way.
    ASSERT_TRUE(QFile::remove(legacyPath()));
    host_->show();
    host_->activateWindow();
    // A widget reports focus only while its window is active, so the check on the retry button has
    // to wait for that.
    ASSERT_TRUE(QTest::qWaitForWindowActive(host_.get()));
    auto* retry = root.failureScreen()->findChild<QPushButton*>(QStringLiteral("splashRetry"));
    ASSERT_TRUE(retry->isVisible());
    EXPECT_TRUE(retry->hasFocus());
    // The key goes to the failure screen and not to the button, so this also covers the screen's
    // own handling of Return.
    QTest::keyClick(root.failureScreen(), Qt::Key_Return);
    waitWhileStarting();

    ASSERT_EQ(phase(), AppStartState::Phase::ready) << root.startNotifier().state().errorText.toStdString();
    EXPECT_FALSE(DatabaseManager::isBackupInProgress());
    // The two overrides end differently. The manager's must be gone, while the one in
    // CoreAppDatabase is set again by the new start, to its own path and not to stale-core.db.
    EXPECT_EQ(DatabaseManager::coreNextDatabasePathOverride(), std::nullopt);
    // The retried start comes up as a fresh install, on its own core file.
    EXPECT_EQ(CoreAppDatabase::coreDatabasePathOverride(), manager_->getCoreNextDatabasePath());
    EXPECT_NE(DatabaseManager::globalCutoffMaintenanceLock(), staleLock);
    EXPECT_EQ(root.stack()->currentWidget(), root.framePlace());
    EXPECT_TRUE(QFile::exists(legacyPath()));
}

TEST_F(AppStartTest, DiagnosticsRunInTheStartOrderAndTheFirstRouteWaitsOnlyForLocalSteps) {
    startApp();
    ASSERT_EQ(phase(), AppStartState::Phase::ready);
    QStringList names;
    QStringList beforeRoute;
    // The steps are read from the list the root holds, not from the log, so this checks the
    // declared order and the flag. What really ran when is checked on the log further down.
    for (const DiagnosticsStep& step : root_->diagnosticsSteps()) {
        names << step.name;
        if (step.isBeforeFirstRoute) beforeRoute << step.name;
    }
    EXPECT_EQ(names, (QStringList{"cutoverCoordinator", "rollbackState", "crashRecovery", "stuckSmsJobs", "integrityCheck",
                                  "reportDays", "legacySecretScrub", "automaticBackupSchedule", "hardwareDevices", "printRuntime", "pendingSaleReceipts",
                                  "catalogueImportPictures",
                                  "remoteConfiguration", "warmUp"}));
    EXPECT_EQ(beforeRoute, (QStringList{"cutoverCoordinator", "rollbackState", "crashRecovery", "stuckSmsJobs"}));
    // The last step in the list is awaited first; the log is then expected to hold the end of the
    // earlier checks as well.
    ASSERT_TRUE(waitForDiagnostics(QStringLiteral("warmUp done")));
    const DiagnosticsLog& log = root_->diagnosticsLog();
    const auto routed = std::find(log.begin(), log.end(), QStringLiteral("first route"));
    const auto backup = std::find(log.begin(), log.end(), QStringLiteral("automaticBackupSchedule started"));
    // Positions in the log stand for time: the backup schedule may start only after the first
    // route was shown.
    EXPECT_LT(routed, backup);
    EXPECT_NE(std::find(log.begin(), log.end(), QStringLiteral("integrityCheck done")), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), QStringLiteral("reportDays done")), log.end());
}

// The real check of both files, held at a gate before it starts.
class GatedHealthRepository final : public IDatabaseHealthRepository {
public:
    GatedHealthRepository(QString legacy, QString core, QFuture<void> gate)
        : checks_([legacy] { return legacy; }, [core] { return core; }), gate_(std::move(gate)) {}
    DatabaseHealthReport quickReport() override { return checks_.quickReport(); }
    // Raises the flag and then suspends until the gate's future finishes, so the test can look at
    // the app while the check is surely pending. Only after that does the wrapped repository read
    // the files.
    QCoro::Task<DatabaseHealthReport> fullReport() override {
        isWaiting = true;
        co_await gate_;
        co_return co_await checks_.fullReport();
    }
    bool isWaiting = false;

private:
    SqliteDatabaseHealthRepository checks_;
    QFuture<void> gate_;
};

TEST_F(AppStartTest, ADamagedFileFoundByTheFullCheckAfterTheFirstRouteIsACriticalEventAndANotice) {
    QDir().mkpath(QFileInfo(manager_->getCoreNextDatabasePath()).absolutePath());
    damageDatabaseFile(writeFilledDatabase(manager_->getCoreNextDatabasePath(), 2000));
    QPromise<void> gate;
    // The future handed out below stays unfinished until gate.finish(), which is what holds the
    // check back.
    gate.start();
    const auto health =
        std::make_shared<GatedHealthRepository>(legacyPath(), manager_->getCoreNextDatabasePath(), gate.future());
    options_.overrides.push_back(databaseHealthRepositoryProvider.overrideWithValue(health));
    // The host outlives a single test, and a damage notice left by an earlier one would satisfy
    // the search below.
    AppNotificationHost::instance().clear();
    startApp();
    ASSERT_EQ(phase(), AppStartState::Phase::ready);
    ASSERT_TRUE(waitForDiagnostics(QStringLiteral("first route")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return health->isWaiting; }, 120000));
    const DiagnosticsLog& held = root_->diagnosticsLog();
    // The first route is in the log and the check has reached the gate, yet its end is missing:
    // the route did not wait for it.
    EXPECT_EQ(std::find(held.begin(), held.end(), QStringLiteral("integrityCheck done")), held.end());
    gate.finish();
    ASSERT_TRUE(waitForDiagnostics(QStringLiteral("integrityCheck done")));
    // A notice is either on show or still queued, depending on what else was raised, so both
    // places are searched. It must also be persistent, or it could vanish before anyone reads it.
    const auto damageNotice = [] {
        const AppNotificationState& notices = AppNotificationHost::instance().state();
        std::vector<AppNotice> all(notices.waiting.begin(), notices.waiting.end());
        if (notices.current) all.push_back(*notices.current);
        return std::find_if(all.begin(), all.end(), [](const AppNotice& notice) {
                   return notice.text.contains(QStringLiteral("çekirdek veritabanında hasar buldu")) &&
                          notice.isPersistent;
               }) != all.end();
    };
    EXPECT_TRUE(damageNotice());
    const QByteArray telemetry = readFile(telemetryPath());
    // This start's file only: the check of an earlier test's start may still end on its worker
    // and write into the telemetry sink the process shares.
    const QByteArray ownFile = manager_->getCoreNextDatabasePath().toUtf8();
    QStringList damaged;
    for (const QByteArray& line : telemetry.split('\n')) {
        if (line.contains("database_integrity_damage") && line.contains(ownFile)) damaged << QString::fromUtf8(line);
    }
    // Exactly one line, so the damage is neither missed nor reported twice for this file.
    ASSERT_EQ(damaged.size(), 1) << telemetry.toStdString();
    EXPECT_TRUE(damaged[0].contains(QStringLiteral("\"level\":\"critical\"")));
    EXPECT_TRUE(damaged[0].contains(QStringLiteral("\"file\":\"core\"")));
    EXPECT_TRUE(damaged[0].contains(manager_->getCoreNextDatabasePath()));
}

// The start no longer runs the quick check before the window: a legacy file damaged where
// the open does not look still starts, the checks after it report it, its last good snapshot
// is kept, and the next open checks it at once.
TEST_F(AppStartTest, ADamagedLegacyFileFoundAfterTheOpenIsReportedAndKeepsItsSnapshot) {
    // Only the filler's pages are damaged: the shop's own schema is large enough to reach into
    // the middle of a small file, and a damaged schema fails the open itself.
    qint64 fillerFrom = 0;
    qint64 fillerTo = 0;
    {
        SqliteConnection& db = manager_->getDatabase();
        db.exec(QStringLiteral("CREATE TABLE filler (id INTEGER PRIMARY KEY, body TEXT)"));
        // Page count times page size is the database's length in bytes: 60 pages of 4096 bytes
        // give 245760. Taken before and after the inserts, it gives the range of offsets that the
        // filler added.
        const auto bytesUsed = [&db] {
            return db.queryInt64(QStringLiteral("PRAGMA page_count")).value_or(0) *
                   db.queryInt64(QStringLiteral("PRAGMA page_size")).value_or(0);
        };
        fillerFrom = bytesUsed();
        // One transaction for all rows, so SQLite commits once and not 3000 times.
        db.exec(QStringLiteral("BEGIN"));
        for (int row = 0; row < 3000; ++row) {
            // Each body holds 300 characters of two bytes, so the 3000 rows come to at least
            // 1,800,000 bytes, a wide range to damage beyond the shop's own tables.
            db.execute(QStringLiteral("INSERT INTO filler (body) VALUES (?)"), {QString(300, QChar(u'ş')) + QString::number(row)});
        }
        db.exec(QStringLiteral("COMMIT"));
        fillerTo = bytesUsed();
        manager_->close();
        manager_->getDatabase();  // a good open: the safe snapshot
        manager_->close();
    }
    const QString snapshot = DatabaseFileRecovery::safeSnapshotPath(legacyPath());
    const QString marker = DatabaseFileRecovery::failedCheckMarkerPath(legacyPath());
    // Read before the damage is done, as the reference for the byte comparison at the end.
    const QByteArray goodCopy = readFile(snapshot);
    ASSERT_FALSE(goodCopy.isEmpty());
    damageDatabaseFile(legacyPath(), fillerFrom, fillerTo);

    startApp();
    ASSERT_EQ(phase(), AppStartState::Phase::ready) << root_->startNotifier().state().errorText.toStdString();
    // The start-up's full check reports the damaged file to telemetry.
    EXPECT_TRUE(QTest::qWaitFor([&] { return readFile(telemetryPath()).contains("\"file\":\"legacy\""); }, 60'000))
        << readFile(telemetryPath()).toStdString();
    // The marker is awaited before the snapshot is compared. Compared sooner, the snapshot could
    // look untouched merely because the check had not finished.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(marker); }, 60'000));
    EXPECT_EQ(readFile(snapshot), goodCopy);
}

// Kept outside the test because qInstallMessageHandler takes a plain function pointer, which
// cannot capture. The list carries over between rounds, so each one has to clear it before its
// start.
QStringList capturedDebugLines;
void captureDebug(QtMsgType, const QMessageLogContext&, const QString& message) { capturedDebugLines << message; }

TEST_F(AppStartTest, ACorePathOverrideNamingAMissingOrForeignFileFallsBackWithItsReason) {
    // A sound SQLite file with a version number but none of the shop's tables, so it opens and
    // only its schema gives it away. It is written once before the loop and has to outlast the
    // TearDown and SetUp of each round.
    const QString foreign = file("foreign.db");
    {
        SqliteConnection db(foreign);
        db.exec(QStringLiteral("CREATE TABLE notes (id INTEGER PRIMARY KEY); PRAGMA user_version = 1;"));
    }
    const struct {
        QString corePath;
        const char* status;
    } cases[] = {{file("absent/korvala_core_v2.db"), "blockedTargetDatabaseNotFound"},
                 {foreign, "blockedTargetSchemaMismatch"}};
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.corePath.toStdString());
        TearDown();
        SetUp();
        // Set after SetUp and before the start, so that the bootstrap finds it when it chooses the
        // engine.
        DatabaseManager::setCoreNextDatabasePathOverride(testCase.corePath);
        recordFinishedMigration();
        capturedDebugLines.clear();
        const QtMessageHandler previous = qInstallMessageHandler(captureDebug);
        startApp();
        // Put back before the first assertion, because a failing ASSERT leaves the test at once
        // and would keep the capturing handler installed for later tests.
        qInstallMessageHandler(previous);
        ASSERT_EQ(phase(), AppStartState::Phase::ready) << root_->startNotifier().state().errorText.toStdString();
        const QString gate = capturedDebugLines.filter(QStringLiteral("[Bootstrap] PilotGateResult(")).join('\n');
        // The status has to name the reason as well: a fallback to legacy for some other cause
        // would pass the engine checks below.
        EXPECT_TRUE(gate.contains(QStringLiteral("isPilotActive: false, status: ") + testCase.status)) << gate.toStdString();
        EXPECT_TRUE(capturedDebugLines.contains(QStringLiteral("[Bootstrap] Engine: legacy")));
        EXPECT_EQ(AppBootstrap::selectedCoreDatabasePath(), std::nullopt);
        EXPECT_NE(dynamic_cast<SqliteCustomerRepository*>(root_->container()->read(customerRepositoryProvider).get()),
                  nullptr);
    }
}

TEST_F(AppStartTest, NoticesOfAShopThatEndsGoWithIt) {
    startApp();
    ASSERT_EQ(phase(), AppStartState::Phase::ready) << root_->startNotifier().state().errorText.toStdString();
    // An action bound to this shop's providers, as the counter's "Fatura Kes" is.
    ProviderContainer* shop = root_->container();
    AppNotice bound;
    bound.text = QStringLiteral("Satış kaydedildi (₺87,40)");
    bound.isPersistent = true;
    // The action holds a raw pointer to the container, which dies with the root. Run after that,
    // it would reach a destroyed object, so the notice must not outlive its shop.
    bound.action = AppNoticeAction{QStringLiteral("Fatura Kes"), [shop] { shop->read(sharedPreferencesProvider); }, std::nullopt};
    AppNotificationHost::show(bound);
    const auto holds = [](const QString& text) {
        const AppNotificationState& now = AppNotificationHost::instance().state();
        if (now.current && now.current->text == text) return true;
        return std::any_of(now.waiting.begin(), now.waiting.end(), [&](const AppNotice& n) { return n.text == text; });
    };
    // Without this the check after the reset would also pass if the notice had never been
    // accepted.
    ASSERT_TRUE(holds(bound.text));

    root_.reset();
    // The next shop in this process never shows it, nor runs its action on a container that is gone.
    EXPECT_FALSE(holds(bound.text));
    EXPECT_FALSE(AppNotificationHost::instance().state().current);
}

TEST_F(AppStartTest, RepositoriesAreLegacyWithoutACoreSlotAndTheCoreTwinWithOne) {
    keepLegacyEngine();
    startApp();
    ASSERT_EQ(phase(), AppStartState::Phase::ready);
    ProviderContainer& container = *root_->container();
    const auto legacy = container.read(customerRepositoryProvider);
    EXPECT_NE(dynamic_cast<SqliteCustomerRepository*>(legacy.get()), nullptr);
    EXPECT_FALSE(container.read(coreNextSalesEngineEnabledProvider.state).operator*());

    // The routing's overrides on a core file put the core twin in place.
    const QString corePath = file("core/korvala_core_v2.db");
    QDir().mkpath(file("core"));
    const auto core = CoreAppDatabase::open(corePath);
    // Only the overrides are tried here, in a container of its own, without a second start of the
    // application.
    ProviderContainer routed(DualDatabaseRoutingCoordinator::createRepositoryOverrides(core, false));
    const auto twin = routed.read(customerRepositoryProvider);
    EXPECT_EQ(dynamic_cast<SqliteCustomerRepository*>(twin.get()), nullptr);
    // Compares pointers: the general provider must hand out the very object that the core provider
    // holds, not a second repository on the same file.
    EXPECT_EQ(twin, routed.read(coreNextCustomerRepositoryProvider));
}

}  // namespace
}  // namespace korvala::testing
