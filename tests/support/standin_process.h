#pragma once

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "platform/json.h"

namespace korvala::testing {

// One of the stand-in programs of the build, run as a child process.
class StandinProcess {
public:
    // `program` as built beside korvalaos ("korvala-cloud-standin").
    StandinProcess(const QString& program, QStringList arguments);
    ~StandinProcess();

    // Starts and waits for the "listening <address>" line; false when the program ends or
    // says nothing in time. The lines before it are kept.
    bool start();
    QString address() const { return address_; }
    QStringList linesBefore() const { return linesBefore_; }
    // Standard output from the listening line on, read as it comes.
    QByteArray output();
    QByteArray errors();
    bool isRunning() const { return process_.state() == QProcess::Running; }
    // SIGKILL: nothing of the program's own runs.
    void kill();
    void stop();

private:
    QString program_;
    QStringList arguments_;
    QProcess process_;
    QString address_;
    QStringList linesBefore_;
    QByteArray output_;
};

struct HttpAnswer {
    int status = 0;
    QByteArray body;
    std::optional<Json> json() const { return tryParseJson(body); }
};

// Blocking HTTP for the tests: runs the event loop until the answer (10 s at most).
HttpAnswer httpCall(QNetworkAccessManager& network, const QByteArray& method, const QString& url,
                    const QByteArray& body = {}, const QString& token = {});

}  // namespace korvala::testing
