/*
 * Drives the injected backup callback from a timer and from the start call, both through startRun
 * and tick into runOnce, where one flag admits a single run at a time and failures become
 * telemetry warnings while the scheduler lives.
 */
#include "infrastructure/services/automatic_backup_scheduler.h"

#include <QPointer>

#include "infrastructure/services/telemetry_service.h"
#include "platform/guarded_task_runner.h"

namespace korvala {

AutomaticBackupScheduler::AutomaticBackupScheduler(RunIfDue runIfDue, QObject* parent)
    : QObject(parent), runIfDue_(std::move(runIfDue)) {
    timer_.setInterval(std::chrono::duration_cast<std::chrono::milliseconds>(interval));
    connect(&timer_, &QTimer::timeout, this, [this] { startRun(); });
}

void AutomaticBackupScheduler::start() {
    timer_.start();
    startRun();
}

void AutomaticBackupScheduler::startRun() {
    GuardedTaskRunner::start(this, tick(), QStringLiteral("[AutomaticBackupScheduler]"));
}

QCoro::Task<> AutomaticBackupScheduler::tick() { co_await runOnce(); }

// A run already under way goes on to its end.
void AutomaticBackupScheduler::stop() { timer_.stop(); }

QCoro::Task<bool> AutomaticBackupScheduler::runOnce() {
    if (isRunning_) co_return false;
    // Set before the first co_await, so a tick arriving during the wait returns false at once.
    isRunning_ = true;
    const QPointer<QObject> alive(this);
    bool wrote = false;
    try {
        wrote = (co_await GuardedTaskRunner::guarded(this, runIfDue_())).has_value();
    } catch (const AppError& error) {
        if (!alive) throw;  // this scheduler is gone
        TelemetryService::instance().logError(error, QString(), QStringLiteral("automatic_backup"),
                                              TelemetryLevel::warning);
    } catch (const std::exception& error) {
        TelemetryService::instance().logError(error, QString(), QStringLiteral("automatic_backup"),
                                              TelemetryLevel::warning);
    }
    // Reached after a logged failure too; left set, it would make each later tick skip.
    isRunning_ = false;
    co_return wrote;
}

}  // namespace korvala
