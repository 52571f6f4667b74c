/*
 * Builds the objects the legacy sync runs on: the signed-in company, the bootstrap service and the
 * picture exchange. The current user gives the company, which in turn scopes the bootstrap
 * service. These two watch their sources and are remade with them, while the picture exchange only
 * reads its own.
 */
#include "providers/legacy_sync_providers.h"

#include "infrastructure/database/database_manager.h"
#include "infrastructure/services/product_image_peer_service.h"
#include "infrastructure/sync_v4/bootstrap_sync_service.h"
#include "platform/state/provider_container.h"
#include "providers/auth_providers.h"
#include "providers/database_providers.h"

namespace korvala::legacy_sync_providers_detail {

std::shared_ptr<SignedInCompany> createSignedInCompany(Ref& ref) {
    // A sign-in or a sign-out makes it again.
    const std::shared_ptr<const AuthUser> user = ref.watch(currentUserProvider);
    // No user, a user without a company and a blank company all end up as the empty string.
    const QString company = user ? user->companyId.value_or(QString()).trimmed() : QString();
    auto signedIn = std::make_shared<SignedInCompany>();
    // Captures the text by value, so this object keeps answering with the same company; a change
    // arrives as a new object.
    signedIn->current = [company] { return company; };
    return signedIn;
}

std::shared_ptr<BootstrapSyncService> createBootstrapSyncService(Ref& ref) {
    // Trimmed again here, so a replaced company source may return padding. "  " becomes empty and
    // is passed below as nullopt, not as a company.
    const QString company = ref.watch(legacySyncCompanyProvider)->current().trimmed();
    // The database the start opened, not the process default: the service borrows it, the
    // holder keeps it alive with the service.
    struct Holder {
        // Declared before the service so that it is destroyed after it; the service holds only a
        // raw pointer to the manager.
        std::shared_ptr<DatabaseManager> manager;
        std::unique_ptr<BootstrapSyncService> service;
    };
    auto holder = std::make_shared<Holder>();
    holder->manager = ref.watch(databaseManagerProvider);
    holder->service = std::make_unique<BootstrapSyncService>(
        ref.watch(sharedPreferencesProvider), ref.watch(apiClientProvider),
        company.isEmpty() ? std::nullopt : std::optional<QString>(company), holder->manager.get());
    return std::shared_ptr<BootstrapSyncService>(holder, holder->service.get());
}

std::shared_ptr<ProductImagePeerService> createProductImagePeerService(Ref& ref) {
    ProductImagePeerService::Options options;
    // Uses read, not watch, for all three sources: a later change in them does not rebuild the
    // service.
    options.client = ref.read(apiClientProvider);
    options.preferences = ref.read(sharedPreferencesProvider);
    options.secrets = ref.read(secureTokenStorageProvider);
    return std::make_shared<ProductImagePeerService>(std::move(options));
}

}  // namespace korvala::legacy_sync_providers_detail
