#pragma once

#include <memory>

#include "domain/hardware/hardware_device_repository.h"
#include "platform/json.h"

namespace korvala {

class SharedPreferences;

// The list under "hardware_device_registry_v1" as one JSON text. A failed write throws
// StateError and keeps the stored text. An entry that cannot be read is left out of getAll
// (with a log line) and kept as it is by every write; only a text that is not a JSON list
// fails the calls.
class SharedPreferencesHardwareDeviceRepository final : public HardwareDeviceRepository {
public:
    static constexpr const char* kRegistryKey = "hardware_device_registry_v1";

    explicit SharedPreferencesHardwareDeviceRepository(std::shared_ptr<SharedPreferences> preferences)
        : preferences_(std::move(preferences)) {}

    std::vector<HardwareDevice> getAll() const override;
    void save(const HardwareDevice& device) override;
    void remove(const QString& id) override;

private:
    Json readEntries() const;
    void write(const Json& entries);

    const std::shared_ptr<SharedPreferences> preferences_;
};

}  // namespace korvala
