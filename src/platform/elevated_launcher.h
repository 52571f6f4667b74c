#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

namespace korvala {

// Error numbers of a failed start. They are the Windows numbers so that the application shows
// the same text on every system.
inline constexpr std::uint32_t kLaunchErrorFileNotFound = 2;
inline constexpr std::uint32_t kLaunchErrorAccessDenied = 5;
inline constexpr std::uint32_t kLaunchErrorBadExecutable = 193;

struct LaunchOutcome {
    enum class Kind { started, cancelled, failed };

    Kind kind = Kind::failed;
    std::uint32_t errorNumber = 0;  // failed only

    static LaunchOutcome started() { return {Kind::started, 0}; }
    static LaunchOutcome cancelled() { return {Kind::cancelled, 0}; }
    static LaunchOutcome failed(std::uint32_t errorNumber) { return {Kind::failed, errorNumber}; }

    bool operator==(const LaunchOutcome&) const = default;
};

// Starts a program with administrator rights, asking the user. The task ends once the user
// decided and the program runs (or could not start); it never waits for the program to end.
class ElevatedLauncher {
public:
    virtual ~ElevatedLauncher() = default;
    // `parameters` is one command-line text; it is split into arguments, never run by a shell.
    virtual QCoro::Task<LaunchOutcome> launch(QString path, QString parameters) = 0;
};

// Starts through an elevation program (pkexec: exit 126 = the user dismissed the prompt,
// 127 = not authorised) or, when none is given, as a plain process of this user. The wait for
// the user's decision is event-driven on the calling thread: the program's exit, or descriptor 3
// closing when the elevation program starts the installer (it closes every inherited
// descriptor above 2 as it does), or the prompt time limit. Main thread only.
class ProcessElevatedLauncher final : public ElevatedLauncher {
public:
    // pkexec on the PATH, or empty when there is none.
    static QString findElevationProgram();

    explicit ProcessElevatedLauncher(QString elevationProgram,
                                     std::chrono::milliseconds promptTimeout = std::chrono::minutes(10));
    ~ProcessElevatedLauncher() override;

    QCoro::Task<LaunchOutcome> launch(QString path, QString parameters) override;

private:
    void reapFinishedChildren();

    const QString elevationProgram_;
    const std::chrono::milliseconds promptTimeout_;
    // Shared with running launches, which may end after the launcher.
    const std::shared_ptr<std::vector<int>> runningChildren_;
};

}  // namespace korvala
