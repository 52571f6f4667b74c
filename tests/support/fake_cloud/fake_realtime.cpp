/*
 * Hands out tickets over HTTP and spends them on the live socket. A ticket goes into
 * unusedTickets_ when issued, and admit() takes it out when a connection presents it. Only an
 * admitted connection becomes latestOpen_, the one that push() and closeLatest() act on. Messages
 * from clients go through reply(), which records subscriptions and counts pings.
 */
#include "support/fake_cloud/fake_realtime.h"

namespace korvala::testing {

FakeRealtime::FakeRealtime(FakeCloud& cloud, QObject* parent) : QObject(parent) {
    cloud.route("POST", QStringLiteral("/api/v1/realtime/ticket"), [this](const HttpRequestRecord&) -> std::optional<ScriptedResponse> {
        ++ticketRequests_;
        if (ticketAnswer_) return ScriptedResponse::json(ticketAnswer_->first, ticketAnswer_->second);
        // The serial moves only for fresh tickets: after one scripted answer, the next request is
        // the second counted but gets ticket-1.
        const QString ticket = QStringLiteral("ticket-%1").arg(++ticketSerial_);
        unusedTickets_.insert(ticket);
        return ScriptedResponse::json(200, dumpJsonBytes(Json{{"ticket", toStd(ticket)}}));
    });
    connect(&server_, &FakeWebSocketServer::connected, this, [this](int connection) { admit(connection); });
    server_.setReplier([this](const WebSocketMessage& message) { return reply(message); });
}

void FakeRealtime::acceptOn(FakeHttpServer& http) {
    http.setUpgradeTaker([this](QTcpSocket* socket) { server_.takeConnection(socket); });
}

QString FakeRealtime::webSocketUrl() const { return server_.url(QStringLiteral("/api/v1/realtime/live")).toString(); }

void FakeRealtime::admit(int connection) {
    const QString ticket = server_.handshakes().at(connection).query.queryItemValue(QStringLiteral("ticket"));
    // remove() tells whether the ticket was there, so checking and spending are one step and a
    // second connection with the same ticket is closed.
    if (!unusedTickets_.remove(ticket)) {
        server_.close(connection, kInvalidTicketCode, QStringLiteral("invalid_ticket"));
        return;
    }
    ++admitted_;
    latestOpen_ = connection;
}

QStringList FakeRealtime::reply(const WebSocketMessage& message) {
    const std::optional<Json> decoded = tryParseJson(message.text.toUtf8());
    if (!decoded || !decoded->is_object()) return {};
    const QString action = jsonString(*decoded, "action");
    if (action == QLatin1String("subscribe")) subscriptions_.append(*decoded);
    // A subscribe message is recorded above but gets no reply; only a ping goes further, and it is
    // counted even while pongs are silenced.
    if (action != QLatin1String("ping")) return {};
    ++pings_;
    if (!answersPings_) return {};
    return {QStringLiteral(R"({"action":"pong","status":"ok"})")};
}

void FakeRealtime::push(const Json& event) {
    if (latestOpen_ >= 0) server_.sendText(latestOpen_, dumpJson(event));
}

void FakeRealtime::closeLatest(int code, const QString& reason) {
    if (latestOpen_ < 0) return;
    server_.close(latestOpen_, code, reason);
    // Later pushes are dropped until another connection is admitted; an older one still open is
    // not picked up again.
    latestOpen_ = -1;
}

}  // namespace korvala::testing
