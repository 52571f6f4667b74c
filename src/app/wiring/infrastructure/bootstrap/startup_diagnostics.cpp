/*
 * Drives a list of start-up steps one at a time over a shared Run, whose `current` index is the
 * only record of progress. runNext() arms a step's limit and starts drive(); the step's end and
 * its limit both report to settle(), which moves the index once and calls runNext() again. Each
 * pass also checks whether the first route is due. Callbacks hold the Run by shared pointer, so a
 * run goes on without the runner that started it.
 */
#include "infrastructure/bootstrap/startup_diagnostics.h"

#include <QDebug>
#include <QTimer>

#include "infrastructure/bootstrap/error_boundary.h"

namespace korvala {

void QtStepTimer::schedule(QObject* context, std::chrono::milliseconds limit, std::function<void()> expired) {
    // Qt drops the shot when `context` is destroyed first, which keeps the promise made in
    // StepTimer.
    QTimer::singleShot(limit, context, std::move(expired));
}

struct StartupDiagnosticsRunner::Run {
    QPointer<QObject> context;
    std::vector<DiagnosticsStep> steps;
    StepTimer* timer = nullptr;
    Logger logger;
    std::function<void()> firstRoute;
    std::function<void()> finished;
    std::size_t current = 0;
    bool isRouted = false;

    void log(const QString& line) const {
        qDebug().noquote() << "[StartupDiagnostics]" << line;
        if (logger) logger(line);
    }
    void routeIfDue() {
        if (isRouted) return;
        // Looks at all the steps left, not just the next one: with flags true, false, true the
        // route waits until `current` is 3. An empty list routes at once.
        for (std::size_t index = current; index < steps.size(); ++index) {
            if (steps[index].isBeforeFirstRoute) return;
        }
        // Set before the callback runs, so a nested call cannot route twice.
        isRouted = true;
        log(QStringLiteral("first route"));
        if (firstRoute) ErrorBoundary::guard(QStringLiteral("startup_first_route"), firstRoute);
    }
};

StartupDiagnosticsRunner::StartupDiagnosticsRunner(QObject* context, std::vector<DiagnosticsStep> steps,
                                                   StepTimer& timer, Logger logger)
    : context_(context), steps_(std::move(steps)), timer_(timer), logger_(std::move(logger)) {}

void StartupDiagnosticsRunner::start(std::function<void()> firstRoute, std::function<void()> finished) {
    auto run = std::make_shared<Run>();
    run->context = context_;
    run->steps = steps_;
    // Borrowed: the timer must outlive the run.
    run->timer = &timer_;
    run->logger = logger_;
    run->firstRoute = std::move(firstRoute);
    run->finished = std::move(finished);
    runNext(run);
}

void StartupDiagnosticsRunner::runNext(const std::shared_ptr<Run>& run) {
    while (run->current < run->steps.size()) {
        if (run->context.isNull()) return;
        run->routeIfDue();
        const std::size_t index = run->current;
        const DiagnosticsStep& step = run->steps[index];
        if (!step.body) {
            run->log(step.name + QStringLiteral(" skipped"));
            ++run->current;
            continue;
        }
        run->log(step.name + QStringLiteral(" started"));
        // A limit of zero means the step may take as long as it needs.
        if (step.timeLimit.count() > 0) {
            run->timer->schedule(run->context, step.timeLimit, [run, index] {
                settle(run, index, run->steps[index].name + QStringLiteral(" timed out"));
            });
        }
        // Not awaited: QCoro keeps the frame alive until the step ends, and settle() ignores
        // an end that comes after the limit.
        drive(run, index);
        // The loop must not go on here: settle() calls runNext() again, even before drive()
        // returns when the step never waits.
        return;
    }
    if (run->context.isNull()) return;
    run->routeIfDue();
    if (run->finished) ErrorBoundary::guard(QStringLiteral("startup_diagnostics_finished"), run->finished);
    // An overrun step still holds the run in its frame; this frees what the callback captured
    // without waiting for it.
    run->finished = nullptr;
}

void StartupDiagnosticsRunner::settle(const std::shared_ptr<Run>& run, std::size_t index, const QString& outcome) {
    // With step 0 timed out, `current` is 1, so its late end with index 0 stops here.
    if (run->context.isNull() || run->current != index) return;
    run->log(outcome);
    ++run->current;
    runNext(run);
}

QCoro::Task<> StartupDiagnosticsRunner::drive(std::shared_ptr<Run> run, std::size_t index) {
    QString outcome = run->steps[index].name + QStringLiteral(" done");
    try {
        co_await run->steps[index].body();
    } catch (...) {
        outcome = run->steps[index].name + QStringLiteral(" failed: ") + ErrorBoundary::errorText(std::current_exception());
    }
    // Outside the handler, since this call may start the following steps.
    settle(run, index, outcome);
}

}  // namespace korvala

