#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "domain/models/auth_user.h"
#include "infrastructure/realtime/heartbeat_manager.h"
#include "infrastructure/realtime/realtime_status.h"
#include "infrastructure/services/telemetry_service.h"
#include "platform/json.h"

class QTimer;

namespace korvala {

class ApiClient;
class EventDispatcher;
class ReconnectManager;
class WebSocketManager;
struct WebSocketConnectionEvent;

// What the connection needs of the signed-in session.
struct RealtimeSession {
    std::function<std::optional<AuthUser>()> currentUser;
    std::function<std::optional<QString>()> token;
    std::function<QCoro::Task<bool>()> refreshToken;
    std::function<QCoro::Task<>(QString reason, QString code)> expireSession;
};

// Where the connection's records go; the upload hooks stay empty until metrics are uploaded.
struct RealtimeTelemetry {
    std::function<void(const QString& event, TelemetryLevel level, const Json& fields)> record;
    std::function<void()> uploadMetricsBatch;
    std::function<void(const QString& event, const Json& fields, double value)> recordMetric;
    // True when the telemetry log already forwards warnings to the upload.
    std::function<bool()> isForwardingWarnings;
};

// Owns the realtime connection: a ticket per attempt, the socket, the heartbeat, the back-off
// and the subscriptions. No failure reaches a caller; each becomes a record and a status.
// Main thread only; created with make_shared (running work keeps it alive).
class ConnectionManager final : public std::enable_shared_from_this<ConnectionManager> {
public:
    static inline const QString kPermanentRefusalReason =
        QStringLiteral("WebSocket oturumu kalıcı olarak yetkilendirilemedi (401 Unauthorized)");

    struct Options {
        std::shared_ptr<WebSocketManager> socket;
        std::shared_ptr<ReconnectManager> reconnect;
        std::shared_ptr<EventDispatcher> dispatcher;
        std::shared_ptr<ApiClient> client;
        RealtimeSession session;
        RealtimeTelemetry telemetry;
        QString webSocketUrl;
        std::chrono::milliseconds pingInterval{30'000};
        std::chrono::milliseconds pongLimit{10'000};
        std::function<void(RealtimeStatus)> onStatus;
    };

    explicit ConnectionManager(Options options);
    ~ConnectionManager();

    QCoro::Task<> connect();
    // connect without waiting for it.
    void requestConnect();
    void disconnect();
    void ensureConnected();
    void handleAppResumed();
    void subscribe(const QString& topic);
    void dispose();

    RealtimeStatus status() const { return status_; }
    const QStringList& topics() const { return topics_; }
    bool isClosedByUser() const { return isClosedByUser_; }
    bool hasPendingReconnect() const { return reconnectTimer_ != nullptr; }
    HeartbeatManager& heartbeatManager() { return heartbeat_; }
    const QString& connectionSessionId() const { return sessionId_; }

private:
    QCoro::Task<> openWithTicket();
    void handleConnect();
    void handleDisconnect();
    void onConnectionEvent(const WebSocketConnectionEvent& event);
    void onRawMessageReceived(const QString& text);
    void scheduleReconnect();
    QCoro::Task<> reconnectNow();
    void cancelReconnectTimer();
    void setStatus(RealtimeStatus status);
    void record(const QString& event, TelemetryLevel level = TelemetryLevel::info, const std::exception* error = nullptr,
                const Json& extra = Json::object());

    Options options_;
    HeartbeatManager heartbeat_;
    RealtimeStatus status_ = RealtimeStatus::disconnected;
    QStringList topics_;
    QTimer* reconnectTimer_ = nullptr;
    bool isClosedByUser_ = false;
    bool isDisposed_ = false;
    const QString sessionId_;
    std::unique_ptr<QObject> context_ = std::make_unique<QObject>();
};

}  // namespace korvala
