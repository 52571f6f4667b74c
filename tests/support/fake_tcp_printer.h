#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTcpServer>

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
    quint16 port() const { return server_.serverPort(); }

    int connectionCount() const { return int(connections_.size()); }
    QByteArray received(int connection) const;
    QList<QByteArray> receivedPerConnection() const;
    QByteArray allReceived() const;
    // Whether the client ended that connection.
    bool isClosed(int connection) const;

    // Runs the event loop until so many bytes arrived in all; false on timeout.
    bool waitForBytes(qsizetype count, int timeoutMs = 5000);
    bool waitForClosed(int connection, int timeoutMs = 5000);

private:
    struct Connection {
        QTcpSocket* socket = nullptr;
        QByteArray bytes;
        bool isClosed = false;
    };

    void acceptConnections();

    QTcpServer server_;
    QList<Connection> connections_;
};

}  // namespace korvala::testing
