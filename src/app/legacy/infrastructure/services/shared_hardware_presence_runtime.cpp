#include "infrastructure/services/shared_hardware_presence_runtime.h"

#include <algorithm>

#include "infrastructure/services/shared_hardware_service.h"

namespace korvala {

SharedHardwarePresenceRuntime::SharedHardwarePresenceRuntime(std::shared_ptr<SharedHardwareService> service,
                                                             DeviceLoader devices, std::chrono::milliseconds interval)
    : service_(std::move(service)), devices_(std::move(devices)), interval_(interval) {}

void SharedHardwarePresenceRuntime::start() {
    if (!timer_) {
        timer_ = std::make_unique<QTimer>();
        timer_->setInterval(interval_);
        QObject::connect(timer_.get(), &QTimer::timeout, timer_.get(),
                         [weak = weak_from_this()] {
                             if (const auto self = weak.lock()) self->publishNow();
                         });
        timer_->start();
    }
    publishNow();
}

QCoro::Task<void> SharedHardwarePresenceRuntime::publishNow() {
    if (publishing_) co_return;
    publishing_ = true;
    // Keeps the runtime alive until the flag is cleared.
    const std::shared_ptr<SharedHardwarePresenceRuntime> self = shared_from_this();
    try {
        std::vector<HardwareDevice> devices = co_await devices_();
        // Another computer's shared printers are its own to publish.
        std::erase_if(devices, [](const HardwareDevice& device) {
            return device.connectionType == HardwareConnectionType::cloud;
        });
        co_await service_->publishPresence(std::move(devices));
    } catch (...) {
    }
    publishing_ = false;
}

void SharedHardwarePresenceRuntime::dispose() { timer_.reset(); }

}  // namespace korvala
