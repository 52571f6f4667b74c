/*
 * Answers HTTP requests on the loopback address with scripted responses, sent whole, late, in
 * paced pieces or not at all. Each socket has a Connection whose buffer collects incoming bytes;
 * process() cuts one request at a time from it, answerFor() picks the response, and send() or
 * stream() writes it. A WebSocket upgrade leaves this path and its socket goes to upgradeTaker_.
 * Everything runs from socket signals and timers, so the event loop must turn for a request to be
 * answered, as it does inside waitForRequests().
 */
#include "support/fake_http_server.h"

#include <QHostAddress>
#include <algorithm>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

namespace korvala::testing {

namespace {

QByteArray reasonPhrase(int status) {
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 409: return "Conflict";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    }
    // Keeps the status line in three parts for codes not listed: 418 goes out as "HTTP/1.1 418
    // Status".
    return "Status";
}

ScriptedResponse plain(int status, QByteArray body) {
    ScriptedResponse response;
    response.status = status;
    response.headers = {{"Content-Type", "text/plain; charset=utf-8"}};
    response.body = std::move(body);
    return response;
}

}  // namespace

// Only the wanted name needs lower-casing, since process() stores header names in lower case. The
// first of repeated headers wins, and an absent one reads as empty.
QByteArray HttpRequestRecord::header(const QByteArray& name) const {
    const QByteArray wanted = name.toLower();
    for (const auto& [key, value] : headers) {
        if (key == wanted) return value;
    }
    return {};
}

ScriptedResponse ScriptedResponse::json(int status, QByteArray body) {
    ScriptedResponse response;
    response.status = status;
    response.headers = {{"Content-Type", "application/json; charset=utf-8"}};
    response.body = std::move(body);
    return response;
}

FakeHttpServer::FakeHttpServer(QObject* parent) : QObject(parent) {
    connect(&server_, &QTcpServer::newConnection, this, &FakeHttpServer::acceptConnections);
}

FakeHttpServer::~FakeHttpServer() {
    // The sockets die with server_, after connections_: they must not call back by then.
    for (const auto& [socket, connection] : connections_) QObject::disconnect(socket, nullptr, this, nullptr);
}

bool FakeHttpServer::listen() { return listen(0); }

bool FakeHttpServer::listen(quint16 port) { return server_.listen(QHostAddress::LocalHost, port); }

// The path follows the port directly, so it has to begin with a slash. Call it after listen(),
// when the port is known.
QUrl FakeHttpServer::url(const QString& pathAndQuery) const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(pathAndQuery));
}

// The query is not part of the key: a script for "get" and "/a" also answers GET /a?x=1.
void FakeHttpServer::script(const QByteArray& method, const QString& path, ScriptedResponse response) {
    scripts_[{method.toUpper(), path}].append(std::move(response));
}

void FakeHttpServer::setFallback(std::function<ScriptedResponse(const HttpRequestRecord&)> fallback) {
    fallback_ = std::move(fallback);
}

QList<HttpRequestRecord> FakeHttpServer::requestsTo(const QByteArray& method, const QString& path) const {
    QList<HttpRequestRecord> matching;
    for (const HttpRequestRecord& request : requests_) {
        if (request.method == method.toUpper() && request.path == path) matching.append(request);
    }
    return matching;
}

// Counts everything recorded so far, not just new arrivals, so recording must be on. Returns false
// when the time runs out first.
bool FakeHttpServer::waitForRequests(int count, int timeoutMs) {
    return QTest::qWaitFor([&] { return requests_.size() >= count; }, timeoutMs);
}

void FakeHttpServer::acceptConnections() {
    // One signal can stand for several waiting connections, so the queue is emptied each time.
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        ++connectionCount_;
        auto connection = std::make_unique<Connection>();
        connection->socket = socket;
        connections_.emplace(socket, std::move(connection));
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            const auto found = connections_.find(socket);
            if (found == connections_.end()) return;
            // The first request of a connection stays unread until its head is whole: it may
            // be a WebSocket upgrade to hand over.
            if (found->second->buffer.isEmpty() && upgradeTaker_ && isUpgradeOrIncomplete(socket)) return;
            // Bytes arriving during a delayed answer are only stored here; process() returns at
            // once and picks them up when that answer is out.
            found->second->buffer.append(socket->readAll());
            process(*found->second);
        });
        // Queued, so a connection never disappears while process() still works on it.
        connect(
            socket, &QTcpSocket::disconnected, this,
            [this, socket] {
                connections_.erase(socket);
                socket->deleteLater();
            },
            Qt::QueuedConnection);
    }
}

