#pragma once

#include <memory>

#include "domain/services/device_manager.h"
#include "infrastructure/services/shared_hardware_service.h"
#include "platform/state/provider.h"
#include "platform/state/provider_container.h"
#include "providers/hardware_providers.h"
#include "providers/network_providers.h"

namespace korvala {

inline const Provider<SharedHardwareService> sharedHardwareServiceProvider{
    QStringLiteral("sharedHardwareServiceProvider"), [](Ref& ref) {
        const std::shared_ptr<DeviceManager> devices = ref.watch(deviceManagerProvider);
        return std::make_shared<SharedHardwareService>(ref.watch(apiClientProvider),
                                                       [devices] { return devices->getDeviceId(); });
    }};

// The account's shared devices as the cloud lists them; the device registry refreshes this
// after it publishes presence.
struct SharedHardwareDevices {
    std::shared_ptr<SharedHardwareService> service;
    QCoro::Task<std::vector<SharedHardwareDevice>> load() const { return service->list(); }
};

inline const Provider<SharedHardwareDevices> sharedHardwareDevicesProvider{
    QStringLiteral("sharedHardwareDevicesProvider"), [](Ref& ref) {
        return std::make_shared<SharedHardwareDevices>(SharedHardwareDevices{ref.watch(sharedHardwareServiceProvider)});
    }};

}  // namespace korvala
