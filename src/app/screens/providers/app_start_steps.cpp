/*
 * Builds the start's background steps and hands them to the bootstrap runner. A step is a name, a
 * time limit, a coroutine body and a flag saying whether it belongs before the first route. The
 * bodies fetch their services from the root's container, after checking that root and container
 * are still there, and some leave something running behind them: a backup scheduler, a notice
 * subscription, a reminder tick. runDiagnostics starts the list, keeps the lines the runner
 * reports in diagnosticsLog_, sends them to telemetry, and gives the runner the callback that
 * opens the first route.
 */
#include "providers/app_composition_root.h"

#include <QDebug>
#include <chrono>
#include <optional>

#include "config/theme/pos_color_palette.h"
#include "domain/repositories/i_database_health_repository.h"
#include "domain/repositories/i_product_repository.h"
#include "domain/repositories/i_settings_repository.h"
#include "domain/repositories/product_entity.h"
#include "infrastructure/bootstrap/crash_recovery_manager.h"
#include "infrastructure/bootstrap/error_boundary.h"
#include "infrastructure/bootstrap/pilot_cutover_gate.h"
#include "infrastructure/database/database_manager.h"
#include "infrastructure/database/database_storage_support.h"
#include "infrastructure/database/legacy_secret_scrubber.h"
#include "core_next/infrastructure/database/core_app_database.h"
#include "infrastructure/repositories/report_days_rebuild.h"
#include "infrastructure/repositories/sms_log_repository.h"
#include "infrastructure/services/automatic_backup_scheduler.h"
#include "infrastructure/services/backup_service.h"
#include "infrastructure/services/remote_config_service.h"
#include "infrastructure/services/telemetry_service.h"
#include "platform/shared_preferences.h"
#include "platform/state/provider_container.h"
#include "presentation/controllers/debt_reminder_tick.h"
#include "domain/services/dataset_import_service.h"
#include "presentation/widgets/app_notification_host.h"
#include "providers/audit_backup_repository_providers.h"
#include "providers/catalogue_providers.h"
#include "providers/core_next_bootstrap_providers.h"
#include "providers/database_providers.h"
#include "providers/hardware_devices_connectivity.h"
#include "providers/hardware_devices_provider.h"
#include "providers/printing_providers.h"
#include "providers/product_repository_providers.h"
#include "providers/sales_providers.h"
#include "providers/settings_repository_providers.h"
#include "providers/shared_preferences_providers.h"
#include "providers/sms_provider.h"
#include "providers/upkeep_providers.h"

