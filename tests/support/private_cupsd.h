#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <map>

namespace korvala::testing {

// A CUPS daemon of the test's own (`cupsd -f`) on 127.0.0.1 and a free port, with its
// configuration, spool and logs in a temporary folder and one raw queue per entry of
// `queues` (name → device URI such as socket://127.0.0.1:9100). The first queue is the
// default. Stopped with the object.
class PrivateCupsd {
public:
    explicit PrivateCupsd(std::map<QString, QString> queues, QString defaultQueue = {});
    ~PrivateCupsd();
    PrivateCupsd(const PrivateCupsd&) = delete;
    PrivateCupsd& operator=(const PrivateCupsd&) = delete;

    // Starts and waits until it accepts connections; false with `failure()` holding the
    // daemon's own log when it cannot start.
    bool start();
    QString failure() const { return failure_; }
    // The daemon's error log so far, for a failing test's message.
    QString errorLog() { return log(); }
    // "127.0.0.1:<port>"
    QString server() const;

    // SIGSTOP / SIGCONT: the daemon hangs without closing its socket.
    void pause();
    void resume();

private:
    QString log();

    std::map<QString, QString> queues_;
    QString defaultQueue_;
    QTemporaryDir dir_;
    QProcess process_;
    quint16 port_ = 0;
    QString failure_;
};

}  // namespace korvala::testing
