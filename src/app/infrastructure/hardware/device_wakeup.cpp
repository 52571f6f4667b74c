/*
 * Suspends a coroutine until its device wakes it or the deadline passes.
 */
#include "infrastructure/hardware/device_wakeup.h"

#include <QCoro/QCoroSignal>

namespace korvala {

QCoro::Task<bool> waitForWake(DeviceWakeup& wakeup, DeviceDeadline deadline) {
    // Rounded up, so a remaining 0.4 ms waits 1 ms instead of counting as expired.
    const auto remaining =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (remaining.count() <= 0) co_return false;
    const auto woke = co_await qCoro(&wakeup, &DeviceWakeup::woke, remaining);
    co_return woke.has_value();
}

}  // namespace korvala
