#pragma once

#include <QString>
#include <memory>

namespace korvala {

class SharedPreferences;

// This installation's stable id, kept in the shared-preferences file. Sync, sign-in and the
// hardware backup all take it from here, so one installation shows one id everywhere.
class DeviceManager {
public:
    static constexpr const char* kDeviceIdKey = "korvala_device_id";

    explicit DeviceManager(std::shared_ptr<SharedPreferences> preferences) : preferences_(std::move(preferences)) {}

    QString getDeviceId() const { return resolveDeviceId(*preferences_); }
    // Takes an id over from an older key once (removing the older keys), or makes a UUID v4.
    // A failed write is logged; the id is returned all the same, and the next call tries again.
    static QString resolveDeviceId(SharedPreferences& preferences);

private:
    const std::shared_ptr<SharedPreferences> preferences_;
};

}  // namespace korvala
