#include "providers/onboarding_sync_wiring.h"

#include <QObject>

#include "infrastructure/sync_v4/invalidate_synced_providers.h"
#include "infrastructure/sync_v4/sync_notifier.h"
#include "platform/errors.h"
#include "platform/guarded_task_runner.h"
#include "platform/state/provider_container.h"
#include "providers/onboarding_providers.h"
#include "providers/sync_providers.h"

namespace korvala {

namespace {

QCoro::Task<> waitForPass(std::shared_ptr<SyncNotifier> scheduler) { co_await scheduler->waitUntilSynced(); }

std::shared_ptr<OnboardingController::SyncHooks> createHooks(Ref& ref) {
    ProviderContainer& container = ref.container();
    // Bounds the waits; goes with the hooks, so a wait outliving them ends as cancelled.
    const auto context = std::make_shared<QObject>();
    auto hooks = std::make_shared<OnboardingController::SyncHooks>();
    hooks->waitUntilSynced = [&container, context]() -> QCoro::Task<> {
        const std::shared_ptr<SyncNotifier> scheduler = container.read(syncProvider);
        if (!scheduler) throw StateError(SyncNotifier::kNotReadyMessage);
        // The scheduler's own wait ends with its pass, which may take a request's full time
        // limit: the whole wait gets the scheduler's limit.
        const std::chrono::milliseconds limit = scheduler->timings().waitUntilSyncedLimit;
        QCoro::Task<> pass = waitForPass(scheduler);
        co_await GuardedTaskRunner::guarded(context.get(), std::move(pass), limit);
    };
    hooks->triggerSync = [&container] { requestSync(container); };
    hooks->invalidateSynced = [&container, context](const QString& entityKind) {
        const std::weak_ptr<QObject> alive = context;
        invalidateSyncedProviders(container, [alive] { return !alive.expired(); }, QSet<QString>{entityKind});
    };
    return hooks;
}

}  // namespace

ProviderOverride onboardingSyncHooksOnScheduler() { return onboardingSyncHooksProvider.overrideWith(createHooks); }

}  // namespace korvala
