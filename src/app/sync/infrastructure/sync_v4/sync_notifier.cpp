/*
 * Runs sync passes one at a time and publishes their progress as SyncState. Triggers from the
 * start, the periodic timer and an application resume meet in triggerSync, which defers them while
 * writes are held, folds them into one follow-up while a pass runs, and otherwise runs a core or a
 * legacy pass. finishPass then releases the running flag and schedules the follow-up. The entry
 * coroutines hold a shared pointer to the object, and the passes test isDisposed after their
 * awaits, because dispose does not cancel a pass under way.
 */
#include "infrastructure/sync_v4/sync_notifier.h"

#include <QDebug>
#include <QTimer>
#include <QUuid>

#include "core_next/infrastructure/database/core_app_database.h"
#include "core_next/infrastructure/sync/core_next_sync_executor.h"
#include "core_next/infrastructure/sync/sync_conflict_resolver.h"
#include "infrastructure/database/database_manager.h"
#include "infrastructure/database/database_write_gate.h"
#include "infrastructure/migration/cutoff_maintenance_lock.h"
#include "infrastructure/network/api_client.h"
#include "infrastructure/network/sms_cloud_outbox.h"
#include "infrastructure/services/telemetry_service.h"
#include "infrastructure/services/version_checker.h"
#include "infrastructure/sync_v4/sync_error_classification.h"
#include "infrastructure/sync_v4/sync_failure_reporter.h"
#include "platform/guarded_task_runner.h"

namespace korvala {

namespace {

const QString kTag = QStringLiteral("[SyncNotifier]");

// Takes the shared pointer by value, so the coroutine frame keeps the service alive until its sync
// has ended.
QCoro::Task<SyncV4Result> runServicePass(std::shared_ptr<SyncV4Service> service) { co_return co_await service->sync(); }

// Must test the same holds as triggerSync. If one were missing here, each poll would stop the
// timer and request a pass that is deferred again at once.
bool syncNotifierWritesHeld() {
    const std::shared_ptr<CutoffMaintenanceLock> lock = DatabaseManager::globalCutoffMaintenanceLock();
    return (lock && lock->state().phase != CutoffMaintenancePhase::idle) || CatalogImportWriteHold::isHeld();
}

Json textList(const QStringList& texts) {
    Json list = Json::array();
    for (const QString& text : texts) list.push_back(toStd(text));
    return list;
}

}  // namespace

SyncNotifier::SyncNotifier(Collaborators collaborators, Options options)
    : StateNotifier(SyncState()), collaborators_(std::move(collaborators)), options_(std::move(options)),
      context_(std::make_unique<QObject>()) {
    // Checked in debug builds only. The remaining collaborators and options may be empty: they get
    // defaults below or are tested before use.
    Q_ASSERT(collaborators_.client && collaborators_.preferences && collaborators_.legacyDatabase &&
             collaborators_.coreExecutor && collaborators_.activeCoreDatabase && collaborators_.refreshSyncedScreens &&
             collaborators_.refreshProductScreens);
    if (!options_.clock) options_.clock = &SystemClock::instance();
    if (!options_.legacyPass) options_.legacyPass = runServicePass;
    if (!options_.checkSession) options_.checkSession = []() -> QCoro::Task<> { co_return; };
    if (!options_.startWhatsappFlush) options_.startWhatsappFlush = [] {};
    // A failed creation leaves legacy_ null and the object usable: later passes run the core
    // alone, or nothing when there is no core executor either.
    try {
        if (options_.createLegacyService) legacy_ = options_.createLegacyService();
    } catch (const std::exception& error) {
        TelemetryService::instance().logError(error, {}, QStringLiteral("SyncNotifier.initSync"), TelemetryLevel::warning);
    }
}

SyncNotifier::~SyncNotifier() = default;

// Later calls do nothing. The object must already be owned by a shared_ptr, since initAndSync
// calls shared_from_this.
void SyncNotifier::start() {
    if (isStarted_) return;
    isStarted_ = true;
    GuardedTaskRunner::start(context_.get(), initAndSync(), kTag, [](std::exception_ptr failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& error) {
            TelemetryService::instance().logError(error, {}, QStringLiteral("SyncNotifier.initSync"), TelemetryLevel::warning);
        } catch (...) {
        }
    });
}

QCoro::Task<> SyncNotifier::initAndSync() {
    // Keeps the object alive across the await, even if the last outside owner lets go meanwhile.
    const auto self = shared_from_this();
    refreshPendingCount();
    if (isDisposed()) co_return;
    co_await triggerSync();
    if (isDisposed()) co_return;
    // The periodic timer starts only once the first trigger has returned, whether it ran a pass or
    // was deferred.
    scheduleOutboxRetryIfNeeded();
}

