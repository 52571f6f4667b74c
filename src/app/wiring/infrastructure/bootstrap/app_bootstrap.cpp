/*
 * Runs the ordered steps that take the process from launch to a state the root container can be
 * built from. Each step reads what earlier ones left in one PreAppState and adds its own objects
 * and provider overrides. Preferences come first, then the maintenance lock, the legacy database,
 * the API client and the company; the later steps decide between the legacy and the core engine.
 * That decision passes through process-wide path overrides as well as the state, so a failed start
 * has to be followed by resetForRetry before the next one. An exception that leaves a step ends
 * the start, while steps that can be done without catch and log their own failures.
 */
#include "infrastructure/bootstrap/app_bootstrap.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QLocale>
#include <sqlite3.h>

#include "core_next/infrastructure/database/core_app_database.h"
#include "core_next/infrastructure/routing/dual_database_routing_coordinator.h"
#include "domain/events/event_publisher.h"
#include "infrastructure/bootstrap/error_boundary.h"
#include "infrastructure/database/database_manager.h"
#include "infrastructure/database/db_gateway_impl.h"
#include "infrastructure/migration/cutoff_maintenance_lock.h"
#include "infrastructure/network/api_client.h"
#include "infrastructure/network/trusted_ca_http_overrides.h"
#include "infrastructure/services/backup_restore_steps.h"
#include "infrastructure/services/device_reset_marker.h"
#include "infrastructure/services/telemetry_bridge.h"
#include "infrastructure/services/telemetry_service.h"
#include "infrastructure/services/version_checker.h"
#include "config/environment_config.h"
#include "platform/keep_alive.h"
#include "platform/crash_reporter.h"
#include "platform/errors.h"
#include "platform/shared_preferences.h"
#include "platform/state/state_notifier_provider.h"
#include "platform/turkish_locale.h"
#include "providers/core_next_providers.h"
#include "providers/database_providers.h"
#include "providers/event_providers.h"
#include "providers/auth_providers.h"
#include "providers/network_providers.h"
#include "providers/printing_providers.h"
#include "providers/settings_repository_providers.h"
#include "providers/shared_preferences_providers.h"
#include "providers/core_next_bootstrap_providers.h"
#include "domain/models/auth_user.h"
#include "domain/services/device_manager.h"
#include "infrastructure/bootstrap/core_next_fresh_install_initializer.h"
#include "infrastructure/bootstrap/cutover_startup_sources.h"
#include "infrastructure/bootstrap/pilot_cutover_wiring.h"
#include "infrastructure/bootstrap/windows_cutover_startup.h"
#include "infrastructure/services/auth_service.h"
#include "infrastructure/services/dataset_loader_service.h"
#include "providers/catalogue_source_providers.h"
#include "platform/json.h"
#include "platform/task_wait.h"

