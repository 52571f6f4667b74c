/*
 * Serves telemetry, remote config, release metadata and support tickets on a FakeCloud, and
 * release files from a separate HTTPS server on the local host. The cloud routes pass through
 * guardedAnswer(), which checks the token and may put a scripted failure or raw body in place of
 * the normal answer. A ticket gets message routes of its own, and idempotency keys keep repeated
 * batches, tickets and messages from being stored twice. The download server gathers a request per
 * socket, answers it from a table of files and closes the connection.
 */
#include "support/fake_cloud/fake_upkeep_service.h"

#include <QSslKey>
#include <QSslSocket>
#include <QUrl>

namespace korvala::testing {

namespace {

ScriptedResponse answerJson(int status, const Json& body) { return ScriptedResponse::json(status, dumpJsonBytes(body)); }

Json bodyOf(const HttpRequestRecord& request) { return tryParseJson(request.body).value_or(Json::object()); }

const QString kTickets = QStringLiteral("/api/v1/support/tickets");

}  // namespace

FakeUpkeepService::FakeUpkeepService(FakeCloud& cloud) : cloud_(cloud) {
    cloud_.route("POST", QStringLiteral("/api/v1/telemetry/metrics"), [this](const HttpRequestRecord& request) {
        // The inner lambda may hold the request by reference because guardedAnswer() runs it
        // before returning.
        return guardedAnswer(Endpoint::telemetry, request, false, [this, &request] { return acceptBatch(request); });
    });
    cloud_.route("GET", QStringLiteral("/api/v1/config/remote"), [this](const HttpRequestRecord& request) {
        return guardedAnswer(Endpoint::remoteConfig, request, false, [this] { return answerJson(200, remoteConfig_); });
    });
    cloud_.route("GET", QStringLiteral("/api/v1/updates/latest-metadata"), [this](const HttpRequestRecord& request) {
        // The true opens this route to requests without a token, unlike the others here.
        return guardedAnswer(Endpoint::release, request, true, [this] { return answerJson(200, latestRelease_); });
    });
    cloud_.route("GET", kTickets, [this](const HttpRequestRecord& request) {
        return guardedAnswer(Endpoint::tickets, request, false,
                             [this] { return answerJson(200, Json{{"tickets", tickets_}}); });
    });
    cloud_.route("POST", kTickets, [this](const HttpRequestRecord& request) {
        return guardedAnswer(Endpoint::tickets, request, false, [this, &request] { return createTicket(request); });
    });
}

std::optional<ScriptedResponse> FakeUpkeepService::guardedAnswer(Endpoint endpoint, const HttpRequestRecord& request,
                                                                 bool isOpen,
                                                                 const std::function<ScriptedResponse()>& answer) {
    // The token check comes first, so a 401 wins over a scripted failure and goes out without the
    // endpoint's delay.
    if (!isOpen && !cloud_.companyOf(request)) return answerJson(401, Json{{"error", "unauthorized"}});
    ScriptedResponse response;
    // A failure wins over a raw body, and neither is used up by being sent.
    if (const auto failure = failures_[endpoint]) {
        response = answerJson(*failure, Json{{"error", "scripted_failure"}});
    } else if (const auto raw = rawBodies_.find(endpoint); raw != rawBodies_.end() && raw->second) {
        response = ScriptedResponse::json(200, *raw->second);
    } else {
        // The real handler runs only here, so a request that met a scripted failure has stored
        // nothing and its retry counts as the first.
        response = answer();
    }
    if (const auto pause = delays_.find(endpoint); pause != delays_.end()) response.delay = pause->second;
    return response;
}

ScriptedResponse FakeUpkeepService::acceptBatch(const HttpRequestRecord& request) {
    const Json body = bodyOf(request);
    // Refused before the key is noted, so a corrected batch may come again under the same key.
    if (!body.contains("metrics") || !body["metrics"].is_array()) return answerJson(400, Json{{"error", "no_metrics"}});
    const QByteArray key = request.header("idempotency-key");
    // Batches without a key are all kept. A repeat is not stored but gets the usual answer,
    // counted from its own body. Keys and batches are appended together, so their indexes match.
    if (key.isEmpty() || !batchKeys_.contains(key)) {
        batchKeys_.append(key);
        batches_.append(body);
    }
    return answerJson(200, Json{{"accepted", body["metrics"].size()}});
}

ScriptedResponse FakeUpkeepService::createTicket(const HttpRequestRecord& request) {
    const QByteArray key = request.header("idempotency-key");
    // A repeat gets the ticket as it was created, with the same 201.
    if (const auto known = ticketsByKey_.find(key); !key.isEmpty() && known != ticketsByKey_.end()) {
        return answerJson(201, Json{{"ticket", known->second}});
    }
    const Json body = bodyOf(request);
    const QString id = QStringLiteral("ticket-%1").arg(++ticketSerial_);
    Json ticket{{"id", toStd(id)},
                {"subject", body.value("subject", "")},
                {"body", body.value("body", "")},
                {"priority", body.value("priority", "P3")},
                {"category", body.value("category", "")},
                {"status", "open"},
                {"created_at", "2026-01-01T09:00:00.000Z"}};
    tickets_.push_back(ticket);
    // A ticket sent without a key lands under the empty key, which the lookup above passes over,
    // so each such request opens a new ticket.
    ticketsByKey_[key] = ticket;
    routeMessages(id);
    return answerJson(201, Json{{"ticket", ticket}});
}

Json& FakeUpkeepService::messages(const QString& ticketId) {
    // Routes only an unknown ticket, because routeMessages() empties the thread. A test can thus
    // fill the messages of a ticket that was never posted.
    if (messages_.find(ticketId) == messages_.end()) routeMessages(ticketId);
    return messages_[ticketId];
}

void FakeUpkeepService::routeMessages(const QString& ticketId) {
    const QString path = kTickets + QLatin1Char('/') + ticketId + QStringLiteral("/messages");
    // Starts as an array so that a thread without messages is answered as an empty list and not as
    // null.
    messages_[ticketId] = Json::array();
    cloud_.route("GET", path, [this, ticketId](const HttpRequestRecord& request) {
        return guardedAnswer(Endpoint::tickets, request, false,
                             [this, ticketId] { return answerJson(200, Json{{"messages", messages_[ticketId]}}); });
    });
    cloud_.route("POST", path, [this, ticketId](const HttpRequestRecord& request) {
        return guardedAnswer(Endpoint::tickets, request, false, [this, ticketId, &request] {
            const QByteArray key = request.header("idempotency-key");
            if (const auto known = messagesByKey_.find(key); !key.isEmpty() && known != messagesByKey_.end()) {
                return answerJson(201, Json{{"message", known->second}});
            }
            // Ids count within one thread: after two messages the next is "msg-3", and another
            // ticket starts again at "msg-1".
            const Json message{{"id", toStd(QStringLiteral("msg-%1").arg(messages_[ticketId].size() + 1))},
                               {"sender_name", "Kasa"},
                               {"message", bodyOf(request).value("message", "")},
                               {"created_at", "2026-01-01T09:05:00.000Z"}};
            messages_[ticketId].push_back(message);
            if (!key.isEmpty()) messagesByKey_[key] = message;
            return answerJson(201, Json{{"message", message}});
        });
    });
}

FakeReleaseDownloads::FakeReleaseDownloads() : certificates_(TestCertificates::make()) {
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(QSslCertificate(certificates_.serverCertificate, QSsl::Pem));
    configuration.setPrivateKey(QSslKey(certificates_.serverKey, QSsl::Ec, QSsl::Pem));
    // The server asks clients for no certificate. Clients still decide for themselves whether to
    // accept this one.
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    server_.setSslConfiguration(configuration);
    QObject::connect(&server_, &QTcpServer::pendingConnectionAvailable, &server_, [this] {
        // One signal may stand for several waiting connections, so the loop takes them until none
        // is left.
        while (QTcpSocket* next = server_.nextPendingConnection()) {
            auto* socket = static_cast<QSslSocket*>(next);
            // A request may arrive in pieces, so each socket has its own buffer, shared by both
            // handlers and freed when the socket disconnects.
            auto* received = new QByteArray;
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, received] { answer(socket, received); });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, [socket, received] {
                delete received;
                socket->deleteLater();
            });
        }
    });
}

