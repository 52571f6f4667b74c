#pragma once

#include <functional>
#include <memory>

#include "platform/state/provider.h"

namespace korvala {

class ApplicationResumeWatcher;
class CoreAppDatabase;
class CoreNextSyncExecutor;
class ProviderContainer;
class SyncNotifier;
struct SyncNotifierTimings;

// Keeps the realtime wiring of the signed-in user alive while the shell watches it.
class RealtimeAutoSync {
public:
    virtual ~RealtimeAutoSync() = default;
};

namespace sync_providers_detail {
std::shared_ptr<SyncNotifierTimings> createSyncTimings(Ref& ref);
std::shared_ptr<SyncNotifier> createSyncNotifier(Ref& ref);
void disposeSyncNotifier(SyncNotifier& notifier);
std::shared_ptr<ApplicationResumeWatcher> createResumeWatcher(Ref& ref);
}  // namespace sync_providers_detail
namespace realtime_providers_detail {
std::shared_ptr<RealtimeAutoSync> createRealtimeAutoSync(Ref& ref);
}  // namespace realtime_providers_detail

// Tells when the application is active again. The application root puts its own watcher here,
// so sync and realtime hear the one resume signal of the process.
inline const Provider<ApplicationResumeWatcher> applicationResumeWatcherProvider{
    QStringLiteral("applicationResumeWatcherProvider"), sync_providers_detail::createResumeWatcher};

// The scheduler's waits and time limits; the shop's own by default. Tests whose outcome rests on
// a pass ending in time set limits here that a busy machine cannot reach.
inline const Provider<SyncNotifierTimings> syncTimingsProvider{QStringLiteral("syncTimingsProvider"),
                                                               sync_providers_detail::createSyncTimings};

// The sync scheduler, created once when first read; the application root starts its schedule.
inline const Provider<SyncNotifier> syncProvider{QStringLiteral("syncProvider"), sync_providers_detail::createSyncNotifier,
                                                 sync_providers_detail::disposeSyncNotifier};

// Asks the scheduler for a pass without waiting, after a local write or a realtime event.
// Never throws.
void requestSync(ProviderContainer& container);

// Sees every request before it is handled; for tests. Empty by default.
using SyncRequestHook = std::function<void(ProviderContainer&)>;
void setSyncRequestHook(SyncRequestHook hook);

// One core pass on `database` with the cloud client's address, token and refresh and the
// device id, read afresh for every pass; none for a missing or closed database.
std::shared_ptr<CoreNextSyncExecutor> createCoreNextSyncExecutor(Ref& ref, std::shared_ptr<CoreAppDatabase> database);

// Without a signed-in user it does nothing; with one it connects and subscribes the shop's
// topics, syncs on their events, runs the shared print worker on hardware events, pings on
// resume and reconnects after each good pass. The shell keeps it while it is shown.
inline const Provider<RealtimeAutoSync> realtimeAutoSyncProvider{QStringLiteral("realtimeAutoSyncProvider"),
                                                                 realtime_providers_detail::createRealtimeAutoSync};

}  // namespace korvala