namespace korvala {

namespace {

// Written by the last step alone, so it stays empty until a start has got through all the others,
// and it is empty after a start on the legacy engine. It outlives the AppBootstrap object, which
// is why resetForRetry clears it.
std::optional<QString> selectedCorePath;

// The bootstrap client's own limit is 120 s; this only keeps a stuck start from hanging.
constexpr std::chrono::milliseconds kCutoverPreparationLimit{130000};
// The gate keeps its own limit; this is the start's guard around it.
constexpr std::chrono::milliseconds kGateGrace{5000};

// The oldest SQLite with everything the schemas use (RETURNING, DROP COLUMN, the trigram index).
constexpr int kMinimumSqliteVersion = 3035000;

// Wraps an object owned elsewhere so that it fits a provider taking a shared_ptr. The deleter does
// nothing, so the count keeps nothing alive: the value must outlive every copy of the pointer.
template <class T>
std::shared_ptr<T> unowned(T& value) {
    return std::shared_ptr<T>(&value, [](T*) {});
}

// Once per process: a retried start keeps the reporter it has.
void startCrashReporting() {
    // The flag goes up before the work, so a throw further down is not followed by a second
    // attempt on a retried start.
    static bool isStarted = false;
    if (isStarted) return;
    isStarted = true;
    // The instance must be set first, because the next call takes a reference to it.
    CrashReporter::setInstance(std::make_unique<CrashReporter>(EnvironmentConfig::current().crashReportDsn));
    installCrashReporting(TelemetryService::instance(), CrashReporter::instance(), QStringLiteral(KORVALA_VERSION_TEXT));
}

}  // namespace

AppBootstrap::AppBootstrap(BootstrapOptions options) : options_(std::move(options)) {
    // Binds a member function to a named step. The closure holds this object's address, so the
    // AppBootstrap must stay alive and in place while its steps can still run; a copied list of
    // steps keeps pointing at the object that built it.
    auto step = [this](const char* name, void (AppBootstrap::*body)(PreAppState&) const) {
        return Step{QString::fromLatin1(name), [this, body](PreAppState& state) { (this->*body)(state); }};
    };
    // The order is a contract between the steps. The lock, the company and the dataset read the
    // preferences; the legacy database opens once the global lock is published; the cut-over
    // preparation needs the API client and the company. The routing generator is registered before
    // the gate runs, and the engine is wired from the gate's answer. A step moved ahead of its
    // source would dereference a null pointer or see an empty value.
    steps_ = {
        Step{QStringLiteral("crashReporting"), [](PreAppState&) { startCrashReporting(); }},
        step("trustedRootCertificate", &AppBootstrap::loadTrustedRoot),
        Step{QStringLiteral("errorBoundary"), [](PreAppState&) { ErrorBoundary::install(); }},
        Step{QStringLiteral("turkishLocale"), [](PreAppState&) {
                 // Only QLocale objects built after this call pick up the new default, so it comes
                 // before the steps that may produce text.
                 QLocale::setDefault(turkishLocale());
                 if (!installQtTurkishTranslations()) qDebug().noquote() << "[Bootstrap] Qt's Turkish texts not found";
             }},
        step("sqliteSetup", &AppBootstrap::setUpSqlite),
        // Before any database opens: a restore that died in its swap left the files half
        // replaced, or its copies beside them.
        step("unfinishedRestore", &AppBootstrap::settleUnfinishedRestore),
        // Before anything opens the files a stopped reset meant to delete.
        Step{QStringLiteral("unfinishedDeviceReset"),
             [](PreAppState& state) { state.isDeviceResetFinished = DeviceResetMarker::finishPending(); }},
        step("sharedPreferences", &AppBootstrap::loadPreferences),
        step("maintenanceLock", &AppBootstrap::publishMaintenanceLock),
        step("legacyDatabase", &AppBootstrap::openLegacyDatabase),
        step("apiClient", &AppBootstrap::createApiClient),
        Step{QStringLiteral("authentication"), [this](PreAppState& state) {
                 // Read at each use, so it follows the store the routing below settles on.
                 state.overrides.push_back(authUserRepositoryProvider.overrideWith(
                     [](Ref& ref) { return ref.watch(userRepositoryProvider); }));
                 // Fills companyId for the cut-over, fresh-install, gate and migration steps
                 // below, and dereferences the preferences without a check.
                 readCompany(state);
             }},
        step("datasetLoader", &AppBootstrap::mountDataset),
        step("cutoverPreparation", &AppBootstrap::prepareCutover),
        step("freshInstallInitializer", &AppBootstrap::initializeFreshInstall),
        step("databaseRouting", &AppBootstrap::routeDatabases),
        step("pilotGate", &AppBootstrap::evaluatePilotGate),
        Step{QStringLiteral("migrationRunner"), [](PreAppState& state) {
                 // The runner is tied to the company known at this start. Without one no override
                 // is added and the provider keeps its own default.
                 if (!state.companyId || state.companyId->trimmed().isEmpty()) return;
                 state.overrides.push_back(coreNextMigrationRunnerProvider.overrideWithValue(
                     std::make_shared<MigrationRunner>(makeMigrationBridgeRunner(*state.companyId))));
             }},
        step("engineWiring", &AppBootstrap::wireEngine),
        step("engineChoiceLog", &AppBootstrap::logEngineChoice),
        step("selectedCorePath", &AppBootstrap::keepSelectedCorePath),
    };
}

QStringList AppBootstrap::preAppStepNames() const {
    QStringList names;
    for (const Step& step : steps_) names << step.name;
    return names;
}

// On a throw the partly filled state is destroyed during unwinding and the caller gets only the
// exception. The throwing step has no timing line, so the last one in the log names the step
// before it.
PreAppState AppBootstrap::initPreApp() {
    PreAppState state;
    QElapsedTimer clock;
    for (const Step& step : steps_) {
        // Calling an empty std::function would throw std::bad_function_call and end the start, so
        // placeholder steps are passed over.
        if (!step.body) continue;
        clock.start();
        step.body(state);
        // Start-up time is a budget; the log says which step spends it.
        qDebug().noquote() << "[Bootstrap]" << step.name << clock.elapsed() << "ms";
    }
    return state;
}

// Needs a living QCoreApplication, since the application folder is not known without one.
QString AppBootstrap::defaultCertificatePath() {
    return QDir(QCoreApplication::applicationDirPath())
        .filePath(QStringLiteral("data/assets/certificates/isrgrootx1.pem"));
}

// A manager given in the options replaces the shared instance in every step here, which lets a
// start run on another database. It is held by plain pointer, so the caller keeps it alive.
DatabaseManager& AppBootstrap::manager() const {
    return options_.databaseManager ? *options_.databaseManager : DatabaseManager::instance();
}

void AppBootstrap::loadTrustedRoot(PreAppState&) const {
    // A missing root is logged by the overrides at the first request; the system roots stay
    // and the start goes on. Parsing the system roots waits for that request.
    TrustedCaHttpOverrides::installFromPemFileBeforeFirstRequest(options_.certificatePath.isEmpty() ? defaultCertificatePath()
                                                                                   : options_.certificatePath);
}

void AppBootstrap::setUpSqlite(PreAppState&) const {
    // SQLite packs its version as major * 1000000 + minor * 1000 + patch, so the minimum is 3.35.0
    // and 3.34.1, or 3034001, is refused. A thread-safety value of 0 means a build without
    // mutexes, which cannot serve the checks that run on a worker.
    if (sqlite3_libversion_number() < kMinimumSqliteVersion || sqlite3_threadsafe() == 0) {
        throw StateError(QStringLiteral("SQLite sürümü desteklenmiyor: ") + QString::fromLatin1(sqlite3_libversion()));
    }
}

void AppBootstrap::settleUnfinishedRestore(PreAppState&) const {
    // An in-memory manager has no files that a swap could have left half replaced.
    if (manager().isInMemory()) return;
    // The core path can come from two separate overrides, one on DatabaseManager, read by
    // corePath(), and one on CoreAppDatabase. The second is added when set, so a core file it
    // names is covered too.
    QStringList liveFiles{legacyPath(), corePath()};
    if (const auto core = CoreAppDatabase::coreDatabasePathOverride()) liveFiles << *core;
    backup_restore::settleInterruptedSwap(backup_restore::swapJournalPath(legacyPath()), liveFiles);
}

void AppBootstrap::loadPreferences(PreAppState& state) const {
    state.preferences = std::make_shared<SharedPreferences>(
        options_.preferencesPath.isEmpty() ? SharedPreferences::defaultFilePath() : options_.preferencesPath);
    // A damaged file reads as empty and is set aside on the next write; the start goes on.
    if (state.preferences->status() == SharedPreferences::LoadStatus::damaged ||
        state.preferences->status() == SharedPreferences::LoadStatus::unreadable) {
        qDebug().noquote() << "[Bootstrap] Preferences file unusable, starting empty:" << state.preferences->lastError();
    }
    state.overrides.push_back(sharedPreferencesProvider.overrideWithValue(state.preferences));
}

void AppBootstrap::mountDataset(PreAppState& state) const {
    // Copied into a local so that the callback holds the text itself and does not depend on this
    // object's lifetime. When it is empty, an empty function is passed and the loader falls back
    // to its own folder.
    const QString documents = options_.documentsFolder;
    std::function<QString()> folder;
    if (!documents.isEmpty()) folder = [documents] { return documents; };
    auto loader = std::make_shared<DatasetLoaderService>(state.preferences, manager(), std::move(folder));
    // A dataset is an extra: the shop starts on its own products without it.
    QString failure;
    // Failure can arrive as an exception or as lastError() text; both end in the same log line.
    // The loader is published either way, so readers of the provider still get an object.
    try {
        loader->init();
        failure = loader->lastError();
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    if (!failure.isEmpty()) qDebug().noquote() << "[Bootstrap] Dataset loader init skipped: " + failure;
    state.datasetLoader = loader;
    state.overrides.push_back(datasetLoaderServiceProvider.overrideWithValue(loader));
}

void AppBootstrap::publishMaintenanceLock(PreAppState& state) const {
    // Declared outside the try so that the fallback below can reuse it. It is still null there if
    // building the storage is what failed.
    std::shared_ptr<IMaintenancePersistenceStorage> storage;
    try {
        if (options_.lockStorage) {
            storage = options_.lockStorage(state.preferences);
        } else {
            // The callback holds a shared pointer of its own, so the store lives as long as the
            // storage that reads it.
            const std::shared_ptr<SharedPreferences> preferences = state.preferences;
            storage = SharedPreferencesMaintenanceStorage::withInstance([preferences] { return preferences.get(); });
        }
        auto lock = std::make_shared<CutoffMaintenanceLock>(storage);
        lock->initializeFromStorage();
        // Stored only after the saved state was read; a throw before this point leaves the field
        // to the fallback.
        state.maintenanceLock = std::move(lock);
    } catch (...) {
        qDebug().noquote() << "[Bootstrap] Cutoff lock initialization fallback: " + ErrorBoundary::errorText(std::current_exception());
        // This lock starts without the saved state, because initializeFromStorage is not called
        // again.
        state.maintenanceLock = std::make_shared<CutoffMaintenanceLock>(storage);
    }
    // The static slot and the provider share one lock, so code outside the container sees the same
    // state. It is set before openLegacyDatabase runs.
    DatabaseManager::setGlobalCutoffMaintenanceLock(state.maintenanceLock);
    state.overrides.push_back(cutoffMaintenanceLockProvider.overrideWithValue(state.maintenanceLock));
}

void AppBootstrap::openLegacyDatabase(PreAppState& state) const {
    DatabaseManager& legacy = manager();
    // The quick check and the snapshot grow with the file: at the start they run on a worker.
    legacy.setChecksAfterOpen(true);
    // Called for its effect, with the result dropped: the file opens now, so an exception from it
    // ends the start here and not at some later query. The check setting has to be in place before
    // it.
    legacy.getDatabase();
    state.eventPublisher = std::make_shared<EventPublisher>();
    // A write still running when the root goes (a backup's last audit line) holds the gateway,
    // and the gateway publishes through the publisher.
    state.gateway = keeping(std::make_shared<DbGatewayImpl>(legacy, *state.eventPublisher), state.eventPublisher);
    // The manager is the process-wide instance or the caller's own, so the container must not
    // delete it.
    state.overrides.push_back(databaseManagerProvider.overrideWithValue(unowned(legacy)));
    state.overrides.push_back(eventPublisherProvider.overrideWithValue(state.eventPublisher));
    // Both gateway providers get the same object, so printing writes go through the same publisher
    // as the rest.
    state.overrides.push_back(dbGatewayProvider.overrideWithValue(state.gateway));
    state.overrides.push_back(printingDbGatewayProvider.overrideWithValue(state.gateway));
    if (!options_.developmentReceiptPrinter.trimmed().isEmpty()) {
        state.overrides.push_back(developmentReceiptPrinterProvider.overrideWithValue(
            std::make_shared<QString>(options_.developmentReceiptPrinter.trimmed())));
    }
    if (!options_.developmentLabelPrinter.trimmed().isEmpty()) {
        state.overrides.push_back(developmentLabelPrinterProvider.overrideWithValue(
            std::make_shared<QString>(options_.developmentLabelPrinter.trimmed())));
    }
}

void AppBootstrap::createApiClient(PreAppState& state) const {
    state.apiClient = options_.apiBaseUrl.isEmpty() ? std::make_shared<ApiClient>()
                                                    : std::make_shared<ApiClient>(options_.apiBaseUrl);
    VersionChecker().getAppVersion();
    state.apiClient->setVersionSource([] { return VersionChecker::currentAppVersion(); });
    state.overrides.push_back(apiClientProvider.overrideWithValue(state.apiClient));
}

// Empty for an in-memory manager. The fresh-install and cut-over steps leave before using it in
// that case, but the pilot gate is still handed the empty path.
QString AppBootstrap::legacyPath() const {
    DatabaseManager& legacy = manager();
    return legacy.isInMemory() ? QString() : legacy.getLegacyDatabasePath();
}

// Worked out at each call, not cached: when prepareCutover installs a core file and sets the
// override, the fresh-install step and the gate that follow already get the new path.
QString AppBootstrap::corePath() const {
    return DatabaseManager::coreNextDatabasePathOverride().value_or(manager().getCoreNextDatabasePath());
}

// The company in the stored account wins and the last used company is the fallback, also when the
// account's JSON cannot be parsed. For example, an account with a blank company and a last company
// of " 42 " gives "42". If both are blank, companyId stays unset.
void AppBootstrap::readCompany(PreAppState& state) const {
    // The company of the stored sign-in; none when nobody signed in on this computer.
    const std::optional<QString> userJson = state.preferences->getString(AuthService::userJsonKey);
    // Without a stored account the last used company is not consulted, so a signed-out computer
    // starts with no company.
    if (!userJson) return;
    std::optional<QString> company;
    try {
        company = AuthUser::fromJson(parseJson(*userJson)).companyId;
    } catch (const std::exception& error) {
        qDebug().noquote() << "[Bootstrap] Stored user unreadable:" << error.what();
    }
    if (!company || company->trimmed().isEmpty()) company = state.preferences->getString(AuthService::lastCompanyKey);
    if (company && !company->trimmed().isEmpty()) state.companyId = company->trimmed();
}

// Does nothing without a company or with an in-memory manager. Otherwise it gathers the sources
// for the preparation, waits for it, and passes on the result through the two path overrides and
// isCutoverRequired.
void AppBootstrap::prepareCutover(PreAppState& state) const {
    if (!state.companyId || manager().isInMemory()) return;
    WindowsCutoverInputs inputs;
    inputs.coreDbPath = corePath();
    inputs.legacyDbPath = legacyPath();
    inputs.deviceId = DeviceManager::resolveDeviceId(*state.preferences);
    inputs.isSignedIn = cutover_startup_sources::hasStoredAccessToken(*state.preferences);
    inputs.fetchBootstrap = cutover_startup_sources::makeBootstrapFetcher(state.apiClient, state.preferences, inputs.deviceId);
    // A plain pointer, as the manager outlives this blocking step. The settings are read when the
    // preparation asks for them, not here.
    DatabaseManager* legacy = &manager();
    inputs.readSettings = [legacy] { return cutover_startup_sources::readShopSettings(legacy->getDatabase()); };
    inputs.onDeferredError = [](const QString& error) {
        qDebug().noquote() << "[AppBootstrap] Initial CloudCoreCutover deferred safely: " + error;
        TelemetryService::instance().logStructured(QStringLiteral("error"), TelemetryLevel::warning,
                                                   Json{{"context", "app_bootstrap_initial_cloud_cutover"},
                                                        {"error", error.toStdString()}});
    };
    inputs.preferences = state.preferences;
    inputs.companyId = *state.companyId;
    inputs.drainLegacyOutbox = cutover_startup_sources::makeLegacyOutboxDrain(*state.apiClient, state.preferences, manager());
    // Added up before inputs is moved away on the next line. The drain's time comes on top: a
    // drain limit of 20000 ms would make the wait 150000 ms.
    const std::chrono::milliseconds limit = kCutoverPreparationLimit + inputs.drainTimeLimit;
    // Nothing here catches, so an exception from the wait ends the start; the pilot gate's wait
    // turns one into a blocked result instead.
    const WindowsCutoverStartupResult result = waitForTask(WindowsCutoverStartup::prepare(std::move(inputs)), limit);
    if (result.installedCorePath) {
        // Both overrides must name the same file: the manager's one feeds corePath(), while
        // CoreAppDatabase's one is what wireEngine and keepSelectedCorePath report.
        DatabaseManager::setCoreNextDatabasePathOverride(*result.installedCorePath);
        CoreAppDatabase::setCoreDatabasePathOverride(*result.installedCorePath);
    }
    if (result.deferred && result.deferralReason) {
        qDebug().noquote() << "[AppBootstrap] Deferring initial CloudCoreCutover: " + *result.deferralReason;
    }
    // Kept for evaluatePilotGate, which refuses a legacy start when this is true, apart from one
    // recoverable case.
    state.isCutoverRequired = result.cutoverRequired;
}

void AppBootstrap::initializeFreshInstall(PreAppState& state) const {
    if (manager().isInMemory()) return;
    // The file is ensured before a tenant is adopted into it, and a throw from the first call
    // skips the second. Neither failure stops the start; the gate still judges the core file
    // afterwards.
    try {
        CoreNextFreshInstallInitializer::ensureCoreNextForFreshInstall(corePath(), legacyPath(), *state.preferences);
        CoreNextFreshInstallInitializer::adoptTenant(corePath(), state.companyId, *state.preferences);
    } catch (const std::exception& error) {
        qDebug().noquote() << "[AppBootstrap] Fresh Vudu Divu init warning: " + QString::fromUtf8(error.what());
    }
}

void AppBootstrap::routeDatabases(PreAppState&) const {
    // Only registers the generator; no database is opened in this step. The coroutine captures
    // nothing and takes the request by value, so its frame owns what it needs after a suspension
    // and does not depend on this object.
    setRoutingOverrideGenerator([](RoutingOverrideRequest request) -> QCoro::Task<std::optional<std::vector<ProviderOverride>>> {
        const SqliteConnectionFactory factory = request.dbFactory ? request.dbFactory : DatabaseRoutingResolver::defaultFactory();
        co_return DualDatabaseRoutingCoordinator().routeAtStartup(factory, request.enableSalesEngine, request.legacyDbPath,
                                                                  request.requestedTenantId, request.targetDbPath);
    });
}

void AppBootstrap::evaluatePilotGate(PreAppState& state) const {
    const PilotCutoverGate gate = makePilotCutoverGate();
    PilotGateResult result;
    try {
        // The outer wait is 5000 ms longer than the gate's own limit, so a slow gate can give its
        // own, more precise answer first. With a limit of 30000 ms the wait would be 35000 ms.
        result = waitForTask(gate.evaluate(state.preferences, state.companyId, legacyPath(), corePath()),
                             gate.timeLimit() + kGateGrace);
    } catch (const std::exception& error) {
        // The gate answers every failure itself; only its outer limit can end up here.
        result = PilotGateResult::blocked(PilotGateStatus::blockedTimeout,
                                          QStringLiteral("Pilot cutover kapısı yanıt vermedi: ") + QString::fromUtf8(error.what()));
    }
    qDebug().noquote() << "[Bootstrap]" << result.toString();
    state.isCorePilotActive = result.isPilotActive;
    state.pilotStatus = toString(result.status);
    state.pilotReason = result.reason;
    // Set only for an active pilot; wireEngine takes an unset list as the legacy engine. The list
    // is moved out, so the code below uses the other fields of the result.
    if (result.isPilotActive) state.routingOverrides = std::move(result.overrides);
    // Logged before the check below, so a start that is then refused has still recorded its engine
    // and pilot status.
    TelemetryService::instance().logStructured(QStringLiteral("startup_engine_status"), TelemetryLevel::info,
                                               Json{{"db_engine", result.isPilotActive ? "core_next" : "legacy"},
                                                    {"pilot_status", state.pilotStatus.toStdString()},
                                                    {"sales_engine_active", result.isSalesEngineActive},
                                                    {"platform", "windows"}});
    // A blocked gate is harmless while no cut-over is required, and the start goes on with the
    // legacy engine. When one is required, going on would put new sales into a file the shop
    // should have left, so the start fails with the gate's reason unless the exception below
    // applies.
    if (state.companyId && state.isCutoverRequired && !result.isPilotActive) {
        // Sales the legacy file took after a local copy send the shop through another copy on
        // the legacy engine; refusing to start would leave the counter closed for nothing.
        if (!state.preferences->contains(cutover_keys::cloudCutoverPath) &&
            state.preferences->getString(cutover_keys::migrationState) == QStringLiteral("failed_recoverable")) {
            qDebug().noquote() << "[Bootstrap] Cut-over postponed until the next copy: " + result.reason;
            return;
        }
        throw StateError(QStringLiteral("Yeni veri motoru başlatılamadı: ") + result.reason);
    }
}

void AppBootstrap::wireEngine(PreAppState& state) const {
    // The early return matters: the core list already overrides the sales-engine flag, and a
    // second override of one provider would make the container refuse the whole list. Moving the
    // entries out leaves the optional itself set, and keepSelectedCorePath relies on that.
    if (state.routingOverrides) {
        // The core list carries the engine flag and the executors itself.
        for (ProviderOverride& entry : *state.routingOverrides) state.overrides.push_back(std::move(entry));
        state.engineChoice = QStringLiteral("core ") + CoreAppDatabase::coreDatabasePathOverride().value_or(QString());
        return;
    }
    state.engineChoice = QStringLiteral("legacy");
    if (state.gateway) {
        const std::shared_ptr<DbGatewayImpl> gateway = state.gateway;
        // The aliasing constructor shares the gateway's reference count while pointing at its
        // runner interface, so this override alone keeps the gateway, and the publisher tied to
        // it, alive.
        state.overrides.push_back(
            coreNextTransactionRunnerProvider.overrideWithValue(std::shared_ptr<IDbTransactionRunner>(gateway, gateway.get())));
    }
    // On the legacy engine the flag is fixed to start as false and the sync executor is a null
    // pointer, so readers of that provider have to expect null.
    if (!state.isCorePilotActive) {
        state.overrides.push_back(coreNextSalesEngineEnabledProvider.notifier.overrideWith(
            [](Ref&) { return std::make_shared<BoolStateNotifier>(false); }));
        state.overrides.push_back(coreNextSyncExecutorProvider.overrideWith(
            [](Ref&) { return std::shared_ptr<CoreNextSyncExecutor>(); }));
    }
}

void AppBootstrap::logEngineChoice(PreAppState& state) const {
    qDebug().noquote() << "[Bootstrap] Engine:" << state.engineChoice;
}

void AppBootstrap::keepSelectedCorePath(PreAppState& state) const {
    // The list decides, not the path override alone: prepareCutover may have set the override for
    // an installed file that the gate then blocked. In that case the process runs on legacy and
    // the recorded path must be empty.
    selectedCorePath = state.routingOverrides ? CoreAppDatabase::coreDatabasePathOverride() : std::nullopt;
}

void AppBootstrap::runStartupDiagnostics(QObject* context, std::vector<DiagnosticsStep> steps, StepTimer& timer,
                                         std::function<void(const QString&)> logger, std::function<void()> firstRoute) {
    StartupDiagnosticsRunner(context, std::move(steps), timer, std::move(logger)).start(std::move(firstRoute));
}

// The path overrides matter most here: corePath() prefers the override to the manager's own path,
// so one left behind would steer the next start to the failed start's file. Crash reporting is
// left as it is, since it is installed once per process.
void AppBootstrap::resetForRetry(DatabaseManager& manager) {
    manager.reset();
    DatabaseManager::setBackupInProgress(false);
    DatabaseManager::setGlobalCutoffMaintenanceLock(nullptr);
    DatabaseManager::setCoreNextDatabasePathOverride(std::nullopt);
    CoreAppDatabase::setCoreDatabasePathOverride(std::nullopt);
    selectedCorePath.reset();
}

std::optional<QString> AppBootstrap::selectedCoreDatabasePath() { return selectedCorePath; }

// Forgets the recorded path only; the two path overrides keep their values until resetForRetry
// clears them.
void AppBootstrap::clearSelectedCoreDatabasePath() { selectedCorePath.reset(); }

}  // namespace korvala
