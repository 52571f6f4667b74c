#include "providers/end_of_day_cash_providers.h"
#include "providers/gib_invoice_providers.h"
#include "providers/gib_invoice_screen_providers.h"
#include "providers/app_composition_root.h"

#include "presentation/controllers/dashboard_controller.h"
#include "presentation/controllers/debt_reminder_tick.h"

#include <QCoreApplication>
#include <QDebug>
#include <QLabel>
#include <QStackedWidget>
#include <QTextStream>
#include <QTimer>
#include <QVBoxLayout>

#include "domain/repositories/i_database_health_repository.h"
#include "domain/repositories/i_settings_repository.h"
#include "infrastructure/bootstrap/crash_recovery_manager.h"
#include "infrastructure/bootstrap/error_boundary.h"
#include "infrastructure/bootstrap/pilot_cutover_gate.h"
#include "infrastructure/database/database_manager.h"
#include "infrastructure/database/database_storage_support.h"
#include "infrastructure/database/legacy_secret_scrubber.h"
#include "platform/shared_preferences.h"
#include "providers/core_next_bootstrap_providers.h"
#include "infrastructure/migration/cutoff_maintenance_lock.h"
#include "presentation/widgets/app_notification_host.h"
#include "config/theme/pos_color_palette.h"
#include "infrastructure/services/product_image_peer_service.h"
#include "providers/legacy_sync_providers.h"
#include "presentation/widgets/maintenance_unlock_dialog.h"
#include "providers/maintenance_release_providers.h"
#include "providers/shared_preferences_providers.h"
#include "infrastructure/database/db_gateway.h"
#include "infrastructure/services/automatic_backup_scheduler.h"
#include "infrastructure/services/backup_service.h"
#include "infrastructure/services/telemetry_service.h"
#include "infrastructure/services/version_checker.h"
#include "config/router.h"
#include "providers/about_support_providers.h"
#include "config/theme/my_app.h"
#include "platform/guarded_task_runner.h"
#include "platform/state/provider_container.h"
#include "presentation/controllers/app_start_notifier.h"
#include "presentation/widgets/branded_splash_screen.h"
#include "presentation/controllers/session_cleanup_coordinator.h"
#include "providers/app_frame.h"
#include "providers/auth_providers.h"
#include "providers/database_providers.h"
#include "providers/hardware_devices_connectivity.h"
#include "providers/hardware_devices_provider.h"
#include "providers/order_providers.h"
#include "providers/onboarding_sync_wiring.h"
#include "providers/printing_providers.h"
#include "providers/audit_backup_repository_providers.h"
#include "providers/customer_repository_providers.h"
#include "providers/product_repository_providers.h"
#include "providers/sale_repository_providers.h"
#include "providers/settings_repository_providers.h"
#include "providers/sales_providers.h"
#include "providers/sms_provider.h"
#include "domain/notifications/sms_notification_handler.h"
#include "infrastructure/repositories/sms_log_repository.h"
#include "providers/upkeep_providers.h"
#include "infrastructure/services/remote_config_service.h"
#include "infrastructure/sync_v4/sync_notifier.h"
#include "providers/sync_providers.h"

