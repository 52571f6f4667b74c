#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "infrastructure/bootstrap/core_next_bootstrap_coordinator.h"
#include "platform/state/provider.h"
#include "platform/state/state_notifier.h"
#include "platform/state/state_notifier_provider.h"

namespace korvala {

class SqliteConnection;

enum class MigrationConsentDecision { approved, declined };

// A question the splash screen would put to the user before a migration.
struct MigrationConsentRequest {
    QString title;
    QString detail;
    bool operator==(const MigrationConsentRequest&) const = default;
};

using MigrationConsentRequester = std::function<MigrationConsentDecision()>;
using MigrationRollbackGuard = std::function<void(int, SqliteConnection&)>;

// The start-up installs the bridge here once the shop's company is known; none until then.
inline const Provider<MigrationRunner> coreNextMigrationRunnerProvider{
    QStringLiteral("coreNextMigrationRunnerProvider"), [](Ref&) { return std::shared_ptr<MigrationRunner>(); }};
// Slots that nothing fills yet; the coordinator runs without them.
inline const Provider<CatchUpRunner> coreNextCatchUpRunnerProvider{
    QStringLiteral("coreNextCatchUpRunnerProvider"), [](Ref&) { return std::shared_ptr<CatchUpRunner>(); }};
inline const Provider<MigrationRollbackGuard> coreNextRollbackGuardProvider{
    QStringLiteral("coreNextRollbackGuardProvider"), [](Ref&) { return std::shared_ptr<MigrationRollbackGuard>(); }};
inline const Provider<MigrationConsentRequester> coreNextConsentRequesterProvider{
    QStringLiteral("coreNextConsentRequesterProvider"), [](Ref&) { return std::shared_ptr<MigrationConsentRequester>(); }};
inline const StateNotifierProvider<StateController<std::optional<MigrationConsentRequest>>> coreNextConsentRequestProvider{
    QStringLiteral("coreNextConsentRequestProvider"),
    [](Ref&) { return std::make_shared<StateController<std::optional<MigrationConsentRequest>>>(std::nullopt); }};

// The latest step of a running migration, which the splash screen shows.
inline const StateNotifierProvider<StateController<std::optional<MigrationProgress>>> coreNextMigrationProgressProvider{
    QStringLiteral("coreNextMigrationProgressProvider"),
    [](Ref&) { return std::make_shared<StateController<std::optional<MigrationProgress>>>(std::nullopt); }};

namespace core_next_bootstrap_provider_detail {
std::shared_ptr<CoreNextBootstrapCoordinator> createCoordinator(Ref& ref);
}  // namespace core_next_bootstrap_provider_detail

// Over the process-wide legacy manager and the device's preferences, rebuilt when a runner is set.
inline const Provider<CoreNextBootstrapCoordinator> coreNextBootstrapCoordinatorProvider{
    QStringLiteral("coreNextBootstrapCoordinatorProvider"), core_next_bootstrap_provider_detail::createCoordinator};

}  // namespace korvala
