#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QTcpServer>
#include <deque>
#include <functional>
#include <nlohmann/json.hpp>

class QTcpSocket;

namespace korvala::testing {

// What the bridge does with one request line.
struct BridgeReply {
    QByteArray bytes;
    // Close after writing; otherwise the connection stays open until the client ends it.
    bool isClosedAfter = true;
    // The terminal charged the card, whatever the bytes say (an approval line is one too).
    bool isCharged = false;

    // The object as one compact line.
    static BridgeReply line(const nlohmann::ordered_json& answer);
    static BridgeReply raw(QByteArray bytes, bool isClosedAfter = true) { return {std::move(bytes), isClosedAfter}; }
    // The terminal approves, then its answer is lost: `bytes` is what reaches the client.
    static BridgeReply lostApproval(QByteArray bytes, bool isClosedAfter = true) {
        return {std::move(bytes), isClosedAfter, true};
    }
    // Answers nothing and keeps the connection open.
    static BridgeReply silence() { return {{}, false}; }
};

// A payment terminal bridge on 127.0.0.1 and a free port: reads one JSON line per
// connection, records it, and answers from its script. Capabilities requests get the
// capabilities answer; sale requests take the next queued reply, or an approval with code
// "000000" once the queue is empty; each sale whose reply charges is counted against its key.
// Driven by the Qt event loop.
class FakeTerminalBridge : public QObject {
    Q_OBJECT
public:
    explicit FakeTerminalBridge(QObject* parent = nullptr);
    ~FakeTerminalBridge() override;

    bool listen();
    quint16 port() const { return server_.serverPort(); }

    void setCapabilities(BridgeReply reply) { capabilities_ = std::move(reply); }
    void queueSale(BridgeReply reply) { sales_.push_back(std::move(reply)); }
    // Sales the terminal charged under the key.
    int chargeCount(const QString& idempotencyKey) const { return charges_.value(idempotencyKey); }
    // Runs as each request line arrives, before the answer goes out (event logs).
    void setRequestListener(std::function<void(const QByteArray& line)> listener) { listener_ = std::move(listener); }

    // Request lines in arrival order, without their line ends.
    const QList<QByteArray>& requests() const { return requests_; }
    int requestCount(const char* operation) const;
    int connectionCount() const { return int(connections_.size()); }
    bool areAllConnectionsClosed() const;

    // Spin the event loop; false on timeout.
    bool waitForRequests(int count, int timeoutMs = 60000);
    bool waitForAllClosed(int timeoutMs = 60000);

private:
    struct Connection {
        QTcpSocket* socket = nullptr;
        QByteArray buffer;
        bool isAnswered = false;
        bool isClosed = false;
    };

    void acceptConnections();
    void readFrom(int index);
    BridgeReply replyTo(const QByteArray& line);

    QTcpServer server_;
    QList<Connection> connections_;
    QList<QByteArray> requests_;
    BridgeReply capabilities_;
    std::deque<BridgeReply> sales_;
    QHash<QString, int> charges_;
    std::function<void(const QByteArray&)> listener_;
};

}  // namespace korvala::testing
