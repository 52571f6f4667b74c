#pragma once

#include <QCoro/QCoroTask>
#include <coroutine>
#include <deque>
#include <functional>

namespace korvala {

// Actions that must run alone: each starts once the previous one has ended, well or not.
// An action's result or error goes to its own caller only and never stops the chain. The
// next waiter resumes from the event loop, never inside the previous action's frame.
// Main thread only.
class SerialActionChain {
public:
    template <class T>
    QCoro::Task<T> run(std::function<QCoro::Task<T>()> action) {
        co_await Turn{*this};
        const Release release{*this};
        co_return co_await action();
    }

    bool isBusy() const { return isBusy_; }

private:
    struct Turn {
        SerialActionChain& chain;
        bool await_ready() const noexcept { return !chain.isBusy_ && (chain.isBusy_ = true); }
        void await_suspend(std::coroutine_handle<> waiting) { chain.waiting_.push_back(waiting); }
        void await_resume() const noexcept {}
    };
    struct Release {
        SerialActionChain& chain;
        ~Release() { chain.handOver(); }
    };
    void handOver();

    bool isBusy_ = false;
    std::deque<std::coroutine_handle<>> waiting_;
};

}  // namespace korvala
