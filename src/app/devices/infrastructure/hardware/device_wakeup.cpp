/*
 * Suspends a coroutine until a signal or the timer calls resumeLater(), which posts the resumption
 * to the event loop.
 */
#include "infrastructure/hardware/device_wakeup.h"

#include <QCoreApplication>

namespace korvala {

DeviceWakeup::DeviceWakeup() : state_(std::make_shared<State>()) {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] { resumeLater(false); });
}

DeviceWakeup::~DeviceWakeup() { state_->isAbandoned = true; }

void DeviceWakeup::resumeLater(bool isWoken) {
    if (!state_->waiter) return;
    // Taking the handle out lets only the first of signal and timer resume the waiter; the second
    // finds none and returns.
    const std::coroutine_handle<> waiter = std::exchange(state_->waiter, {});
    state_->isWoken = isWoken;
    timer_.stop();
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [state = state_, waiter] {
            // The lambda shares ownership of the state, so this flag can be read after the wakeup
            // itself is gone.
            if (!state->isAbandoned) waiter.resume();
        },
        Qt::QueuedConnection);
}

void DeviceWakeup::Awaiter::await_suspend(std::coroutine_handle<> waiter) {
    isSuspended_ = true;
    wakeup_.state_->waiter = waiter;
    wakeup_.state_->isWoken = false;
    // Rounded up so the timer is not set short of the deadline; a deadline that has just passed
    // gives 0, not a negative interval.
    const auto remaining =
        std::chrono::ceil<std::chrono::milliseconds>(deadline_ - std::chrono::steady_clock::now());
    wakeup_.timer_.start(std::max<std::chrono::milliseconds>(remaining, std::chrono::milliseconds(0)));
}

// Without a suspension, isWoken may still be left from an earlier wait, so it is ignored.
bool DeviceWakeup::Awaiter::await_resume() { return isSuspended_ && wakeup_.state_->isWoken; }

}  // namespace korvala