void SyncNotifier::observeLifecycle(ApplicationResumeWatcher& watcher) {
    // Dropping the former connection first means a second call replaces the watcher instead of
    // doubling the resume triggers.
    QObject::disconnect(lifecycle_);
    lifecycle_ = QObject::connect(&watcher, &ApplicationResumeWatcher::resumed, context_.get(), [this] { handleAppResumed(); });
}

void SyncNotifier::handleAppResumed() { requestSync(); }

// Stops new triggers, but a pass already running goes on until it next tests isDisposed.
void SyncNotifier::dispose() {
    QObject::disconnect(lifecycle_);
    if (periodicTimer_) periodicTimer_->stop();
    if (heldTriggerTimer_) heldTriggerTimer_->stop();
    StateNotifier::dispose();
}

bool SyncNotifier::hasPeriodicTimer() const { return periodicTimer_ && periodicTimer_->isActive(); }

void SyncNotifier::scheduleOutboxRetryIfNeeded() {
    // An existing timer is kept, so repeated calls neither add a second one nor restart its
    // interval.
    if (periodicTimer_ || isDisposed() || isDisabled_) return;
    periodicTimer_ = new QTimer(context_.get());
    QObject::connect(periodicTimer_, &QTimer::timeout, context_.get(), [this] {
        if (!isDisposed()) requestSync();
    });
    periodicTimer_->start(options_.timings.periodicInterval);
}

// Starts a pass without waiting for it, for callers that cannot await, such as timer and signal
// handlers.
void SyncNotifier::requestSync() {
    if (isDisposed()) return;
    GuardedTaskRunner::start(context_.get(), triggerSync(), kTag);
}

std::shared_ptr<CoreNextSyncExecutor> SyncNotifier::coreExecutor() const { return collaborators_.coreExecutor(); }

