#pragma once

#include <QList>
#include <QString>
#include <map>
#include <optional>

#include "platform/json.h"
#include "support/fake_cloud/fake_cloud.h"

namespace korvala::testing {

// Device hardware profiles on a FakeCloud, by device id:
//   PUT  /api/v4/sync/device-hardware-profile {device_id, profile} -> {ok}; the body is kept
//   POST /api/v4/sync/device-hardware-profile/restore {device_id} -> {profile: [...]} or
//        {profile: null} when none was stored; answerRestoreWith() replaces the answer
// Without a valid token both answer 401.
class FakeHardwareProfile {
public:
    explicit FakeHardwareProfile(FakeCloud& cloud);

    // Every backup body in arrival order.
    const QList<Json>& backups() const { return backups_; }
    void setProfile(const QString& deviceId, Json profile) { profiles_[deviceId] = std::move(profile); }
    void answerRestoreWith(std::optional<ScriptedResponse> answer) { restoreAnswer_ = std::move(answer); }
    int restoreCount() const { return restoreCount_; }

private:
    std::optional<ScriptedResponse> backup(const HttpRequestRecord& request);
    std::optional<ScriptedResponse> restore(const HttpRequestRecord& request);

    FakeCloud& cloud_;
    QList<Json> backups_;
    std::map<QString, Json> profiles_;
    std::optional<ScriptedResponse> restoreAnswer_;
    int restoreCount_ = 0;
};

}  // namespace korvala::testing
