#include "platform/guarded_task_runner.h"

#include <QDebug>
#include <QTimer>
#include <memory>

#include "platform/errors.h"

namespace korvala {

namespace {

struct RunState {
    QPointer<QObject> context;
    QString tag;
    GuardedTaskRunner::ErrorHandler onError;
    bool isSettled = false;
};

void report(RunState& state, std::exception_ptr error) {
    if (state.isSettled || state.context.isNull()) return;
    state.isSettled = true;
    if (state.onError) {
        state.onError(error);
        return;
    }
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& failure) {
        qDebug().noquote() << state.tag << "task failed:" << failure.what();
    } catch (...) {
        qDebug().noquote() << state.tag << "task failed";
    }
}

QCoro::Task<> drive(std::shared_ptr<RunState> state, QCoro::Task<> task) {
    try {
        co_await std::move(task);
        state->isSettled = true;
    } catch (...) {
        report(*state, std::current_exception());
    }
}

}  // namespace

void GuardedTaskRunner::start(QObject* context, QCoro::Task<> task, const QString& tag, ErrorHandler onError,
                              std::chrono::milliseconds timeLimit) {
    auto state = std::make_shared<RunState>(RunState{context, tag, std::move(onError)});
    if (timeLimit.count() > 0 && context != nullptr) {
        QTimer::singleShot(timeLimit, context, [state] {
            report(*state, std::make_exception_ptr(StateError(QStringLiteral("task_time_limit"))));
        });
    }
    // Not awaited on purpose: QCoro keeps a dropped task's frame alive until it ends.
    drive(std::move(state), std::move(task));
}

}  // namespace korvala
