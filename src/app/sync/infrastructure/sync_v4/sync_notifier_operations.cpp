/*
 * Counts unsent and unresolved rows, holds sync passes back, and runs the work that must not
 * overlap a pass: forgetting the pull cursors and the resets. The operations coordinate through
 * isPassRunning_, isDisabled_, holdCount_ and isFollowUpRequested_. Each destructive one first
 * awaits waitForActiveSync, then changes flags or data, and then publishes a fresh state. The
 * published counts come from the core or the legacy database, depending on coreExecutor(), while
 * unsentRowCount adds up both. Coroutines that wait keep a shared `self`, so the notifier outlives
 * their suspensions.
 */
#include <QDebug>
#include <QTimer>
#include <QCoro/QCoroTimer>

#include "core_next/infrastructure/database/core_app_database.h"
#include "core_next/infrastructure/sync/core_next_sync_executor.h"
#include "infrastructure/database/database_manager.h"
#include "infrastructure/database/db_executor_impl.h"
#include "infrastructure/migration/cutoff_maintenance_lock.h"
#include "infrastructure/services/telemetry_service.h"
#include "infrastructure/sync_v4/sync_error_classification.h"
#include "infrastructure/sync_v4/sync_notifier.h"
#include "infrastructure/sync_v4/sync_outbox_v4.h"
#include "platform/sqlite.h"

namespace korvala {

namespace {

using Steady = std::chrono::steady_clock;

// The query must name its column "count"; under another name the result would read as 0. An
// exception from the query passes through, so each caller decides whether an unreadable table
// matters.
int countOf(SqliteConnection& db, const QString& query) {
    const auto rows = DbExecutorImpl(db).rawQuery(query);
    return rows.empty() ? 0 : static_cast<int>(rows.front().int64Or(QStringLiteral("count"), 0));
}

void logWarning(const std::exception& error, const char* context) {
    TelemetryService::instance().logError(error, {}, QString::fromLatin1(context), TelemetryLevel::warning);
}

}  // namespace

void SyncNotifier::refreshPendingCount() {
    if (isDisposed()) return;
    int pending = 0;
    int unresolved = 0;
    try {
        if (coreExecutor()) {
            if (const std::shared_ptr<CoreAppDatabase> core = openActiveCoreDbOrNull()) {
                SqliteConnection& db = *core->targetDb();
                try {
                    pending = countOf(db, QStringLiteral("SELECT COUNT(*) AS count FROM sync_events WHERE sync_state IN "
                                                         "('PENDING', 'TRANSIENT_ERROR') OR sync_state IS NULL"));
                    unresolved = countOf(db, QStringLiteral("SELECT COUNT(*) AS count FROM sync_events WHERE sync_state IN "
                                                            "('CONFLICT', 'REJECTED', 'RESET_REVIEW', 'FAILED', 'UNKNOWN')"));
                } catch (const std::exception& error) {
                    qDebug().noquote() << "[SyncProvider] Vudu Divu conflict check warning: " + QString::fromUtf8(error.what());
                    unresolved = 0;
                }
            }
        } else {
            SqliteConnection& db = *collaborators_.legacyDatabase();
            DbExecutorImpl executor(db);
            pending = static_cast<int>(SyncOutboxV4::getPendingCount(executor));
            // A nested try, so that a failing conflict query zeroes only the conflict count and
            // the outbox count read just before is still published.
            try {
                unresolved = countOf(db, QStringLiteral("SELECT COUNT(*) AS count FROM sync_conflicts_v4 WHERE resolved_at IS NULL"));
            } catch (const std::exception& error) {
                qDebug().noquote() << "[SyncProvider] Legacy conflict check warning: " + QString::fromUtf8(error.what());
                unresolved = 0;
            }
        }
    } catch (const std::exception& error) {
        qDebug().noquote() << "[SyncNotifier] Pending count unavailable:" << error.what();
        // Leaves before update(), so the last published counts stay on screen instead of dropping
        // to 0.
        return;
    }
    if (isDisposed()) return;
    update({.pendingOutboxCount = pending, .unresolvedConflictCount = unresolved});
    scheduleOutboxRetryIfNeeded();
}

// With 3 unsent core events and 2 legacy outbox rows the answer is 5. There is no catch here,
// unlike in refreshPendingCount, because a swallowed error would make unsent rows look sent.
int SyncNotifier::unsentRowCount() const {
    int unsent = 0;
    if (const std::shared_ptr<CoreAppDatabase> core = openActiveCoreDbOrNull()) {
        unsent += countOf(*core->targetDb(), QStringLiteral("SELECT COUNT(*) AS count FROM sync_events WHERE sync_state IN "
                                                            "('PENDING', 'TRANSIENT_ERROR') OR sync_state IS NULL"));
    }
    if (const std::shared_ptr<SqliteConnection> legacy = collaborators_.legacyDatabase()) {
        DbExecutorImpl executor(*legacy);
        unsent += static_cast<int>(SyncOutboxV4::getPendingCount(executor));
    }
    return unsent;
}

QCoro::Task<> SyncNotifier::waitUntilSynced() {
    const auto self = shared_from_this();
    // Taken before triggerSync, so the time spent inside it counts too: if it takes 1 s of the
    // default 4 s, 3 s remain for polling. Running out of time does not throw; the method just
    // returns with the pass still running.
    const auto deadline = Steady::now() + options_.timings.waitUntilSyncedLimit;
    co_await triggerSync();
    while (!isDisposed() && isPassRunning_ && Steady::now() < deadline) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Steady::now());
        // The last sleep is cut to the time left, for example 20 ms instead of 50. A remainder
        // under 1 ms truncates to 0 and is raised to 1 ms, so the wait is never zero or negative.
        co_await QCoro::sleepFor(std::min(options_.timings.waitUntilSyncedPoll, std::max(left, std::chrono::milliseconds(1))));
    }
}

