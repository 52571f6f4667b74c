#pragma once

#include <QObject>
#include <exception>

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

signals:
    void settled();

private:
    bool isSettled_ = false;
    bool result_ = false;
    std::exception_ptr error_;
};

}  // namespace korvala
