#include "support/standin_process.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTest>
#include "support/test_paths.h"

namespace korvala::testing {

StandinProcess::StandinProcess(const QString& program, QStringList arguments)
    : program_(QDir(korvala::testing::buildDir()).filePath(program)), arguments_(std::move(arguments)) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Options already set by whoever runs the tests win; the suppression file is named only when
    // there are none.
    if (!environment.contains("LSAN_OPTIONS")) {
        const QString suppressions = QFileInfo(korvala::testing::testsPath(QStringLiteral("lsan.supp"))).absoluteFilePath();
        environment.insert("LSAN_OPTIONS", "suppressions=" + suppressions);
    }
    process_.setProcessEnvironment(environment);
    // With the channels apart, error text can't break into the line that start looks for.
    process_.setProcessChannelMode(QProcess::SeparateChannels);
}

StandinProcess::~StandinProcess() { stop(); }

bool StandinProcess::start() {
    process_.start(program_, arguments_);
    // A sanitized stand-in on a busy machine may take long to listen: only a hang takes this.
    if (!process_.waitForStarted(60'000)) return false;
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 120'000) {
        // Drains every whole line before the state check below, so what a program printed just
        // before it ended still lands in linesBefore_.
        while (process_.canReadLine()) {
            const QString line = QString::fromUtf8(process_.readLine()).trimmed();
            if (line.startsWith(QLatin1String("listening "))) {
                address_ = line.mid(10);
                return true;
            }
            linesBefore_.append(line);
        }
        if (process_.state() == QProcess::NotRunning) return false;
        // Waits in short slices, so that the loop notices an ended process or the overall limit
        // even when nothing is printed.
        process_.waitForReadyRead(200);
    }
    return false;
}

// Gathers output across calls and returns all of it, unlike errors, which hands over only what
// came since its last call.
QByteArray StandinProcess::output() {
    output_ += process_.readAllStandardOutput();
    return output_;
}

QByteArray StandinProcess::errors() { return process_.readAllStandardError(); }

void StandinProcess::kill() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.kill();
    process_.waitForFinished(5000);
}

// Gives the program five seconds to end by itself before killing it, so its own shutdown code can
// run.
void StandinProcess::stop() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.terminate();
    if (!process_.waitForFinished(5000)) kill();
}

HttpAnswer httpCall(QNetworkAccessManager& network, const QByteArray& method, const QString& url,
                    const QByteArray& body, const QString& token) {
    QNetworkRequest request{QUrl(url)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
    if (!token.isEmpty()) request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    std::unique_ptr<QNetworkReply> reply(network.sendCustomRequest(request, method, body));
    // An answer that takes over a minute gives status 0 and an empty body. Status 0 also comes
    // back when the connection fails, since such a reply has no HTTP status.
    if (!QTest::qWaitFor([&] { return reply->isFinished(); }, 60'000)) return {};
    HttpAnswer answer;
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    answer.body = reply->readAll();
    return answer;
}

}  // namespace korvala::testing