// A pass that stored its cursor after a reset or a forgotten cursor would undo it, so these
// wait for the running pass (the flag covers the turn before its state says syncing).
QCoro::Task<> SyncNotifier::waitForActiveSync() {
    const auto self = shared_from_this();
    const auto deadline = Steady::now() + options_.timings.activeSyncLimit;
    const auto isActive = [this] { return isPassRunning_ || state().status == SyncStatus::syncing; };
    while (isActive() && Steady::now() < deadline) co_await QCoro::sleepFor(options_.timings.activeSyncPoll);
    // The loop ends either because the pass is over or because time ran out, so the condition is
    // read again to tell the two apart.
    if (isActive()) throw StateError(kStillSyncingMessage);
}

QCoro::Task<std::shared_ptr<SyncPassHold>> SyncNotifier::holdPasses() {
    const auto self = shared_from_this();
    // Raised before the first suspension, so no pass can slip in during the wait. From the next
    // line on the count belongs to `hold`: if waitForActiveSync throws, unwinding destroys it and
    // releaseHold lowers the count again.
    ++holdCount_;
    auto hold = std::make_shared<SyncPassHold>(weak_from_this());
    co_await waitForActiveSync();
    co_return hold;
}

void SyncNotifier::releaseHold() {
    holdCount_ = std::max(0, holdCount_ - 1);
    // With two holds, the first release goes from 2 to 1 and stops here; the second reaches 0 and
    // may start the remembered pass. If a pass is running, the follow-up flag stays set rather
    // than being used up here.
    if (holdCount_ > 0 || isDisposed() || !isFollowUpRequested_ || isPassRunning_) return;
    isFollowUpRequested_ = false;
    std::weak_ptr<SyncNotifier> weak = weak_from_this();
    // Posted to the next event loop turn because this runs inside a destructor, where the owner
    // may still be unwinding. The weak pointer lets the notifier go away before the timer fires.
    QTimer::singleShot(0, context_.get(), [weak] {
        if (const auto self = weak.lock()) self->requestSync();
    });
}

SyncPassHold::~SyncPassHold() {
    // A hold may outlive its notifier; then the lock fails and there is no count left to lower.
    if (const auto notifier = notifier_.lock()) notifier->releaseHold();
}

