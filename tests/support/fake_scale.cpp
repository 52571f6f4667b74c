/*
 * Plays a fixed list of byte chunks to each client that connects. Accepting a connection makes it
 * the current one, which send and closeConnection act on, and starts a chain where each step
 * writes one chunk and schedules the next by timer. An older connection's chain goes on with its
 * own socket and ends once that socket is destroyed.
 */
#include "support/fake_scale.h"

#include <QTcpSocket>
#include <QTest>
#include <QTimer>

namespace korvala::testing {

FakeScale::FakeScale(QList<QByteArray> chunks, QObject* parent) : QObject(parent), chunks_(std::move(chunks)) {
    connect(&server_, &QTcpServer::newConnection, this, &FakeScale::accept);
}

FakeScale::~FakeScale() = default;

bool FakeScale::listen() { return server_.listen(QHostAddress::LocalHost, 0); }

void FakeScale::accept() {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        socket->setParent(this);
        ++connectionCount_;
        current_ = socket;
        isScriptDone_ = false;
        pushNext(socket, 0);
    }
}

void FakeScale::pushNext(QPointer<QTcpSocket> socket, int index) {
    if (!socket) return;
    if (index >= chunks_.size()) {
        isScriptDone_ = true;
        if (closesAfterScript_) {
            socket->flush();
            socket->disconnectFromHost();
        }
        return;
    }
    socket->write(chunks_[index]);
    socket->flush();
    // With two chunks and the default 10 ms, chunk 0 goes out on accept, chunk 1 about 10 ms
    // later, and the script counts as done at about 20 ms.
    QTimer::singleShot(intervalMs_, this, [this, socket, index] { pushNext(socket, index + 1); });
}

void FakeScale::send(const QByteArray& bytes) {
    if (!current_) return;
    current_->write(bytes);
    current_->flush();
}

void FakeScale::closeConnection() {
    if (current_) current_->disconnectFromHost();
}

bool FakeScale::waitForConnections(int count, int timeoutMs) {
    return QTest::qWaitFor([&] { return connectionCount_ >= count; }, timeoutMs);
}

}  // namespace korvala::testing
