#pragma once

#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <qcorotask.h>
#include <vector>

#include "domain/hardware/hardware_device.h"

namespace korvala {

class SharedHardwareService;

// Publishes this computer's own devices to the cloud at start and on a timer, one publish at
// a time; a failed publish waits for the next tick. Main thread only; hold it in a shared_ptr.
class SharedHardwarePresenceRuntime final : public std::enable_shared_from_this<SharedHardwarePresenceRuntime> {
public:
    using DeviceLoader = std::function<QCoro::Task<std::vector<HardwareDevice>>()>;
    static constexpr std::chrono::milliseconds defaultInterval{60'000};

    SharedHardwarePresenceRuntime(std::shared_ptr<SharedHardwareService> service, DeviceLoader devices,
                                  std::chrono::milliseconds interval = defaultInterval);

    void start();
    // Never throws; returns at once while another publish runs.
    QCoro::Task<void> publishNow();
    void dispose();
    bool isRunning() const { return timer_ != nullptr; }

private:
    const std::shared_ptr<SharedHardwareService> service_;
    const DeviceLoader devices_;
    const std::chrono::milliseconds interval_;
    std::unique_ptr<QTimer> timer_;
    bool publishing_ = false;
};

}  // namespace korvala
