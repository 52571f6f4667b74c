/*
 * Builds the telemetry upload service and the bridge over it, as the create and dispose functions
 * behind two providers. The service gets its surroundings as closures, so the open state of the
 * database and the maintenance phase are asked anew at each call instead of being fixed at
 * creation. The bridge watches the upload provider, so the service exists and is started before
 * the bridge does.
 */
#include "providers/upkeep_providers.h"

#include "infrastructure/database/database_manager.h"
#include "infrastructure/database/db_gateway.h"
#include "infrastructure/migration/cutoff_maintenance_lock.h"
#include "infrastructure/services/telemetry_bridge.h"
#include "infrastructure/services/telemetry_service.h"
#include "infrastructure/services/telemetry_upload_service.h"
#include "platform/state/provider_container.h"
#include "providers/database_providers.h"
#include "providers/network_providers.h"

namespace korvala::upkeep_providers_detail {

std::shared_ptr<TelemetryUploadService> createTelemetryUploadService(Ref& ref) {
    const std::shared_ptr<DbGateway> gateway = ref.watch(dbGatewayProvider);
    const std::shared_ptr<DatabaseManager> manager = ref.watch(databaseManagerProvider);
    const std::shared_ptr<CutoffMaintenanceLock> lock = ref.watch(cutoffMaintenanceLockProvider);
    TelemetryUploadDependencies dependencies;
    dependencies.executor = [gateway]() -> DbExecutor* { return gateway.get(); };
    dependencies.isDatabaseOpen = [manager] { return manager && !manager->isClosed(); };
    dependencies.isMaintenanceIdle = [lock] {
        // Without a provided lock the global one is looked up at each call, so one set later still
        // counts; with neither, maintenance counts as idle.
        const std::shared_ptr<CutoffMaintenanceLock> current = lock ? lock : DatabaseManager::globalCutoffMaintenanceLock();
        return !current || current->state().phase == CutoffMaintenancePhase::idle;
    };
    dependencies.client = ref.watch(apiClientProvider);
    auto service = std::make_shared<TelemetryUploadService>(std::move(dependencies));
    service->start();
    return service;
}

void disposeTelemetryUploadService(TelemetryUploadService& service) {
    // Stopped before the flush, so the final write comes last.
    service.stop();
    service.flushPendingWrites();
}

std::shared_ptr<TelemetryBridge> createTelemetryBridge(Ref& ref) {
    return std::make_shared<TelemetryBridge>(TelemetryService::instance(), ref.watch(telemetryUploadServiceProvider));
}

}  // namespace korvala::upkeep_providers_detail
