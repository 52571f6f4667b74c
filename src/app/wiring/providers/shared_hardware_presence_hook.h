#pragma once

#include "platform/state/provider.h"
#include "platform/state/state_notifier.h"

namespace korvala {

namespace hardware_devices_provider_detail {
std::shared_ptr<ListenerSubscription> makePresenceHook(Ref& ref);
}  // namespace hardware_devices_provider_detail

// Read once by the frame: while a user is signed in the shared-printer presence runs from the
// registry's list; signing out disposes it, and its timer stops.
inline const Provider<ListenerSubscription> sharedHardwarePresenceHookProvider{
    QStringLiteral("sharedHardwarePresenceHookProvider"), hardware_devices_provider_detail::makePresenceHook};

}  // namespace korvala
