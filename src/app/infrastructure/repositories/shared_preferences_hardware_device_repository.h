#pragma once

#include <memory>

#include "domain/hardware/hardware_device_repository.h"

namespace korvala {

class SharedPreferences;

// The list under "hardware_device_registry_v1" as one JSON text. A failed write throws
// StateError and keeps the stored text.
class SharedPreferencesHardwareDeviceRepository final : public HardwareDeviceRepository {
public:
    static constexpr const char* kRegistryKey = "hardware_device_registry_v1";

    explicit SharedPreferencesHardwareDeviceRepository(std::shared_ptr<SharedPreferences> preferences)
        : preferences_(std::move(preferences)) {}

    std::vector<HardwareDevice> getAll() const override;
    void save(const HardwareDevice& device) override;
    void remove(const QString& id) override;

private:
    void write(const std::vector<HardwareDevice>& devices);

    const std::shared_ptr<SharedPreferences> preferences_;
};

}  // namespace korvala