// True tells the readyRead handler to leave the socket alone, either because the head is still
// incomplete or because the socket now belongs to upgradeTaker_. In the second case the Connection
// is already gone and must not be touched.
bool FakeHttpServer::isUpgradeOrIncomplete(QTcpSocket* socket) {
    constexpr qint64 kLongestHead = 16384;
    // Peeking leaves the bytes in the socket, so the taker can still read the whole handshake.
    const QByteArray head = socket->peek(kLongestHead);
    const qsizetype headEnd = head.indexOf("\r\n\r\n");
    // A head that fills the limit without ending is no longer waited for and goes the ordinary
    // way.
    if (headEnd < 0) return head.size() < kLongestHead;
    if (!head.left(headEnd).toLower().contains("\r\nupgrade: websocket")) return false;
    // Signals are cut first so that later data or a disconnect no longer reaches this server.
    // Clearing the parent then keeps server_ from deleting a socket that the taker now owns.
    QObject::disconnect(socket, nullptr, this, nullptr);
    connections_.erase(socket);
    socket->setParent(nullptr);
    upgradeTaker_(socket);
    return true;
}

// Handles every complete request in the buffer, in order. An incomplete one is left untouched and
// parsed again from its start when more bytes arrive.
void FakeHttpServer::process(Connection& connection) {
    while (!connection.isAnswering) {
        const qsizetype headEnd = connection.buffer.indexOf("\r\n\r\n");
        if (headEnd < 0) return;
        QList<QByteArray> lines = connection.buffer.left(headEnd).split('\n');
        const QList<QByteArray> requestLine = lines.takeFirst().trimmed().split(' ');
        if (requestLine.size() != 3) {
            // Without a readable request line there is no telling where the next request begins,
            // so the connection closes.
            send(connection.socket, plain(400, "bad request line"), false);
            return;
        }
        HttpRequestRecord request;
        request.method = requestLine[0].toUpper();
        const QUrl target(QString::fromLatin1(requestLine[1]));
        request.path = target.path();
        request.target = requestLine[1];
        request.query = QUrlQuery(target);
        for (const QByteArray& line : lines) {
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0) continue;
            request.headers.append({line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed()});
        }
        // Only Content-Length is used to find the end of a body, so a chunked one is refused and
        // the connection closed.
        if (request.header("transfer-encoding").toLower().contains("chunked")) {
            send(connection.socket, plain(501, "chunked request bodies are not supported"), false);
            return;
        }
        // A missing or unreadable length counts as 0, which gives an empty body.
        const qsizetype length = request.header("content-length").toLongLong();
        // The 4 is the blank line that ends the head: with headEnd 50 and a length of 10, the
        // request is complete at 64 bytes.
        const qsizetype total = headEnd + 4 + length;
        if (connection.buffer.size() < total) return;
        request.body = connection.buffer.mid(headEnd + 4, length);
        // Removed before answering, so whatever is left starts with the next request, even when a
        // delayed answer resumes the loop.
        connection.buffer.remove(0, total);

        const QByteArray connectionHeader = request.header("connection").toLower();
        // HTTP/1.1 keeps the connection unless told "close"; other versions close it unless told
        // "keep-alive".
        const bool keepAlive = requestLine[2] == "HTTP/1.1" ? connectionHeader != "close" : connectionHeader == "keep-alive";
        if (isRecording_) requests_.append(request);
        // Emitted before the response is chosen, so a directly connected slot can still script the
        // answer to this very request.
        emit requestReceived(request);
        const ScriptedResponse response = answerFor(request);
        if (response.delay.count() > 0) {
            // Holds back later requests on this connection, so answers leave in the order the
            // requests came.
            connection.isAnswering = true;
            QTcpSocket* socket = connection.socket;
            // With the socket as context, the timer ends with it. The lookup covers the gap in
            // which the connection is already erased but the socket still awaits deletion.
            QTimer::singleShot(response.delay, socket, [this, socket, response, keepAlive] {
                const auto found = connections_.find(socket);
                if (found == connections_.end()) return;
                send(socket, response, keepAlive);
                // Must be cleared before process() runs again, or its loop would end at once and
                // buffered requests would stay unanswered.
                found->second->isAnswering = false;
                if (keepAlive && !response.dropConnection) process(*found->second);
            });
            return;
        }
        send(connection.socket, response, keepAlive);
        if (!keepAlive || response.dropConnection) return;
    }
}