namespace korvala {

namespace {

using std::chrono::milliseconds;

QCoro::Task<> runNow(std::function<void()> body) {
    body();
    co_return;
}

// A backup its scheduler stopped waiting for still ends on a live service.
// A copy taken while a moved secret is still being cleared from the file could keep it.
QCoro::Task<std::optional<QString>> backUpIfDue(std::shared_ptr<BackupService> service,
                                                std::shared_ptr<LegacySecretScrubber> scrubber) {
    co_await scrubber->settled();
    co_return co_await service->runAutomaticBackupIfDueInBackground();
}

Json fieldsOf(const DatabaseFileHealth& file) {
    return Json{{"file", file.name.toStdString()},
                {"path", file.path.toStdString()},
                {"result", file.integrityResult.toStdString()},
                {"error", file.error.toStdString()},
                {"foreign_key_violations", file.foreignKeyViolations}};
}

void logDiagnostics(const QString& line) {
    const bool isProblem = line.contains(QStringLiteral(" failed: ")) || line.endsWith(QStringLiteral(" timed out"));
    TelemetryService::instance().logStructured(QStringLiteral("startup_diagnostics"),
                                               isProblem ? TelemetryLevel::warning : TelemetryLevel::info,
                                               Json{{"step", line.toStdString()}});
}

QWidget* makeFramePlace(QWidget* parent, QLabel** title) {
    // The application frame takes this place; until then the start shows its name.
    auto* place = new QWidget(parent);
    place->setObjectName(QStringLiteral("appFramePlace"));
    auto* layout = new QVBoxLayout(place);
    layout->setContentsMargins(0, 0, 0, 0);
    *title = new QLabel(QStringLiteral("Korvala"), place);
    (*title)->setObjectName(QStringLiteral("startScreenTitle"));
    (*title)->setAlignment(Qt::AlignCenter);
    layout->addWidget(*title);
    return place;
}

}  // namespace

AppCompositionRoot::AppCompositionRoot(QWidget* host, AppRootOptions options)
    : QObject(host), options_(std::move(options)), crashMarker_(options_.crashMarkerFolder) {
    stack_ = new QStackedWidget(host);
    stack_->setObjectName(QStringLiteral("appRootStack"));
    splash_ = new BrandedSplashScreen(stack_);
    BrandedSplashContent starting;
    starting.title = QStringLiteral("Korvala OS");
    starting.detail = QStringLiteral("Sistem başlatılıyor…");
    splash_->setContent(starting);
    failure_ = new BrandedSplashScreen(stack_);
    frame_ = makeFramePlace(stack_, &frameTitle_);
    stack_->addWidget(splash_);
    stack_->addWidget(failure_);
    stack_->addWidget(frame_);
    if (host) {
        auto* layout = host->layout() ? host->layout() : new QVBoxLayout(host);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(stack_);
    }
    notifier_ = std::make_unique<AppStartNotifier>([this] { attempt(); }, [this] { cleanUp(); });
    connect(failure_, &BrandedSplashScreen::retryRequested, this, [this] {
        ErrorBoundary::guard(QStringLiteral("app_start_retry"), [this] { notifier_->retry(); });
    });
    if (QCoreApplication::instance()) {
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] { quitCleanly(); });
    }
    // The one resume signal of the process; sync and realtime take it from the container.
    resumeWatcher_ = new ApplicationResumeWatcher(this);
    connect(resumeWatcher_, &ApplicationResumeWatcher::resumed, this, [this] {
        qDebug().noquote() << "[App] resumed";
        if (container_) container_->read(updateOfferProvider.notifier)->onResume();
    });
}

AppCompositionRoot::~AppCompositionRoot() {
    subscription_.cancel();
    salesFlowCleanup_.cancel();
    endOfDayCleanup_.cancel();
    noticeHandler_.cancel();
    delete app_.data();
    attemptContext_.reset();
    // Notices still queued act on this container: they go with it.
    AppNotificationHost::instance().clear();
    container_.reset();
    preApp_.reset();
}

void AppCompositionRoot::start() {
    if (!isCrashMarkerWritten_) {
        crashMarker_.begin();
        isCrashMarkerWritten_ = true;
    }
    stack_->setCurrentWidget(splash_);
    subscription_ = notifier_->addListener([this](const AppStartState& state) { render(state); }, false);
    QTimer::singleShot(0, this, [this] {
        ErrorBoundary::guard(QStringLiteral("app_start"), [this] { notifier_->start(); });
    });
}

void AppCompositionRoot::quitCleanly() noexcept { crashMarker_.end(); }

void AppCompositionRoot::attempt() {
    AppBootstrap bootstrap(options_.bootstrap);
    auto state = std::make_unique<PreAppState>(bootstrap.initPreApp());
    preApp_ = std::move(state);
    std::vector<ProviderOverride> overrides = preApp_->overrides;
    if (options_.messenger) {
        BinaryMessenger* messenger = options_.messenger;
        overrides.push_back(
            hostMessengerProvider.overrideWithValue(std::shared_ptr<BinaryMessenger>(messenger, [](BinaryMessenger*) {})));
    }
    overrides.push_back(applicationResumeWatcherProvider.overrideWithValue(
        std::shared_ptr<ApplicationResumeWatcher>(resumeWatcher_, [](ApplicationResumeWatcher*) {})));
    overrides.push_back(onboardingSyncHooksOnScheduler());
    overrides.push_back(syncedScreenActionsOnScreens());
    overrides.push_back(gibMustahsilDialogOnScreens());
    overrides.insert(overrides.end(), options_.overrides.begin(), options_.overrides.end());
    container_ = std::make_unique<ProviderContainer>(std::move(overrides));
    attemptContext_ = std::make_unique<QObject>();
    startAuthSession();
    startUpkeep();
}

