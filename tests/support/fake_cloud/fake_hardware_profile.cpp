/*
 * Keeps the profiles that devices back up and hands them back by device id, through two handlers
 * the constructor registers on the FakeCloud. The handlers capture this, so the object must stay
 * alive and in place while the cloud can still call them.
 */
#include "support/fake_cloud/fake_hardware_profile.h"

namespace korvala::testing {

namespace {

ScriptedResponse answer(int status, const Json& body) { return ScriptedResponse::json(status, dumpJsonBytes(body)); }

}  // namespace

FakeHardwareProfile::FakeHardwareProfile(FakeCloud& cloud) : cloud_(cloud) {
    cloud_.route("PUT", QStringLiteral("/api/v4/sync/device-hardware-profile"),
                 [this](const HttpRequestRecord& request) { return backup(request); });
    cloud_.route("POST", QStringLiteral("/api/v4/sync/device-hardware-profile/restore"),
                 [this](const HttpRequestRecord& request) { return restore(request); });
}

std::optional<ScriptedResponse> FakeHardwareProfile::backup(const HttpRequestRecord& request) {
    if (!cloud_.companyOf(request)) return answer(401, Json{{"error", "unauthorized"}});
    const Json body = tryParseJson(request.body).value_or(Json::object());
    backups_.append(body);
    // A later backup replaces the device's profile, while backups_ keeps both bodies. A body
    // without a profile stores [], which restore returns as [] and not as null.
    profiles_[jsonString(body, "device_id")] = body.value("profile", Json::array());
    return answer(200, Json{{"ok", true}});
}

std::optional<ScriptedResponse> FakeHardwareProfile::restore(const HttpRequestRecord& request) {
    if (!cloud_.companyOf(request)) return answer(401, Json{{"error", "unauthorized"}});
    // Counted after the token check, so a 401 leaves the count alone, but a replaced answer still
    // counts.
    ++restoreCount_;
    if (restoreAnswer_) return restoreAnswer_;
    const Json body = tryParseJson(request.body).value_or(Json::object());
    const auto found = profiles_.find(jsonString(body, "device_id"));
    return answer(200, Json{{"profile", found == profiles_.end() ? Json(nullptr) : found->second}});
}

}  // namespace korvala::testing
