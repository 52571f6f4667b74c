/*
 * Keeps the hardware devices as one JSON list in the shared preferences. Each save or removal
 * reads the whole list, changes it in memory and writes it back whole, with no lock here between
 * the two steps. The changes work on raw entries instead of parsed devices, which is how entries
 * that cannot be read survive a write.
 */
#include "infrastructure/repositories/shared_preferences_hardware_device_repository.h"

#include <QDebug>
#include <algorithm>

#include "platform/errors.h"
#include "platform/shared_preferences.h"

namespace korvala {

namespace {

// Anything but an object gives an empty id, so odd entries can be compared and logged like the
// rest.
QString idOf(const Json& entry) {
    return entry.is_object() ? jsonString(entry, "id") : QString();
}

std::optional<HardwareDevice> readable(const Json& entry) {
    try {
        return HardwareDevice::fromJson(entry);
    } catch (const AppError&) {
        return std::nullopt;
    }
}

}  // namespace

Json SharedPreferencesHardwareDeviceRepository::readEntries() const {
    const QString text = preferences_->getString(QString::fromLatin1(kRegistryKey)).value_or(QString());
    // A missing or empty text is a registry with no devices, not an error.
    if (text.isEmpty()) return Json::array();
    const std::optional<Json> list = tryParseJson(text.toUtf8());
    if (!list || !list->is_array()) {
        // Throwing here stops save and remove before they could write a new list over a text they
        // failed to read.
        throw ArgumentError(QStringLiteral("Cihaz listesi okunamadı: kayıt bir JSON listesi değil."));
    }
    return *list;
}

std::vector<HardwareDevice> SharedPreferencesHardwareDeviceRepository::getAll() const {
    const Json entries = readEntries();
    std::vector<HardwareDevice> devices;
    devices.reserve(entries.size());
    for (std::size_t index = 0; index < entries.size(); ++index) {
        try {
            devices.push_back(HardwareDevice::fromJson(entries[index]));
        } catch (const AppError& error) {
            // One unreadable entry must not cost the counter every other device.
            qWarning().noquote() << "[HardwareDeviceRepository] entry" << index << idOf(entries[index])
                                 << "left out:" << error.message();
        }
    }
    return devices;
}

void SharedPreferencesHardwareDeviceRepository::save(const HardwareDevice& device) {
    Json entries = readEntries();
    // An unreadable entry with the same id is not a match: the device is appended and both remain.
    // The cheap id comparison runs before the full parse.
    const auto same = std::find_if(entries.begin(), entries.end(),
                                   [&](const Json& entry) { return idOf(entry) == device.id && readable(entry); });
    if (same != entries.end()) {
        *same = device.toJson();
    } else {
        entries.push_back(device.toJson());
    }
    write(entries);
}

void SharedPreferencesHardwareDeviceRepository::remove(const QString& id) {
    Json entries = readEntries();
    Json kept = Json::array();
    for (const Json& entry : entries) {
        // Drops each readable entry with this id, whereas save replaces just the first.
        if (idOf(entry) != id || !readable(entry)) kept.push_back(entry);
    }
    write(kept);
}

void SharedPreferencesHardwareDeviceRepository::write(const Json& entries) {
    if (!preferences_->setString(QString::fromLatin1(kRegistryKey), dumpJson(entries))) {
        throw StateError(QStringLiteral("Cihaz listesi kaydedilemedi: ") + preferences_->lastError());
    }
}

}  // namespace korvala
