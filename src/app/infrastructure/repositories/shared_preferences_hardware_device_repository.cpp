/*
 * Stores the hardware devices as one JSON array in a single preference; save and remove read the
 * whole list, change it in memory and write it all back.
 */
#include "infrastructure/repositories/shared_preferences_hardware_device_repository.h"

#include <algorithm>

#include "platform/errors.h"
#include "platform/shared_preferences.h"

namespace korvala {

std::vector<HardwareDevice> SharedPreferencesHardwareDeviceRepository::getAll() const {
    const QString text = preferences_->getString(QString::fromLatin1(kRegistryKey)).value_or(QString());
    if (text.isEmpty()) return {};
    const std::optional<Json> list = tryParseJson(text.toUtf8());
    if (!list || !list->is_array()) {
        // save and remove begin with getAll, so this throw also keeps them from writing a new list
        // over a text that could not be read.
        throw ArgumentError(QStringLiteral("Cihaz listesi okunamadı: kayıt bir JSON listesi değil."));
    }
    std::vector<HardwareDevice> devices;
    devices.reserve(list->size());
    for (const Json& element : *list) devices.push_back(HardwareDevice::fromJson(element));
    return devices;
}

void SharedPreferencesHardwareDeviceRepository::save(const HardwareDevice& device) {
    std::vector<HardwareDevice> devices = getAll();
    // A device with a known id is replaced where it stands, so the list keeps its order; a new id
    // goes to the end.
    const auto same = std::find_if(devices.begin(), devices.end(), [&](const HardwareDevice& stored) {
        return stored.id == device.id;
    });
    if (same != devices.end()) {
        *same = device;
    } else {
        devices.push_back(device);
    }
    write(devices);
}

void SharedPreferencesHardwareDeviceRepository::remove(const QString& id) {
    std::vector<HardwareDevice> devices = getAll();
    // An unknown id removes nothing and is no error; the unchanged list is still written.
    std::erase_if(devices, [&](const HardwareDevice& stored) { return stored.id == id; });
    write(devices);
}

void SharedPreferencesHardwareDeviceRepository::write(const std::vector<HardwareDevice>& devices) {
    Json list = Json::array();
    for (const HardwareDevice& device : devices) list.push_back(device.toJson());
    if (!preferences_->setString(QString::fromLatin1(kRegistryKey), dumpJson(list))) {
        throw StateError(QStringLiteral("Cihaz listesi kaydedilemedi: ") + preferences_->lastError());
    }
}

}  // namespace korvala
