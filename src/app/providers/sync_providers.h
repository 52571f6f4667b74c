#pragma once

#include "platform/state/provider.h"

namespace korvala {

class RealtimeAutoSync;
class SyncNotifier;

// The sync scheduler's notifier; none until the sync wiring fills it.
inline const Provider<SyncNotifier> syncProvider{QStringLiteral("syncProvider"),
                                                 [](Ref&) { return std::shared_ptr<SyncNotifier>(); }};
// The realtime channel's automatic sync, which the shell keeps while it is shown; none until
// the realtime wiring fills it.
inline const Provider<RealtimeAutoSync> realtimeAutoSyncProvider{QStringLiteral("realtimeAutoSyncProvider"),
                                                                 [](Ref&) { return std::shared_ptr<RealtimeAutoSync>(); }};

}  // namespace korvala
