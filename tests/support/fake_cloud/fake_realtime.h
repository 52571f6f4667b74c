#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

#include "platform/json.h"
#include "support/fake_cloud/fake_cloud.h"
#include "support/fake_web_socket_server.h"

namespace korvala::testing {

// The cloud's realtime side: POST /api/v1/realtime/ticket on the fake cloud gives a one-time
// ticket; the live socket on 127.0.0.1 admits a connection only with an unused ticket (else
// closes it with 4001 "invalid_ticket"), records subscriptions, answers pings with pongs unless
// silenced, and pushes events and closes on demand.
class FakeRealtime : public QObject {
public:
    static constexpr int kInvalidTicketCode = 4001;

    explicit FakeRealtime(FakeCloud& cloud, QObject* parent = nullptr);

    bool listen() { return server_.listen(); }
    // The live socket answers on this HTTP server's port instead, as the client expects when
    // it derives the socket address from the API base.
    void acceptOn(FakeHttpServer& http);
    // ws://127.0.0.1:<port>/api/v1/realtime/live
    QString webSocketUrl() const;
    FakeWebSocketServer& server() { return server_; }

    // The ticket endpoint answers this status and body instead (nullopt: a fresh ticket).
    void answerTicketsWith(std::optional<std::pair<int, QByteArray>> answer) { ticketAnswer_ = std::move(answer); }
    void setAnswersPings(bool isOn) { answersPings_ = isOn; }
    int ticketRequests() const { return ticketRequests_; }
    int pings() const { return pings_; }
    // Subscribe messages in arrival order.
    const QList<Json>& subscriptions() const { return subscriptions_; }
    int admittedConnections() const { return admitted_; }
    // The newest connection still open, or -1.
    int latestOpen() const { return latestOpen_; }

    void push(const Json& event);
    void closeLatest(int code, const QString& reason);

private:
    void admit(int connection);
    QStringList reply(const WebSocketMessage& message);

    FakeWebSocketServer server_;
    QSet<QString> unusedTickets_;
    std::optional<std::pair<int, QByteArray>> ticketAnswer_;
    bool answersPings_ = true;
    int ticketRequests_ = 0;
    int ticketSerial_ = 0;
    int pings_ = 0;
    int admitted_ = 0;
    int latestOpen_ = -1;
    QList<Json> subscriptions_;
};

}  // namespace korvala::testing
