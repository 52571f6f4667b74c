#include "providers/realtime_providers.h"

#include <QCoreApplication>
#include <QDebug>
#include <QTimer>
#include <vector>

#include "config/environment_config.h"
#include "infrastructure/realtime/connection_manager.h"
#include "infrastructure/realtime/event_dispatcher.h"
#include "infrastructure/realtime/realtime_repository.h"
#include "infrastructure/realtime/reconnect_manager.h"
#include "infrastructure/realtime/web_socket_manager.h"
#include "infrastructure/services/auth_service.h"
#include "infrastructure/services/shared_hardware_worker.h"
#include "infrastructure/services/telemetry_upload_service.h"
#include "infrastructure/services/version_checker.h"
#include "infrastructure/sync_v4/sync_notifier.h"
#include "platform/guarded_task_runner.h"
#include "platform/state/provider_container.h"
#include "presentation/controllers/session_cleanup_coordinator.h"
#include "presentation/controllers/sign_in_hooks.h"
#include "providers/auth_providers.h"
#include "providers/network_providers.h"
#include "providers/shared_hardware_providers.h"
#include "providers/shell_providers.h"
#include "providers/sync_providers.h"
#include "providers/upkeep_providers.h"

namespace korvala {

namespace {

const QString kTag = QStringLiteral("[Realtime]");

QCoro::Task<bool> refreshThrough(std::weak_ptr<AuthService> auth) {
    const auto service = auth.lock();
    co_return service ? co_await service->refreshToken() : false;
}

QCoro::Task<> expireThrough(std::weak_ptr<AuthService> auth, QString reason, QString code) {
    if (const auto service = auth.lock()) co_await service->triggerSessionExpired(reason, code);
}

QCoro::Task<> processHeld(std::shared_ptr<SharedHardwareWorker> worker) { co_await worker->processNow(); }

RealtimeSession sessionOf(const std::shared_ptr<AuthService>& service) {
    const std::weak_ptr<AuthService> auth = service;
    RealtimeSession session;
    session.currentUser = [auth]() -> std::optional<AuthUser> {
        const auto held = auth.lock();
        return held ? held->getCurrentUser() : std::nullopt;
    };
    session.token = [auth]() -> std::optional<QString> {
        const auto held = auth.lock();
        return held ? held->getJwtToken() : std::nullopt;
    };
    session.refreshToken = [auth] { return refreshThrough(auth); };
    session.expireSession = [auth](QString reason, QString code) { return expireThrough(auth, reason, code); };
    return session;
}

// The wiring of one signed-in user; ends every subscription with it.
class Wiring final : public RealtimeAutoSync {
public:
    ~Wiring() override { QObject::disconnect(lifecycle); }
    std::vector<ListenerSubscription> subscriptions;
    ListenerSubscription syncListener;
    QMetaObject::Connection lifecycle;
    std::unique_ptr<QObject> context = std::make_unique<QObject>();
};

void runSharedHardware(ProviderContainer& container) {
    const std::shared_ptr<SharedHardwareWorker> worker = container.read(sharedHardwareWorkerProvider);
    if (worker) GuardedTaskRunner::start(QCoreApplication::instance(), processHeld(worker), kTag);
}

}  // namespace

namespace realtime_providers_detail {

std::shared_ptr<WebSocketManager> createWebSocketManager(Ref&) { return std::make_shared<WebSocketManager>(); }
void disposeWebSocketManager(WebSocketManager& manager) { manager.dispose(); }
std::shared_ptr<ReconnectManager> createReconnectManager(Ref&) { return std::make_shared<ReconnectManager>(); }
std::shared_ptr<EventDispatcher> createEventDispatcher(Ref&) { return std::make_shared<EventDispatcher>(); }
void disposeEventDispatcher(EventDispatcher& dispatcher) { dispatcher.dispose(); }
void disposeConnectionManager(ConnectionManager& manager) { manager.dispose(); }

std::function<void(RealtimeStatus)> statusToState(Ref& ref) {
    ProviderContainer* container = &ref.container();
    auto alive = std::make_shared<bool>(true);
    ref.onDispose([alive] { *alive = false; });
    const std::weak_ptr<bool> isAlive = alive;
    return [container, isAlive](RealtimeStatus status) {
        QTimer::singleShot(0, QCoreApplication::instance(), [container, isAlive, status] {
            const auto held = isAlive.lock();
            if (!held || !*held) return;
            container->read(connectionStateProvider.notifier)->set(status);
            if (status == RealtimeStatus::connected) requestSync(*container);
        });
    };
}

std::shared_ptr<ConnectionManager> createConnectionManager(Ref& ref) {
    ConnectionManager::Options options;
    options.socket = ref.watch(websocketManagerProvider);
    options.reconnect = ref.watch(reconnectManagerProvider);
    options.dispatcher = ref.watch(eventDispatcherProvider);
    options.client = ref.watch(apiClientProvider);
    options.session = sessionOf(ref.watch(authServiceProvider));
    options.webSocketUrl = EnvironmentConfig::current().wsBaseUrl();
    options.onStatus = statusToState(ref);
    try {
        // A connection flushes the metrics queue and copies its warnings there.
        const std::weak_ptr<TelemetryUploadService> uploads = ref.read(telemetryUploadServiceProvider);
        options.telemetry.uploadMetricsBatch = [uploads] {
            if (const auto held = uploads.lock()) {
                GuardedTaskRunner::start(held.get(), held->uploadMetricsBatch(), QStringLiteral("realtime_metrics_upload"), {},
                                         TelemetryUploadService::uploadTimeLimit + std::chrono::seconds(5));
            }
        };
        options.telemetry.recordMetric = [uploads](const QString& event, const Json& fields, double value) {
            if (const auto held = uploads.lock()) held->recordMetric(event, fields, value);
        };
    } catch (const std::exception& error) {
        qDebug().noquote() << "[Realtime] metrics upload unavailable:" << error.what();
    }
    auto manager = std::make_shared<ConnectionManager>(std::move(options));
    try {
        // A sign-out or a change of user or company closes the connection for good.
        const std::weak_ptr<ConnectionManager> weak = manager;
        auto cleanup = std::make_shared<ListenerSubscription>(ref.read(sessionCleanupCoordinatorProvider)->registerCleanup(
            QStringLiteral("realtime"), [weak] {
                if (const auto held = weak.lock()) held->disconnect();
            }));
        ref.onDispose([cleanup] { cleanup->cancel(); });
        // The shell's sign-in hooks: a sign-in connects, the end of the session disconnects.
        auto hook = std::make_shared<ListenerSubscription>(ref.read(signInHooksProvider)->registerHook(
            QStringLiteral("realtime"), [weak](bool isAuthenticated) {
                const auto held = weak.lock();
                if (!held) return;
                if (isAuthenticated) {
                    held->requestConnect();
                } else {
                    held->disconnect();
                }
            }));
        ref.onDispose([hook] { hook->cancel(); });
    } catch (const std::exception& error) {
        qDebug().noquote() << kTag << "session hooks not available:" << error.what();
    }
    return manager;
}

std::shared_ptr<RealtimeRepository> createRealtimeRepository(Ref& ref) {
    return std::make_shared<RealtimeRepository>(ref.watch(connectionManagerProvider), ref.watch(eventDispatcherProvider));
}

std::shared_ptr<RealtimeAutoSync> createRealtimeAutoSync(Ref& ref) {
    auto wiring = std::make_shared<Wiring>();
    const std::shared_ptr<const AuthUser> user = ref.watch(currentUserProvider);
    if (!user) return wiring;
    const std::shared_ptr<RealtimeRepository> repository = ref.watch(realtimeRepositoryProvider);
    const std::weak_ptr<ConnectionManager> connection = repository->connection().shared_from_this();
    QTimer::singleShot(0, wiring->context.get(), [connection] {
        if (const auto held = connection.lock()) held->requestConnect();
    });
    ProviderContainer* container = &ref.container();
    const QString tenant = user->companyId.value_or(QString());
    for (const char* topic : {"orders", "inventory", "customers", "payments", "settings", "general"}) {
        wiring->subscriptions.push_back(repository->subscribeToTopic(
            tenant, QString::fromLatin1(topic), [container](const RealtimeEvent&) { requestSync(*container); }));
    }
    wiring->subscriptions.push_back(repository->subscribeToTopic(
        tenant, QStringLiteral("hardware"), [container](const RealtimeEvent&) { runSharedHardware(*container); }));
    wiring->lifecycle = QObject::connect(ref.read(applicationResumeWatcherProvider).get(), &ApplicationResumeWatcher::resumed,
                                         wiring->context.get(), [connection] {
                                             if (const auto held = connection.lock()) held->handleAppResumed();
                                         });
    if (const std::shared_ptr<SyncNotifier> sync = ref.read(syncProvider)) {
        wiring->syncListener = sync->addListener(
            [connection](const SyncState& state) {
                if (state.status != SyncStatus::success) return;
                if (const auto held = connection.lock()) held->ensureConnected();
            },
            false);
    }
    return wiring;
}

}  // namespace realtime_providers_detail

}  // namespace korvala
