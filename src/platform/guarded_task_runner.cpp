#include "platform/guarded_task_runner.h"

#include <QDebug>

namespace korvala {

namespace {

// Main thread only, as every guarded task is.
int runningBodies = 0;

QCoro::Task<> runGuarded(QPointer<QObject> context, QCoro::Task<> task, QString tag, GuardedTaskRunner::ErrorHandler onError,
                         std::chrono::milliseconds timeLimit) {
    try {
        co_await GuardedTaskRunner::guarded(context.data(), std::move(task), timeLimit);
    } catch (...) {
        if (context.isNull()) co_return;  // the owner went away: nobody is left to tell
        if (onError) {
            onError(std::current_exception());
            co_return;
        }
        try {
            throw;
        } catch (const std::exception& failure) {
            qDebug().noquote() << tag << "task failed:" << failure.what();
        } catch (...) {
            qDebug().noquote() << tag << "task failed";
        }
    }
}

}  // namespace

namespace detail {
void noteBodyBegun() { ++runningBodies; }
void noteBodyEnded() { --runningBodies; }
}  // namespace detail

int GuardedTaskRunner::bodiesRunning() { return runningBodies; }

void GuardedTaskRunner::start(QObject* context, QCoro::Task<> task, const QString& tag, ErrorHandler onError,
                              std::chrono::milliseconds timeLimit) {
    if (!context) return;
    // Not awaited on purpose: QCoro keeps a dropped task's frame alive until it ends.
    runGuarded(QPointer<QObject>(context), std::move(task), tag, std::move(onError), timeLimit);
}

}  // namespace korvala
