#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace korvala {

// Where the diagnostics' time limits come from; tests put a timer they fire by hand here.
class StepTimer {
public:
    virtual ~StepTimer() = default;
    // Calls `expired` once after `limit` unless `context` is gone first.
    virtual void schedule(QObject* context, std::chrono::milliseconds limit, std::function<void()> expired) = 0;
};

class QtStepTimer final : public StepTimer {
public:
    void schedule(QObject* context, std::chrono::milliseconds limit, std::function<void()> expired) override;
};

// One step of the start-up diagnostics. An empty body is a place another part of the
// application fills later; it is listed and skipped.
struct DiagnosticsStep {
    QString name;
    std::chrono::milliseconds timeLimit{0};
    std::function<QCoro::Task<>()> body;
    // Runs before the first route; a step that waits on the network or a device does not.
    bool isBeforeFirstRoute = true;
};

// What happened to each step, in order: "<name> started", "<name> done", "<name> failed:
// <error>", "<name> timed out", "<name> skipped", "first route".
using DiagnosticsLog = std::vector<QString>;

// Runs the steps one after another, each within its own limit. A step that throws or overruns
// is logged and the next one starts; an overrunning step keeps running on its own and its late
// end is ignored. `firstRoute` runs once every step before the first route has settled; the
// others then go on in the background. Everything stops when `context` is destroyed.
class StartupDiagnosticsRunner {
public:
    using Logger = std::function<void(const QString& line)>;

    StartupDiagnosticsRunner(QObject* context, std::vector<DiagnosticsStep> steps, StepTimer& timer,
                             Logger logger = {});

    void start(std::function<void()> firstRoute, std::function<void()> finished = {});

private:
    struct Run;
    static void runNext(const std::shared_ptr<Run>& run);
    static void settle(const std::shared_ptr<Run>& run, std::size_t index, const QString& outcome);
    static QCoro::Task<> drive(std::shared_ptr<Run> run, std::size_t index);

    QPointer<QObject> context_;
    std::vector<DiagnosticsStep> steps_;
    StepTimer& timer_;
    Logger logger_;
};

}  // namespace korvala
