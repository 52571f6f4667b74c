/*
 * Opens both ends of a pseudo-terminal and carries bytes between the test and the port. Arriving
 * bytes reach received_ through a notifier, so the event loop has to run before they show up;
 * waitForReceived() runs it. send() writes straight to the master, and sendChunks() leaves that to
 * timers.
 */
#include "support/pty_pair.h"

#include <QDir>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTest>
#include <QTimer>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace korvala::testing {

PtyPair::PtyPair() {
    masterFd_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    // An early return leaves slaveFd_ at -1, which is how isValid() reports the failure.
    if (masterFd_ < 0 || grantpt(masterFd_) != 0 || unlockpt(masterFd_) != 0) return;
    slavePath_ = QString::fromLocal8Bit(ptsname(masterFd_));
    slaveFd_ = ::open(slavePath_.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (slaveFd_ < 0) return;
    termios options{};
    tcgetattr(slaveFd_, &options);
    cfmakeraw(&options);
    tcsetattr(slaveFd_, TCSANOW, &options);
    notifier_ = std::make_unique<QSocketNotifier>(qintptr(masterFd_), QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &PtyPair::readMaster);
}

PtyPair::~PtyPair() {
    // The notifier watches masterFd_, so it goes before the descriptor is closed.
    notifier_.reset();
    if (slaveFd_ >= 0) ::close(slaveFd_);
    if (masterFd_ >= 0) ::close(masterFd_);
}

void PtyPair::readMaster() {
    char chunk[512];
    QByteArray arrived;
    while (true) {
        const ssize_t count = ::read(masterFd_, chunk, sizeof chunk);
        // The master is non-blocking: an empty queue gives -1 and ends the loop, so a burst longer
        // than 512 bytes still makes a single listener call.
        if (count <= 0) break;
        arrived.append(chunk, count);
    }
    if (arrived.isEmpty()) return;
    received_.append(arrived);
    if (listener_) listener_(received_);
}

bool PtyPair::waitForReceived(qsizetype count, int timeoutMs) {
    return QTest::qWaitFor([&] { return received_.size() >= count; }, timeoutMs);
}

void PtyPair::send(const QByteArray& bytes) {
    qsizetype offset = 0;
    while (offset < bytes.size()) {
        const ssize_t written = ::write(masterFd_, bytes.constData() + offset, size_t(bytes.size() - offset));
        if (written < 0 && errno != EAGAIN && errno != EINTR) return;
        // A write may take only part of the bytes; the offset moves by what was taken and the loop
        // retries the rest.
        if (written > 0) offset += written;
    }
}

void PtyPair::sendChunks(const QList<QByteArray>& chunks, int intervalMs) {
    for (int index = 0; index < chunks.size(); ++index) {
        // With 20 ms, three chunks leave after 20, 40 and 60 ms. The timers have this object as
        // context, so destroying the pair cancels those still pending.
        QTimer::singleShot(intervalMs * (index + 1), this, [this, chunk = chunks[index]] { send(chunk); });
    }
}

int PtyPair::portHandleCount() const {
    const QString target = QFileInfo(slavePath_).canonicalFilePath();
    int count = 0;
    const QDir descriptors(QStringLiteral("/proc/self/fd"));
    // QDir::System is needed because the links lead to device files, which the listing otherwise
    // leaves out.
    for (const QString& entry : descriptors.entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System)) {
        if (entry.toInt() == slaveFd_) continue;
        if (QFileInfo(descriptors.filePath(entry)).symLinkTarget() == target) ++count;
    }
    return count;
}

}  // namespace korvala::testing
