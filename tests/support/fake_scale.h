#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>

class QTcpSocket;

namespace korvala::testing {

// A network scale on 127.0.0.1 and a free port: on each connection it pushes the scripted
// chunks, one per turn of a timer, and then closes the connection (unless told to stay).
class FakeScale : public QObject {
    Q_OBJECT
public:
    explicit FakeScale(QList<QByteArray> chunks = {}, QObject* parent = nullptr);
    ~FakeScale() override;

    bool listen();
    quint16 port() const { return server_.serverPort(); }
    void setScript(QList<QByteArray> chunks) { chunks_ = std::move(chunks); }
    void setClosesAfterScript(bool closes) { closesAfterScript_ = closes; }
    void setIntervalMs(int intervalMs) { intervalMs_ = intervalMs; }

    int connectionCount() const { return connectionCount_; }
    // Bytes to the newest connection now.
    void send(const QByteArray& bytes);
    void closeConnection();
    bool waitForConnections(int count, int timeoutMs = 60000);
    // Whether every scripted chunk has gone out on the newest connection.
    bool isScriptDone() const { return isScriptDone_; }

private:
    void accept();
    void pushNext(QPointer<QTcpSocket> socket, int index);

    QTcpServer server_;
    QList<QByteArray> chunks_;
    QPointer<QTcpSocket> current_;
    int intervalMs_ = 10;
    int connectionCount_ = 0;
    bool closesAfterScript_ = true;
    bool isScriptDone_ = false;
};

}  // namespace korvala::testing
