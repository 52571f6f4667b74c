/*
 * Runs one QWebSocket at a time and reports its progress to the listeners. connect drops the old
 * channel and gives the new one a serial, which the signal handlers capture and compare with
 * channelSerial_ before they act. send writes or queues; a successful handshake flushes the queue.
 * Errors and closes both end in reportFailure, which leaves the channel in place until the next
 * connect or disconnect.
 */
#include "infrastructure/realtime/web_socket_manager.h"
#include "platform/tls_roots.h"

#include <QWebSocket>

namespace korvala {

WebSocketManager::WebSocketManager() = default;

WebSocketManager::~WebSocketManager() { disconnect(); }

void WebSocketManager::emitEvent(const WebSocketConnectionEvent& event) const {
    if (listeners_.event) listeners_.event(event);
}

void WebSocketManager::connect(const QUrl& url) {
    disconnect();
    isFailureReported_ = false;
    emitEvent({QStringLiteral("handshake_started"), {}, {}, {}});
    const std::uint64_t serial = ++channelSerial_;
    TlsRoots::ensureInstalled();
    auto* socket = new QWebSocket();
    channel_ = socket;
    QObject* context = context_.get();
    QObject::connect(socket, &QWebSocket::connected, context, [this, serial] {
        if (serial != channelSerial_) return;
        // Set before the flush, because send would otherwise put each text back in the queue.
        // Texts the connection listener sends go out ahead of the queued ones.
        isConnected_ = true;
        emitEvent({QStringLiteral("handshake_succeeded"), {}, {}, {}});
        if (listeners_.connection) listeners_.connection(true);
        flushQueue();
    });
    QObject::connect(socket, &QWebSocket::textMessageReceived, context, [this, serial](const QString& text) {
        if (serial == channelSerial_ && listeners_.message) listeners_.message(text);
    });
    QObject::connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), context, [this, serial, socket](QAbstractSocket::SocketError) {
        reportFailure(serial, socket->errorString());
    });
    QObject::connect(socket, &QWebSocket::disconnected, context, [this, serial] { reportFailure(serial, std::nullopt); });
    socket->open(url);
}

void WebSocketManager::reportFailure(std::uint64_t channel, const std::optional<QString>& error) {
    // A broken connection can raise both error and disconnected; the first to arrive is reported
    // and the flag silences the other.
    if (channel != channelSerial_ || isFailureReported_ || !channel_) return;
    isFailureReported_ = true;
    // Read before the flag is cleared, as it decides between "connection_closed" and
    // "handshake_failed".
    const bool wasConnected = isConnected_;
    isConnected_ = false;
    WebSocketConnectionEvent event{wasConnected ? QStringLiteral("connection_closed") : QStringLiteral("handshake_failed"),
                                   error, static_cast<int>(channel_->closeCode()), std::nullopt};
    // The close details are copied before any listener runs, since a listener may call disconnect
    // and so null channel_.
    if (!channel_->closeReason().isEmpty()) event.closeReason = channel_->closeReason();
    emitEvent(event);
    if (listeners_.connection) listeners_.connection(false);
}

void WebSocketManager::send(const QString& text) {
    if (isConnected_ && channel_ && channel_->sendTextMessage(text) > 0) return;
    queue_.append(text);
}

void WebSocketManager::flushQueue() {
    // Emptied first, because send appends to queue_ whatever it cannot write; the loop then walks
    // a list that does not change.
    const QStringList pending = std::exchange(queue_, {});
    for (const QString& text : pending) send(text);
}

void WebSocketManager::disconnect() {
    isConnected_ = false;
    queue_.clear();
    // Makes handlers of the old channel stale even when no new one follows.
    ++channelSerial_;
    if (!channel_) return;
    QWebSocket* socket = std::exchange(channel_, nullptr);
    // Cut before close, so a deliberate disconnect is not reported as a failure.
    QObject::disconnect(socket, nullptr, context_.get(), nullptr);
    socket->close();
    // Deleted later: this may run inside one of the socket's own signals.
    socket->deleteLater();
}

void WebSocketManager::dispose() {
    disconnect();
    listeners_ = {};
}

}  // namespace korvala
