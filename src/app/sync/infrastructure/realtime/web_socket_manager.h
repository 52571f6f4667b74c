#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QWebSocket;

namespace korvala {

struct WebSocketConnectionEvent {
    // "handshake_started", "handshake_succeeded", "handshake_failed" or "connection_closed".
    QString kind;
    std::optional<QString> error;
    std::optional<int> closeCode;
    std::optional<QString> closeReason;
};

// One websocket and the texts waiting for it. A failure is reported once per attempt; the
// late signals of a channel that is no longer current are ignored. Main thread only.
class WebSocketManager {
public:
    struct Listeners {
        std::function<void(const QString& text)> message;
        std::function<void(bool isUp)> connection;
        std::function<void(const WebSocketConnectionEvent& event)> event;
    };

    WebSocketManager();
    ~WebSocketManager();
    WebSocketManager(const WebSocketManager&) = delete;
    WebSocketManager& operator=(const WebSocketManager&) = delete;

    void setListeners(Listeners listeners) { listeners_ = std::move(listeners); }

    // Drops any previous channel (and the queue) and opens a new one; no extra headers.
    void connect(const QUrl& url);
    // Written when connected, else queued until the next handshake.
    void send(const QString& text);
    void disconnect();
    void dispose();

    bool isConnected() const { return isConnected_; }
    const QStringList& offlineQueue() const { return queue_; }

private:
    void reportFailure(std::uint64_t channel, const std::optional<QString>& error);
    void flushQueue();
    void emitEvent(const WebSocketConnectionEvent& event) const;

    Listeners listeners_;
    std::unique_ptr<QObject> context_ = std::make_unique<QObject>();
    QWebSocket* channel_ = nullptr;
    std::uint64_t channelSerial_ = 0;
    bool isConnected_ = false;
    bool isFailureReported_ = false;
    QStringList queue_;
};

}  // namespace korvala