void AppCompositionRoot::startUpkeep() {
    // Warnings and above reach the upload queue from here on.
    container_->read(telemetryBridgeProvider);
    container_->read(updateOfferProvider.notifier)->start();
    startUpdateOfferWatcher(*container_, attemptContext_.get());
    // The picture exchange's LAN side staying off is said on the banner, not only in the log.
    container_->read(productImagePeerServiceProvider)->setNoticeListener([](const QString& text) {
        AppNotice notice;
        notice.text = text;
        notice.backgroundColor = PosFixedColors::warningAmber;
        notice.duration = std::chrono::milliseconds(6000);
        AppNotificationHost::show(std::move(notice));
    });
    // A secret an older version left in clear in the legacy settings row moves out at the
    // first read, on either engine: the core one never reads that row.
    try {
        container_->read(legacySettingsRepositoryProvider)->getSettings();
    } catch (const std::exception& error) {
        qDebug().noquote() << "[App] legacy settings not read:" << error.what();
    }
}

void AppCompositionRoot::startAuthSession() {
    ProviderContainer& container = *container_;
    // Runs on its own after the start: an unreachable cloud must not hold the first frame.
    GuardedTaskRunner::start(attemptContext_.get(), bootstrapAuthSession(container), QStringLiteral("[AuthBootstrap]"));
    const std::shared_ptr<SessionCleanupCoordinator> cleanup = container.read(sessionCleanupCoordinatorProvider);
    // What one user saw must not be shown to the next.
    for (const ProviderBase* list : std::initializer_list<const ProviderBase*>{
             &allProductsProvider, &lowStockProductsProvider, &allCustomersProvider, &debtorsProvider,
             &allSalesProvider, &todayRevenueProvider, &gibInvoiceListProvider}) {
        cleanup->registerPerUserProvider(*list);
    }
    salesFlowCleanup_ = registerSalesFlowSessionCleanup(container, *cleanup);
    endOfDayCleanup_ = registerEndOfDaySessionCleanup(container, *cleanup);
    registerDashboardSessionCleanup(*cleanup);
}

DebtReminderTick* AppCompositionRoot::debtReminderTick() const {
    return static_cast<DebtReminderTick*>(debtReminderTick_.data());
}

MyApp* AppCompositionRoot::frame() const { return app_.data(); }

void AppCompositionRoot::buildFrame() {
    if (app_ || !container_) return;
    try {
        app_ = buildAppFrame(*container_, frame_);
        frameTitle_->hide();
    } catch (const std::exception& error) {
        // The start's name stays in the place; the log says why nothing else came.
        qWarning().noquote() << "[App] frame failed:" << error.what();
    }
}

void AppCompositionRoot::openFirstRoute() {
    // The scheduler's first pass comes after the crash recovery of interrupted outbox rows.
    if (container_) {
        if (const std::shared_ptr<SyncNotifier> sync = container_->read(syncProvider)) sync->start();
    }
    if (firstRoute_) {
        firstRoute_();
        return;
    }
    if (!app_ || !container_) return;
    try {
        // A reset of this computer that this start finished ends where the reset would have.
        if (preApp_ && preApp_->isDeviceResetFinished) {
            container_->read(routerProvider)->go(QStringLiteral("/onboarding"));
        } else {
            container_->read(routerProvider)->start();
        }
    } catch (const std::exception& error) {
        qWarning().noquote() << "[App] first route failed:" << error.what();
    }
}

void AppCompositionRoot::offerMaintenanceRelease() {
    if (!container_ || !app_) return;
    const std::shared_ptr<CutoffMaintenanceLock> lock = container_->read(cutoffMaintenanceLockProvider);
    if (!lock || lock->state().phase == CutoffMaintenancePhase::idle) return;
    const QString message = lock->state().errorMessage.value_or(QStringLiteral("Bakım kilidi devrede; kayıt yapılamaz."));
    AppNotice notice;
    notice.text = message;
    notice.backgroundColor = QColor(0xB4, 0x53, 0x09);
    notice.isPersistent = true;
    QPointer<AppCompositionRoot> self(this);
    notice.action = AppNoticeAction{MaintenanceUnlockDialog::kTitle, [self, message] {
                                        if (self) self->openMaintenanceRelease(message);
                                    },
                                    std::nullopt};
    AppNotificationHost::show(std::move(notice));
}

void AppCompositionRoot::openMaintenanceRelease(const QString& message) {
    if (!container_ || !app_) return;
    const std::shared_ptr<MaintenanceLockRelease> release = container_->read(maintenanceLockReleaseProvider);
    auto* dialog = new MaintenanceUnlockDialog(
        message,
        [release](const QString& username, const QString& password, const QString& reason) {
            return release->lift(username, password, reason);
        },
        app_);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QDialog::accepted, this, [] {
        AppNotice done;
        done.text = QStringLiteral("Bakım kilidi kaldırıldı.");
        done.backgroundColor = QColor(0x11, 0x87, 0x5D);
        AppNotificationHost::show(std::move(done));
    });
    dialog->open();
}

