#include "infrastructure/services/picture_request_front.h"

#include <QDebug>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

namespace korvala::peer_http {

namespace {

constexpr qint64 kChunkBytes = 64 * 1024;
// Kept queued on the socket while a file streams: enough to fill the link, never the file.
constexpr qint64 kQueuedBytes = 256 * 1024;

QByteArray reasonOf(int status) {
    switch (status) {
        case 200: return "OK";
        case 400: return "Bad Request";
        case 404: return "Not Found";
        default: return "Internal Server Error";
    }
}

bool isToken(const QByteArray& text) {
    if (text.isEmpty()) return false;
    return std::all_of(text.cbegin(), text.cend(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || QByteArray("!#$%&'*+-.^_`|~").contains(c);
    });
}

// The head without its blank line; false when it is not a request head.
bool parseHead(const QByteArray& text, RequestHead& head) {
    const QList<QByteArray> lines = text.split('\n');
    const QList<QByteArray> request = lines.front().trimmed().split(' ');
    if (request.size() != 3 || !isToken(request[0]) || !request[1].startsWith('/') || !request[2].startsWith("HTTP/1.")) {
        return false;
    }
    head.method = request[0];
    head.target = request[1];
    for (qsizetype index = 1; index < lines.size(); ++index) {
        QByteArray line = lines[index];
        if (line.endsWith('\r')) line.chop(1);
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0 || !isToken(line.left(colon))) return false;
        head.headers.append({line.left(colon).toLower(), line.mid(colon + 1).trimmed()});
    }
    return true;
}

}  // namespace

QByteArray RequestHead::header(const QByteArray& lowerName) const {
    for (const auto& [name, value] : headers) {
        if (name == lowerName) return value;
    }
    return {};
}

struct RequestFront::Listener {
    QHostAddress address;
    std::unique_ptr<QTcpServer> server;
};

// One connection from its accept to its close: the head, the answer, the limits.
class RequestFront::Connection final : public QObject {
public:
    Connection(RequestFront& front, QTcpSocket* socket)
        : QObject(&front), front_(front), socket_(socket), sender_(socket->peerAddress()) {
        socket_->setParent(this);
        // Qt reads no further ahead than the head may be: a stream stays in the kernel.
        socket_->setReadBufferSize(front_.limits_.headBytes + 1);
        connect(socket_, &QTcpSocket::readyRead, this, &Connection::readHead);
        connect(socket_, &QTcpSocket::disconnected, this, &Connection::close);
        connect(socket_, &QTcpSocket::errorOccurred, this, [this] {
            if (socket_->state() != QAbstractSocket::ConnectedState) close();
        });
        connect(socket_, &QTcpSocket::bytesWritten, this, &Connection::pump);
        // Precise: a coarse timer may end a limit a twentieth late.
        headTimer_.setTimerType(Qt::PreciseTimer);
        wholeTimer_.setTimerType(Qt::PreciseTimer);
        headTimer_.setSingleShot(true);
        connect(&headTimer_, &QTimer::timeout, this, &Connection::close);
        wholeTimer_.setSingleShot(true);
        connect(&wholeTimer_, &QTimer::timeout, this, &Connection::close);
    }

    // The socket is a child and outlives this part of the object: it must call nothing here.
    ~Connection() override { socket_->disconnect(this); }

    // Once the front counts the connection: it may close at once.
    void begin() {
        headTimer_.start(front_.limits_.head);
        wholeTimer_.start(front_.limits_.whole);
        if (socket_->bytesAvailable() > 0) readHead();
    }

    const QHostAddress& sender() const { return sender_; }
    bool isWaitingForHead() const { return !hasHead_; }

    // Drops the connection with no answer (or the rest of one); once.
    void close() {
        if (isClosed_) return;
        isClosed_ = true;
        headTimer_.stop();
        wholeTimer_.stop();
        socket_->disconnect(this);
        socket_->abort();
        front_.forget(this);
        deleteLater();
    }

private:
    void readHead() {
        if (hasHead_ || isClosed_) return;
        const qint64 cap = front_.limits_.headBytes;
        buffer_ += socket_->read(cap + 1 - buffer_.size());
        const qsizetype end = buffer_.indexOf("\r\n\r\n");
        if (end < 0 || end + 4 > cap) {
            if (buffer_.size() > cap) close();
            return;
        }
        hasHead_ = true;
        headTimer_.stop();
        disconnect(socket_, &QTcpSocket::readyRead, this, &Connection::readHead);
        RequestHead head;
        head.sender = sender_;
        // None of the routes takes a body: one declared is over its cap before it is read.
        const bool isParsed = parseHead(buffer_.left(end), head);
        const QByteArray length = head.header("content-length");
        bool isNumber = true;
        const qlonglong declared = length.isEmpty() ? 0 : length.toLongLong(&isNumber);
        if (!isParsed || !head.header("transfer-encoding").isEmpty() || !isNumber || declared != 0) {
            close();
            return;
        }
        buffer_.clear();
        Answer answer;
        try {
            answer = front_.handler_(head);
        } catch (const std::exception& error) {
            qWarning().noquote() << "[ProductImages] answering failed:" << error.what();
            answer = Answer{500, {}, {}, {}};
        }
        respond(answer);
    }

