#include "platform/elevated_launcher.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <coroutine>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace korvala {

namespace {

constexpr int kPkexecDismissed = 126;
constexpr int kPkexecNotAuthorised = 127;
// The descriptor the child inherits; it closes when the elevation program starts the installer.
constexpr int kAnnounceDescriptor = 3;
// After the announce descriptor closed, an exit within this time is the elevation program's.
constexpr std::chrono::milliseconds kExitGrace{250};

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
// With `announceWriteEnd` the child gets it as descriptor 3.
int spawn(const QStringList& commandLine, int announceWriteEnd = -1) {
    std::vector<QByteArray> encoded;
    encoded.reserve(static_cast<std::size_t>(commandLine.size()));
    for (const QString& part : commandLine) encoded.push_back(QFile::encodeName(part));
    std::vector<char*> argv;
    for (QByteArray& part : encoded) argv.push_back(part.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (announceWriteEnd >= 0) posix_spawn_file_actions_adddup2(&actions, announceWriteEnd, kAnnounceDescriptor);
    pid_t processId = 0;
    const int error = posix_spawn(&processId, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? static_cast<int>(processId) : -error;
}

LaunchOutcome outcomeOfExit(int status) {
    if (!WIFEXITED(status)) return LaunchOutcome::failed(kLaunchErrorAccessDenied);
    const int code = WEXITSTATUS(status);
    if (code == kPkexecDismissed) return LaunchOutcome::cancelled();
    if (code == kPkexecNotAuthorised) return LaunchOutcome::failed(kLaunchErrorAccessDenied);
    return LaunchOutcome::started();
}

enum class Wake { announced, exited, timedOut };

// The first of the child's exit, the announce descriptor closing and a time limit. The waiter
// is resumed from the event loop, never inside a notifier that its frame owns. Kept as a named
// local; the awaiter the coroutine copies only points at it.
class FirstWake {
public:
    FirstWake(int announceFd, int exitFd, std::chrono::milliseconds limit) {
        if (announceFd >= 0) watch(announceFd, Wake::announced);
        if (exitFd >= 0) watch(exitFd, Wake::exited);
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, [this] { fire(Wake::timedOut); });
        timer_.start(limit);
    }
    FirstWake(const FirstWake&) = delete;
    FirstWake& operator=(const FirstWake&) = delete;

    struct Awaiter {
        FirstWake* wake;
        bool await_ready() const noexcept { return wake->wake_.has_value(); }
        void await_suspend(std::coroutine_handle<> handle) noexcept { wake->waiter_ = handle; }
        Wake await_resume() const noexcept { return *wake->wake_; }
    };
    Awaiter operator co_await() { return Awaiter{this}; }

private:
    void watch(int fd, Wake kind) {
        auto notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        QObject::connect(notifier.get(), &QSocketNotifier::activated, [this, kind] { fire(kind); });
        notifiers_.push_back(std::move(notifier));
    }
    void fire(Wake kind) {
        if (wake_) return;
        wake_ = kind;
        timer_.stop();
        for (auto& notifier : notifiers_) notifier->setEnabled(false);
        if (auto handle = std::exchange(waiter_, {})) {
            QTimer::singleShot(0, QCoreApplication::instance(), [handle] { handle.resume(); });
        }
    }

    std::vector<std::unique_ptr<QSocketNotifier>> notifiers_;
    QTimer timer_;
    std::optional<Wake> wake_;
    std::coroutine_handle<> waiter_;
};

class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// Reaps the child when it has ended; its outcome then.
std::optional<LaunchOutcome> reapedOutcome(pid_t processId, bool block) {
    int status = 0;
    const pid_t finished = waitpid(processId, &status, block ? 0 : WNOHANG);
    if (finished == processId) return outcomeOfExit(status);
    if (finished < 0) return LaunchOutcome::started();  // reaped elsewhere: it ran
    return std::nullopt;
}

// The elevation program's exit carries the user's refusal or the failure; the announce
// descriptor closing without an exit means the installer runs.
QCoro::Task<LaunchOutcome> waitForDecision(pid_t processId, int announceFd, std::chrono::milliseconds promptTimeout,
                                           std::shared_ptr<std::vector<int>> runningChildren) {
    const Descriptor announce(announceFd);
    const Descriptor exit(static_cast<int>(syscall(SYS_pidfd_open, processId, 0)));
    FirstWake decided(announce.get(), exit.get(), promptTimeout);
    const Wake wake = co_await decided.operator co_await();
    if (wake == Wake::exited) co_return *reapedOutcome(processId, true);
    if (wake == Wake::timedOut) {
        // A prompt nobody answers counts as refused; the program never started.
        kill(processId, SIGTERM);
        waitpid(processId, nullptr, 0);
        co_return LaunchOutcome::cancelled();
    }
    if (const auto ended = reapedOutcome(processId, false)) co_return *ended;
    // The descriptor also closes as the elevation program exits: give its exit a moment.
    FirstWake exitedMeanwhile(-1, exit.get(), kExitGrace);
    const Wake late = co_await exitedMeanwhile.operator co_await();
    if (const auto ended = reapedOutcome(processId, late == Wake::exited)) co_return *ended;
    runningChildren->push_back(static_cast<int>(processId));
    co_return LaunchOutcome::started();
}

}  // namespace

QString ProcessElevatedLauncher::findElevationProgram() {
    return QStandardPaths::findExecutable(QStringLiteral("pkexec"));
}

ProcessElevatedLauncher::ProcessElevatedLauncher(QString elevationProgram, std::chrono::milliseconds promptTimeout)
    : elevationProgram_(std::move(elevationProgram)),
      promptTimeout_(promptTimeout),
      runningChildren_(std::make_shared<std::vector<int>>()) {}

ProcessElevatedLauncher::~ProcessElevatedLauncher() { reapFinishedChildren(); }

void ProcessElevatedLauncher::reapFinishedChildren() {
    std::erase_if(*runningChildren_, [](int processId) {
        return waitpid(static_cast<pid_t>(processId), nullptr, WNOHANG) != 0;
    });
}

QCoro::Task<LaunchOutcome> ProcessElevatedLauncher::launch(QString path, QString parameters) {
    reapFinishedChildren();
    const QFileInfo file(path);
    if (!file.exists()) co_return LaunchOutcome::failed(kLaunchErrorFileNotFound);
    if (file.isDir()) co_return LaunchOutcome::failed(kLaunchErrorAccessDenied);
    QStringList commandLine;
    if (!elevationProgram_.isEmpty()) commandLine << elevationProgram_;
    commandLine << file.absoluteFilePath() << QProcess::splitCommand(parameters);
    if (elevationProgram_.isEmpty()) {
        const int processId = spawn(commandLine);
        if (processId < 0) co_return LaunchOutcome::failed(errorNumberFor(-processId));
        runningChildren_->push_back(processId);
        co_return LaunchOutcome::started();
    }
    int announce[2];
    if (pipe2(announce, O_CLOEXEC) != 0) co_return LaunchOutcome::failed(errorNumberFor(errno));
    const int processId = spawn(commandLine, announce[1]);
    ::close(announce[1]);
    if (processId < 0) {
        ::close(announce[0]);
        co_return LaunchOutcome::failed(errorNumberFor(-processId));
    }
    co_return co_await waitForDecision(static_cast<pid_t>(processId), announce[0], promptTimeout_, runningChildren_);
}

}  // namespace korvala
