#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>
#include <optional>

namespace korvala {

// Runs the automatic backup at start and every four hours; the backup itself keeps to one a
// day and copies on a worker thread, so the counter never waits for it. A failed run is logged
// to telemetry and never reaches the event loop; a tick while a run is going is skipped.
class AutomaticBackupScheduler final : public QObject {
public:
    static constexpr std::chrono::hours interval{4};
    using RunIfDue = std::function<QCoro::Task<std::optional<QString>>()>;

    // `runIfDue` is BackupService::runAutomaticBackupIfDueInBackground (or a test double).
    explicit AutomaticBackupScheduler(RunIfDue runIfDue, QObject* parent = nullptr);

    // Starts one run now, then one on every interval.
    void start();
    void stop();
    bool isActive() const { return timer_.isActive(); }
    bool isRunning() const { return isRunning_; }
    // One run, as the timer makes it; true when a backup was written. Never throws.
    QCoro::Task<bool> runOnce();

private:
    void startRun();
    QCoro::Task<> tick();

    const RunIfDue runIfDue_;
    QTimer timer_;
    bool isRunning_ = false;
};

}  // namespace korvala
