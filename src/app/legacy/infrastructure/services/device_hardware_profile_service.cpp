/*
 * Sends the device list to the sync API as one JSON body and rebuilds devices from the stored
 * answer. Both directions start from identity(), which gives the base body or nothing; with
 * nothing they finish quietly without a request, so a skipped backup completes just like a sent
 * one.
 */
#include "infrastructure/services/device_hardware_profile_service.h"

#include "domain/hardware/device_configuration.h"
#include "infrastructure/network/api_client.h"

namespace korvala {

namespace {
const QString kBackupPath = QStringLiteral("/api/v4/sync/device-hardware-profile");
const QString kRestorePath = QStringLiteral("/api/v4/sync/device-hardware-profile/restore");
}  // namespace

DeviceHardwareProfileService::DeviceHardwareProfileService(std::shared_ptr<ApiClient> client, DeviceIdSource deviceId)
    : client_(std::move(client)), deviceId_(std::move(deviceId)) {}

// Token and device id are read on every call, so a later sign-in counts at the next backup or
// restore. An unset id source is treated like an empty id.
std::optional<Json> DeviceHardwareProfileService::identity() const {
    if (!client_) return std::nullopt;
    const std::optional<QString>& token = client_->jwtToken();
    if (!token || token->isEmpty()) return std::nullopt;
    const QString deviceId = deviceId_ ? deviceId_() : QString();
    if (deviceId.isEmpty()) return std::nullopt;
    return Json{{"device_id", toStd(deviceId)}};
}

Json DeviceHardwareProfileService::safeJson(const HardwareDevice& device) {
    Json object = device.toJson();
    // Has to follow toJson(), because it replaces the configuration held in that object with the
    // filtered copy.
    object["configuration"] = withoutSecretKeys(device.configuration);
    return object;
}

QCoro::Task<void> DeviceHardwareProfileService::backup(std::vector<HardwareDevice> devices) {
    std::optional<Json> body = identity();
    if (!body) co_return;
    Json profile = Json::array();
    // An empty list still goes out, as an empty array.
    for (const HardwareDevice& device : devices) profile.push_back(safeJson(device));
    (*body)["profile"] = std::move(profile);
    co_await client_->put(kBackupPath, std::move(*body));
}

QCoro::Task<std::vector<HardwareDevice>> DeviceHardwareProfileService::restore() {
    std::vector<HardwareDevice> devices;
    std::optional<Json> body = identity();
    if (!body) co_return devices;
    const ApiResponse response = co_await client_->post(kRestorePath, std::move(*body));
    const Json answer = response.json();
    if (!answer.is_object()) co_return devices;
    const auto profile = answer.find("profile");
    if (profile == answer.end() || !profile->is_array()) co_return devices;
    for (const Json& element : *profile) {
        // Elements that are not objects are skipped; the rest keep their order.
        if (element.is_object()) devices.push_back(HardwareDevice::fromJson(element));
    }
    co_return devices;
}

}  // namespace korvala
