#include "platform/elevated_launcher.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace korvala {

namespace {

constexpr int kPkexecDismissed = 126;
constexpr int kPkexecNotAuthorised = 127;
// The kernel keeps the first 15 bytes of a program's name as its command name.
constexpr qsizetype kCommandNameLength = 15;

std::uint32_t errorNumberFor(int error) {
    switch (error) {
        case ENOENT:
        case ENOTDIR:
            return kLaunchErrorFileNotFound;
        case EACCES:
        case EPERM:
            return kLaunchErrorAccessDenied;
        case ENOEXEC:
            return kLaunchErrorBadExecutable;
        default:
            return static_cast<std::uint32_t>(error);
    }
}

// Spawns without a shell; returns the process id or the errno of the failure as a negative.
int spawn(const QStringList& commandLine) {
    std::vector<QByteArray> encoded;
    encoded.reserve(static_cast<std::size_t>(commandLine.size()));
    for (const QString& part : commandLine) encoded.push_back(QFile::encodeName(part));
    std::vector<char*> argv;
    for (QByteArray& part : encoded) argv.push_back(part.data());
    argv.push_back(nullptr);
    pid_t processId = 0;
    const int error = posix_spawn(&processId, argv[0], nullptr, nullptr, argv.data(), environ);
    return error == 0 ? static_cast<int>(processId) : -error;
}

QByteArray commandNameOf(int processId) {
    QFile file(QStringLiteral("/proc/%1/comm").arg(processId));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll().trimmed();
}

}  // namespace

QString ProcessElevatedLauncher::findElevationProgram() {
    return QStandardPaths::findExecutable(QStringLiteral("pkexec"));
}

ProcessElevatedLauncher::ProcessElevatedLauncher(QString elevationProgram, std::chrono::milliseconds promptTimeout)
    : elevationProgram_(std::move(elevationProgram)), promptTimeout_(promptTimeout) {}

ProcessElevatedLauncher::~ProcessElevatedLauncher() { reapFinishedChildren(); }

void ProcessElevatedLauncher::reapFinishedChildren() {
    std::erase_if(runningChildren_, [](int processId) {
        return waitpid(static_cast<pid_t>(processId), nullptr, WNOHANG) != 0;
    });
}

LaunchOutcome ProcessElevatedLauncher::launch(const QString& path, const QString& parameters) {
    reapFinishedChildren();
    const QFileInfo file(path);
    if (!file.exists()) return LaunchOutcome::failed(kLaunchErrorFileNotFound);
    if (file.isDir()) return LaunchOutcome::failed(kLaunchErrorAccessDenied);
    const QString program = file.absoluteFilePath();
    QStringList commandLine;
    if (!elevationProgram_.isEmpty()) commandLine << elevationProgram_;
    commandLine << program << QProcess::splitCommand(parameters);
    const int processId = spawn(commandLine);
    if (processId < 0) return LaunchOutcome::failed(errorNumberFor(-processId));
    if (elevationProgram_.isEmpty()) {
        runningChildren_.push_back(processId);
        return LaunchOutcome::started();
    }
    return waitForDecision(processId, program);
}

// The elevation program replaces itself with the installer once the user agreed, so the
// process's command name turning into the installer's means "started"; its exit before that
// carries the user's refusal or the failure.
LaunchOutcome ProcessElevatedLauncher::waitForDecision(int processId, const QString& path) {
    const QByteArray installerName = QFile::encodeName(QFileInfo(path).fileName()).left(kCommandNameLength);
    const QByteArray canonicalName =
        QFile::encodeName(QFileInfo(QFileInfo(path).canonicalFilePath()).fileName()).left(kCommandNameLength);
    QElapsedTimer waited;
    waited.start();
    while (true) {
        int status = 0;
        const pid_t finished = waitpid(static_cast<pid_t>(processId), &status, WNOHANG);
        if (finished == static_cast<pid_t>(processId)) {
            if (!WIFEXITED(status)) return LaunchOutcome::failed(kLaunchErrorAccessDenied);
            const int code = WEXITSTATUS(status);
            if (code == kPkexecDismissed) return LaunchOutcome::cancelled();
            if (code == kPkexecNotAuthorised) return LaunchOutcome::failed(kLaunchErrorAccessDenied);
            return LaunchOutcome::started();
        }
        if (finished < 0) return LaunchOutcome::started();  // reaped elsewhere: it ran
        const QByteArray name = commandNameOf(processId);
        if (name == installerName || name == canonicalName) {
            runningChildren_.push_back(processId);
            return LaunchOutcome::started();
        }
        if (waited.elapsed() >= promptTimeout_.count()) {
            // A prompt nobody answers counts as refused; the program never started.
            kill(static_cast<pid_t>(processId), SIGTERM);
            waitpid(static_cast<pid_t>(processId), nullptr, 0);
            return LaunchOutcome::cancelled();
        }
        QThread::msleep(20);
    }
}

}  // namespace korvala
