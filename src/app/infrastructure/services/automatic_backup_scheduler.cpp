/*
 * Calls the given backup function at start and on each timer tick, and turns its exceptions into
 * telemetry warnings.
 */
#include "infrastructure/services/automatic_backup_scheduler.h"

#include "infrastructure/services/telemetry_service.h"

namespace korvala {

AutomaticBackupScheduler::AutomaticBackupScheduler(std::function<std::optional<QString>()> runIfDue, QObject* parent)
    : QObject(parent), runIfDue_(std::move(runIfDue)) {
    timer_.setInterval(std::chrono::duration_cast<std::chrono::milliseconds>(interval));
    connect(&timer_, &QTimer::timeout, this, [this] { runOnce(); });
}

void AutomaticBackupScheduler::start() {
    // The first run finishes inside this call, so the timer's first interval counts from its end.
    runOnce();
    timer_.start();
}

void AutomaticBackupScheduler::stop() { timer_.stop(); }

// False means either that runIfDue_ returned no value or that it threw. As the method is noexcept,
// an exception leaving it would end the process, hence the second catch for types outside
// std::exception.
bool AutomaticBackupScheduler::runOnce() noexcept {
    try {
        return runIfDue_().has_value();
    } catch (const std::exception& error) {
        TelemetryService::instance().logError(error, QString(), QStringLiteral("automatic_backup"),
                                              TelemetryLevel::warning);
    } catch (...) {
        TelemetryService::instance().logError(QStringLiteral("unknown"), QStringLiteral("automatic backup failed"),
                                              QString(), QStringLiteral("automatic_backup"), TelemetryLevel::warning);
    }
    return false;
}

}  // namespace korvala
