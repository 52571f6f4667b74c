/*
 * Helpers for adapter tests that need the Qt event loop to run while they wait. The log turns an
 * adapter's signals into one ordered list of strings, and connectAndWait turns the connect
 * coroutine into a plain call with a result. Create the log before connecting, because it hears
 * only what is emitted after its construction.
 */
#pragma once

#include <QStringList>
#include <QTest>
#include <memory>
#include <optional>

#include "domain/hardware/scale_adapter.h"

namespace korvala::testing {

// Every event of an adapter's channels, in the order heard.
class ScaleEventLog {
public:
    explicit ScaleEventLog(IScaleAdapter& adapter) {
        QObject::connect(&adapter, &IScaleAdapter::rawFrameReceived, &context_,
                         [this](const QString& line) { events_.append(QStringLiteral("frame %1 '%2'").arg(frames_++).arg(line)); });
        QObject::connect(&adapter, &IScaleAdapter::readingReceived, &context_, [this](const ScaleReading& reading) {
            events_.append(QStringLiteral("reading #%1 %2 g%3%4")
                               .arg(reading.sequence)
                               .arg(reading.grams)
                               .arg(reading.stable ? "" : " unstable")
                               .arg(reading.overload ? " overload" : ""));
        });
        QObject::connect(&adapter, &IScaleAdapter::readFailed, &context_,
                         [this](const HardwareFailure& failure) { events_.append(failure.text()); });
        QObject::connect(&adapter, &IScaleAdapter::channelsClosed, &context_, [this] { events_.append(QStringLiteral("end")); });
    }

    const QStringList& events() const { return events_; }
    bool waitFor(qsizetype count, int timeoutMs = 60000) {
        return QTest::qWaitFor([&] { return events_.size() >= count; }, timeoutMs);
    }
    bool waitForEvent(const QString& event, int timeoutMs = 60000) {
        return QTest::qWaitFor([&] { return events_.contains(event); }, timeoutMs);
    }

private:
    // Receiver for all the connections: Qt drops them when it is destroyed, so an adapter that
    // outlives the log does not call into it.
    QObject context_;
    QStringList events_;
    int frames_ = 0;
};

// Runs connect to its end; the failure, if any. (QCoro::waitFor never returns from a task that
// throws after it first suspended.)
inline std::optional<HardwareFailure> connectAndWait(IScaleAdapter& adapter, int timeoutMs = 60000) {
    struct Outcome {
        bool isDone = false;
        std::optional<HardwareFailure> failure;
    };
    // Shared with the coroutine, because after a timeout this function returns while the coroutine
    // may still write its result.
    auto outcome = std::make_shared<Outcome>();
    // Captures nothing and takes parameters instead: those are copied into the coroutine frame,
    // while captures would stay in the lambda object.
    auto run = [](IScaleAdapter* target, std::shared_ptr<Outcome> result) -> QCoro::Task<> {
        try {
            co_await target->connect();
        } catch (const HardwareFailure& failure) {
            result->failure = failure;
        }
        // Reached on success and on HardwareFailure; another exception type skips it, and the
        // caller then gets TEST_TIMEOUT.
        result->isDone = true;
    };
    QCoro::Task<> task = run(&adapter, outcome);
    if (!QTest::qWaitFor([&] { return outcome->isDone; }, timeoutMs)) {
        return HardwareFailure(QStringLiteral("TEST_TIMEOUT"), QStringLiteral("connect did not end"));
    }
    return outcome->failure;
}

}  // namespace korvala::testing
