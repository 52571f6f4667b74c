/*
 * Collects what clients send over TCP, one entry per accepted connection, and can stall or cut a
 * connection at a set byte count. Accepting a socket ties its signals to an index into
 * connections_, and takeBytes moves incoming data into that entry. Entries are never removed, so
 * an index and its bytes stay valid after the client has gone. The wait methods run the event loop
 * until the stored state satisfies them.
 */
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

bool FakeTcpPrinter::listen() {
    if (!server_.listen(QHostAddress::LocalHost, port_)) return false;
    // Keeping the port lets a later listen() without arguments, after refuseConnections, ask for
    // the same one; the first such call passes 0 and gets a free port.
    port_ = server_.serverPort();
    return true;
}

bool FakeTcpPrinter::listen(const QString& address, quint16 port) {
    if (!server_.listen(QHostAddress(address), port)) return false;
    port_ = server_.serverPort();
    return true;
}

void FakeTcpPrinter::refuseConnections() { server_.close(); }

void FakeTcpPrinter::stopReadingAfter(qsizetype count) { stopReadingAt_ = count; }

void FakeTcpPrinter::closeAfter(qsizetype count) { closeAt_ = count; }

void FakeTcpPrinter::takeBytes(int index) {
    Connection& connection = connections_[index];
    QTcpSocket* socket = connection.socket;
    if (stopReadingAt_) {
        // With a limit of 100 and 80 bytes stored, at most 20 more are read. At the limit nothing
        // is read, so further data stays in the socket. While this limit is set, closeAt_ is not
        // consulted.
        const qsizetype room = *stopReadingAt_ - connection.bytes.size();
        if (room > 0) connection.bytes.append(socket->read(room));
        return;
    }
    connection.bytes.append(socket->readAll());
    // With a limit of 10, a burst of 16 bytes is stored as its first 10. The flag is set before
    // abort() because abort() emits disconnected at once, and that handler would otherwise call
    // takeBytes again.
    if (closeAt_ && connection.bytes.size() >= *closeAt_ && !connection.isClosed) {
        connection.bytes.truncate(*closeAt_);
        connection.isClosed = true;
        socket->abort();
    }
}

void FakeTcpPrinter::acceptConnections() {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        // The handlers capture the index, not a reference, since a later append may move the
        // list's elements.
        const int index = int(connections_.size());
        connections_.append({socket, {}, false});
        // The socket belongs to the server and lives until this printer ends.
        if (stopReadingAt_) {
            // Qt stops taking bytes from the system once its buffer is full; the small
            // system buffer then fills and the client's writes stall.
            socket->setReadBufferSize(*stopReadingAt_);
            socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4096);
        }
        connect(socket, &QTcpSocket::readyRead, this, [this, index] { takeBytes(index); });
        connect(socket, &QTcpSocket::disconnected, this, [this, index] {
            // Picks up bytes still buffered when the client disconnects, so they are stored before
            // jobEnded is emitted.
            if (!connections_[index].isClosed) takeBytes(index);
            connections_[index].isClosed = true;
            emit jobEnded(index);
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
    // An index not accepted yet reads as not closed, so waitForClosed may be called before the
    // client connects.
    return connection >= 0 && connection < connections_.size() && connections_[connection].isClosed;
}

bool FakeTcpPrinter::waitForBytes(qsizetype count, int timeoutMs) {
    return QTest::qWaitFor([&] { return allReceived().size() >= count; }, timeoutMs);
}

bool FakeTcpPrinter::waitForClosed(int connection, int timeoutMs) {
    return QTest::qWaitFor([&] { return isClosed(connection); }, timeoutMs);
}

}  // namespace korvala::testing
