#pragma once

#include <QString>
#include <functional>

#include "platform/state/state_notifier.h"

namespace korvala {

struct AppStartState {
    enum class Phase { starting, failed, ready };
    Phase phase = Phase::starting;
    QString errorText;
    // "ERR-" + six hex digits of errorText; empty unless failed.
    QString errorReference;
    bool operator==(const AppStartState&) const = default;
};

// The start as the root screen sees it. `attempt` runs the whole start and throws on failure;
// `cleanUp` runs before every retry so it starts clean.
class AppStartNotifier final : public StateNotifier<AppStartState> {
public:
    AppStartNotifier(std::function<void()> attempt, std::function<void()> cleanUp)
        : StateNotifier(AppStartState{}), attempt_(std::move(attempt)), cleanUp_(std::move(cleanUp)) {}

    // Never throws: a failure becomes the failed state.
    void start();
    void retry();

private:
    const std::function<void()> attempt_;
    const std::function<void()> cleanUp_;
};

}  // namespace korvala
