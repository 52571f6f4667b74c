#include "support/fake_tcp_printer.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QTest>

namespace korvala::testing {

FakeTcpPrinter::FakeTcpPrinter(QObject* parent) : QObject(parent) {
    connect(&server_, &QTcpServer::newConnection, this, &FakeTcpPrinter::acceptConnections);
}

FakeTcpPrinter::~FakeTcpPrinter() {
    // The sockets die with server_, after connections_: they must not call back by then.
    for (const Connection& connection : connections_) QObject::disconnect(connection.socket, nullptr, this, nullptr);
}

bool FakeTcpPrinter::listen() { return server_.listen(QHostAddress::LocalHost, 0); }

void FakeTcpPrinter::acceptConnections() {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        const int index = int(connections_.size());
        connections_.append({socket, {}, false});
        // The socket belongs to the server and lives until this printer ends.
        connect(socket, &QTcpSocket::readyRead, this,
                [this, index, socket] { connections_[index].bytes.append(socket->readAll()); });
        connect(socket, &QTcpSocket::disconnected, this, [this, index, socket] {
            connections_[index].bytes.append(socket->readAll());
            connections_[index].isClosed = true;
        });
    }
}

QByteArray FakeTcpPrinter::received(int connection) const {
    if (connection < 0 || connection >= connections_.size()) return {};
    return connections_[connection].bytes;
}

QList<QByteArray> FakeTcpPrinter::receivedPerConnection() const {
    QList<QByteArray> result;
    for (const Connection& connection : connections_) result.append(connection.bytes);
    return result;
}

QByteArray FakeTcpPrinter::allReceived() const {
    QByteArray result;
    for (const Connection& connection : connections_) result.append(connection.bytes);
    return result;
}

bool FakeTcpPrinter::isClosed(int connection) const {
    return connection >= 0 && connection < connections_.size() && connections_[connection].isClosed;
}

bool FakeTcpPrinter::waitForBytes(qsizetype count, int timeoutMs) {
    return QTest::qWaitFor([&] { return allReceived().size() >= count; }, timeoutMs);
}

bool FakeTcpPrinter::waitForClosed(int connection, int timeoutMs) {
    return QTest::qWaitFor([&] { return isClosed(connection); }, timeoutMs);
}

}  // namespace korvala::testing
