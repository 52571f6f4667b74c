#pragma once

#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QUrlQuery>
#include <QWebSocket>
#include <QWebSocketServer>
#include <functional>

namespace korvala::testing {

struct WebSocketHandshake {
    QString path;
    QUrlQuery query;
    QList<QPair<QByteArray, QByteArray>> headers;  // as the client sent them

    QByteArray header(const QByteArray& name) const;
};

struct WebSocketMessage {
    int connection = 0;  // index in accept order
    bool isBinary = false;
    QString text;
    QByteArray binary;
};

// A WebSocket server on 127.0.0.1 and a free port: records handshakes and received messages,
// greets and answers by script, sends and closes on demand. Connections are numbered from 0 in
// the order they were accepted. Driven by the Qt event loop.
class FakeWebSocketServer : public QObject {
    Q_OBJECT
public:
    explicit FakeWebSocketServer(QObject* parent = nullptr);
    ~FakeWebSocketServer() override;

    bool listen();
    // A connection accepted elsewhere whose upgrade request is still unread (an HTTP server
    // sharing its port with this one).
    void takeConnection(QTcpSocket* socket);
    quint16 port() const { return server_.serverPort(); }
    // ws://127.0.0.1:<port> followed by path (which may hold a query).
    QUrl url(const QString& pathAndQuery = QStringLiteral("/")) const;

    // Sent to every new connection, in order, as soon as it is open.
    void setGreeting(QStringList messages) { greeting_ = std::move(messages); }
    // Asked for each text message; what it returns is sent back on that connection.
    void setReplier(std::function<QStringList(const WebSocketMessage&)> replier) { replier_ = std::move(replier); }

    void sendText(int connection, const QString& text);
    void sendBinary(int connection, const QByteArray& data);
    // Closes with a close frame, as a server that ends the session. The code is a number: an
    // application's own codes (4000 and up) lie outside Qt's enumeration.
    void close(int connection, int code = QWebSocketProtocol::CloseCodeNormal,
               const QString& reason = {});
    // Drops the connection without a close frame, as a network failure.
    void abort(int connection);

    int connectionCount() const { return int(sockets_.size()); }
    int openConnectionCount() const;
    const QList<WebSocketHandshake>& handshakes() const { return handshakes_; }
    const QList<WebSocketMessage>& messages() const { return messages_; }

    bool waitForConnections(int count, int timeoutMs = 60000);
    bool waitForMessages(int count, int timeoutMs = 60000);

signals:
    // A connection is open and greeted; its handshake is recorded.
    void connected(int connection);

private:
    void acceptConnections();
    void received(int connection, WebSocketMessage message);
    QWebSocket* socketAt(int connection) const;

    QWebSocketServer server_;
    QList<QPointer<QWebSocket>> sockets_;
    QList<WebSocketHandshake> handshakes_;
    QList<WebSocketMessage> messages_;
    QStringList greeting_;
    std::function<QStringList(const WebSocketMessage&)> replier_;
};

}  // namespace korvala::testing
