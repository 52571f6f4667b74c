/*
 * Settles through a lock file which process is first and lets a later one reach it through a local
 * socket beside that file. acquire() starts the server once the lock is held; a process that gets
 * alreadyRunning can then send one line and wait for one line back. The holder emits
 * activationRequested() before it answers, so directly connected receivers have run by then.
 */
#include "platform/single_instance_guard.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>

namespace korvala {

namespace {

// Both ends compare the whole line, and the newline lets canReadLine() tell a complete message
// from a partial one.
constexpr char kActivateRequest[] = "activate\n";
constexpr char kActivateAnswer[] = "ok\n";

QString defaultFolder() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) folder = QDir::tempPath();
    return folder;
}

}  // namespace

SingleInstanceGuard::SingleInstanceGuard(QString name, QString folder, QObject* parent)
    : QObject(parent), name_(std::move(name)), folder_(folder.isEmpty() ? defaultFolder() : std::move(folder)) {}

SingleInstanceGuard::~SingleInstanceGuard() {
    // Closed while the lock is still held: on Unix closing removes the socket file, and after the
    // unlock that path could belong to the next holder.
    if (server_) server_->close();
    if (lock_) lock_->unlock();
}

QString SingleInstanceGuard::lockFilePath() const { return QDir(folder_).filePath(name_ + QStringLiteral(".lock")); }

QString SingleInstanceGuard::serverPath() const { return QDir(folder_).filePath(name_ + QStringLiteral(".socket")); }

SingleInstanceGuard::Outcome SingleInstanceGuard::acquire() {
    // A repeated call keeps the held lock; replacing lock_ would release it.
    if (lock_ && lock_->isLocked()) return Outcome::firstInstance;
    QDir().mkpath(folder_);
    lock_ = std::make_unique<QLockFile>(lockFilePath());
    // The holder never refreshes the file, so age must not make a live lock look stale;
    // a dead holder is still detected through its process id and the released file lock.
    lock_->setStaleLockTime(0);
    if (lock_->tryLock(0)) {
        startListening();
        return Outcome::firstInstance;
    }
    // Read before reset() destroys the lock object. LockFailedError means somebody else holds the
    // lock; other errors, such as a folder without write permission, mean none could be made.
    const QLockFile::LockError reason = lock_->error();
    lock_.reset();
    return reason == QLockFile::LockFailedError ? Outcome::alreadyRunning : Outcome::unavailable;
}

void SingleInstanceGuard::startListening() {
    // We hold the lock, so a socket file left there belongs to a dead instance.
    QLocalServer::removeServer(serverPath());
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(serverPath())) return;
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
                if (!socket->canReadLine()) {
                    // A peer that sends more than 64 bytes without a newline is cut off, so its
                    // unread input does not keep growing.
                    if (socket->bytesAvailable() > 64) socket->abort();
                    return;
                }
                const QByteArray line = socket->readLine(64);
                if (line == kActivateRequest) {
                    emit activationRequested();
                    socket->write(kActivateAnswer);
                    socket->flush();
                }
                socket->disconnectFromServer();
            });
        }
    });
}

bool SingleInstanceGuard::askRunningInstanceToActivate(int timeoutMilliseconds) const {
    QLocalSocket socket;
    socket.connectToServer(serverPath());
    if (!socket.waitForConnected(timeoutMilliseconds)) return false;
    socket.write(kActivateRequest);
    if (!socket.waitForBytesWritten(timeoutMilliseconds)) return false;
    // The answer may arrive in pieces, so the wait repeats until a whole line is there.
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(timeoutMilliseconds)) return false;
    }
    return socket.readLine(64) == kActivateAnswer;
}

}  // namespace korvala
