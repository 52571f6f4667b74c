#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QSocketNotifier;

namespace korvala::testing {

// A pseudo-terminal standing in for a serial device. The code under test opens slavePath()
// as its port; the test plays the device on the master side. The pair holds one raw-mode
// handle on the slave itself, so the pty lives on between the port's opens and never echoes.
class PtyPair : public QObject {
    Q_OBJECT
public:
    PtyPair();
    ~PtyPair() override;

    bool isValid() const { return masterFd_ >= 0 && slaveFd_ >= 0; }
    const QString& slavePath() const { return slavePath_; }

    // What the port wrote so far, and how to wait for it (spins the event loop).
    const QByteArray& received() const { return received_; }
    bool waitForReceived(qsizetype count, int timeoutMs = 60000);
    // Runs once for each chunk the port writes.
    void setReceiveListener(std::function<void(const QByteArray& all)> listener) { listener_ = std::move(listener); }

    // Bytes to the port, now or as chunks spaced by the event loop.
    void send(const QByteArray& bytes);
    void sendChunks(const QList<QByteArray>& chunks, int intervalMs = 20);

    // Handles on the slave that this process holds besides the pair's own.
    int portHandleCount() const;

private:
    void readMaster();

    int masterFd_ = -1;
    int slaveFd_ = -1;
    QString slavePath_;
    QByteArray received_;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::function<void(const QByteArray&)> listener_;
};

}  // namespace korvala::testing