// Port 0 lets the system pick a free port, so url() is useful only after this has succeeded.
bool FakeReleaseDownloads::listen() { return server_.listen(QHostAddress::LocalHost, 0); }

QString FakeReleaseDownloads::url(const QString& path) const {
    // The path is filled in last, so a percent sign in it is not taken for a place marker.
    return QStringLiteral("https://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path);
}

void FakeReleaseDownloads::answer(QSslSocket* socket, QByteArray* received) {
    *received += socket->readAll();
    const qsizetype end = received->indexOf("\r\n\r\n");
    // The headers are not complete until the blank line. Until then the bytes stay in the buffer
    // for the next readyRead.
    if (end < 0) return;
    const QList<QByteArray> requestLine = received->left(received->indexOf("\r\n")).split(' ');
    received->clear();
    ++requestCount_;
    // "GET /a%20b HTTP/1.1" looks up "/a b", so the table needs decoded paths. A query string
    // would stay part of the path.
    const QString path = requestLine.size() > 1 ? QUrl::fromPercentEncoding(requestLine.at(1)) : QString();
    const auto found = files_.find(path);
    const QByteArray body = found == files_.end() ? QByteArray("not found") : found->second;
    const QByteArray status = found == files_.end() ? "404 Not Found" : "200 OK";
    socket->write("HTTP/1.1 " + status + "\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                  QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n");
    socket->write(body);
    // Qt sends the bytes still waiting to be written before it closes the connection.
    socket->disconnectFromHost();
}

}  // namespace korvala::testing
