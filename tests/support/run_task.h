#pragma once

#include <QCoro/QCoroTask>
#include <QEventLoop>
#include <QTimer>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>

#include "platform/errors.h"

namespace korvala::testing {

namespace run_task_detail {

template <class T>
struct Outcome {
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value{};
    std::exception_ptr error;
    bool isDone = false;
    QEventLoop* loop = nullptr;
};

// The outcome is shared: a task that outlives its wait must not write to a dead frame.
template <class T>
QCoro::Task<> capture(QCoro::Task<T> task, std::shared_ptr<Outcome<T>> shared) {
    Outcome<T>& outcome = *shared;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
        } else {
            outcome.value = co_await std::move(task);
        }
    } catch (...) {
        outcome.error = std::current_exception();
    }
    outcome.isDone = true;
    if (outcome.loop) outcome.loop->quit();
}

}  // namespace run_task_detail

// Runs the event loop until the task ends and gives its value or rethrows its failure. QCoro's
// own waitFor never returns when the task throws after its first suspension.
template <class T>
T runTask(QCoro::Task<T> task, int timeoutMs = 120'000) {
    const auto shared = std::make_shared<run_task_detail::Outcome<T>>();
    run_task_detail::Outcome<T>& outcome = *shared;
    QEventLoop loop;
    outcome.loop = &loop;
    run_task_detail::capture(std::move(task), shared);
    if (!outcome.isDone) {
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    outcome.loop = nullptr;
    if (!outcome.isDone) throw StateError(QStringLiteral("task_hung"));
    if (outcome.error) std::rethrow_exception(outcome.error);
    if constexpr (!std::is_void_v<T>) return std::move(*outcome.value);
}

}  // namespace korvala::testing
