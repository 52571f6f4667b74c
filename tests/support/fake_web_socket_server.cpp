/*
 * Runs a scripted WebSocket peer and logs what clients send. Each accepted socket gets the next
 * index, shared by sockets_, handshakes_ and the messages it sends; entries are never removed, so
 * the numbers stay stable after a close. Incoming messages pass through received, which logs them
 * and sends the replier's answers through sendText. Sending or closing on an unknown index or a
 * destroyed socket does nothing, because socketAt returns null for both.
 */
#include "support/fake_web_socket_server.h"

#include <QHostAddress>
#include <QNetworkRequest>
#include <QTcpSocket>
#include <QTest>

namespace korvala::testing {

QByteArray WebSocketHandshake::header(const QByteArray& name) const {
    // Names are compared without regard to case, and the first match wins; an absent header gives
    // an empty value.
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    }
    return {};
}

FakeWebSocketServer::FakeWebSocketServer(QObject* parent)
    : QObject(parent), server_(QStringLiteral("fake"), QWebSocketServer::NonSecureMode) {
    connect(&server_, &QWebSocketServer::newConnection, this, &FakeWebSocketServer::acceptConnections);
}

FakeWebSocketServer::~FakeWebSocketServer() {
    for (const auto& socket : sockets_) {
        if (!socket) continue;
        // Handlers are cut before abort(), so signals it raises cannot reach this object during
        // destruction. The sockets are then deleted here, ahead of server_; entries already null
        // are harmless to delete.
        QObject::disconnect(socket, nullptr, this, nullptr);
        socket->abort();
    }
    qDeleteAll(sockets_);
}

bool FakeWebSocketServer::listen() { return server_.listen(QHostAddress::LocalHost, 0); }

void FakeWebSocketServer::takeConnection(QTcpSocket* socket) {
    // The server must take the socket before readyRead is raised again, or nobody would be
    // listening. The queued call runs from the event loop and is dropped if the socket is
    // destroyed first.
    server_.handleConnection(socket);
    // The request may already wait in the socket, with no further readyRead to come.
    QMetaObject::invokeMethod(
        socket, [socket] { emit socket->readyRead(); }, Qt::QueuedConnection);
}

QUrl FakeWebSocketServer::url(const QString& pathAndQuery) const {
    // The path is inserted last, so an escape in it such as %20 is not taken for a place marker.
    return QUrl(QStringLiteral("ws://127.0.0.1:%1%2").arg(port()).arg(pathAndQuery));
}

void FakeWebSocketServer::acceptConnections() {
    while (QWebSocket* socket = server_.nextPendingConnection()) {
        const int index = int(sockets_.size());
        sockets_.append(socket);
        WebSocketHandshake handshake;
        const QNetworkRequest request = socket->request();
        handshake.path = request.url().path();
        handshake.query = QUrlQuery(request.url());
        // Headers are copied now, so the handshake record can still be read after the socket is
        // gone.
        for (const QByteArray& name : request.rawHeaderList()) handshake.headers.append({name, request.rawHeader(name)});
        handshakes_.append(handshake);

        connect(socket, &QWebSocket::textMessageReceived, this, [this, index](const QString& text) {
            received(index, {index, false, text, {}});
        });
        connect(socket, &QWebSocket::binaryMessageReceived, this, [this, index](const QByteArray& data) {
            received(index, {index, true, {}, data});
        });
        // The greeting is sent before connected is emitted, so whatever a slot connected directly
        // to that signal sends comes after it.
        for (const QString& text : greeting_) socket->sendTextMessage(text);
        emit connected(index);
    }
}

void FakeWebSocketServer::received(int connection, WebSocketMessage message) {
    // Logged before the replier runs, so the replier already finds the message in messages().
    // Binary messages are logged but never passed to it.
    messages_.append(message);
    if (!replier_ || message.isBinary) return;
    for (const QString& reply : replier_(message)) sendText(connection, reply);
}

QWebSocket* FakeWebSocketServer::socketAt(int connection) const {
    if (connection < 0 || connection >= sockets_.size()) return nullptr;
    return sockets_[connection].data();
}

void FakeWebSocketServer::sendText(int connection, const QString& text) {
    if (QWebSocket* socket = socketAt(connection)) socket->sendTextMessage(text);
}

void FakeWebSocketServer::sendBinary(int connection, const QByteArray& data) {
    if (QWebSocket* socket = socketAt(connection)) socket->sendBinaryMessage(data);
}

void FakeWebSocketServer::close(int connection, int code, const QString& reason) {
    if (QWebSocket* socket = socketAt(connection)) socket->close(static_cast<QWebSocketProtocol::CloseCode>(code), reason);
}

void FakeWebSocketServer::abort(int connection) {
    if (QWebSocket* socket = socketAt(connection)) socket->abort();
}

int FakeWebSocketServer::openConnectionCount() const {
    int open = 0;
    for (const auto& socket : sockets_) {
        // Counts only fully connected sockets: one in its closing handshake is left out here,
        // though connectionCount still includes it. After three accepts and one finished close,
        // this gives 2 and connectionCount gives 3.
        if (socket && socket->state() == QAbstractSocket::ConnectedState) ++open;
    }
    return open;
}

bool FakeWebSocketServer::waitForConnections(int count, int timeoutMs) {
    return QTest::qWaitFor([&] { return connectionCount() >= count; }, timeoutMs);
}

bool FakeWebSocketServer::waitForMessages(int count, int timeoutMs) {
    // The count covers text and binary messages from all connections since the start, not just
    // those arriving during the wait.
    return QTest::qWaitFor([&] { return messages_.size() >= count; }, timeoutMs);
}

}  // namespace korvala::testing
