/*
 * Answers one JSON line per connection from scripted replies and keeps count of the charges made.
 * Each accepted socket feeds its own buffer until a line end arrives; the line is then recorded,
 * shown to the listener, and matched to a reply by replyTo. Sale replies are used up in queue
 * order across all connections, so the order in which requests arrive decides who gets which.
 */
#include "support/fake_terminal_bridge.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QTcpSocket>
#include <QThread>

namespace korvala::testing {

namespace {

using OrderedJson = nlohmann::ordered_json;

// The condition is tested before the deadline, so one that already holds succeeds even with a
// timeout of 0. The short sleep keeps the loop from taking a full core while no events are
// pending.
template <class Condition>
bool spinUntil(Condition condition, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::usleep(200);
    }
    return true;
}

QString memberOf(const QByteArray& line, const char* member) {
    // Parsing runs with exceptions off: malformed text gives a discarded value, which is not an
    // object. Bad JSON, a missing member and a non-string member thus all return an empty string.
    const OrderedJson request = OrderedJson::parse(line.toStdString(), nullptr, false);
    if (!request.is_object() || !request.contains(member) || !request[member].is_string()) return {};
    return QString::fromStdString(request[member].get<std::string>());
}

QString operationOf(const QByteArray& line) { return memberOf(line, "operation"); }

bool isApprovalLine(const QByteArray& bytes) {
    return memberOf(bytes.trimmed(), "decision").toLower() == QLatin1String("approved");
}

}  // namespace

BridgeReply BridgeReply::line(const OrderedJson& answer) {
    return {QByteArray::fromStdString(answer.dump()) + '\n', true};
}

FakeTerminalBridge::FakeTerminalBridge(QObject* parent) : QObject(parent) {
    capabilities_ = BridgeReply::line({{"vendor", "acme"}, {"model", "T1"}, {"paired", true}, {"saleSupported", true}});
    connect(&server_, &QTcpServer::newConnection, this, &FakeTerminalBridge::acceptConnections);
}

FakeTerminalBridge::~FakeTerminalBridge() {
    // server_ is declared first and so destroyed last, taking its sockets with it; their handlers
    // must not touch connections_ by then.
    for (const Connection& connection : connections_) QObject::disconnect(connection.socket, nullptr, this, nullptr);
}

bool FakeTerminalBridge::listen() { return server_.listen(QHostAddress::LocalHost, 0); }

void FakeTerminalBridge::acceptConnections() {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        const int index = int(connections_.size());
        connections_.append({socket, {}, false, false});
        connect(socket, &QTcpSocket::readyRead, this, [this, index] { readFrom(index); });
        connect(socket, &QTcpSocket::disconnected, this, [this, index] { connections_[index].isClosed = true; });
        // Takes in data that arrived before readyRead was connected; with none there, no line end
        // is found and nothing happens.
        readFrom(index);
    }
}

void FakeTerminalBridge::readFrom(int index) {
    Connection& connection = connections_[index];
    connection.buffer.append(connection.socket->readAll());
    const qsizetype end = connection.buffer.indexOf('\n');
    // A partial line waits in the buffer for more data. Once a line is answered, later bytes are
    // buffered but get no reply.
    if (connection.isAnswered || end < 0) return;
    connection.isAnswered = true;
    const QByteArray line = connection.buffer.left(end);
    requests_.append(line);
    if (listener_) listener_(line);
    const BridgeReply reply = replyTo(line);
    // Looked up afresh because the listener may run the event loop and accept another connection,
    // which can move the list's elements and invalidate the reference above.
    QTcpSocket* socket = connections_[index].socket;
    if (!reply.bytes.isEmpty()) socket->write(reply.bytes);
    if (reply.isClosedAfter) socket->disconnectFromHost();
}

BridgeReply FakeTerminalBridge::replyTo(const QByteArray& line) {
    const QString operation = operationOf(line);
    const QString key = memberOf(line, "idempotencyKey");
    if (operation == QLatin1String("capabilities")) return capabilities_;
    BridgeReply reply = BridgeReply::line({{"decision", "approved"}, {"authorizationCode", "000000"}});
    if (!sales_.empty()) {
        reply = std::move(sales_.front());
        sales_.pop_front();
    }
    // A lostApproval reply counts although its bytes show no approval. Without that flag the reply
    // must parse whole as an approval, so one cut off midway adds nothing.
    if (reply.isCharged || isApprovalLine(reply.bytes)) ++charges_[key];
    return reply;
}

int FakeTerminalBridge::requestCount(const char* operation) const {
    int count = 0;
    for (const QByteArray& line : requests_) count += operationOf(line) == QLatin1String(operation) ? 1 : 0;
    return count;
}

bool FakeTerminalBridge::areAllConnectionsClosed() const {
    // Also true when no connection was ever accepted, so waitForAllClosed returns at once in that
    // case.
    for (const Connection& connection : connections_) {
        if (!connection.isClosed) return false;
    }
    return true;
}

bool FakeTerminalBridge::waitForRequests(int count, int timeoutMs) {
    return spinUntil([&] { return requests_.size() >= count; }, timeoutMs);
}

bool FakeTerminalBridge::waitForAllClosed(int timeoutMs) {
    return spinUntil([&] { return areAllConnectionsClosed(); }, timeoutMs);
}

}  // namespace korvala::testing
