#pragma once

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

#include "platform/errors.h"

namespace korvala {

// Every network, device and timer task runs through this helper, and so does any await whose
// owner may go away before the answer comes (a page, a notifier, a service).
//
// Contract: `guarded` binds a task to a context object. The caller co_awaits it; once the
// context is destroyed, or `timeLimit` (zero: none) has passed, the await ends at once with
// a StateError of code cancelled or timeout and the task's own result is dropped when it comes. So
// code after the await never runs for a dead owner, as long as no catch between there and the
// top touches the owner (let `cancelled` propagate). The task itself is not stopped: its body
// must end by itself. Never open a database transaction across the await, nor hold a
// reference parameter into the task: pass by value. Main thread only.
//
// `start` runs a task that nobody awaits (timer ticks, a flush started at creation) the same
// way; its failure goes to `onError` (or a debug line with `tag`) unless the context is gone.
class GuardedTaskRunner {
public:
    using ErrorHandler = std::function<void(std::exception_ptr)>;

    GuardedTaskRunner() = delete;

    template <typename T>
    static QCoro::Task<T> guarded(QObject* context, QCoro::Task<T> task,
                                  std::chrono::milliseconds timeLimit = std::chrono::milliseconds::zero());

    static void start(QObject* context, QCoro::Task<> task, const QString& tag, ErrorHandler onError = {},
                      std::chrono::milliseconds timeLimit = std::chrono::milliseconds::zero());

    // Guarded tasks whose body has not ended yet, cancelled or timed-out ones included: what an
    // orderly exit lets the event loop finish, since a body cut off there never frees its frame.
    static int bodiesRunning();

    // The errors the await ends with: StateErrors with the cancelled and the timeout code.
    static StateError cancelledError() { return StateError(AppErrorCode::cancelled, QStringLiteral("task_cancelled")); }
    static StateError timeoutError() { return StateError(AppErrorCode::timeout, QStringLiteral("task_time_limit")); }
};

namespace detail {

void noteBodyBegun();
void noteBodyEnded();

// Resumes a waiter once: when the posted call runs, or, when the event loop is gone and the call
// is dropped unrun (the application quitting), when the call is destroyed. The waiter then ends
// with its cancelled error instead of staying suspended for good.
class ResumeOnce {
public:
    explicit ResumeOnce(std::coroutine_handle<> handle) : handle_(handle) {}
    ResumeOnce(const ResumeOnce&) = delete;
    ResumeOnce& operator=(const ResumeOnce&) = delete;
    ~ResumeOnce() { now(); }
    void now() {
        if (auto handle = std::exchange(handle_, {})) handle.resume();
    }

private:
    std::coroutine_handle<> handle_;
};

// The first of: the task's end, the context's death, the time limit.
template <typename T>
struct GuardedRace {
    using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

    std::optional<Value> value;
    std::exception_ptr error;
    std::coroutine_handle<> waiter;
    bool isSettled = false;
    QMetaObject::Connection destroyedConnection;
    std::unique_ptr<QTimer> timer;
    std::shared_ptr<GuardedRace> self;

    // The task's own end resumes the waiter at once; the context's death and the time limit
    // resume it from the event loop, never inside the dying context's destructor or the timer.
    void settle(std::exception_ptr failure, std::optional<Value> result, bool resumeLater) {
        if (isSettled) return;
        isSettled = true;
        error = std::move(failure);
        value = std::move(result);
        QObject::disconnect(destroyedConnection);
        if (timer) timer->stop();
        auto handle = std::exchange(waiter, {});
        if (!handle) return;
        if (resumeLater) {
            QTimer::singleShot(0, QCoreApplication::instance(), [resume = std::make_shared<ResumeOnce>(handle)] { resume->now(); });
        } else {
            handle.resume();
        }
    }
};

// Takes a plain pointer: the race keeps itself alive (`self`) until the task has ended.
template <typename T>
QCoro::Task<> driveGuarded(GuardedRace<T>* race, QCoro::Task<T> task) {
    noteBodyBegun();
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            race->settle(nullptr, std::monostate{}, false);
        } else {
            race->settle(nullptr, co_await std::move(task), false);
        }
    } catch (...) {
        race->settle(std::current_exception(), std::nullopt, false);
    }
    noteBodyEnded();
    const auto released = std::move(race->self);
}

// Holds no reference: the awaiting frame keeps the race alive, and this compiler destroys an
// aggregate temporary of an await twice.
template <typename T>
struct GuardedAwaiter {
    GuardedRace<T>* race;
    bool await_ready() const noexcept { return race->isSettled; }
    void await_suspend(std::coroutine_handle<> handle) noexcept { race->waiter = handle; }
    T await_resume() {
        if (race->error) std::rethrow_exception(race->error);
        if constexpr (!std::is_void_v<T>) return std::move(*race->value);
    }
};

}  // namespace detail

template <typename T>
QCoro::Task<T> GuardedTaskRunner::guarded(QObject* context, QCoro::Task<T> task, std::chrono::milliseconds timeLimit) {
    if (!context) throw cancelledError();
    auto race = std::make_shared<detail::GuardedRace<T>>();
    race->destroyedConnection = QObject::connect(context, &QObject::destroyed, QCoreApplication::instance(), [race] {
        race->settle(std::make_exception_ptr(cancelledError()), std::nullopt, true);
    });
    if (timeLimit.count() > 0) {
        race->timer = std::make_unique<QTimer>();
        race->timer->setSingleShot(true);
        QObject::connect(race->timer.get(), &QTimer::timeout, race->timer.get(),
                         [weak = std::weak_ptr(race)] {
                             if (auto alive = weak.lock()) alive->settle(std::make_exception_ptr(timeoutError()), std::nullopt, true);
                         });
        race->timer->start(timeLimit);
    }
    race->self = race;
    // Not awaited on purpose: QCoro keeps a dropped task's frame alive until it ends.
    detail::driveGuarded<T>(race.get(), std::move(task));
    if constexpr (std::is_void_v<T>) {
        co_await detail::GuardedAwaiter<T>{race.get()};
    } else {
        co_return co_await detail::GuardedAwaiter<T>{race.get()};
    }
}

}  // namespace korvala
