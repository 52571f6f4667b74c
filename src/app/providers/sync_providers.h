#pragma once

#include <functional>

#include "platform/state/provider.h"

namespace korvala {

class ProviderContainer;
class SyncNotifier;

// The sync scheduler's notifier; none until the sync wiring fills it.
inline const Provider<SyncNotifier> syncProvider{QStringLiteral("syncProvider"),
                                                 [](Ref&) { return std::shared_ptr<SyncNotifier>(); }};

// Asks for a sync pass after a local write, without waiting for it; skipped while the slot is
// empty. Never throws.
void requestSync(ProviderContainer& container);

// Sees every request before it is handled; for tests. Empty by default.
using SyncRequestHook = std::function<void(ProviderContainer&)>;
void setSyncRequestHook(SyncRequestHook hook);

}  // namespace korvala
