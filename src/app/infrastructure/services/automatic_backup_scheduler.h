#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>
#include <optional>

namespace korvala {

// Runs the automatic backup at start and every four hours; the backup itself keeps to one a
// day. A failed run is logged to telemetry and never reaches the event loop.
class AutomaticBackupScheduler final : public QObject {
public:
    static constexpr std::chrono::hours interval{4};

    // `runIfDue` is BackupService::runAutomaticBackupIfDue (or a test double).
    explicit AutomaticBackupScheduler(std::function<std::optional<QString>()> runIfDue, QObject* parent = nullptr);

    // Runs once now, then on every interval.
    void start();
    void stop();
    bool isActive() const { return timer_.isActive(); }
    // One run, as the timer makes it; true when a backup was written.
    bool runOnce() noexcept;

private:
    const std::function<std::optional<QString>()> runIfDue_;
    QTimer timer_;
};

}  // namespace korvala
