#pragma once

#include <functional>

#include "platform/state/provider.h"

namespace korvala {

class ProviderContainer;
class RealtimeAutoSync;
class SyncNotifier;

// The sync scheduler's notifier; none until the sync wiring fills it.
inline const Provider<SyncNotifier> syncProvider{QStringLiteral("syncProvider"),
                                                 [](Ref&) { return std::shared_ptr<SyncNotifier>(); }};
// The realtime channel's automatic sync, which the shell keeps while it is shown; none until
// the realtime wiring fills it.
inline const Provider<RealtimeAutoSync> realtimeAutoSyncProvider{QStringLiteral("realtimeAutoSyncProvider"),
                                                                 [](Ref&) { return std::shared_ptr<RealtimeAutoSync>(); }};

// Asks for a sync pass after a local write, without waiting for it; skipped while the slot is
// empty. Never throws.
void requestSync(ProviderContainer& container);

// Sees every request before it is handled; for tests. Empty by default.
using SyncRequestHook = std::function<void(ProviderContainer&)>;
void setSyncRequestHook(SyncRequestHook hook);

}  // namespace korvala
