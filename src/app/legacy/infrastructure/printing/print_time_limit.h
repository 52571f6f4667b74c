#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <qcorotask.h>

#include "platform/signal_wait.h"

namespace korvala {

// Signals, on the thread that created it, that a watched task has ended.
class PrintTaskCompletion : public QObject {
    Q_OBJECT
signals:
    void finished();
};

namespace print_time_limit_detail {

template <typename T>
struct Outcome {
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
    PrintTaskCompletion completion;
};

template <typename T>
QCoro::Task<void> runInto(QCoro::Task<T> task, std::shared_ptr<Outcome<T>> outcome) {
    try {
        outcome->value.emplace(co_await std::move(task));
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->done = true;
    emit outcome->completion.finished();
}

}  // namespace print_time_limit_detail

// Awaits `task` for at most `limit`. Past the limit the answer is empty and the task keeps
// running to its end on its own; its result is dropped. The task's own error is rethrown.
// The task must own everything it touches: it may outlive the caller.
template <typename T>
QCoro::Task<std::optional<T>> awaitWithin(QCoro::Task<T> task, std::chrono::milliseconds limit) {
    using namespace print_time_limit_detail;
    auto outcome = std::make_shared<Outcome<T>>();
    runInto(std::move(task), outcome);
    if (!outcome->done) co_await awaitSignalWithin(&outcome->completion, limit, &PrintTaskCompletion::finished);
    if (!outcome->done) co_return std::nullopt;
    if (outcome->error) std::rethrow_exception(outcome->error);
    co_return std::move(outcome->value);
}

}  // namespace korvala
