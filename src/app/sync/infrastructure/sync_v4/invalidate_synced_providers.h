#pragma once

#include <QCoro/QCoroTask>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

#include "platform/state/provider.h"

namespace korvala {

class ProviderContainer;

// The two refreshes that are more than an invalidation. The settings and orders screens fill
// them when they exist; until then the named providers are invalidated instead.
struct SyncedScreenActions {
    // Reloads the shop's settings into the settings notifier, not awaited.
    std::function<void()> reloadSettings;
    // The orders list's refresh that keeps the loaded count.
    std::function<QCoro::Task<>()> refreshOrders;
};

inline const Provider<SyncedScreenActions> syncedScreenActionsProvider{
    QStringLiteral("syncedScreenActionsProvider"), [](Ref&) { return std::make_shared<SyncedScreenActions>(); }};

// Refreshes every screen that shows one of the touched entity kinds (none or empty: all of
// them) by invalidating its providers by name, so screens not built yet join by their name.
// `isAlive` guards the step after the orders refresh, which ends later. Main thread only.
void invalidateSyncedProviders(ProviderContainer& container, std::function<bool()> isAlive,
                               const std::optional<QSet<QString>>& touchedKinds);

}  // namespace korvala
