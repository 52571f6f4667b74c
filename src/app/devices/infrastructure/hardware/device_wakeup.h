#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>
#include <coroutine>
#include <memory>

namespace korvala {

using DeviceDeadline = std::chrono::steady_clock::time_point;

inline DeviceDeadline deviceDeadlineAfter(std::chrono::milliseconds limit) {
    return std::chrono::steady_clock::now() + limit;
}

// Lets a coroutine wait for any of a device's signals (data, close, error) under one time
// limit: `co_await wakeup.until(deadline)` gives true when woken, false when the deadline
// passed. Check the device before each wait: a signal while nobody waits is not kept.
//
// The waiter is resumed from a call posted to the application object, never inside the
// device's own signal or this object's timer, because the resumed coroutine may end the wait by
// destroying both. A wakeup destroyed while a resumption is posted cancels it.
class DeviceWakeup final : public QObject {
    Q_OBJECT
public:
    DeviceWakeup();
    ~DeviceWakeup() override;

    template <class Sender, class Signal>
    void listen(Sender* sender, Signal signal) {
        connect(sender, signal, this, [this] { resumeLater(true); });
    }

    class Awaiter {
    public:
        Awaiter(DeviceWakeup& wakeup, DeviceDeadline deadline) : wakeup_(wakeup), deadline_(deadline) {}
        bool await_ready() const { return std::chrono::steady_clock::now() >= deadline_; }
        void await_suspend(std::coroutine_handle<> waiter);
        bool await_resume();

    private:
        DeviceWakeup& wakeup_;
        const DeviceDeadline deadline_;
        bool isSuspended_ = false;
    };

    Awaiter until(DeviceDeadline deadline) { return Awaiter(*this, deadline); }

private:
    struct State {
        std::coroutine_handle<> waiter;
        bool isWoken = false;
        bool isAbandoned = false;
    };

    void resumeLater(bool isWoken);

    const std::shared_ptr<State> state_;
    QTimer timer_;
};

}  // namespace korvala
