#pragma once

#include <QString>
#include <exception>
#include <memory>

#include "platform/json.h"

namespace korvala {

class CrashReporter;
class TelemetryService;
class TelemetryUploadService;

// True for the errors crash reports leave out: authentication failures, cloud answers without
// a status or with 401, 403 or 408, and network failures and time-outs. A record logged
// without an error is never noise.
bool isCrashReportNoise(const std::exception* error);

// The crash-report event of one telemetry record (its fields already masked).
Json crashEventOf(const Json& record, const QString& release);

// Hands the process's error records to the crash reporter; the start-up's first step.
// Nothing is installed when the reporter is off.
void installCrashReporting(TelemetryService& telemetry, CrashReporter& reporter, const QString& release);

// While it lives, every telemetry record of warning and above is also queued for upload as
// the metric named after its event, with its level, correlation id and fields as metadata.
class TelemetryBridge {
public:
    TelemetryBridge(TelemetryService& telemetry, std::shared_ptr<TelemetryUploadService> upload);
    ~TelemetryBridge();
    TelemetryBridge(const TelemetryBridge&) = delete;
    TelemetryBridge& operator=(const TelemetryBridge&) = delete;

private:
    TelemetryService& telemetry_;
    const std::shared_ptr<TelemetryUploadService> upload_;
};

}  // namespace korvala
