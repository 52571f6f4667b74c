#pragma once

#include <QObject>
#include <QString>
#include <QCoro/QCoroTask>
#include <chrono>
#include <memory>

#include "platform/json.h"

namespace korvala {

class ApiClient;
class SharedPreferences;

// The settings the cloud may change on every device, with the defaults that hold until it
// has said otherwise. Wire and cache names: "kill_switch", "sync_interval_seconds",
// "log_level", "telemetry_interval_seconds", "payment_retry_count", "shared_hardware_enabled".
struct RemoteConfig {
    bool isKillSwitchActive = false;
    std::chrono::seconds syncInterval{30};
    // "debug", "info", "warning", "error" or "critical".
    QString logLevel = QStringLiteral("info");
    std::chrono::seconds telemetryInterval{60};
    int paymentRetryCount = 3;
    bool isSharedHardwareEnabled = false;

    Json toJson() const;
    // `base` with every field of `json` that has the right kind and a sensible value (intervals
    // above zero, retries 0 to 10, a known level); the others keep `base`'s value. `ignored`
    // receives the names of the fields left out.
    static RemoteConfig merged(const RemoteConfig& base, const Json& json, QStringList* ignored = nullptr);

    bool operator==(const RemoteConfig&) const = default;
};

// Fetches the remote configuration (GET "/api/v1/config/remote") and caches it as JSON text
// under "remote_config_cache_v1" in the shared preferences.
//
// Contract: `fetch` never throws and takes at most `fetchTimeLimit`; when the cloud cannot be
// asked (no session, no connection, an error answer) the cached configuration stays, else the
// defaults. Main thread only.
class RemoteConfigService : public QObject {
public:
    enum class Source { defaults, cache, cloud };
    static inline const QString kPath = QStringLiteral("/api/v1/config/remote");
    static inline const QString kCacheKey = QStringLiteral("remote_config_cache_v1");
    static constexpr std::chrono::milliseconds fetchTimeLimit{3000};

    RemoteConfigService(std::shared_ptr<ApiClient> client, std::shared_ptr<SharedPreferences> preferences);

    QCoro::Task<RemoteConfig> fetch();
    const RemoteConfig& current() const { return current_; }
    Source source() const { return source_; }
    bool isSharedHardwareEnabled() const { return current_.isSharedHardwareEnabled; }

private:
    void apply(const Json& body);

    const std::shared_ptr<ApiClient> client_;
    const std::shared_ptr<SharedPreferences> preferences_;
    RemoteConfig current_;
    Source source_ = Source::defaults;
};

}  // namespace korvala