// The start's background steps compile apart from the rest of the start: each of them is a
// coroutine of its own, and the composition root is the file most edits of the wiring touch.
namespace korvala {

namespace {

using std::chrono::milliseconds;

// Lets a plain function stand where a step needs a task. The body runs to its end at once, since a
// QCoro task starts eagerly, and an exception from it is kept in the task and comes out where the
// task is awaited.
QCoro::Task<> runNow(std::function<void()> body) {
    body();
    co_return;
}

// A backup its scheduler stopped waiting for still ends on a live service.
// A copy taken while a moved secret is still being cleared from the file could keep it.
QCoro::Task<std::optional<QString>> backUpIfDue(std::shared_ptr<BackupService> service,
                                                std::shared_ptr<LegacySecretScrubber> scrubber) {
    // Both pointers are taken by value and so live in the coroutine frame, which keeps the two
    // services alive while this wait is suspended.
    co_await scrubber->settled();
    co_return co_await service->runAutomaticBackupIfDueInBackground();
}

// The telemetry fields of one database file. The texts go in whole, as UTF-8, so the log keeps
// what the banner in showDamage cuts short.
Json fieldsOf(const DatabaseFileHealth& file) {
    return Json{{"file", file.name.toStdString()},
                {"path", file.path.toStdString()},
                {"result", file.integrityResult.toStdString()},
                {"error", file.error.toStdString()},
                {"foreign_key_violations", file.foreignKeyViolations}};
}

// Damage found after the window is up is said on the banner until closed, not only in the log.
void showDamage(const DatabaseFileHealth& file) {
    // Only the exact name "core" gives "çekirdek"; any other name is shown as "yerel". A third
    // database file would need a case of its own.
    const QString which = file.name == QLatin1String("core") ? QStringLiteral("çekirdek") : QStringLiteral("yerel");
    // An error text takes the place of the integrity result when there is one, so the banner shows
    // a single finding.
    const QString finding = file.error.isEmpty() ? file.integrityResult : file.error;
    AppNotice notice;
    // The two-argument arg fills %1 and %2 in one pass, so a percent sign and digit inside the
    // finding are left as they are. The finding is cut to its first 160 characters: a result of
    // 400 loses the last 240 here.
    notice.text = QStringLiteral("Veritabanı bütünlük denetimi %1 veritabanında hasar buldu: %2. "
                                 "Son sağlam yedekten geri yüklemeyi düşünün.")
                      .arg(which, finding.left(160));
    notice.backgroundColor = PosFixedColors::dangerRed;
    notice.isPersistent = true;
    AppNotificationHost::show(std::move(notice));
}

// Sorts a report line by its wording. " failed: " counts anywhere in the line, " timed out" only
// at its end: "printRuntime timed out" is a warning, while the same words followed by more text
// are logged as info. A change to the runner's wording has to be followed here.
void logDiagnostics(const QString& line) {
    const bool isProblem = line.contains(QStringLiteral(" failed: ")) || line.endsWith(QStringLiteral(" timed out"));
    TelemetryService::instance().logStructured(QStringLiteral("startup_diagnostics"),
                                               isProblem ? TelemetryLevel::warning : TelemetryLevel::info,
                                               Json{{"step", line.toStdString()}});
}

}  // namespace

// Describes the steps without starting one; the bodies run when the runner calls them. Most are
// built as locals first and put in order by the return statement at the end.
std::vector<DiagnosticsStep> AppCompositionRoot::diagnosticsSteps() {
    // A QPointer turns null when the root is destroyed. A body may start or resume after that, so
    // the bodies test self and container_ before use, where a captured this would dangle.
    QPointer<AppCompositionRoot> self(this);
    auto place = [](const char* name, milliseconds limit, bool isBeforeFirstRoute) {
        return DiagnosticsStep{QString::fromLatin1(name), limit, {}, isBeforeFirstRoute};
    };
    // The full check reads every page of both files (seconds on a big shop), so it runs after the
    // first route, on its own connections on a worker thread; the open's own checks came before.
    DiagnosticsStep integrity{QStringLiteral("integrityCheck"), milliseconds(15000),
                              [self]() -> QCoro::Task<> {
                                  // A coroutine lambda's captures stay in the lambda object and
                                  // not in the coroutine frame. The step must therefore live until
                                  // its body has ended: self is read again after the wait below.
                                  if (!self || !self->container_) co_return;
                                  // The shared pointer is a local of the coroutine, so the manager
                                  // stays alive through the wait even if the container lets go of
                                  // it.
                                  const std::shared_ptr<DatabaseManager> manager =
                                      self->container_->read(databaseManagerProvider);
                                  // An in-memory database has no file to diagnose. The health
                                  // report further down is asked for in both cases.
                                  if (!manager->isInMemory()) {
                                      DatabaseStorageSupport::startBackgroundDiagnostics(manager->getLegacyDatabasePath());
                                  }
                                  const std::shared_ptr<IDatabaseHealthRepository> health =
                                      self->container_->read(databaseHealthRepositoryProvider);
                                  const DatabaseHealthReport report = co_await health->fullReport();
                                  // Damaged files are handled one by one: with both files damaged
                                  // there are two critical events and two notices.
                                  for (const DatabaseFileHealth& file : report.files) {
                                      if (file.isHealthy()) continue;
                                      TelemetryService::instance().logStructured(
                                          QStringLiteral("database_integrity_damage"), TelemetryLevel::critical,
                                          fieldsOf(file));
                                      // The root may have gone during the wait. The damage is in
                                      // telemetry by then; only the banner depends on the root.
                                      if (self) showDamage(file);
                                  }
                              },
                              false};
    // Day rows the open found missing or stale take seconds for a year of sales: they are worked
    // out on a worker with its own connections, and periods read meanwhile sum the rows themselves.
    DiagnosticsStep reportDays{QStringLiteral("reportDays"), milliseconds(3000),
                               [self]() -> QCoro::Task<> {
                                   if (!self || !self->container_) co_return;
                                   const std::shared_ptr<DatabaseManager> manager =
                                       self->container_->read(databaseManagerProvider);
                                   // The worker opens the files by path on its own connections,
                                   // which an in-memory database cannot offer, so the step ends
                                   // here without an error.
                                   if (manager->isInMemory()) co_return;
                                   // The list starts with the legacy file and the core file
                                   // follows.
                                   QStringList paths(manager->getLegacyDatabasePath());
                                   // A set override wins over the manager's path, so the rebuild
                                   // works on the overriding core file.
                                   paths.append(CoreAppDatabase::coreDatabasePathOverride().value_or(
                                       manager->getCoreNextDatabasePath()));
                                   const bool isRebuilt = co_await rebuildReportDaysInBackground(std::move(paths));
                                   if (!isRebuilt) {
                                       // A false result would otherwise end the step like a
                                       // success; the exception makes it a failed one.
                                       throw StateError(QStringLiteral("report days not rebuilt"));
                                   }
                               },
                               false};
    // No flag is given, so the step takes the default of DiagnosticsStep for its place relative to
    // the first route. The cutover step below does the same.
    DiagnosticsStep crashRecovery{QStringLiteral("crashRecovery"), milliseconds(5000), [self] {
        return runNow([self] {
            // After an ordinary exit the marker reports no crash, and neither the sync jobs nor
            // telemetry are touched.
            if (!self || !self->container_ || !self->crashMarker_.wasCrashDetected()) return;
            // The manager is a temporary over the gateway and is gone after this statement; the
            // recovery has finished by then, and only the summary is kept.
            const CrashRecoverySummary summary =
                CrashRecoveryManager(*self->container_->read(dbGatewayProvider)).recoverInterruptedSyncJobs();
            // Sent after any detected crash, also when both counts are 0, so the event marks the
            // crash itself as well as the repaired jobs.
            TelemetryService::instance().logEvent(
                QStringLiteral("crash_recovery"),
                Json{{"dead_lettered", summary.deadLettered}, {"requeued", summary.requeued}});
        });
    }};
    // A secret an earlier start moved whose copies were never cleared: closed or killed before
    // the run, that start left only its note.
    DiagnosticsStep secretScrub{QStringLiteral("legacySecretScrub"), milliseconds(0), [self] {
        return runNow([self] {
            if (!self || !self->container_) return;
            // Only makes the request and does not wait for the clearing. The wait is in
            // backUpIfDue, which lets the scrubber settle before it copies.
            self->container_->read(legacySecretScrubberProvider)->requestIfOwed();
        });
    }, false};
    DiagnosticsStep backups{QStringLiteral("automaticBackupSchedule"), milliseconds(0),
                            [self] {
                                return runNow([self] {
                                    if (!self || !self->container_) return;
                                    // Both services are read once, here, and held by the
                                    // scheduler's callback, so a later backup run does not go back
                                    // to the container.
                                    const std::shared_ptr<BackupService> service =
                                        self->container_->read(backupServiceProvider);
                                    const std::shared_ptr<LegacySecretScrubber> scrubber =
                                        self->container_->read(legacySecretScrubberProvider);
                                    // The root is the scheduler's QObject parent and deletes it,
                                    // which is why the bare new needs no matching delete. The step
                                    // itself ends right after start, while the scheduler goes on.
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
                                     // Having no printing runtime is an accepted state: the step
                                     // then ends quietly instead of failing.
                                     if (runtime) co_await runtime->start();
                                 },
                                 false};
    DiagnosticsStep hardwareDevices{QStringLiteral("hardwareDevices"), milliseconds(3000),
                                    [self]() -> QCoro::Task<> {
                                        if (!self || !self->container_) co_return;
                                        const std::shared_ptr<HardwareDevicesNotifier> registry =
                                            self->container_->read(hardwareDevicesProvider.notifier);
                                        // Carries the error text out of the handler, so the log
                                        // line and the exception thrown below use the same
                                        // wording. Only exceptions derived from std::exception are
                                        // reworded; others leave the step unchanged.
                                        std::optional<QString> failure;
                                        try {
                                            // Waits for the registry's own loading to finish; a
                                            // failure of that loading comes out here.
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
        // The stored state decides whether anything runs: a blocked or completed migration ends
        // the step, and so does a coordinator without a runner.
        const CoreNextMigrationState persisted = coordinator->getPersistentState();
        // A blocked source stays on the legacy engine until someone looks at it.
        if (persisted == CoreNextMigrationState::failedBlocked || persisted == CoreNextMigrationState::completed ||
            !coordinator->hasRunner()) {
            co_return;
        }
        const auto progress = self->container_->read(coreNextMigrationProgressProvider.notifier);
        // The notifier and the preferences are read before the migration starts. Nothing after the
        // wait uses self or the container, so the result can still be recorded if the root has
        // gone meanwhile.
        const std::shared_ptr<SharedPreferences> preferences = self->container_->read(sharedPreferencesProvider);
        // The callback holds the notifier by value and writes each reported step into its state,
        // where watchers of the progress provider can follow it.
        QCoro::Task<BootstrapCoordinatorResult> running =
            coordinator->coordinate([progress](const MigrationProgress& step) { progress->setState(step); });
        const BootstrapCoordinatorResult result = co_await std::move(running);
        qDebug().noquote() << "[App] Migration:" << result.toString();
        // A migration that did not succeed leaves both preferences below untouched, so this run
        // does nothing towards the engine change.
        if (!result.isSuccess) co_return;
        // The engine changes at the next start, once the gate approves.
        preferences->setBool(cutover_keys::pilotEnabled, true);
        // Written together with the pilot key and only after a success; the two belong to the same
        // change of engine.
        preferences->setBool(cutover_keys::salesEngineEnabled, true);
    }};
    // One of the two steps flagged true, so the reset of stuck jobs belongs before the first
    // route, unlike the steps around it that read files or wait for devices.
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
                                   // The callback is empty because the subscription itself is what
                                   // counts. It is kept in a member, as a local would be gone when
                                   // this body returns.
                                   self->noticeHandler_ = self->container_->listen(
                                       smsNotificationHandlerProvider,
                                       [](const std::shared_ptr<SmsNotificationHandler>&) {});
                                   // Without an attempt context no reminder tick is started. With
                                   // one, the tick gets a plain pointer and the root keeps the
                                   // ownership.
                                   if (self->attemptContext_) {
                                       self->debtReminderTick_ = startDebtReminderTick(*self->container_, self->attemptContext_.get());
                                   }
                               });
                           },
                           false};
    // The runner gets this order, not the order of the declarations above: integrity is built
    // first but stands fifth. The scrub request stands ahead of the backup schedule, whose runs
    // wait for the scrubber.
    return {cutover,
            place("rollbackState", milliseconds(0), true),
            crashRecovery,
            stuckSmsJobs,
            integrity,
            reportDays,
            secretScrub,
            backups,
            hardwareDevices,
            printRuntime,
            // A sale committed with its receipt and the application died before the receipt was
            // queued: nothing else would ever print it.
            DiagnosticsStep{QStringLiteral("pendingSaleReceipts"), milliseconds(10000),
                            [self]() -> QCoro::Task<> {
                                if (!self || !self->container_) co_return;
                                // This reference is used only up to the wait below. The pointers
                                // read through it are shared, so the queueing does not need the
                                // container afterwards.
                                ProviderContainer& container = *self->container_;
                                const Settings settings = container.read(settingsRepositoryProvider)->getSettings();
                                const std::shared_ptr<IProductRepository> products =
                                    container.read(productRepositoryProvider);
                                const std::shared_ptr<SalesController> sales =
                                    container.read(salesControllerProvider.notifier);
                                // A product that cannot be read counts as not found, so one bad
                                // record does not stop the remaining receipts. The lookup holds
                                // the repository by value and can be called for as long as the
                                // queueing runs.
                                ReceiptProductLookup productOf = [products](const QString& productId) {
                                    try {
                                        return products->findById(productId);
                                    } catch (const std::exception& error) {
                                        qWarning().noquote() << "[App] reading a receipt line's product failed:"
                                                             << error.what();
                                        return std::optional<ProductEntity>();
                                    }
                                };
                                const int queued =
                                    co_await sales->queuePendingReceipts(settings, std::move(productOf));
                                // Logs only when something was queued; a start with no receipts
                                // left over adds no line.
                                if (queued > 0) qDebug().noquote() << "[App] receipts queued after a restart:" << queued;
                            },
                            false},
            // The pictures an import left when the application died before its commit: no later
            // step would ever remove them.
            DiagnosticsStep{QStringLiteral("catalogueImportPictures"), milliseconds(10000),
                            [self]() -> QCoro::Task<> {
                                if (!self || !self->container_) co_return;
                                const std::shared_ptr<DatasetImportService> imports =
                                    self->container_->read(datasetImportServiceProvider);
                                // The imports pointer stays in the coroutine frame, so the service
                                // behind the executor is held until the sweep ends.
                                co_await imports->executor().sweepLeftPictures();
                            },
                            false},
            DiagnosticsStep{QStringLiteral("remoteConfiguration"), RemoteConfigService::fetchTimeLimit,
                            [self]() -> QCoro::Task<> {
                                if (!self || !self->container_) co_return;
                                const std::shared_ptr<RemoteConfigService> remote =
                                    self->container_->read(remoteConfigServiceProvider);
                                // The step's limit is the service's own fetchTimeLimit, so
                                // changing that constant changes both.
                                co_await remote->fetch();
                            },
                            false},
            warmUp};
}

// Starts the steps and returns without the first route being opened here; that is left to the last
// callback. The log is emptied first, so after a repeated run it holds the lines of the latest one
// only.
void AppCompositionRoot::runDiagnostics() {
    diagnosticsLog_.clear();
    // A timer given in the options replaces the Qt one, which lets a caller drive the time limits
    // itself. The cast gives both branches the same base type, so the result refers to the chosen
    // timer and copies nothing.
    StepTimer& timer = options_.timer ? *options_.timer : static_cast<StepTimer&>(qtTimer_);
    AppBootstrap::runStartupDiagnostics(
        this, diagnosticsSteps(), timer,
        [this](const QString& line) {
            // Kept in memory before it goes to telemetry, in the order the runner reports.
            diagnosticsLog_.push_back(line);
            logDiagnostics(line);
        },
        [this] { openFirstRoute(); });
}

}  // namespace korvala
