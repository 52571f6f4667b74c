#include "providers/core_next_bootstrap_providers.h"

#include "platform/shared_preferences.h"
#include "providers/database_providers.h"
#include "providers/shared_preferences_providers.h"

namespace korvala::core_next_bootstrap_provider_detail {

std::shared_ptr<CoreNextBootstrapCoordinator> createCoordinator(Ref& ref) {
    CoreNextBootstrapCoordinatorOptions options;
    if (const auto runner = ref.watch(coreNextMigrationRunnerProvider)) options.runner = *runner;
    ref.watch(coreNextRollbackGuardProvider);
    if (const auto catchUp = ref.watch(coreNextCatchUpRunnerProvider)) options.catchUpRunner = *catchUp;
    ref.watch(coreNextConsentRequesterProvider);
    const auto manager = ref.watch(databaseManagerProvider);
    return std::make_shared<CoreNextBootstrapCoordinator>(*manager, ref.watch(sharedPreferencesProvider), std::move(options));
}

}  // namespace korvala::core_next_bootstrap_provider_detail
