#pragma once

#include "platform/state/provider.h"
#include "presentation/controllers/onboarding_controller.h"

namespace korvala {

namespace onboarding_providers_detail {
std::shared_ptr<OnboardingController::SyncHooks> createSyncHooks(Ref& ref);
std::shared_ptr<OnboardingController> createController(Ref& ref);
}  // namespace onboarding_providers_detail

// The sync scheduler overrides this with its waitUntilSynced, triggerSync and refresh; until
// then a wait fails (the caller defers it) and the other two only leave a debug line.
inline const Provider<OnboardingController::SyncHooks> onboardingSyncHooksProvider{
    QStringLiteral("onboardingSyncHooksProvider"), onboarding_providers_detail::createSyncHooks};

inline const Provider<OnboardingController> onboardingControllerProvider{
    QStringLiteral("onboardingControllerProvider"), onboarding_providers_detail::createController};

}  // namespace korvala
