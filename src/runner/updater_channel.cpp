#include "runner/updater_channel.h"

#include <QObject>

#include "platform/elevated_launcher.h"
#include "platform/guarded_task_runner.h"

namespace korvala {

namespace {

// Lenient like the application's side: invalid bytes become replacement characters.
QString toText(const std::string& utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

void answer(MethodResult& result, const LaunchOutcome& outcome) {
    switch (outcome.kind) {
        case LaunchOutcome::Kind::started:
            result.success(EncodableValue("launched"));
            return;
        case LaunchOutcome::Kind::cancelled:
            result.success(EncodableValue("cancelled"));
            return;
        case LaunchOutcome::Kind::failed:
            // The application reads this text; it keeps the Windows call's name on every system.
            result.error("SHELL_EXECUTE_FAILED", "ShellExecuteExW failed: " + std::to_string(outcome.errorNumber));
            return;
    }
}

QCoro::Task<> launchAndAnswer(std::shared_ptr<MethodResult> result, QCoro::Task<LaunchOutcome> launch) {
    answer(*result, co_await std::move(launch));
}

}  // namespace

void HandleUpdaterCall(const MethodCall& call, std::unique_ptr<MethodResult> resultOwner, ElevatedLauncher& launcher,
                       QObject* context) {
    MethodResult& result = *resultOwner;
    if (call.method != kLaunchInstallerMethod) {
        result.notImplemented();
        return;
    }
    if (!call.arguments.getIf<EncodableMap>()) {
        result.error("INVALID_ARGS", "Expected map arguments.");
        return;
    }
    const EncodableValue* pathValue = call.arguments.findInMap(EncodableValue("installerPath"));
    const std::string* pathText = pathValue ? pathValue->getIf<std::string>() : nullptr;
    if (!pathText) {
        result.error("INVALID_ARGS", "Missing installerPath.");
        return;
    }
    const EncodableValue* parametersValue = call.arguments.findInMap(EncodableValue("parameters"));
    const std::string* parametersText = parametersValue ? parametersValue->getIf<std::string>() : nullptr;
    const QString path = toText(*pathText);
    const QString parameters = parametersText ? toText(*parametersText) : QString();
    if (path.isEmpty()) {
        result.error("INVALID_ARGS", "Empty installerPath.");
        return;
    }
    std::shared_ptr<MethodResult> shared(std::move(resultOwner));
    GuardedTaskRunner::start(context, launchAndAnswer(shared, launcher.launch(path, parameters)),
                             QStringLiteral("[UpdaterChannel]"), [shared](std::exception_ptr) {
                                 answer(*shared, LaunchOutcome::failed(kLaunchErrorAccessDenied));
                             });
}

}  // namespace korvala