// The order of the tests matters: holds on writing come first and lead to polling, then a missing
// backend ends the call, and only then is a busy notifier marked for a follow-up.
QCoro::Task<> SyncNotifier::triggerSync() {
    if (isDisposed() || isDisabled_) co_return;
    if (const std::shared_ptr<CutoffMaintenanceLock> lock = DatabaseManager::globalCutoffMaintenanceLock()) {
        const CutoffMaintenancePhase phase = lock->state().phase;
        if (phase != CutoffMaintenancePhase::idle) {
            // Held, not dropped: a change written just before the lock must not wait for the
            // periodic timer, nor be left unsent when the application closes first.
            qDebug().noquote() << "[SyncNotifier] Kesim/bakım kilidi aktif (" + cutoffMaintenancePhaseName(phase) +
                                      "). Senkronizasyon bekletiliyor.";
            deferUntilWritesOpen();
            co_return;
        }
    }
    if (CatalogImportWriteHold::isHeld()) {
        // A pass would write the outboxes the import holds.
        qDebug().noquote() << "[SyncNotifier] Katalog aktarımı sürüyor. Senkronizasyon bekletiliyor.";
        deferUntilWritesOpen();
        co_return;
    }
    // Fetched once, so the whole pass works with the same executor even if the accessor hands out
    // another one later.
    const std::shared_ptr<CoreNextSyncExecutor> core = coreExecutor();
    if (!legacy_ && !core) co_return;
    // Only a flag is set, not a count: three triggers during one pass lead to a single further
    // pass.
    if (isPassRunning_ || state().status == SyncStatus::syncing || holdCount_ > 0) {
        isFollowUpRequested_ = true;
        co_return;
    }
    isPassRunning_ = true;
    const auto self = shared_from_this();
    std::exception_ptr failure;
    // The exception is kept until finishPass has run. Otherwise isPassRunning_ would stay true and
    // each later trigger would merely set the follow-up flag.
    try {
        if (const std::shared_ptr<SyncV4Service> legacy = legacy_) {
            // With an invalidated session the pass is skipped, but finishPass still runs.
            if (!collaborators_.client->isSessionInvalidated()) co_await runStandardSyncPass(core, legacy);
        } else {
            co_await runCorePass(core, true);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    finishPass();
    if (failure) std::rethrow_exception(failure);
}

void SyncNotifier::deferUntilWritesOpen() {
    if (isDisposed() || isDisabled_) return;
    if (!heldTriggerTimer_) {
        // The import's hold is a flag its worker clears; there is no signal to wait on.
        heldTriggerTimer_ = new QTimer(context_.get());
        QObject::connect(heldTriggerTimer_, &QTimer::timeout, context_.get(), [this] {
            if (syncNotifierWritesHeld()) return;
            heldTriggerTimer_->stop();
            if (!isDisposed()) requestSync();
        });
    }
    // A timer already polling is left alone, so a stream of triggers cannot keep postponing the
    // next check.
    if (!heldTriggerTimer_->isActive()) heldTriggerTimer_->start(options_.timings.heldTriggerPoll);
}

void SyncNotifier::finishPass() {
    isPassRunning_ = false;
    // Under a hold the follow-up flag stays set, so the request is not lost.
    if (isDisposed() || !isFollowUpRequested_ || holdCount_ > 0) return;
    isFollowUpRequested_ = false;
    // However many triggers came meanwhile, one pass follows, on the next turn.
    std::weak_ptr<SyncNotifier> weak = weak_from_this();
    // Going through the event loop lets the finished pass unwind before the next begins, instead
    // of nesting one inside the other. The weak pointer keeps a queued follow-up from prolonging
    // the object's life.
    QTimer::singleShot(0, context_.get(), [weak] {
        if (const auto self = weak.lock()) self->requestSync();
    });
}

QCoro::Task<> SyncNotifier::runStandardSyncPass(std::shared_ptr<CoreNextSyncExecutor> core,
                                               std::shared_ptr<SyncV4Service> legacy) {
    // With a core executor only the core pass runs here; `legacy` is synced only when there is
    // none.
    update({.status = SyncStatus::syncing});
    std::exception_ptr failure;
    try {
        if (core) {
            co_await runCorePass(core, false);
        } else {
            co_await runLegacyPass(legacy);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // After disposal a caught failure is dropped: no report, no flush and no state change.
    if (isDisposed()) co_return;
    // Held back so that a failing report cannot skip the flush and the recount; it is thrown again
    // at the end.
    std::exception_ptr reportFailure;
    if (failure) {
        try {
            reportSyncPassFailure(failure, core != nullptr);
        } catch (...) {
            reportFailure = std::current_exception();
        }
    }
    // Every outcome, failures included, sends the WhatsApp queue on and recounts.
    options_.startWhatsappFlush();
    refreshPendingCount();
    if (reportFailure) std::rethrow_exception(reportFailure);
}

QCoro::Task<> SyncNotifier::runLegacyPass(std::shared_ptr<SyncV4Service> legacy) {
    collaborators_.legacyDatabase();
    // One id for the pass ties its partial-failure record to a report of an exception thrown later
    // in the same pass.
    passCorrelationId_ = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const SyncV4Result result = co_await options_.legacyPass(legacy);
    if (isDisposed()) co_return;
    co_await flushSmsOutbox();
    if (isDisposed()) co_return;
    // A pass that brought nothing in leaves the screens alone, even if it pushed changes.
    if (result.pulled > 0 || result.reconciled > 0) invalidateSyncProviders(result.touchedEntityTypes);
    co_await checkSessionOnline();
    if (isDisposed()) co_return;
    if (result.success()) {
        markSuccess(result.synced);
        co_return;
    }
    // A partial failure is returned by the service, not thrown, so it is logged and shown here and
    // runStandardSyncPass does not report it again.
    TelemetryService::instance().logStructured(
        QStringLiteral("sync_partial_failure"), TelemetryLevel::error,
        Json{{"errors", textList(result.errors)}, {"synced", result.synced}, {"failed", result.failed}},
        passCorrelationId_);
    // Only the first error reaches the state; the telemetry record above has them all. With an
    // empty list both texts read "Sync failed", since no row of humanizeSyncError matches it.
    const QString first = result.errors.isEmpty() ? QStringLiteral("Sync failed") : result.errors.front();
    update({.status = SyncStatus::error, .lastError = first, .userFriendlyError = humanizeSyncError(first)});
}

// Inline (no legacy service): no outbox flush, no session check, no recount.
QCoro::Task<> SyncNotifier::runCorePass(std::shared_ptr<CoreNextSyncExecutor> core, bool isInline) {
    // In the other case runStandardSyncPass has already published this state.
    if (isInline) update({.status = SyncStatus::syncing});
    try {
        // Pictures never fail a pass: the next one tries again.
        if (collaborators_.prepareCorePictures) {
            // Has its own try block so that an error here does not reach the outer handler, which
            // would end the pass before core->run().
            try {
                co_await collaborators_.prepareCorePictures();
            } catch (const std::exception& error) {
                qDebug().noquote() << "[SyncNotifier] Picture preparation skipped:" << error.what();
            }
            if (isDisposed()) co_return;
        }
        core_next::PullWorkerResult result = co_await core->run();
        if (isDisposed()) co_return;
        if (collaborators_.fetchCorePictures) {
            try {
                // A picture that arrives shows only once the catalogue's screens draw again.
                if (co_await collaborators_.fetchCorePictures() > 0) result.changedDomains.insert(QStringLiteral("product"));
            } catch (const std::exception& error) {
                qDebug().noquote() << "[SyncNotifier] Picture fetch skipped:" << error.what();
            }
            if (isDisposed()) co_return;
        }
        // Uses the same flag as triggers that arrive during a pass, so finishPass starts the extra
        // pass.
        if (result.needsFollowUpPush) isFollowUpRequested_ = true;
        // The emptiness test matters because invalidateSyncedProviders reads an empty set as all
        // kinds.
        if (!result.changedDomains.isEmpty()) invalidateSyncProviders(result.changedDomains);
        if (!isInline) {
            co_await flushSmsOutbox();
            if (isDisposed()) co_return;
            co_await checkSessionOnline();
            if (isDisposed()) co_return;
        }
        update({.parkedChanges = result.parkedChanges});
        markSuccess(result.appliedCount);
    } catch (...) {
        // In a standard pass the caller reports the failure and then flushes and recounts. An
        // inline pass has no such caller, so it reports for itself.
        if (!isInline) throw;
        if (isDisposed()) co_return;
        reportSyncPassFailure(std::current_exception(), true);
    }
}

// The count is the synced total of a legacy pass or the applied count of a core pass.
void SyncNotifier::markSuccess(int syncedCount) {
    update({.status = SyncStatus::success, .lastSyncedCount = syncedCount, .lastSyncAt = options_.clock->now(),
            .clearError = true});
}

QCoro::Task<> SyncNotifier::flushSmsOutbox() {
    // The outbox is a local of the coroutine, so it lives until the awaited flush ends. Errors are
    // not caught here and fail the pass, unlike those of the session check.
    SmsCloudOutbox outbox(collaborators_.client, collaborators_.preferences);
    co_await outbox.flush();
}

QCoro::Task<> SyncNotifier::checkSessionOnline() {
    // A failed check is logged as a warning and the pass carries on to its result.
    try {
        co_await options_.checkSession();
    } catch (const std::exception& error) {
        TelemetryService::instance().logError(error, {}, QStringLiteral("SyncNotifier.checkCurrentUserSessionOnline"),
                                              TelemetryLevel::warning);
    }
}

// Telemetry by kind, then the error state with its Turkish text; a failing report passes on.
void SyncNotifier::reportSyncPassFailure(std::exception_ptr failure, bool isCorePass) {
    try {
        // Rethrowing is the way to get the exception object back out of the pointer. Anything not
        // derived from std::exception goes on to the caller without a report.
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        const QString text = syncErrorText(error);
        // The hook may capture `this` because the reporter is a local and calls it before report
        // returns.
        SyncFailureReporter reporter(TelemetryService::instance(), [this](const QString& errorText,
                                                                          const std::optional<QString>& correlationId) {
            core_next::SyncConflictResolver::instance().reportSyncFailure(errorText, openActiveCoreDbOrNull(), correlationId);
        });
        reporter.report(error, {}, text, isCorePass, passCorrelationId_);
        update({.status = SyncStatus::error, .lastError = text, .userFriendlyError = humanizeSyncError(text)});
    }
}

void SyncNotifier::invalidateSyncProviders(const std::optional<QSet<QString>>& kinds) {
    // The callback can be asked after this object is gone, as the orders refresh ends later. A
    // weak pointer then yields false and does not prolong the object's life.
    std::weak_ptr<SyncNotifier> weak = weak_from_this();
    collaborators_.refreshSyncedScreens([weak] {
        const auto self = weak.lock();
        return self && !self->isDisposed();
    }, kinds);
}

// Prefers the active database if it is open, then opens the one at the override path. The result
// is null when neither exists, so the caller must accept a null database.
std::shared_ptr<CoreAppDatabase> SyncNotifier::openActiveCoreDbOrNull() const {
    if (std::shared_ptr<CoreAppDatabase> active = collaborators_.activeCoreDatabase(); active && active->isOpen()) return active;
    const std::optional<QString> path = CoreAppDatabase::coreDatabasePathOverride();
    if (path && !path->trimmed().isEmpty()) return CoreAppDatabase::open(*path);
    return nullptr;
}

}  // namespace korvala
