#pragma once

#include "platform/state/provider.h"

namespace korvala {

class SyncNotifier;

// The sync scheduler's notifier; none until the sync wiring fills it.
inline const Provider<SyncNotifier> syncProvider{QStringLiteral("syncProvider"),
                                                 [](Ref&) { return std::shared_ptr<SyncNotifier>(); }};

}  // namespace korvala
