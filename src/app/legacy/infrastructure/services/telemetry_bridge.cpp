/*
 * Connects the telemetry log to crash reports and metric uploads through the service's two
 * callback slots. The crash callback gets the original error beside the masked record, drops
 * expected failures and captures the rest. The upload callback stays installed until the bridge is
 * destroyed and queues each forwarded record as a metric of value 1.
 */
#include "infrastructure/services/telemetry_bridge.h"

#include "config/app_exception.h"
#include "infrastructure/network/api_exception.h"
#include "infrastructure/services/telemetry_service.h"
#include "infrastructure/services/telemetry_upload_service.h"
#include "platform/crash_reporter.h"
#include "platform/uuid.h"

namespace korvala {

bool isCrashReportNoise(const std::exception* error) {
    if (!error) return false;
    if (dynamic_cast<const AuthenticationException*>(error)) return true;
    if (const auto* api = dynamic_cast<const ApiException*>(error)) {
        // The status alone decides here, whatever error code the exception carries: 500 is
        // reported, 403 or a missing status is not.
        const std::optional<int> status = api->statusCode();
        return !status || *status == 401 || *status == 403 || *status == 408;
    }
    const AppErrorCode code = errorCodeOf(*error);
    return code == AppErrorCode::network || code == AppErrorCode::timeout;
}

Json crashEventOf(const Json& record, const QString& release) {
    Json event = Json::object();
    event["event_id"] = toStd(uuidV4());
    for (const char* key : {"timestamp", "level", "event", "correlation_id"}) {
        event[key] = record.contains(key) ? record[key] : Json(nullptr);
    }
    event["release"] = toStd(release);
    // Masked again here: a record built by hand must not bypass the rule.
    event["fields"] = TelemetryService::maskSecrets(record.value("fields", Json::object()));
    return event;
}

void installCrashReporting(TelemetryService& telemetry, CrashReporter& reporter, const QString& release) {
    if (!reporter.isEnabled()) {
        // Also removes a callback that an earlier call installed.
        telemetry.setCrashForwarder({});
        return;
    }
    // The reporter is captured by reference, so it must outlive this callback; the release text is
    // copied.
    telemetry.setCrashForwarder([&reporter, release](const std::exception* error, const Json& record) {
        if (!isCrashReportNoise(error)) reporter.capture(crashEventOf(record, release));
    });
}

TelemetryBridge::TelemetryBridge(TelemetryService& telemetry, std::shared_ptr<TelemetryUploadService> upload)
    : telemetry_(telemetry), upload_(std::move(upload)) {
    // Captures its own shared pointer instead of the bridge, so the upload service stays alive
    // while the callback is installed.
    telemetry_.setForwarder([upload = upload_](const Json& record) {
        if (!upload) return;
        const Json metadata{{"level", record.value("level", Json(nullptr))},
                            {"correlation_id", record.value("correlation_id", Json(nullptr))},
                            {"fields", record.value("fields", Json::object())}};
        upload->recordMetric(jsonString(record, "event"), metadata, 1.0);
    });
}

TelemetryBridge::~TelemetryBridge() { telemetry_.setForwarder({}); }

}  // namespace korvala
