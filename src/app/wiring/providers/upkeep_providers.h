#pragma once

#include <memory>

#include "platform/state/provider.h"
#include "platform/state/state_notifier_provider.h"
#include "presentation/controllers/update_offer_notifier.h"

namespace korvala {

class BinaryMessenger;
class PortalRepository;
class ReleaseManagerService;
class RemoteConfigService;
class TelemetryBridge;
class TelemetryUploadService;

namespace upkeep_providers_detail {
std::shared_ptr<TelemetryUploadService> createTelemetryUploadService(Ref& ref);
void disposeTelemetryUploadService(TelemetryUploadService& service);
std::shared_ptr<TelemetryBridge> createTelemetryBridge(Ref& ref);
std::shared_ptr<RemoteConfigService> createRemoteConfigService(Ref& ref);
std::shared_ptr<ReleaseManagerService> createReleaseManagerService(Ref& ref);
std::shared_ptr<UpdateOfferNotifier> createUpdateOfferNotifier(Ref& ref);
std::shared_ptr<PortalRepository> createPortalRepository(Ref& ref);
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

// The runner's messenger of the method channels; none outside the runner. The composition
// root puts the host's one here.
inline const Provider<BinaryMessenger> hostMessengerProvider{QStringLiteral("hostMessengerProvider"),
                                                             [](Ref&) { return std::shared_ptr<BinaryMessenger>(); }};

// Fetched by the start-up diagnostics; the cached values serve until then.
inline const Provider<RemoteConfigService> remoteConfigServiceProvider{
    QStringLiteral("remoteConfigServiceProvider"), upkeep_providers_detail::createRemoteConfigService};

// With the build's release key and channel and the runner's updater channel.
inline const Provider<ReleaseManagerService> releaseManagerServiceProvider{
    QStringLiteral("releaseManagerServiceProvider"), upkeep_providers_detail::createReleaseManagerService};

// The latest update offer; the start-up starts its checks (every 900 s and on resume).
inline const StateNotifierProvider<UpdateOfferNotifier> updateOfferProvider{
    QStringLiteral("updateOfferProvider"), upkeep_providers_detail::createUpdateOfferNotifier};

inline const Provider<PortalRepository> portalRepositoryProvider{QStringLiteral("portalRepositoryProvider"),
                                                                 upkeep_providers_detail::createPortalRepository};

}  // namespace korvala
