#pragma once

#include <QString>
#include <vector>

#include "domain/hardware/hardware_device.h"

namespace korvala {

// The registry's non-printer devices, in stored order. Calls are synchronous, so a
// read-modify-write never interleaves with another. An unreadable store fails every call
// (ArgumentError) and is left as it was; a single unreadable entry is only left out.
class HardwareDeviceRepository {
public:
    virtual ~HardwareDeviceRepository() = default;
    virtual std::vector<HardwareDevice> getAll() const = 0;
    // Replaces the device with the same id in place, or appends it.
    virtual void save(const HardwareDevice& device) = 0;
    // Writes the list back even when no device had that id.
    virtual void remove(const QString& id) = 0;
};

}  // namespace korvala
