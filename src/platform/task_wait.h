#pragma once

#include <QCoro/QCoroTask>
#include <QEventLoop>
#include <QObject>
#include <chrono>
#include <exception>
#include <memory>
#include <optional>

#include "platform/guarded_task_runner.h"

namespace korvala {

namespace task_wait_detail {

template <class T>
struct Outcome {
    std::optional<T> value;
    std::exception_ptr error;
    bool isDone = false;
    QEventLoop* loop = nullptr;
};

// The outcome is shared: a task given up on must not write to the waiter's frame.
template <class T>
QCoro::Task<> capture(QCoro::Task<T> task, std::shared_ptr<Outcome<T>> shared) {
    try {
        shared->value = co_await std::move(task);
    } catch (...) {
        shared->error = std::current_exception();
    }
    shared->isDone = true;
    if (shared->loop) shared->loop->quit();
}

}  // namespace task_wait_detail

// For the synchronous pre-app start only: runs a local event loop until `task` ends or
// `timeLimit` passes (then throws the guarded helper's timeout error). Never call it inside a
// database transaction or from a slot that a transaction body could reach.
template <class T>
T waitForTask(QCoro::Task<T> task, std::chrono::milliseconds timeLimit) {
    QObject context;
    auto shared = std::make_shared<task_wait_detail::Outcome<T>>();
    QEventLoop loop;
    shared->loop = &loop;
    QCoro::Task<T> raced = GuardedTaskRunner::guarded(&context, std::move(task), timeLimit);
    task_wait_detail::capture(std::move(raced), shared);
    if (!shared->isDone) loop.exec();
    shared->loop = nullptr;
    if (shared->error) std::rethrow_exception(shared->error);
    return std::move(*shared->value);
}

}  // namespace korvala
