#include "providers/upkeep_providers.h"

#include "infrastructure/database/database_manager.h"
#include "infrastructure/database/db_gateway.h"
#include "infrastructure/migration/cutoff_maintenance_lock.h"
#include "infrastructure/services/telemetry_bridge.h"
#include "infrastructure/services/telemetry_service.h"
#include "infrastructure/services/telemetry_upload_service.h"
#include "config/environment_config.h"
#include "config/release_public_key.h"
#include "domain/models/auth_user.h"
#include "domain/services/device_manager.h"
#include "infrastructure/network/api_client.h"
#include "infrastructure/repositories/portal_repository.h"
#include "infrastructure/services/release_manager_service.h"
#include "infrastructure/services/remote_config_service.h"
#include "infrastructure/services/version_checker.h"
#include "platform/channel/binary_messenger.h"
#include "platform/state/provider_container.h"
#include "providers/auth_providers.h"
#include "providers/database_providers.h"
#include "providers/hardware_providers.h"
#include "providers/network_providers.h"
#include "providers/shared_preferences_providers.h"

namespace korvala::upkeep_providers_detail {

std::shared_ptr<TelemetryUploadService> createTelemetryUploadService(Ref& ref) {
    const std::shared_ptr<DbGateway> gateway = ref.watch(dbGatewayProvider);
    const std::shared_ptr<DatabaseManager> manager = ref.watch(databaseManagerProvider);
    const std::shared_ptr<CutoffMaintenanceLock> lock = ref.watch(cutoffMaintenanceLockProvider);
    TelemetryUploadDependencies dependencies;
    dependencies.executor = [gateway]() -> DbExecutor* { return gateway.get(); };
    dependencies.isDatabaseOpen = [manager] { return manager && !manager->isClosed(); };
    dependencies.isMaintenanceIdle = [lock] {
        const std::shared_ptr<CutoffMaintenanceLock> current = lock ? lock : DatabaseManager::globalCutoffMaintenanceLock();
        return !current || current->state().phase == CutoffMaintenancePhase::idle;
    };
    dependencies.client = ref.watch(apiClientProvider);
    auto service = std::make_shared<TelemetryUploadService>(std::move(dependencies));
    service->start();
    return service;
}

void disposeTelemetryUploadService(TelemetryUploadService& service) {
    service.stop();
    service.flushPendingWrites();
}

std::shared_ptr<TelemetryBridge> createTelemetryBridge(Ref& ref) {
    return std::make_shared<TelemetryBridge>(TelemetryService::instance(), ref.watch(telemetryUploadServiceProvider));
}

std::shared_ptr<RemoteConfigService> createRemoteConfigService(Ref& ref) {
    return std::make_shared<RemoteConfigService>(ref.watch(apiClientProvider), ref.watch(sharedPreferencesProvider));
}

std::shared_ptr<ReleaseManagerService> createReleaseManagerService(Ref& ref) {
    ReleaseManagerOptions options;
    options.publicKeyPem = releasePublicKeyPem();
    options.releaseChannel = EnvironmentConfig::current().releaseChannel;
    // The runner's messenger outlives the application library's container.
    options.messenger = ref.watch(hostMessengerProvider).get();
    return std::make_shared<ReleaseManagerService>(ref.watch(apiClientProvider), std::move(options));
}

std::shared_ptr<UpdateOfferNotifier> createUpdateOfferNotifier(Ref& ref) {
    const std::shared_ptr<ApiClient> client = ref.watch(apiClientProvider);
    const std::shared_ptr<DeviceManager> devices = ref.watch(deviceManagerProvider);
    ProviderContainer* container = &ref.container();
    auto inputs = [client, devices, container] {
        UpdateCheckInputs inputs;
        if (const std::shared_ptr<const AuthUser> user = container->read(currentUserProvider)) inputs.companyId = user->companyId;
        inputs.currentVersion = VersionChecker::currentAppVersion();
        if (inputs.currentVersion.isEmpty()) inputs.currentVersion = VersionChecker().getAppVersion();
        inputs.deviceIdentity = devices ? devices->getDeviceId() : QString();
        inputs.accessToken = client->jwtToken();
        return inputs;
    };
    return std::make_shared<UpdateOfferNotifier>(ref.watch(releaseManagerServiceProvider), std::move(inputs));
}

std::shared_ptr<PortalRepository> createPortalRepository(Ref& ref) {
    return std::make_shared<PortalRepository>(ref.watch(apiClientProvider));
}

}  // namespace korvala::upkeep_providers_detail