ScriptedResponse FakeHttpServer::answerFor(const HttpRequestRecord& request) {
    const auto found = scripts_.find({request.method, request.path});
    if (found != scripts_.end() && !found->second.isEmpty()) {
        QList<ScriptedResponse>& queue = found->second;
        // The last response stays in the queue and repeats: 503 then 200 gives 503, 200, 200 and
        // so on. Once a route has a script, the fallback no longer sees it.
        return queue.size() > 1 ? queue.takeFirst() : queue.first();
    }
    if (fallback_) return fallback_(request);
    return plain(404, "not scripted");
}

void FakeHttpServer::send(QTcpSocket* socket, const ScriptedResponse& response, bool keepAlive) {
    // Takes precedence over streaming and body: the client gets no status line, just a closed
    // connection.
    if (response.dropConnection) {
        socket->disconnectFromHost();
        return;
    }
    if (response.streaming) {
        stream(socket, response);
        return;
    }
    QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
    for (const auto& [name, value] : response.headers) out += name + ": " + value + "\r\n";
    out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    out += keepAlive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
    out += response.body;
    socket->write(out);
    // Qt closes the socket only after the pending bytes are written, so the answer isn't cut
    // short.
    if (!keepAlive) socket->disconnectFromHost();
}

namespace {

// One streamed body: what is left to send, fed as the socket drains or on a clock.
struct BodyPump {
    QByteArray body;
    qsizetype sent = 0;
    // Where sending stops; less than the body size when the stream is meant to stall.
    qsizetype end = 0;
    ScriptedResponse::Streaming pacing;
};

// Sends what fits now, then relies on its next call: from a timer when an interval is set,
// otherwise from bytesWritten. With pieces of 1000, a 2500 byte body goes out as 1000, 1000 and
// 500.
void pump(QTcpSocket* socket, const std::shared_ptr<BodyPump>& state) {
    // A piece size of 0 would never advance sent, so at least one byte goes out each time.
    const qsizetype chunk = std::max<qsizetype>(1, state->pacing.chunkBytes);
    // Keeps a few pieces queued, so a fast reader never waits on this side.
    while (state->sent < state->end && socket->bytesToWrite() < 4 * chunk) {
        const qsizetype size = std::min(chunk, state->end - state->sent);
        socket->write(state->body.constData() + state->sent, size);
        state->sent += size;
        // With an interval, one piece per tick keeps the pace.
        if (state->pacing.interval.count() > 0) break;
    }
    if (state->sent < state->end) {
        if (state->pacing.interval.count() > 0) {
            QTimer::singleShot(state->pacing.interval, socket, [socket, state] { pump(socket, state); });
        }
        return;
    }
    // A stalled stream stops short of the body size and leaves the connection open and silent. A
    // finished one cuts bytesWritten before closing, so the last bytes draining don't call pump()
    // again.
    if (state->end == state->body.size()) {
        QObject::disconnect(socket, &QTcpSocket::bytesWritten, nullptr, nullptr);
        socket->disconnectFromHost();
    }
}

}  // namespace

void FakeHttpServer::stream(QTcpSocket* socket, const ScriptedResponse& response) {
    const ScriptedResponse::Streaming& pacing = *response.streaming;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
    for (const auto& [name, value] : response.headers) head += name + ": " + value + "\r\n";
    // Without a length, the client can tell the end of the body only by the connection closing.
    if (!pacing.omitLength) {
        // The declared length may differ from the real body size, which lets a test announce more
        // or fewer bytes than it sends.
        head += "Content-Length: " + QByteArray::number(pacing.declaredLength.value_or(response.body.size())) + "\r\n";
    }
    head += "Connection: close\r\n\r\n";
    socket->write(head);
    auto state = std::make_shared<BodyPump>();
    state->body = response.body;
    // A stall point beyond the body has no effect: with 10000 bytes, stallAfter 4000 stops at
    // 4000, while 20000 sends everything.
    state->end = std::min(response.body.size(), pacing.stallAfter.value_or(response.body.size()));
    state->pacing = pacing;
    // Left unconnected when an interval is set, since each drained write would otherwise send
    // another piece ahead of the clock.
    if (pacing.interval.count() == 0) {
        QObject::connect(socket, &QTcpSocket::bytesWritten, socket, [socket, state] { pump(socket, state); });
    }
    pump(socket, state);
}

}  // namespace korvala::testing
