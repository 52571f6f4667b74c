#pragma once

#include <QCoro/QCoroTask>
#include <QTest>
#include <exception>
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
};

template <class T>
QCoro::Task<> capture(QCoro::Task<T> task, Outcome<T>& outcome) {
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
}

}  // namespace run_task_detail

// Runs the event loop until the task ends and gives its value or rethrows its failure. QCoro's
// own waitFor never returns when the task throws after its first suspension.
template <class T>
T runTask(QCoro::Task<T> task, int timeoutMs = 30'000) {
    run_task_detail::Outcome<T> outcome;
    run_task_detail::capture(std::move(task), outcome);
    if (!QTest::qWaitFor([&] { return outcome.isDone; }, timeoutMs)) throw StateError(QStringLiteral("task_hung"));
    if (outcome.error) std::rethrow_exception(outcome.error);
    if constexpr (!std::is_void_v<T>) return std::move(*outcome.value);
}

}  // namespace korvala::testing
