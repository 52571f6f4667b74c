#pragma once

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <QObject>
#include <exception>
#include <functional>
#include <memory>

namespace korvala {

// The outcome of one token refresh, awaited by every request that met a 401 meanwhile: a
// QCoro task can be awaited only once, so waiters wait for `settled` instead.
class SharedRefresh : public QObject {
    Q_OBJECT
public:
    bool isSettled() const { return isSettled_; }
    bool result() const { return result_; }
    std::exception_ptr error() const { return error_; }

    void settle(bool result, std::exception_ptr error) {
        isSettled_ = true;
        result_ = result;
        error_ = error;
        emit settled();
    }

    // Runs `work` and settles `refresh` with its outcome. `inFlight` is the owner's pointer to
    // the refresh under way; it is cleared first when it still names this one. The owner
    // outlives the run.
    static QCoro::Task<> run(std::shared_ptr<SharedRefresh> refresh, std::function<QCoro::Task<bool>()> work,
                             std::shared_ptr<SharedRefresh>* inFlight) {
        bool result = false;
        std::exception_ptr error;
        try {
            result = co_await work();
        } catch (...) {
            error = std::current_exception();
        }
        if (*inFlight == refresh) inFlight->reset();
        refresh->settle(result, error);
    }

    static QCoro::Task<> waitFor(std::shared_ptr<SharedRefresh> refresh) {
        if (!refresh->isSettled()) co_await qCoro(refresh.get(), &SharedRefresh::settled);
    }

signals:
    void settled();

private:
    bool isSettled_ = false;
    bool result_ = false;
    std::exception_ptr error_;
};

}  // namespace korvala
