#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <chrono>
#include <exception>
#include <functional>

namespace korvala {

// Runs a task that no caller awaits (timer ticks, a flush started at creation).
//
// Contract: the task starts at once. Its failure goes to `onError` (or a debug line with
// `tag` when none is given); once `context` is destroyed neither is called. After
// `timeLimit` (zero: none) `onError` gets a StateError("task_time_limit") and a later end of
// the task is ignored; the task itself cannot be cancelled, so its body must stop on its own
// once its owner is gone. Main thread only.
class GuardedTaskRunner {
public:
    using ErrorHandler = std::function<void(std::exception_ptr)>;

    GuardedTaskRunner() = delete;

    static void start(QObject* context, QCoro::Task<> task, const QString& tag, ErrorHandler onError = {},
                      std::chrono::milliseconds timeLimit = std::chrono::milliseconds::zero());
};

}  // namespace korvala
