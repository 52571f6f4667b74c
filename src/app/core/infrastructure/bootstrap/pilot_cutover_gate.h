#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core_next/infrastructure/routing/database_routing_resolver.h"
#include "platform/state/provider.h"

namespace korvala {

class SharedPreferences;

enum class PilotGateStatus {
    pilotActiveApproved,
    disabledByDefault,
    blockedUnsafeRollback,
    blockedKillSwitch,
    blockedMigrationNotCompleted,
    blockedMissingBackupProof,
    blockedTargetDatabaseNotFound,
    blockedTargetDatabaseCorrupt,
    blockedTargetSchemaMismatch,
    blockedTargetMissingTables,
    blockedTenantMismatch,
    blockedParityMismatch,
    blockedMissingConfiguration,
    blockedResolverRejection,
    blockedTimeout,
    blockedUnknownError,
};

// The member name, as start-up logs it.
QString toString(PilotGateStatus status);

struct PilotGateResult {
    bool isPilotActive = false;
    PilotGateStatus status = PilotGateStatus::disabledByDefault;
    QString reason;
    // Empty unless approved.
    std::vector<ProviderOverride> overrides;
    bool isSalesEngineActive = false;

    static PilotGateResult blocked(PilotGateStatus status, QString reason);
    QString toString() const;
};

struct RoutingOverrideRequest {
    QString requestedTenantId;
    QString legacyDbPath;
    QString targetDbPath;
    bool enableSalesEngine = false;
    SqliteConnectionFactory dbFactory;
};

// Opens the core file through the routing and returns the overrides that put it in service, or
// none when the routing keeps the legacy file.
using RoutingOverrideGenerator =
    std::function<QCoro::Task<std::optional<std::vector<ProviderOverride>>>(RoutingOverrideRequest request)>;

// True when the approved overrides serve the sales engine's sale and refund executors and its
// sale repository; may throw, which blocks the cut-over.
using SalesEngineProbe = std::function<bool(const std::vector<ProviderOverride>& overrides)>;

// Set once by start-up before the gate runs; empty until then.
void setRoutingOverrideGenerator(RoutingOverrideGenerator generator);
RoutingOverrideGenerator routingOverrideGenerator();

// Preference keys the cut-over steps share.
namespace cutover_keys {
inline const QString rollbackState = QStringLiteral("core_next_rollback_state");
inline const QString pilotEnabled = QStringLiteral("core_next_pilot_enabled");
inline const QString salesEngineEnabled = QStringLiteral("core_next_sales_engine_enabled");
inline const QString killSwitch = QStringLiteral("core_next_kill_switch");
inline const QString migrationState = QStringLiteral("core_next_bootstrap_migration_state");
inline const QString cloudCutoverPath = QStringLiteral("cloud_core_cutover_path_v1");
inline const QString backupPath = QStringLiteral("core_next_migration_backup_path");
inline const QString lastError = QStringLiteral("core_next_migration_last_error");
inline const QString completedAt = QStringLiteral("core_next_migration_completed_at");
}  // namespace cutover_keys

// A wrong-typed flag reads as absent.
bool readFlag(const SharedPreferences& preferences, const QString& key);
bool isUnfinishedRollback(const SharedPreferences& preferences);

// Decides at start-up, failing closed, whether the core database serves the shop.
class PilotCutoverGate {
public:
    static constexpr std::chrono::milliseconds kDefaultTimeLimit{20000};
    // The build's pilot company; empty: no company is a pilot.
    static const QString kPilotCompanyId;

    // Without a probe a requested sales engine is refused. The wiring's makePilotCutoverGate
    // gives the one over the providers.
    explicit PilotCutoverGate(SalesEngineProbe isSalesEngineWired, std::chrono::milliseconds timeLimit = kDefaultTimeLimit,
                              QString pilotCompanyId = kPilotCompanyId);

    // Never fails: errors and the time limit become blocked results. A timed-out evaluation
    // stops at its next await and writes nothing more.
    QCoro::Task<PilotGateResult> evaluate(std::shared_ptr<SharedPreferences> preferences,
                                          std::optional<QString> requestedTenantId, QString legacyDbPath,
                                          QString targetDbPath) const;

    std::chrono::milliseconds timeLimit() const { return timeLimit_; }

private:
    SalesEngineProbe isSalesEngineWired_;
    std::chrono::milliseconds timeLimit_;
    QString pilotCompanyId_;
};

}  // namespace korvala
