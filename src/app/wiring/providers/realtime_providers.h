#pragma once

#include <functional>
#include <memory>

#include "infrastructure/realtime/realtime_status.h"
#include "platform/state/provider.h"
#include "platform/state/state_notifier_provider.h"
#include "providers/sync_providers.h"

namespace korvala {

class ConnectionManager;
class EventDispatcher;
class RealtimeRepository;
class ReconnectManager;
class WebSocketManager;

namespace realtime_providers_detail {
std::shared_ptr<WebSocketManager> createWebSocketManager(Ref& ref);
void disposeWebSocketManager(WebSocketManager& manager);
std::shared_ptr<ReconnectManager> createReconnectManager(Ref& ref);
std::shared_ptr<EventDispatcher> createEventDispatcher(Ref& ref);
void disposeEventDispatcher(EventDispatcher& dispatcher);
std::shared_ptr<ConnectionManager> createConnectionManager(Ref& ref);
// Every new status reaches connectionStateProvider on the next turn, and a connection starts a
// sync pass; also for a manager built by an override.
std::function<void(RealtimeStatus)> statusToState(Ref& ref);
void disposeConnectionManager(ConnectionManager& manager);
std::shared_ptr<RealtimeRepository> createRealtimeRepository(Ref& ref);
}  // namespace realtime_providers_detail

inline const Provider<WebSocketManager> websocketManagerProvider{
    QStringLiteral("websocketManagerProvider"), realtime_providers_detail::createWebSocketManager,
    realtime_providers_detail::disposeWebSocketManager};
inline const Provider<ReconnectManager> reconnectManagerProvider{
    QStringLiteral("reconnectManagerProvider"), realtime_providers_detail::createReconnectManager};
inline const StateNotifierProvider<ConnectionStateNotifier> connectionStateProvider{
    QStringLiteral("connectionStateProvider"), [](Ref&) { return std::make_shared<ConnectionStateNotifier>(); }};
inline const Provider<EventDispatcher> eventDispatcherProvider{
    QStringLiteral("eventDispatcherProvider"), realtime_providers_detail::createEventDispatcher,
    realtime_providers_detail::disposeEventDispatcher};
// Every status goes to connectionStateProvider on the next turn; each connection starts a pass.
inline const Provider<ConnectionManager> connectionManagerProvider{
    QStringLiteral("connectionManagerProvider"), realtime_providers_detail::createConnectionManager,
    realtime_providers_detail::disposeConnectionManager};
inline const Provider<RealtimeRepository> realtimeRepositoryProvider{QStringLiteral("realtimeRepositoryProvider"),
                                                                     realtime_providers_detail::createRealtimeRepository};

}  // namespace korvala