void AppCompositionRoot::cleanUp() {
    salesFlowCleanup_.cancel();
    endOfDayCleanup_.cancel();
    noticeHandler_.cancel();
    // The frame reads the container until it goes.
    delete app_.data();
    frameTitle_->show();
    attemptContext_.reset();
    container_.reset();
    preApp_.reset();
    AppBootstrap::resetForRetry(options_.bootstrap.databaseManager ? *options_.bootstrap.databaseManager
                                                                   : DatabaseManager::instance());
}

void AppCompositionRoot::render(const AppStartState& state) {
    switch (state.phase) {
        case AppStartState::Phase::starting:
            stack_->setCurrentWidget(splash_);
            return;
        case AppStartState::Phase::failed: {
            BrandedSplashContent failed;
            failed.errorText = state.errorText;
            failed.errorReference = state.errorReference;
            failed.hasRetry = true;
            failure_->setContent(failed);
            stack_->setCurrentWidget(failure_);
            failure_->setFocus();
            report(QStringLiteral("app start-failed ") + state.errorReference);
            return;
        }
        case AppStartState::Phase::ready:
            buildFrame();
            offerMaintenanceRelease();
            stack_->setCurrentWidget(frame_);
            report(QString::fromLatin1(readyReport));
            // After the first frame is painted.
            QTimer::singleShot(0, this, [this] { runDiagnostics(); });
            return;
    }
}

void AppCompositionRoot::report(const QString& line) const {
    qDebug().noquote() << "[App]" << line;
    if (!options_.isReporting) return;
    QTextStream out(stdout);
    out << line << Qt::endl;
}

