#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <qcorotask.h>
#include <vector>

#include "domain/hardware/hardware_device.h"
#include "platform/json.h"

namespace korvala {

class ApiClient;

// This computer's device registry kept on the cloud, so a reinstalled computer gets its
// devices back. Nothing is sent unless a user is signed in and the device id is known.
// Main thread only; the client must outlive every call.
class DeviceHardwareProfileService {
public:
    using DeviceIdSource = std::function<QString()>;

    DeviceHardwareProfileService(std::shared_ptr<ApiClient> client, DeviceIdSource deviceId);

    // The complete list, each device without its secret configuration keys. API failures
    // reach the caller.
    QCoro::Task<void> backup(std::vector<HardwareDevice> devices);
    // The stored profile; empty without an identity or when the answer holds no list. A list
    // element that is an object but not a device fails the call.
    QCoro::Task<std::vector<HardwareDevice>> restore();

    static Json safeJson(const HardwareDevice& device);
    std::optional<Json> identity() const;

private:
    const std::shared_ptr<ApiClient> client_;
    const DeviceIdSource deviceId_;
};

}  // namespace korvala
