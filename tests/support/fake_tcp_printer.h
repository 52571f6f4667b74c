#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTcpServer>
#include <optional>

class QTcpSocket;

namespace korvala::testing {

// A raw network printer (port 9100 style) on 127.0.0.1 and a free port: keeps every byte it
// receives, per connection in accept order, and answers nothing. Driven by the Qt event loop.
class FakeTcpPrinter : public QObject {
    Q_OBJECT
public:
    explicit FakeTcpPrinter(QObject* parent = nullptr);
    ~FakeTcpPrinter() override;

    bool listen();
    // On another loopback address (127.0.0.x) and a given port, for network scans.
    bool listen(const QString& address, quint16 port);
    quint16 port() const { return port_; }

    // Connections are refused from now on (the port stays reserved for this printer).
    void refuseConnections();
    // New connections take `count` bytes, then stop reading with small socket buffers, so a
    // client's flush of a larger payload really waits.
    void stopReadingAfter(qsizetype count);
    // New connections are closed by the printer once `count` bytes arrived.
    void closeAfter(qsizetype count);

    int connectionCount() const { return int(connections_.size()); }
    QByteArray received(int connection) const;
    QList<QByteArray> receivedPerConnection() const;
    QByteArray allReceived() const;
    // Whether the client ended that connection.
    bool isClosed(int connection) const;

    // Runs the event loop until so many bytes arrived in all; false on timeout.
    bool waitForBytes(qsizetype count, int timeoutMs = 60000);
    bool waitForClosed(int connection, int timeoutMs = 60000);

signals:
    // The client ended the connection: its job is complete.
    void jobEnded(int connection);

private:
    struct Connection {
        QTcpSocket* socket = nullptr;
        QByteArray bytes;
        bool isClosed = false;
    };

    void acceptConnections();
    void takeBytes(int index);

    QTcpServer server_;
    quint16 port_ = 0;
    std::optional<qsizetype> stopReadingAt_;
    std::optional<qsizetype> closeAt_;
    QList<Connection> connections_;
};

}  // namespace korvala::testing