QCoro::Task<> SyncNotifier::forceFullSync() {
    const auto self = shared_from_this();
    // Asked before the wait, so a refusal comes at once and not after up to activeSyncLimit.
    if (const std::shared_ptr<CutoffMaintenanceLock> lock = DatabaseManager::globalCutoffMaintenanceLock()) {
        if (lock->state().phase != CutoffMaintenancePhase::idle) lock->assertWritePermitted(QStringLiteral("SyncNotifier.forceFullSync"));
    }
    co_await waitForActiveSync();
    if (isDisposed()) co_return;
    // The two cursors are deleted in separate try blocks: a failure on one side is logged and
    // neither stops the other deletion nor the sync at the end.
    try {
        if (coreExecutor()) {
            if (const std::shared_ptr<CoreAppDatabase> core = openActiveCoreDbOrNull())
                DbExecutorImpl(*core->targetDb()).rawDelete(QStringLiteral("DELETE FROM app_settings WHERE key = 'sync_pull_cursor'"));
        }
    } catch (const std::exception& error) {
        logWarning(error, "SyncNotifier.forceFullSync");
    }
    try {
        SqliteConnection& db = *collaborators_.legacyDatabase();
        DatabaseManager::retryOnLock(
            [&db] { DbExecutorImpl(db).rawDelete(QStringLiteral("DELETE FROM sync_cursor_v4 WHERE key = 'global'")); });
    } catch (const std::exception& error) {
        logWarning(error, "SyncNotifier.forceFullSync");
    }
    setState(SyncState());
    co_await triggerSync();
}

QCoro::Task<> SyncNotifier::prepareForFactoryReset() {
    const auto self = shared_from_this();
    co_await waitForActiveSync();
    // Set only after the wait, so a time-out throws with syncing still enabled and the timers
    // untouched.
    isDisabled_ = true;
    isFollowUpRequested_ = false;
    if (periodicTimer_) {
        periodicTimer_->stop();
        periodicTimer_->deleteLater();
        periodicTimer_ = nullptr;
    }
    if (heldTriggerTimer_) heldTriggerTimer_->stop();
    // Without the service a later runReset ends with kNotReadyMessage.
    legacy_.reset();
    setState(SyncState());
}

QCoro::Task<> SyncNotifier::resetOperationalData() { return runReset(true); }

QCoro::Task<> SyncNotifier::resetProductCatalog() { return runReset(false); }

QCoro::Task<> SyncNotifier::runReset(bool isOperational) {
    const auto self = shared_from_this();
    co_await waitForActiveSync();
    // A local copy keeps the service alive across the awaits below, even if legacy_ is reset
    // meanwhile.
    const std::shared_ptr<SyncV4Service> legacy = legacy_;
    if (!legacy) throw StateError(kNotReadyMessage);
    // Read once, so the write lock check, the flag given to the service and the follow-up run all
    // agree on the engine, even if the routing changes during the request.
    const std::shared_ptr<CoreNextSyncExecutor> core = coreExecutor();
    // Clearing here: refused during maintenance or a backup before the server is asked.
    if (!core) DatabaseManager::waitForWriteLock(QStringLiteral("SyncNotifier.reset"));
    // Raised only after the checks above that can throw, so a refusal cannot leave syncing
    // disabled.
    isDisabled_ = true;
    update({.status = SyncStatus::syncing, .clearError = true});
    std::exception_ptr failure;
    try {
        if (isOperational) {
            co_await legacy->resetOperationalData(!core);
        } else {
            co_await legacy->resetProductCatalog(!core);
        }
        if (core) co_await core->run();
    } catch (...) {
        // Stored rather than handled here, so isDisabled_ is lowered on success and failure alike
        // before the outcome is published.
        failure = std::current_exception();
    }
    isDisabled_ = false;
    // Once disposed, the outcome is dropped, including a stored failure: the caller sees a normal
    // return.
    if (isDisposed()) co_return;
    if (!failure) {
        if (isOperational) {
            invalidateSyncProviders(std::nullopt);
        } else {
            collaborators_.refreshProductScreens();
        }
        markSuccess(0);
        co_return;
    }
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        const QString text = syncErrorText(error);
        update({.status = SyncStatus::error, .lastError = text, .userFriendlyError = humanizeSyncError(text)});
    } catch (...) {
    }
    // The state already carries the readable text; the caller still gets the original exception.
    std::rethrow_exception(failure);
}

}  // namespace korvala
