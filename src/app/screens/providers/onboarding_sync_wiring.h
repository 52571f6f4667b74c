#pragma once

#include "platform/state/provider.h"

namespace korvala {

// The onboarding's sync calls on the application's scheduler (syncProvider): a wait for one
// pass of at most four seconds, a pass requested without waiting, and the refresh of the
// screens of one entity kind. The composition root puts it in place of the default hooks.
[[nodiscard]] ProviderOverride onboardingSyncHooksOnScheduler();

}  // namespace korvala
