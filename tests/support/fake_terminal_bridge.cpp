#include "support/fake_terminal_bridge.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QTcpSocket>
#include <QThread>

namespace korvala::testing {

namespace {

using OrderedJson = nlohmann::ordered_json;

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

QString operationOf(const QByteArray& line) {
    const OrderedJson request = OrderedJson::parse(line.toStdString(), nullptr, false);
    if (!request.is_object() || !request.contains("operation") || !request["operation"].is_string()) return {};
    return QString::fromStdString(request["operation"].get<std::string>());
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
    for (const Connection& connection : connections_) QObject::disconnect(connection.socket, nullptr, this, nullptr);
}

bool FakeTerminalBridge::listen() { return server_.listen(QHostAddress::LocalHost, 0); }

void FakeTerminalBridge::acceptConnections() {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        const int index = int(connections_.size());
        connections_.append({socket, {}, false, false});
        connect(socket, &QTcpSocket::readyRead, this, [this, index] { readFrom(index); });
        connect(socket, &QTcpSocket::disconnected, this, [this, index] { connections_[index].isClosed = true; });
        readFrom(index);
    }
}

void FakeTerminalBridge::readFrom(int index) {
    Connection& connection = connections_[index];
    connection.buffer.append(connection.socket->readAll());
    const qsizetype end = connection.buffer.indexOf('\n');
    if (connection.isAnswered || end < 0) return;
    connection.isAnswered = true;
    const QByteArray line = connection.buffer.left(end);
    requests_.append(line);
    if (listener_) listener_(line);
    const BridgeReply reply = replyTo(line);
    QTcpSocket* socket = connections_[index].socket;
    if (!reply.bytes.isEmpty()) socket->write(reply.bytes);
    if (reply.isClosedAfter) socket->disconnectFromHost();
}

BridgeReply FakeTerminalBridge::replyTo(const QByteArray& line) {
    if (operationOf(line) == QLatin1String("capabilities")) return capabilities_;
    if (sales_.empty()) return BridgeReply::line({{"decision", "approved"}, {"authorizationCode", "000000"}});
    BridgeReply reply = std::move(sales_.front());
    sales_.pop_front();
    return reply;
}

int FakeTerminalBridge::requestCount(const char* operation) const {
    int count = 0;
    for (const QByteArray& line : requests_) count += operationOf(line) == QLatin1String(operation) ? 1 : 0;
    return count;
}

bool FakeTerminalBridge::areAllConnectionsClosed() const {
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
