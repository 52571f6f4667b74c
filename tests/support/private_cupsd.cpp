/*
 * Runs a cupsd child process from a folder tree and three configuration files. The constructor
 * only settles the queues; start() makes the folders, picks the port, writes the files, launches
 * the daemon and polls it, leaving a reason in failure_ when writing, launching or waiting fails.
 * The Listen line, the readiness probe and server() share that port, so server() is meaningful
 * only after start() has picked it.
 */
#include "support/private_cupsd.h"

#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <signal.h>
#include <sys/stat.h>

#include "support/temp_dir.h"

namespace korvala::testing {

namespace {

quint16 freePort() {
    // Port 0 lets the system choose a number; the probe closes on return, which frees that number
    // for the daemon.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

}  // namespace

PrivateCupsd::PrivateCupsd(std::map<QString, QString> queues, QString defaultQueue)
    : queues_(std::move(queues)), defaultQueue_(std::move(defaultQueue)) {
    // The map is sorted by key, so the first queue is the first by name: "kasa" and "bar" make
    // "bar" the default, whatever order they were given in.
    if (defaultQueue_.isEmpty() && !queues_.empty()) defaultQueue_ = queues_.begin()->first;
}

PrivateCupsd::~PrivateCupsd() {
    if (process_.state() == QProcess::NotRunning) return;
    // A process stopped by pause() does not act on SIGTERM until it continues; without this the
    // wait below would use up its five seconds and end in kill.
    resume();
    process_.terminate();
    if (!process_.waitForFinished(5000)) process_.kill();
    process_.waitForFinished(2000);
}

QString PrivateCupsd::server() const { return QStringLiteral("127.0.0.1:%1").arg(port_); }

QString PrivateCupsd::log() {
    // The log file is read whole on each call, but standard error is drained, so that part holds
    // only what came since the previous call.
    return QString::fromUtf8(readFile(dir_.filePath(QStringLiteral("log/error_log")))) +
           QString::fromUtf8(process_.readAllStandardError());
}

bool PrivateCupsd::start() {
    const QString root = dir_.path();
    // The backends run as user lp: the daemon's own folders must be reachable by it.
    ::chmod(QFile::encodeName(root).constData(), 0755);
    // mkpath leaves the mode to the umask, so each level is listed for its own chmod; naming only
    // spool/tmp would create spool without one.
    for (const char* sub : {"etc", "etc/ppd", "spool", "spool/tmp", "cache", "state", "log"}) {
        QDir(root).mkpath(QString::fromLatin1(sub));
        ::chmod(QFile::encodeName(root + QLatin1Char('/') + QLatin1String(sub)).constData(), 0755);
    }
    port_ = freePort();
    const QString files = QStringLiteral(
                              "ServerRoot %1/etc\nRequestRoot %1/spool\nTempDir %1/spool/tmp\nCacheDir %1/cache\n"
                              "StateDir %1/state\nServerBin /usr/lib/cups\nDataDir /usr/share/cups\n"
                              "AccessLog %1/log/access_log\nErrorLog %1/log/error_log\nPageLog %1/log/page_log\n"
                              "User lp\nGroup lp\nSystemGroup root\nFileDevice No\nSandboxing Relaxed\n")
                              .arg(root);
    const QString daemon = QStringLiteral(
                               "Listen 127.0.0.1:%1\nLogLevel debug\nWebInterface No\nBrowsing No\n"
                               "DefaultAuthType None\nJobRetryLimit 0\n"
                               "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                               "<Policy default>\n  <Limit All>\n    Order deny,allow\n    Allow all\n  </Limit>\n"
                               "</Policy>\n")
                               .arg(port_);
    QString printers;
    for (const auto& [name, uri] : queues_) {
        // A default name that matches no entry leaves every section a plain Printer.
        const QString tag = name == defaultQueue_ ? QStringLiteral("DefaultPrinter") : QStringLiteral("Printer");
        printers += QStringLiteral("<%1 %2>\nInfo %2\nDeviceURI %3\nState Idle\nType 4\nAccepting Yes\nShared No\n"
                                   "JobSheets none none\nOpPolicy default\nErrorPolicy abort-job\n</Printer>\n")
                        .arg(tag, name, uri);
    }
    if (!writeFile(root + QStringLiteral("/etc/cups-files.conf"), files.toUtf8()) ||
        !writeFile(root + QStringLiteral("/etc/cupsd.conf"), daemon.toUtf8()) ||
        !writeFile(root + QStringLiteral("/etc/printers.conf"), printers.toUtf8())) {
        failure_ = QStringLiteral("cannot write the daemon's configuration");
        return false;
    }
    process_.start(QStringLiteral("/usr/sbin/cupsd"),
                   {QStringLiteral("-f"), QStringLiteral("-c"), root + QStringLiteral("/etc/cupsd.conf"),
                    QStringLiteral("-s"), root + QStringLiteral("/etc/cups-files.conf")});
    if (!process_.waitForStarted(5000)) {
        failure_ = QStringLiteral("cupsd did not start: ") + process_.errorString();
        return false;
    }
    const bool ready = QTest::qWaitFor(
        [&] {
            // A daemon that has exited ends the wait at once rather than after 60 seconds. True
            // here means only that waiting is over, so the state is checked again below.
            if (process_.state() == QProcess::NotRunning) return true;
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, port_);
            return probe.waitForConnected(100);
        }, 60'000);
    if (!ready || process_.state() == QProcess::NotRunning) {
        failure_ = QStringLiteral("cupsd did not come up:\n") + log();
        return false;
    }
    return true;
}

void PrivateCupsd::pause() {
    // processId() is 0 when nothing runs, and kill() with 0 would signal the test's own process
    // group.
    if (process_.processId() > 0) ::kill(static_cast<pid_t>(process_.processId()), SIGSTOP);
}

void PrivateCupsd::resume() {
    if (process_.processId() > 0) ::kill(static_cast<pid_t>(process_.processId()), SIGCONT);
}

}  // namespace korvala::testing
