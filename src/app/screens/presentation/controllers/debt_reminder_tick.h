#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "domain/models/settings.h"

namespace korvala {

class DebtReminderRunLog;
class DebtReminderService;

// Runs the automatic debt reminder check at start and every 900 s, one at a time: a tick while
// a check runs is skipped. Before a check it records why none runs (settings unreadable,
// switched off, nobody signed in). Main thread; ticks stop with the object.
class DebtReminderTick final : public QObject {
public:
    static constexpr std::chrono::seconds kInterval{900};

    struct Collaborators {
        // The shop's settings now; throws when they cannot be read.
        std::function<Settings()> settings;
        std::function<bool()> isSignedIn;
        std::function<std::shared_ptr<DebtReminderService>()> service;
        // Stores the record with only the last run replaced; false when the save failed.
        std::function<QCoro::Task<bool>(std::optional<Timestamp> lastRun)> storeLastRun;
        std::shared_ptr<DebtReminderRunLog> runLog;
    };

    explicit DebtReminderTick(Collaborators collaborators, QObject* parent = nullptr);

    // The first check now, then one every interval.
    void start();
    void stop() { timer_.stop(); }
    bool isActive() const { return timer_.isActive(); }
    bool isRunning() const { return isRunning_; }
    // One check, unless one is running (then nothing).
    QCoro::Task<> tick();

private:
    const Collaborators c_;
    QTimer timer_;
    bool isRunning_ = false;
};

}  // namespace korvala
