#include "domain/services/device_manager.h"

#include <QDebug>
#include <array>

#include "platform/shared_preferences.h"
#include "platform/uuid.h"

namespace korvala {

namespace {

// Older places of the id, in the order they are tried.
constexpr std::array<const char*, 3> kOlderKeys{"device_uuid", "brimelano_device_id", "sync_v4_device_id"};

QString olderDeviceId(const SharedPreferences& preferences) {
    for (const char* key : kOlderKeys) {
        // A present key ends the search even when it is blank.
        if (const std::optional<QString> value = preferences.getString(QString::fromLatin1(key))) {
            return value->trimmed();
        }
    }
    return {};
}

}  // namespace

QString DeviceManager::resolveDeviceId(SharedPreferences& preferences) {
    const QString stored = preferences.getString(QString::fromLatin1(kDeviceIdKey)).value_or(QString()).trimmed();
    if (!stored.isEmpty()) return stored;
    QString id = olderDeviceId(preferences);
    if (id.isEmpty()) id = uuidV4();
    Json values = Json::object();
    values[kDeviceIdKey] = toStd(id);
    QStringList olderKeys;
    for (const char* key : kOlderKeys) olderKeys.append(QString::fromLatin1(key));
    if (!preferences.update(values, olderKeys)) {
        qWarning().noquote() << "[DeviceManager] device id not stored:" << preferences.lastError();
    }
    return id;
}

}  // namespace korvala
