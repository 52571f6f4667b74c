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
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    std::unique_ptr<QThread> thread(QThread::create([promise, work = std::move(work)] {
        promise->start();
        try {
            promise->addResult(work());
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    }));
    thread->start();
    std::optional<T> value;
    std::exception_ptr failure;
    try {
        auto watched = qCoro(future);  // named: no temporary inside the await
        value = co_await watched.waitForFinished();
    } catch (...) {
        failure = std::current_exception();
    }
    thread->wait();  // finished is reported just before the thread itself ends
    if (failure) std::rethrow_exception(failure);
    co_return std::move(*value);
}

}  // namespace korvala
