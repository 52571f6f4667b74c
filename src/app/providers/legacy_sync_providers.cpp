/*
 * Creates the holder of the signed-in company and the bootstrap sync service that is built for
 * that company.
 */
#include "providers/legacy_sync_providers.h"

#include "infrastructure/sync_v4/bootstrap_sync_service.h"
#include "platform/state/provider_container.h"

namespace korvala::legacy_sync_providers_detail {

std::shared_ptr<SignedInCompany> createSignedInCompany(Ref&) { return std::make_shared<SignedInCompany>(); }

std::shared_ptr<BootstrapSyncService> createBootstrapSyncService(Ref& ref) {
    const QString company = ref.watch(legacySyncCompanyProvider)->current().trimmed();
    // An empty or blank company becomes nullopt, so the service can tell "no company" from a name.
    return std::make_shared<BootstrapSyncService>(ref.watch(sharedPreferencesProvider), ref.watch(apiClientProvider),
                                                  company.isEmpty() ? std::nullopt : std::optional<QString>(company));
}

}  // namespace korvala::legacy_sync_providers_detail