std::vector<DiagnosticsStep> AppCompositionRoot::diagnosticsSteps() {
    QPointer<AppCompositionRoot> self(this);
    auto place = [](const char* name, milliseconds limit, bool isBeforeFirstRoute) {
        return DiagnosticsStep{QString::fromLatin1(name), limit, {}, isBeforeFirstRoute};
    };
    DiagnosticsStep integrity{QStringLiteral("integrityCheck"), milliseconds(15000), [self]() -> QCoro::Task<> {
        if (!self || !self->container_) co_return;
        const std::shared_ptr<DatabaseManager> manager = self->container_->read(databaseManagerProvider);
        // The foreign-key check is slow on a big file, so it runs off the open, on its own connection.
        if (!manager->isInMemory()) DatabaseStorageSupport::startBackgroundDiagnostics(manager->getLegacyDatabasePath());
        const std::shared_ptr<IDatabaseHealthRepository> health = self->container_->read(databaseHealthRepositoryProvider);
        const DatabaseHealthReport report = co_await health->fullReport();
        for (const DatabaseFileHealth& file : report.files) {
            if (file.isHealthy()) continue;
            TelemetryService::instance().logStructured(QStringLiteral("database_integrity_damage"),
                                                       TelemetryLevel::critical, fieldsOf(file));
        }
    }};
    DiagnosticsStep crashRecovery{QStringLiteral("crashRecovery"), milliseconds(5000), [self] {
        return runNow([self] {
            if (!self || !self->container_ || !self->crashMarker_.wasCrashDetected()) return;
            const CrashRecoverySummary summary =
                CrashRecoveryManager(*self->container_->read(dbGatewayProvider)).recoverInterruptedSyncJobs();
            TelemetryService::instance().logEvent(
                QStringLiteral("crash_recovery"),
                Json{{"dead_lettered", summary.deadLettered}, {"requeued", summary.requeued}});
        });
    }};
    DiagnosticsStep backups{QStringLiteral("automaticBackupSchedule"), milliseconds(0),
                            [self] {
                                return runNow([self] {
                                    if (!self || !self->container_) return;
                                    const std::shared_ptr<BackupService> service =
                                        self->container_->read(backupServiceProvider);
                                    const std::shared_ptr<LegacySecretScrubber> scrubber =
                                        self->container_->read(legacySecretScrubberProvider);
                                    auto* scheduler = new AutomaticBackupScheduler(
                                        [service, scrubber] { return backUpIfDue(service, scrubber); }, self);
                                    scheduler->start();
                                });
                            },
                            false};
    DiagnosticsStep printRuntime{QStringLiteral("printRuntime"), milliseconds(4000),
                                 [self]() -> QCoro::Task<> {
                                     if (!self || !self->container_) co_return;
                                     const std::shared_ptr<PrintingRuntime> runtime =
                                         self->container_->read(printingRuntimeProvider);
                                     if (runtime) co_await runtime->start();
                                 },
                                 false};
    DiagnosticsStep hardwareDevices{QStringLiteral("hardwareDevices"), milliseconds(3000),
                                    [self]() -> QCoro::Task<> {
                                        if (!self || !self->container_) co_return;
                                        const std::shared_ptr<HardwareDevicesNotifier> registry =
                                            self->container_->read(hardwareDevicesProvider.notifier);
                                        std::optional<QString> failure;
                                        try {
                                            co_await registry->future();
                                        } catch (const std::exception& error) {
                                            failure = failureText(error);
                                        }
                                        if (failure) {
                                            qWarning().noquote() << "Legacy hardware import failed: " + *failure;
                                            throw StateError(QStringLiteral("Legacy hardware import failed: ") + *failure);
                                        }
                                    },
                                    false};
    DiagnosticsStep cutover{QStringLiteral("cutoverCoordinator"), milliseconds(0), [self]() -> QCoro::Task<> {
        if (!self || !self->container_) co_return;
        const std::shared_ptr<CoreNextBootstrapCoordinator> coordinator =
            self->container_->read(coreNextBootstrapCoordinatorProvider);
        const CoreNextMigrationState persisted = coordinator->getPersistentState();
        // A blocked source stays on the legacy engine until someone looks at it.
        if (persisted == CoreNextMigrationState::failedBlocked || persisted == CoreNextMigrationState::completed ||
            !coordinator->hasRunner()) {
            co_return;
        }
        const auto progress = self->container_->read(coreNextMigrationProgressProvider.notifier);
        const std::shared_ptr<SharedPreferences> preferences = self->container_->read(sharedPreferencesProvider);
        QCoro::Task<BootstrapCoordinatorResult> running =
            coordinator->coordinate([progress](const MigrationProgress& step) { progress->setState(step); });
        const BootstrapCoordinatorResult result = co_await std::move(running);
        qDebug().noquote() << "[App] Migration:" << result.toString();
        if (!result.isSuccess) co_return;
        // The engine changes at the next start, once the gate approves.
        preferences->setBool(cutover_keys::pilotEnabled, true);
        preferences->setBool(cutover_keys::salesEngineEnabled, true);
    }};
    DiagnosticsStep stuckSmsJobs{QStringLiteral("stuckSmsJobs"), milliseconds(0),
                                 [self] {
                                     return runNow([self] {
                                         if (self && self->container_) {
                                             self->container_->read(smsLogRepositoryProvider)->resetStuckJobs();
                                         }
                                     });
                                 },
                                 true};
    // The notice handler listens from here on, and again after each rebuild of its repositories.
    DiagnosticsStep warmUp{QStringLiteral("warmUp"), milliseconds(0),
                           [self] {
                               return runNow([self] {
                                   if (!self || !self->container_) return;
                                   self->noticeHandler_ = self->container_->listen(
                                       smsNotificationHandlerProvider,
                                       [](const std::shared_ptr<SmsNotificationHandler>&) {});
                                   if (self->attemptContext_) {
                                       self->debtReminderTick_ = startDebtReminderTick(*self->container_, self->attemptContext_.get());
                                   }
                               });
                           },
                           false};
    return {integrity,
            cutover,
            place("rollbackState", milliseconds(0), true),
            crashRecovery,
            stuckSmsJobs,
            backups,
            hardwareDevices,
            printRuntime,
            DiagnosticsStep{QStringLiteral("remoteConfiguration"), RemoteConfigService::fetchTimeLimit,
                            [self]() -> QCoro::Task<> {
                                if (!self || !self->container_) co_return;
                                const std::shared_ptr<RemoteConfigService> remote =
                                    self->container_->read(remoteConfigServiceProvider);
                                co_await remote->fetch();
                            },
                            false},
            warmUp};
}

void AppCompositionRoot::runDiagnostics() {
    diagnosticsLog_.clear();
    StepTimer& timer = options_.timer ? *options_.timer : static_cast<StepTimer&>(qtTimer_);
    AppBootstrap::runStartupDiagnostics(
        this, diagnosticsSteps(), timer,
        [this](const QString& line) {
            diagnosticsLog_.push_back(line);
            logDiagnostics(line);
        },
        [this] { openFirstRoute(); });
}

}  // namespace korvala
