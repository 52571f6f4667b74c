#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "platform/state/provider.h"
#include "providers/network_providers.h"
#include "providers/shared_preferences_providers.h"

namespace korvala {

class BootstrapSyncService;
class ProductImagePeerService;

// The company of the signed-in cloud account; empty when none (the bootstrap keys then fall
// back to the stored user).
struct SignedInCompany {
    std::function<QString()> current = [] { return QString(); };
};

namespace legacy_sync_providers_detail {
std::shared_ptr<SignedInCompany> createSignedInCompany(Ref& ref);
std::shared_ptr<BootstrapSyncService> createBootstrapSyncService(Ref& ref);
std::shared_ptr<ProductImagePeerService> createProductImagePeerService(Ref& ref);
}  // namespace legacy_sync_providers_detail

inline const Provider<SignedInCompany> legacySyncCompanyProvider{QStringLiteral("legacySyncCompanyProvider"),
                                                                 legacy_sync_providers_detail::createSignedInCompany};

// The process's one picture exchange (its ports are the process's): the legacy sync passes
// drive it; built once on the first client, preferences and secret store.
inline const Provider<ProductImagePeerService> productImagePeerServiceProvider{
    QStringLiteral("productImagePeerServiceProvider"), legacy_sync_providers_detail::createProductImagePeerService};

// A fresh service on the shared client and preferences, for the onboarding's first pass.
inline const Provider<BootstrapSyncService> bootstrapSyncServiceProvider{
    QStringLiteral("bootstrapSyncServiceProvider"), legacy_sync_providers_detail::createBootstrapSyncService};

}  // namespace korvala
