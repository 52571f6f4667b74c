#pragma once

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <coroutine>
#include <memory>
#include <utility>

#include "platform/guarded_task_runner.h"

namespace korvala {

namespace signal_wait_detail {

// The signal's call and the limit's both go to `context`: once the race is gone, so are they
// and anything of theirs still queued. A timed signal await of QCoro's own leaves its queued call
// behind when the limit wins, and that call then runs on the freed awaiter.
struct SignalRace {
    QObject context;
    std::coroutine_handle<> waiter;
    bool isSettled = false;
    bool hasFired = false;

    // Never resumes inside the sender's emission or the limit's timer: the waiter may destroy
    // either.
    void settle(bool fired) {
        if (isSettled) return;
        isSettled = true;
        hasFired = fired;
        auto handle = std::exchange(waiter, {});
        if (!handle) return;
        QTimer::singleShot(0, QCoreApplication::instance(),
                           [resume = std::make_shared<detail::ResumeOnce>(handle)] { resume->now(); });
    }
};

// Holds no reference: see the guarded helper's awaiter.
struct SignalAwaiter {
    SignalRace* race;
    bool await_ready() const noexcept { return race->isSettled; }
    void await_suspend(std::coroutine_handle<> handle) noexcept { race->waiter = handle; }
    bool await_resume() const noexcept { return race->hasFired; }
};

}  // namespace signal_wait_detail

// Waits for the first of the `awaited` signals from `sender`, for at most `limit` (zero: no
// limit): true when one came, false when the limit passed or the sender went away. Main thread only.
template <typename Sender, typename... Signals>
QCoro::Task<bool> awaitSignalWithin(Sender* sender, std::chrono::milliseconds limit, Signals... awaited) {
    if (!sender) co_return false;
    auto race = std::make_shared<signal_wait_detail::SignalRace>();
    const std::weak_ptr<signal_wait_detail::SignalRace> weak = race;
    const auto settleWith = [weak](bool fired) {
        return [weak, fired] {
            if (const auto alive = weak.lock()) alive->settle(fired);
        };
    };
    (QObject::connect(sender, awaited, &race->context, settleWith(true)), ...);
    QObject::connect(sender, &QObject::destroyed, &race->context, settleWith(false));
    if (limit.count() > 0) QTimer::singleShot(limit, &race->context, settleWith(false));
    co_return co_await signal_wait_detail::SignalAwaiter{race.get()};
}

}  // namespace korvala
