#pragma once

#include <memory>

#include "infrastructure/sync_v4/sync_notifier.h"

namespace korvala {

class ProviderContainer;

// The notifier's collaborators read from the providers; `container` outlives what they return.
SyncNotifier::Collaborators syncNotifierCollaborators(ProviderContainer& container);

// The notifier over the container. Hooks left unset in `options` get the shop's own: the legacy
// service on the signed-in company, the sign-in service's session check, the shared WhatsApp
// outbox.
std::shared_ptr<SyncNotifier> makeSyncNotifier(ProviderContainer& container, SyncNotifier::Options options = {});

}  // namespace korvala
