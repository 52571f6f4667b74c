#pragma once

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QFuture>
#include <QPromise>
#include <QThread>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace korvala {

// Runs `work` on a thread of its own and resumes the awaiting coroutine on its own thread with
// the result or the thrown error. `work` gets copies of its input and touches no shared state;
// a database it needs it opens itself. The thread ends with the work, awaited or not.
template <typename T>
QCoro::Task<T> runOnWorkerThread(std::function<T()> work) {
    // The result is moved across, never copied: a future's result store would hand the
    // awaiting thread a copy and free the original there too.
    struct Outcome {
        std::optional<T> value;
        std::exception_ptr failure;
    };
    auto outcome = std::make_shared<Outcome>();
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> future = promise->future();
    std::unique_ptr<QThread> thread(QThread::create([promise, outcome, work = std::move(work)] {
        promise->start();
        try {
            outcome->value.emplace(work());
        } catch (...) {
            outcome->failure = std::current_exception();
        }
        promise->finish();
    }));
    thread->start();
    auto watched = qCoro(future);  // named: no temporary inside the await
    co_await watched.waitForFinished();
    thread->wait();  // finished is reported just before the thread itself ends
    if (outcome->failure) std::rethrow_exception(outcome->failure);
    co_return std::move(*outcome->value);
}

}  // namespace korvala
