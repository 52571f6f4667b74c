// A raw receipt or label printer on 127.0.0.1 for development runs: every job (one connection)
// is written to a file, and beside it what it prints: a receipt's text as UTF-8, a label's
// commands and each of its pictures.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QSaveFile>
#include <QTextStream>

#include "support/escpos_text.h"
#include "support/fake_tcp_printer.h"
#include "support/tspl_lines.h"
#include "standin_options.h"

namespace {

bool writeFile(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.write(bytes);
    return file.commit();
}

// A label job's readable side: its command lines in <base>.txt, each picture as <base>-<n>.png.
bool writeLabelDump(const QString& base, const QByteArray& job) {
    if (!writeFile(base + QStringLiteral(".txt"),
                   (korvala::testing::tsplCommands(job).join(u'\n') + u'\n').toUtf8())) {
        return false;
    }
    const std::vector<QImage> pictures = korvala::testing::tsplBitmaps(job);
    for (size_t i = 0; i < pictures.size(); ++i) {
        if (!pictures[i].save(base + QStringLiteral("-%1.png").arg(i + 1))) return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("korvala-printer-standin"));
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("A raw (port 9100) receipt or label printer on 127.0.0.1, for development and tests only.\n"
                       "Writes each job as job-<start>-<n>.bin and beside it job-<start>-<n>.txt: the text a\n"
                       "receipt prints, or a label's commands (its pictures as job-<start>-<n>-<i>.png)."));
    parser.addHelpOption();
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Port to listen on; 0 or taken: a free one."),
                                  QStringLiteral("port"), QStringLiteral("9100"));
    const QCommandLineOption out(QStringLiteral("out"), QStringLiteral("Folder the jobs are written to."),
                                 QStringLiteral("folder"));
    const QCommandLineOption language(QStringLiteral("language"),
                                      QStringLiteral("What the printer speaks: escpos (a receipt printer) or tspl (a label printer)."),
                                      QStringLiteral("language"), QStringLiteral("escpos"));
    parser.addOptions({port, out, language});
    parser.process(application);

    QTextStream stdOut(stdout);
    QTextStream stdErr(stderr);
    const std::optional<quint16> asked = korvala::standin::portOption(parser, port);
    if (!asked) return 2;
    const QString spoken = parser.value(language);
    if (spoken != u"escpos" && spoken != u"tspl") {
        stdErr << "--language needs escpos or tspl" << Qt::endl;
        return 2;
    }
    const bool isLabel = spoken == u"tspl";
    const QString folder = korvala::standin::pathOption(parser, out, QStringLiteral("jobs"));
    if (!QDir().mkpath(folder)) {
        stdErr << "cannot make " << folder << Qt::endl;
        return 1;
    }

    korvala::testing::FakeTcpPrinter printer;
    // A taken port gives way to a free one, as the cloud stand-in's does: the run goes on.
    const bool isListening = (*asked != 0 && printer.listen(QStringLiteral("127.0.0.1"), *asked)) || printer.listen();
    if (!isListening) {
        stdErr << "no port to listen on" << Qt::endl;
        return 1;
    }
    if (*asked != 0 && printer.port() != *asked) stdOut << "port " << *asked << " is taken; using " << printer.port() << Qt::endl;
    // The start time in each name keeps a second run from writing over the first one's jobs.
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QObject::connect(&printer, &korvala::testing::FakeTcpPrinter::jobEnded, &printer, [&](int connection) {
        const QByteArray job = printer.received(connection);
        if (job.isEmpty()) return;  // a status probe, not a job
        const QString base =
            QDir(folder).filePath(QStringLiteral("job-%1-%2").arg(stamp).arg(connection + 1, 3, 10, QLatin1Char('0')));
        const bool isWritten =
            writeFile(base + QStringLiteral(".bin"), job) &&
            (isLabel ? writeLabelDump(base, job)
                     : writeFile(base + QStringLiteral(".txt"), korvala::testing::escPosText(job).toUtf8()));
        QTextStream(isWritten ? stdout : stderr) << (isWritten ? "job " : "cannot write ") << base << Qt::endl;
    });
    stdOut << "listening 127.0.0.1:" << printer.port() << Qt::endl;
    return application.exec();
}
