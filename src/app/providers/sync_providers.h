#pragma once

#include <memory>

#include "platform/state/provider.h"

namespace korvala {

class ApplicationResumeWatcher;
class CoreAppDatabase;
class CoreNextSyncExecutor;
class ProviderContainer;
class SyncNotifier;

namespace sync_providers_detail {
std::shared_ptr<SyncNotifier> createSyncNotifier(Ref& ref);
void disposeSyncNotifier(SyncNotifier& notifier);
std::shared_ptr<ApplicationResumeWatcher> createResumeWatcher(Ref& ref);
}  // namespace sync_providers_detail

// Tells when the application is active again. The application root puts its own watcher here,
// so sync and realtime hear the one resume signal of the process.
inline const Provider<ApplicationResumeWatcher> applicationResumeWatcherProvider{
    QStringLiteral("applicationResumeWatcherProvider"), sync_providers_detail::createResumeWatcher};

// The sync scheduler, created once when the application root first reads it.
inline const Provider<SyncNotifier> syncProvider{QStringLiteral("syncProvider"), sync_providers_detail::createSyncNotifier,
                                                 sync_providers_detail::disposeSyncNotifier};

// Asks the scheduler for a pass without waiting; nothing while there is none.
void requestSync(ProviderContainer& container);

// One core pass on `database` with the cloud client's address, token and refresh and the
// device id, read afresh for every pass; none for a missing or closed database.
std::shared_ptr<CoreNextSyncExecutor> createCoreNextSyncExecutor(Ref& ref, std::shared_ptr<CoreAppDatabase> database);

}  // namespace korvala