    void respond(const Answer& answer) {
        Answer sent = answer;
        qint64 length = sent.body.size();
        if (!sent.file.isEmpty()) {
            file_ = std::make_unique<QFile>(sent.file);
            if (!file_->open(QIODevice::ReadOnly)) {
                file_.reset();
                sent = Answer{500, {}, {}, {}};
                length = 0;
            } else {
                length = file_->size();
            }
        }
        QByteArray head = "HTTP/1.1 " + QByteArray::number(sent.status) + ' ' + reasonOf(sent.status) + "\r\n";
        if (!sent.contentType.isEmpty()) head += "Content-Type: " + sent.contentType + "\r\n";
        head += "Content-Length: " + QByteArray::number(length) + "\r\nConnection: close\r\n\r\n";
        socket_->write(head);
        if (!sent.body.isEmpty()) socket_->write(sent.body);
        pump();
    }

    // Feeds the file a chunk at a time; once all is queued the socket closes after sending it.
    void pump() {
        if (!hasHead_ || isClosed_ || isEnding_) return;
        while (file_ && socket_->bytesToWrite() < kQueuedBytes) {
            const QByteArray chunk = file_->read(kChunkBytes);
            if (chunk.isEmpty()) {
                if (!file_->atEnd()) {
                    close();  // the answer has begun: all that can be done is to cut it
                    return;
                }
                file_.reset();
                break;
            }
            socket_->write(chunk);
        }
        if (file_) return;
        isEnding_ = true;
        socket_->disconnectFromHost();
        if (socket_->state() == QAbstractSocket::UnconnectedState) close();
    }

    RequestFront& front_;
    QTcpSocket* const socket_;
    const QHostAddress sender_;
    QByteArray buffer_;
    QTimer headTimer_;
    QTimer wholeTimer_;
    std::unique_ptr<QFile> file_;
    bool hasHead_ = false;
    bool isEnding_ = false;
    bool isClosed_ = false;
};

RequestFront::RequestFront(Limits limits, Handler handler, QObject* parent)
    : QObject(parent), limits_(limits), handler_(std::move(handler)) {}

RequestFront::~RequestFront() {
    // The connections are children and go with this object once cut off.
    listeners_.clear();
    for (Connection* connection : std::list<Connection*>(connections_)) connection->close();
}

QStringList RequestFront::listenOn(const QList<QHostAddress>& addresses, quint16 port) {
    listeners_.remove_if([&](const Listener& listener) {
        return std::none_of(addresses.cbegin(), addresses.cend(),
                            [&](const QHostAddress& address) { return address.isEqual(listener.address); });
    });
    if (listeners_.empty()) port_ = port;
    QStringList failures;
    for (const QHostAddress& address : addresses) {
        const bool isHeld = std::any_of(listeners_.cbegin(), listeners_.cend(),
                                        [&](const Listener& listener) { return listener.address.isEqual(address); });
        if (isHeld) continue;
        auto server = std::make_unique<QTcpServer>();
        if (!server->listen(address, port_)) {
            failures.append(address.toString() + QStringLiteral(": ") + server->errorString());
            continue;
        }
        port_ = server->serverPort();
        QTcpServer* const raw = server.get();
        connect(raw, &QTcpServer::newConnection, this, [this, raw] { accept(*raw); });
        listeners_.push_back(Listener{address, std::move(server)});
    }
    return failures;
}

QList<QHostAddress> RequestFront::addresses() const {
    QList<QHostAddress> held;
    for (const Listener& listener : listeners_) held.append(listener.address);
    return held;
}

void RequestFront::accept(QTcpServer& server) {
    while (QTcpSocket* socket = server.nextPendingConnection()) {
        if (!makeRoom(socket->peerAddress())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto* connection = new Connection(*this, socket);
        connections_.push_back(connection);
        connection->begin();
    }
}

// Pushes out the oldest connection still waiting for its head, the sender's own first when it
// is at its share; false when every connection in the way is already being answered.
bool RequestFront::makeRoom(const QHostAddress& sender) {
    const auto isSenders = [&](const Connection* connection) { return connection->sender().isEqual(sender); };
    const auto pushOut = [&](const std::function<bool(const Connection*)>& among) {
        for (Connection* connection : connections_) {
            if (connection->isWaitingForHead() && among(connection)) {
                connection->close();
                return true;
            }
        }
        return false;
    };
    if (std::count_if(connections_.cbegin(), connections_.cend(), isSenders) >= limits_.perSender && !pushOut(isSenders)) {
        return false;
    }
    if (static_cast<int>(connections_.size()) >= limits_.connections && !pushOut([](const Connection*) { return true; })) {
        return false;
    }
    return true;
}

void RequestFront::forget(Connection* connection) { connections_.remove(connection); }

}  // namespace korvala::peer_http
