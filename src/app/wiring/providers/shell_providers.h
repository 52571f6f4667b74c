#pragma once

#include "platform/state/state_notifier_provider.h"

namespace korvala {

class SignInHooks;

// The shell's tab: 0 home, 1 sales, 2 orders, 3 customers, 4 products. Setting it opens that
// tab's location; the router sets it when a tab's location settles.
inline const StateNotifierProvider<StateController<int>> activeShellIndexProvider{
    QStringLiteral("activeShellIndexProvider"), [](Ref&) { return std::make_shared<StateController<int>>(0); }};

namespace shell_providers_detail {
std::shared_ptr<SignInHooks> createSignInHooks(Ref& ref);
}  // namespace shell_providers_detail

// Where owners register what a signed-in session starts and a sign-out ends (realtime, the
// shared-printer runtime). Read by the frame at start-up so it hears the first sign-in.
inline const Provider<SignInHooks> signInHooksProvider{QStringLiteral("signInHooksProvider"),
                                                       shell_providers_detail::createSignInHooks};

}  // namespace korvala
