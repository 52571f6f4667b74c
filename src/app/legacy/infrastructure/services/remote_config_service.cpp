#include "infrastructure/services/remote_config_service.h"

#include <QDebug>

#include "infrastructure/network/api_client.h"
#include "platform/guarded_task_runner.h"
#include "platform/shared_preferences.h"

namespace korvala {

namespace {

constexpr int kMaxPaymentRetries = 10;

bool isKnownLevel(const std::string& level) {
    return level == "debug" || level == "info" || level == "warning" || level == "error" || level == "critical";
}

// An integer (a whole-valued number counts) within [minimum, maximum].
std::optional<std::int64_t> wholeNumberIn(const Json& value, std::int64_t minimum, std::int64_t maximum) {
    std::int64_t number = 0;
    if (value.is_number_integer()) {
        number = value.get<std::int64_t>();
    } else if (value.is_number_float()) {
        const double real = value.get<double>();
        if (real != static_cast<double>(static_cast<std::int64_t>(real))) return std::nullopt;
        number = static_cast<std::int64_t>(real);
    } else {
        return std::nullopt;
    }
    if (number < minimum || number > maximum) return std::nullopt;
    return number;
}

}  // namespace

Json RemoteConfig::toJson() const {
    return Json{{"kill_switch", isKillSwitchActive},
                {"sync_interval_seconds", syncInterval.count()},
                {"log_level", toStd(logLevel)},
                {"telemetry_interval_seconds", telemetryInterval.count()},
                {"payment_retry_count", paymentRetryCount},
                {"shared_hardware_enabled", isSharedHardwareEnabled}};
}

RemoteConfig RemoteConfig::merged(const RemoteConfig& base, const Json& json, QStringList* ignored) {
    RemoteConfig config = base;
    if (!json.is_object()) return config;
    constexpr std::int64_t kDay = 86'400;
    auto skip = [ignored](const char* key) {
        if (ignored) ignored->append(QString::fromLatin1(key));
    };
    for (auto it = json.begin(); it != json.end(); ++it) {
        const std::string& key = it.key();
        const Json& value = it.value();
        if (key == "kill_switch" || key == "shared_hardware_enabled") {
            if (!value.is_boolean()) {
                skip(key.c_str());
                continue;
            }
            (key == "kill_switch" ? config.isKillSwitchActive : config.isSharedHardwareEnabled) = value.get<bool>();
        } else if (key == "sync_interval_seconds" || key == "telemetry_interval_seconds") {
            const auto seconds = wholeNumberIn(value, 1, kDay);
            if (!seconds) {
                skip(key.c_str());
                continue;
            }
            (key == "sync_interval_seconds" ? config.syncInterval : config.telemetryInterval) =
                std::chrono::seconds(*seconds);
        } else if (key == "payment_retry_count") {
            const auto retries = wholeNumberIn(value, 0, kMaxPaymentRetries);
            if (!retries) {
                skip(key.c_str());
                continue;
            }
            config.paymentRetryCount = static_cast<int>(*retries);
        } else if (key == "log_level") {
            if (!value.is_string() || !isKnownLevel(value.get<std::string>())) {
                skip(key.c_str());
                continue;
            }
            config.logLevel = fromStd(value.get<std::string>());
        }
    }
    return config;
}

RemoteConfigService::RemoteConfigService(std::shared_ptr<ApiClient> client, std::shared_ptr<SharedPreferences> preferences)
    : client_(std::move(client)), preferences_(std::move(preferences)) {
    const std::optional<QString> cached = preferences_ ? preferences_->getString(kCacheKey) : std::nullopt;
    if (!cached) return;
    if (const std::optional<Json> json = tryParseJson(cached->toUtf8()); json && json->is_object()) {
        current_ = RemoteConfig::merged(RemoteConfig{}, *json);
        source_ = Source::cache;
    }
}

namespace {

ArgumentError notAnObject() { return ArgumentError(QStringLiteral("remote_config_not_an_object")); }

// Touches no service: it may end after the service has given up waiting, or is gone.
QCoro::Task<std::optional<Json>> fetchBody(std::shared_ptr<ApiClient> client) {
    // Without a session the request would only meet a 401 and disturb the sign-in state.
    if (!client || !client->jwtToken() || client->jwtToken()->isEmpty() || client->isSessionInvalidated()) {
        co_return std::nullopt;
    }
    const ApiResponse response = co_await client->get(RemoteConfigService::kPath);
    const Json body = response.json();
    if (!body.is_object()) throw notAnObject();
    co_return body;
}

}  // namespace

QCoro::Task<RemoteConfig> RemoteConfigService::fetch() {
    try {
        const std::optional<Json> body = co_await GuardedTaskRunner::guarded(this, fetchBody(client_), fetchTimeLimit);
        if (body) apply(*body);
    } catch (const StateError& stopped) {
        if (stopped.errorCode() == AppErrorCode::cancelled) throw;
        qDebug().noquote() << "[RemoteConfig] fetch gave up:" << stopped.message();
    } catch (const std::exception& error) {
        qDebug().noquote() << "[RemoteConfig] fetch failed, keeping the"
                           << (source_ == Source::defaults ? "defaults" : "cached values") << ApiException::textOf(error);
    }
    // A copy: GCC 12 moves a member named in co_return out of the object.
    co_return RemoteConfig(current_);
}

void RemoteConfigService::apply(const Json& body) {
    QStringList ignored;
    current_ = RemoteConfig::merged(current_, body, &ignored);
    source_ = Source::cloud;
    if (!ignored.isEmpty()) qDebug().noquote() << "[RemoteConfig] ignored fields:" << ignored.join(QStringLiteral(", "));
    if (preferences_ && !preferences_->setString(kCacheKey, dumpJson(current_.toJson()))) {
        qDebug().noquote() << "[RemoteConfig] cache not written:" << preferences_->lastError();
    }
}

}  // namespace korvala
