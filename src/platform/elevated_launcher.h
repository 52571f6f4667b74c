#pragma once

#include <QString>
#include <chrono>
#include <cstdint>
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

// Starts a program with administrator rights, asking the user. Returns once the user decided
// and the program runs (or could not start); never waits for the program to end.
class ElevatedLauncher {
public:
    virtual ~ElevatedLauncher() = default;
    // `parameters` is one command-line text; it is split into arguments, never run by a shell.
    virtual LaunchOutcome launch(const QString& path, const QString& parameters) = 0;
};

// Starts through an elevation program (pkexec: exit 126 = the user dismissed the prompt,
// 127 = not authorised) or, when none is given, as a plain process of this user.
class ProcessElevatedLauncher final : public ElevatedLauncher {
public:
    // pkexec on the PATH, or empty when there is none.
    static QString findElevationProgram();

    explicit ProcessElevatedLauncher(QString elevationProgram,
                                     std::chrono::milliseconds promptTimeout = std::chrono::minutes(10));
    ~ProcessElevatedLauncher() override;

    LaunchOutcome launch(const QString& path, const QString& parameters) override;

private:
    LaunchOutcome waitForDecision(int processId, const QString& path);
    void reapFinishedChildren();

    const QString elevationProgram_;
    const std::chrono::milliseconds promptTimeout_;
    std::vector<int> runningChildren_;
};

}  // namespace korvala
