#pragma once

#include <memory>

#include "platform/channel/method_result.h"
#include "platform/channel/standard_method_codec.h"

class QObject;

namespace korvala {

class ElevatedLauncher;

inline constexpr const char* kUpdaterChannelName = "korvala/windows_updater";
inline constexpr const char* kLaunchInstallerMethod = "launchInstaller";

// Answers one call of the updater channel through `result`, exactly once: `launchInstaller`
// starts the installer elevated through `launcher` and answers "launched" or "cancelled", or
// the errors INVALID_ARGS / SHELL_EXECUTE_FAILED; any other method is not implemented. The
// launch is awaited bound to `context`, which owns `launcher`: once it is gone nothing answers.
void HandleUpdaterCall(const MethodCall& call, std::unique_ptr<MethodResult> result, ElevatedLauncher& launcher,
                       QObject* context);

}  // namespace korvala
