#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <list>
#include <memory>

class QTcpServer;
class QTcpSocket;

namespace korvala::peer_http {

// A request as far as its head: all the front reads before it decides.
struct RequestHead {
    QByteArray method;
    QByteArray target;  // as sent: the path, percent-encoded, and any query
    QHostAddress sender;
    QList<std::pair<QByteArray, QByteArray>> headers;  // names lower-cased, in order

    // The first value of a header, by its lower-case name; empty when absent.
    QByteArray header(const QByteArray& lowerName) const;
};

// What to answer: a status and a body, or a file streamed as the body.
struct Answer {
    int status = 404;
    QByteArray contentType;
    QByteArray body;
    QString file;
};

// A small HTTP/1.1 front for GET routes whose caller decides from the head alone. A
// connection may send a head of at most `headBytes` within `head`, and its whole exchange
// (the answer written too) must end within `whole`; a head that declares a body, is
// malformed, or breaks a cap or a limit is closed without an answer. Every answer closes its
// connection. At most `connections` are open and `perSender` from one address: a new one
// pushes out the oldest of the sender's (else anyone's) still waiting for its head, so
// idle or dribbling connections never lock a whole head out.
//
// Contract: main thread; the handler runs synchronously and may throw (answered 500).
class RequestFront final : public QObject {
    Q_OBJECT
public:
    struct Limits {
        qint64 headBytes = 16 * 1024;
        std::chrono::milliseconds head{10000};
        std::chrono::milliseconds whole{30000};
        int connections = 32;
        int perSender = 4;
    };
    using Handler = std::function<Answer(const RequestHead&)>;

    RequestFront(Limits limits, Handler handler, QObject* parent = nullptr);
    ~RequestFront() override;

    // Listens on each address on `port` (0: one port the system picks, shared by the rest);
    // listeners on addresses no longer named are closed, their open connections kept. The
    // failures of the binds, one text each; a bound address is kept either way.
    QStringList listenOn(const QList<QHostAddress>& addresses, quint16 port);
    QList<QHostAddress> addresses() const;
    quint16 port() const { return port_; }
    int openConnections() const { return static_cast<int>(connections_.size()); }

private:
    class Connection;
    struct Listener;
    void accept(QTcpServer& server);
    bool makeRoom(const QHostAddress& sender);
    void forget(Connection* connection);

    const Limits limits_;
    const Handler handler_;
    std::list<Listener> listeners_;
    std::list<Connection*> connections_;  // oldest first; each owned by its Qt parent (this)
    quint16 port_ = 0;
};

}  // namespace korvala::peer_http
