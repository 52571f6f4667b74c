#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <chrono>

namespace korvala {

// Relays any of the signals a device wait listens to (data, close, error) into one, so a
// coroutine can wait on all of them with one time limit. Check the device before each wait:
// a wake while nobody waits is not kept.
class DeviceWakeup final : public QObject {
    Q_OBJECT
public:
    void wake() { emit woke(); }

signals:
    void woke();
};

using DeviceDeadline = std::chrono::steady_clock::time_point;

inline DeviceDeadline deviceDeadlineAfter(std::chrono::milliseconds limit) {
    return std::chrono::steady_clock::now() + limit;
}

// False when the deadline passed first.
QCoro::Task<bool> waitForWake(DeviceWakeup& wakeup, DeviceDeadline deadline);

}  // namespace korvala
