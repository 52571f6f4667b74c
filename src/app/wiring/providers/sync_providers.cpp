#include "providers/sync_providers.h"

#include <QDebug>

#include "core_next/infrastructure/database/core_app_database.h"
#include "core_next/infrastructure/sync/core_next_sync_executor.h"
#include "domain/services/device_manager.h"
#include "infrastructure/network/api_client.h"
#include "infrastructure/services/auth_service.h"
#include "infrastructure/services/version_checker.h"
#include "infrastructure/sync_v4/sync_notifier_wiring.h"
#include "platform/state/provider_container.h"
#include "providers/auth_providers.h"
#include "providers/core_next_providers.h"
#include "providers/hardware_providers.h"
#include "providers/network_providers.h"

namespace korvala {

namespace {

QCoro::Task<std::optional<QString>> currentToken(std::weak_ptr<ApiClient> client) {
    const auto held = client.lock();
    co_return held ? held->jwtToken() : std::nullopt;
}

QCoro::Task<bool> syncRefreshThrough(std::weak_ptr<ApiClient> client, std::weak_ptr<AuthService> auth) {
    if (const auto held = client.lock(); held && held->onTokenRefresh()) {
        const ApiClient::TokenRefresh refresh = held->onTokenRefresh();
        co_return co_await refresh();
    }
    if (const auto service = auth.lock()) co_return co_await service->refreshToken();
    co_return false;
}

}  // namespace

namespace sync_providers_detail {

std::shared_ptr<SyncNotifierTimings> createSyncTimings(Ref&) { return std::make_shared<SyncNotifierTimings>(); }

std::shared_ptr<SyncNotifier> createSyncNotifier(Ref& ref) {
    SyncNotifier::Options options;
    options.timings = *ref.read(syncTimingsProvider);
    auto notifier = makeSyncNotifier(ref.container(), std::move(options));
    notifier->observeLifecycle(*ref.read(applicationResumeWatcherProvider));
    return notifier;
}

void disposeSyncNotifier(SyncNotifier& notifier) { notifier.dispose(); }

std::shared_ptr<ApplicationResumeWatcher> createResumeWatcher(Ref&) { return std::make_shared<ApplicationResumeWatcher>(); }

}  // namespace sync_providers_detail

namespace {
SyncRequestHook& hook() {
    static SyncRequestHook instance;
    return instance;
}
}  // namespace

void setSyncRequestHook(SyncRequestHook next) { hook() = std::move(next); }

void requestSync(ProviderContainer& container) {
    if (hook()) hook()(container);
    try {
        if (const std::shared_ptr<SyncNotifier> notifier = container.read(syncProvider)) notifier->requestSync();
    } catch (const std::exception& error) {
        qDebug().noquote() << "[Sync] sync request skipped:" << error.what();
    }
}

std::shared_ptr<CoreNextSyncExecutor> createCoreNextSyncExecutor(Ref& ref, std::shared_ptr<CoreAppDatabase> database) {
    if (!database || !database->isOpen()) return nullptr;
    const std::shared_ptr<ApiClient> client = ref.read(apiClientProvider);
    const std::shared_ptr<DeviceManager> devices = ref.read(deviceManagerProvider);
    std::weak_ptr<AuthService> auth;
    try {
        auth = ref.read(authServiceProvider);
    } catch (const std::exception&) {
        // Without a sign-in service the client's own refresh is the only one.
    }
    const std::weak_ptr<ApiClient> weakClient = client;
    CoreNextSyncSources sources;
    sources.apiBaseUrl = [weakClient] {
        const auto held = weakClient.lock();
        return held ? held->baseUrl() : ApiClient::defaultBaseUrl();
    };
    sources.accessToken = [weakClient] { return currentToken(weakClient); };
    sources.refreshToken = [weakClient, auth] { return syncRefreshThrough(weakClient, auth); };
    sources.deviceId = [devices] { return devices->getDeviceId(); };
    return std::make_shared<CoreNextSyncExecutor>(std::move(database), std::move(sources));
}

namespace provider_detail {

std::shared_ptr<CoreNextSyncExecutor> createActiveCoreNextSyncExecutor(Ref& ref) {
    const auto active = ref.watch(coreNextActiveDatabaseProvider.state);
    if (!active || !*active || !(*active)->isOpen()) return nullptr;
    return createCoreNextSyncExecutor(ref, *active);
}

}  // namespace provider_detail

}  // namespace korvala
