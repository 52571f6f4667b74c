// A raw receipt printer on 127.0.0.1 for development runs: every job (one connection) is
// written to a file, and the text it prints beside it as UTF-8.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QSaveFile>
#include <QTextStream>

#include "support/escpos_text.h"
#include "support/fake_tcp_printer.h"
#include "standin_options.h"

namespace {

bool writeFile(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.write(bytes);
    return file.commit();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("korvala-printer-standin"));
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("A raw (port 9100) receipt printer on 127.0.0.1, for development and tests only.\n"
                       "Writes each job as job-<start>-<n>.bin and the text it prints as job-<start>-<n>.txt."));
    parser.addHelpOption();
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Port to listen on; 0: a free one."),
                                  QStringLiteral("port"), QStringLiteral("9100"));
    const QCommandLineOption out(QStringLiteral("out"), QStringLiteral("Folder the jobs are written to."),
                                 QStringLiteral("folder"));
    parser.addOptions({port, out});
    parser.process(application);

    QTextStream stdOut(stdout);
    QTextStream stdErr(stderr);
    const std::optional<quint16> asked = korvala::standin::portOption(parser, port);
    if (!asked) return 2;
    const QString folder = korvala::standin::pathOption(parser, out, QStringLiteral("jobs"));
    if (!QDir().mkpath(folder)) {
        stdErr << "cannot make " << folder << Qt::endl;
        return 1;
    }

    korvala::testing::FakeTcpPrinter printer;
    const bool isListening =
        *asked == 0 ? printer.listen() : printer.listen(QStringLiteral("127.0.0.1"), *asked);
    if (!isListening) {
        stdErr << "port " << *asked << " is taken" << Qt::endl;
        return 1;
    }
    // The start time in each name keeps a second run from writing over the first one's jobs.
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QObject::connect(&printer, &korvala::testing::FakeTcpPrinter::jobEnded, &printer, [&](int connection) {
        const QByteArray job = printer.received(connection);
        if (job.isEmpty()) return;  // a status probe, not a job
        const QString base =
            QDir(folder).filePath(QStringLiteral("job-%1-%2").arg(stamp).arg(connection + 1, 3, 10, QLatin1Char('0')));
        const bool isWritten = writeFile(base + QStringLiteral(".bin"), job) &&
                               writeFile(base + QStringLiteral(".txt"), korvala::testing::escPosText(job).toUtf8());
        QTextStream(isWritten ? stdout : stderr) << (isWritten ? "job " : "cannot write ") << base << Qt::endl;
    });
    stdOut << "listening 127.0.0.1:" << printer.port() << Qt::endl;
    return application.exec();
}
