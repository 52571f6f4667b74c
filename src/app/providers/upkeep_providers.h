#pragma once

#include <memory>

#include "platform/state/provider.h"

namespace korvala {

class TelemetryBridge;
class TelemetryUploadService;

namespace upkeep_providers_detail {
std::shared_ptr<TelemetryUploadService> createTelemetryUploadService(Ref& ref);
void disposeTelemetryUploadService(TelemetryUploadService& service);
std::shared_ptr<TelemetryBridge> createTelemetryBridge(Ref& ref);
}  // namespace upkeep_providers_detail

// The one metrics queue of the process over the legacy database and the shared cloud client;
// its 60 s upload runs from creation until the container disposes it.
inline const Provider<TelemetryUploadService> telemetryUploadServiceProvider{
    QStringLiteral("telemetryUploadServiceProvider"), upkeep_providers_detail::createTelemetryUploadService,
    upkeep_providers_detail::disposeTelemetryUploadService};

// Installed by the start-up: while it lives, warnings and above of the process-wide
// TelemetryService are queued for upload. Non-null once installed.
inline const Provider<TelemetryBridge> telemetryBridgeProvider{QStringLiteral("telemetryBridgeProvider"),
                                                               upkeep_providers_detail::createTelemetryBridge};

}  // namespace korvala
