#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QTcpServer>
#include <QUrl>
#include <QUrlQuery>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class QTcpSocket;

namespace korvala::testing {

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

struct HttpRequestRecord {
    QByteArray method;
    QString path;  // decoded, without the query
    QByteArray target;  // the request line's target as sent, encoding and query kept
    QUrlQuery query;
    HttpHeaders headers;  // names in lower case, in arrival order
    QByteArray body;

    // The first header of that name (any case); empty when absent.
    QByteArray header(const QByteArray& name) const;
};

struct ScriptedResponse {
    int status = 200;
    HttpHeaders headers;  // Content-Length and Connection are added
    QByteArray body;
    std::chrono::milliseconds delay{0};
    // Closes the connection instead of answering, as a dying server would.
    bool dropConnection = false;

    // Streamed bodies, for download clients. Any of these sends the body in pieces and closes
    // the connection after it.
    struct Streaming {
        // No Content-Length: the body ends with the connection.
        bool omitLength = false;
        // Stated instead of the body's size (a body cut short or running long).
        std::optional<qint64> declaredLength;
        // Piece size, and the pause between pieces (zero: as fast as the socket drains).
        qsizetype chunkBytes = 64 * 1024;
        std::chrono::milliseconds interval{0};
        // Sends this many body bytes, then nothing more while the connection stays open.
        std::optional<qsizetype> stallAfter;
    };
    std::optional<Streaming> streaming{};

    static ScriptedResponse json(int status, QByteArray body);
};

// A small HTTP/1.1 server on 127.0.0.1 and a free port, for client tests: answers scripted
// responses by method and path, and records every request. Keep-alive connections, bodies by
// Content-Length (a chunked request body is answered 501). Driven by the Qt event loop.
class FakeHttpServer : public QObject {
    Q_OBJECT
public:
    explicit FakeHttpServer(QObject* parent = nullptr);
    ~FakeHttpServer() override;

    // Listens on 127.0.0.1 and a free port.
    bool listen();
    // On 127.0.0.1 and this port (0: a free one); false when it is taken.
    bool listen(quint16 port);
    quint16 port() const { return server_.serverPort(); }
    // http://127.0.0.1:<port> followed by path (which may hold a query).
    QUrl url(const QString& pathAndQuery = QStringLiteral("/")) const;

    // Answers for method + path, given in order; the last one repeats.
    void script(const QByteArray& method, const QString& path, ScriptedResponse response);
    // Answers requests no script matches; by default 404 with body "not scripted".
    void setFallback(std::function<ScriptedResponse(const HttpRequestRecord&)> fallback);
    // A connection whose first request asks for a WebSocket upgrade is handed over unread;
    // the taker owns the socket from then on.
    void setUpgradeTaker(std::function<void(QTcpSocket*)> taker) { upgradeTaker_ = std::move(taker); }
    // Keeps no record of requests (a long-running server would grow without end).
    void setRecording(bool isOn) { isRecording_ = isOn; }

    const QList<HttpRequestRecord>& requests() const { return requests_; }
    QList<HttpRequestRecord> requestsTo(const QByteArray& method, const QString& path) const;
    // Runs the event loop until `count` requests arrived in all; false on timeout.
    bool waitForRequests(int count, int timeoutMs = 60000);
    // Connections accepted so far.
    int connectionCount() const { return connectionCount_; }

signals:
    void requestReceived(const korvala::testing::HttpRequestRecord& request);

private:
    struct Connection {
        QTcpSocket* socket = nullptr;
        QByteArray buffer;
        bool isAnswering = false;
    };

    void acceptConnections();
    // Hands an upgrade over; true as well while the head has not all arrived.
    bool isUpgradeOrIncomplete(QTcpSocket* socket);
    void process(Connection& connection);
    ScriptedResponse answerFor(const HttpRequestRecord& request);
    void send(QTcpSocket* socket, const ScriptedResponse& response, bool keepAlive);
    void stream(QTcpSocket* socket, const ScriptedResponse& response);

    QTcpServer server_;
    std::map<QTcpSocket*, std::unique_ptr<Connection>> connections_;
    std::map<QPair<QByteArray, QString>, QList<ScriptedResponse>> scripts_;
    std::function<ScriptedResponse(const HttpRequestRecord&)> fallback_;
    std::function<void(QTcpSocket*)> upgradeTaker_;
    bool isRecording_ = true;
    QList<HttpRequestRecord> requests_;
    int connectionCount_ = 0;
};

}  // namespace korvala::testing
