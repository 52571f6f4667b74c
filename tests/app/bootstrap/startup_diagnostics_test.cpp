/*
 * Drives the startup diagnostics runner through its steps without real waiting and compares the
 * exact order of its log lines. The runner takes a list of steps, a timer for their limits and a
 * log callback; the steps here end at once, throw, have no body or wait on a gate. Limits run out
 * only through fireNext, and a gated step moves on only while events are processed, so the tests
 * spin before they compare.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>
#include <QTimer>

#include <QCoro/QCoroTimer>

#include "infrastructure/bootstrap/startup_diagnostics.h"
#include "platform/errors.h"

namespace korvala::testing {
namespace {

using std::chrono::milliseconds;

// Limits fire only when the test says so.
class ManualStepTimer final : public StepTimer {
public:
    // Keeps the callback with its limit instead of starting a clock; entries stay until a test
    // removes them, even when their step has ended.
    void schedule(QObject*, milliseconds limit, std::function<void()> expired) override {
        pending.push_back({limit, std::move(expired)});
    }
    void fireNext() {
        ASSERT_FALSE(pending.empty());
        // Taken out before it runs, because the callback may start the next step, whose schedule
        // call appends to this same vector.
        auto next = std::move(pending.front());
        pending.erase(pending.begin());
        next.second();
    }
    std::vector<std::pair<milliseconds, std::function<void()>>> pending;
};

// A step that waits until the test releases it (or forever).
struct Gate {
    std::shared_ptr<QTimer> timer = [] {
        auto made = std::make_shared<QTimer>();
        made->setSingleShot(true);
        made->start(std::chrono::hours(24));
        return made;
    }();
    // The local copy lives in the coroutine frame and keeps the timer alive even if the Gate goes
    // away while the step still waits.
    QCoro::Task<> wait() const {
        auto held = timer;
        co_await qCoro(held.get()).waitForTimeout();
    }
    // Restarting with zero fires the timer at the next event processing, so the waiter resumes in
    // spin and not inside this call.
    void release() const { timer->start(0); }
};

QCoro::Task<> finishAt(DiagnosticsLog& log, QString line) {
    log.push_back(line);
    co_return;
}

class StartupDiagnosticsTest : public ::testing::Test {
protected:
    void run(std::vector<DiagnosticsStep> steps) {
        runner_ = std::make_unique<StartupDiagnosticsRunner>(&context_, std::move(steps), timer_,
                                                             [this](const QString& line) { log_.push_back(line); });
        runner_->start([this] { log_.push_back("route"); }, [this] { log_.push_back("finished"); });
    }
    void spin() {
        for (int round = 0; round < 5; ++round) QCoreApplication::processEvents();
    }

    QObject context_;
    ManualStepTimer timer_;
    DiagnosticsLog log_;
    std::unique_ptr<StartupDiagnosticsRunner> runner_;
};

TEST_F(StartupDiagnosticsTest, AHungStepIsCutAtItsLimitAThrowingOneIsLoggedAndTheNextRuns) {
    Gate hung;
    DiagnosticsLog body;
    // The third step is a plain lambda, not a coroutine, so its throw comes out of the call
    // itself, before any task exists. The fourth has no body and is expected to be logged as
    // skipped.
    run({{"integrityCheck", milliseconds(15000), [&] { return finishAt(body, "integrity"); }},
         {"hardwareDevices", milliseconds(3000), [&] { return hung.wait(); }},
         {"printRuntime", milliseconds(4000), []() -> QCoro::Task<> { throw StateError("yazıcı yok"); }},
         {"warmUp", milliseconds(0), {}}});
    spin();
    // The hung step waits for its limit; nothing after it has started.
    EXPECT_EQ(log_, (DiagnosticsLog{"integrityCheck started", "integrityCheck done", "hardwareDevices started"}));
    // Index 0 still holds the 15000 of the finished step, index 1 the 3000 of the running one.
    ASSERT_EQ(timer_.pending.size(), 2u);
    EXPECT_EQ(timer_.pending[1].first, milliseconds(3000));
    timer_.pending.erase(timer_.pending.begin());  // the finished step's limit
    timer_.fireNext();
    spin();
    EXPECT_EQ(log_, (DiagnosticsLog{"integrityCheck started", "integrityCheck done", "hardwareDevices started",
                                    "hardwareDevices timed out", "printRuntime started",
                                    "printRuntime failed: yazıcı yok", "warmUp skipped", "first route", "route",
                                    "finished"}));
    // Its late end changes nothing.
    hung.release();
    spin();
    EXPECT_EQ(log_.back(), "finished");
    EXPECT_EQ(body, DiagnosticsLog{"integrity"});
}

TEST_F(StartupDiagnosticsTest, TheFirstRouteWaitsOnlyForTheLocalSteps) {
    Gate background;
    // The trailing false takes a step out of what the first route waits for. Steps write to log_
    // itself, so their own lines appear between the runner's.
    run({{"integrityCheck", milliseconds(0), [&] { return finishAt(log_, "checked"); }},
         {"crashRecovery", milliseconds(0), [&] { return finishAt(log_, "recovered"); }},
         {"remoteConfiguration", milliseconds(3000), [&] { return background.wait(); }, false},
         {"warmUp", milliseconds(0), [&] { return finishAt(log_, "warm"); }, false}});
    spin();
    EXPECT_EQ(log_, (DiagnosticsLog{"integrityCheck started", "checked", "integrityCheck done", "crashRecovery started",
                                    "recovered", "crashRecovery done", "first route", "route",
                                    "remoteConfiguration started"}));
    background.release();
    spin();
    EXPECT_EQ(std::vector<QString>(log_.end() - 5, log_.end()),
              (DiagnosticsLog{"remoteConfiguration done", "warmUp started", "warm", "warmUp done", "finished"}));
}

TEST_F(StartupDiagnosticsTest, NothingRunsOnceTheContextIsGone) {
    auto context = std::make_unique<QObject>();
    Gate gate;
    DiagnosticsLog log;
    StartupDiagnosticsRunner runner(context.get(),
                                    {{"a", milliseconds(0), [&] { return gate.wait(); }},
                                     {"b", milliseconds(0), [&] { return finishAt(log, "b ran"); }}},
                                    timer_, [&](const QString& line) { log.push_back(line); });
    // The context goes before any event is processed, so the expected "a started" must come from
    // within start; releasing the gate afterwards must neither log the end of a nor start b.
    runner.start({});
    context.reset();
    gate.release();
    spin();
    EXPECT_EQ(log, DiagnosticsLog{"a started"});
}

}  // namespace
}  // namespace korvala::testing
