#include <gtest/gtest.h>

#include <optional>

#include "platform/channel/binary_messenger.h"
#include "platform/channel/method_channel.h"
#include "platform/elevated_launcher.h"
#include "runner/updater_channel.h"
#include "support/temp_dir.h"

namespace korvala {
namespace {

// Records what it was asked to start and answers as scripted.
class RecordingLauncher final : public ElevatedLauncher {
public:
    struct Launch {
        QString path;
        QString parameters;
        bool operator==(const Launch&) const = default;
    };

    QCoro::Task<LaunchOutcome> launch(QString path, QString parameters) override {
        launches.push_back({path, parameters});
        co_return outcome;
    }

    LaunchOutcome outcome = LaunchOutcome::started();
    std::vector<Launch> launches;
};

EncodableValue arguments(std::initializer_list<std::pair<const char*, EncodableValue>> entries) {
    EncodableMap map;
    for (const auto& [key, value] : entries) map.emplace_back(EncodableValue(key), value);
    return EncodableValue(std::move(map));
}

// The whole way: the call is encoded, crosses the messenger, is decoded and answered.
class UpdaterChannelTest : public ::testing::Test {
protected:
    UpdaterChannelTest() {
        served_.setMethodCallHandler([this](const MethodCall& call, std::unique_ptr<MethodResult> result) {
            HandleUpdaterCall(call, std::move(result), *launcher_, &context_);
        });
    }

    std::optional<MethodResponse> call(const std::string& method, const EncodableValue& callArguments) {
        std::optional<MethodResponse> answer;
        int answers = 0;
        caller_.invokeMethod(method, callArguments, [&](const MethodResponse& response) {
            answer = response;
            ++answers;
        });
        EXPECT_EQ(answers, 1);
        return answer;
    }

    QObject context_;
    InProcessBinaryMessenger messenger_;
    MethodChannel served_{QString::fromLatin1(kUpdaterChannelName), &messenger_};
    MethodChannel caller_{QStringLiteral("korvala/windows_updater"), &messenger_};
    RecordingLauncher recording_;
    ElevatedLauncher* launcher_ = &recording_;
};

TEST_F(UpdaterChannelTest, AnswersEveryRowOfTheTable) {
    using Launch = RecordingLauncher::Launch;
    const MethodResponse launched = MethodResponse::success(EncodableValue("launched"));
    struct Case {
        const char* name;
        std::string method;
        EncodableValue arguments;
        LaunchOutcome outcome;
        MethodResponse expected;
        std::vector<Launch> launches;
    };
    const Case cases[] = {
        {"other method", "checkForUpdates", arguments({{"installerPath", EncodableValue("/tmp/a.run")}}),
         LaunchOutcome::started(), MethodResponse::notImplemented(), {}},
        {"method name differs in case", "LaunchInstaller", arguments({{"installerPath", EncodableValue("/tmp/a.run")}}),
         LaunchOutcome::started(), MethodResponse::notImplemented(), {}},
        {"no arguments", "launchInstaller", EncodableValue(), LaunchOutcome::started(),
         MethodResponse::error("INVALID_ARGS", "Expected map arguments."), {}},
        {"arguments as a list", "launchInstaller", EncodableValue(EncodableList{EncodableValue("/tmp/a.run")}),
         LaunchOutcome::started(), MethodResponse::error("INVALID_ARGS", "Expected map arguments."), {}},
        {"arguments as a text", "launchInstaller", EncodableValue("/tmp/a.run"), LaunchOutcome::started(),
         MethodResponse::error("INVALID_ARGS", "Expected map arguments."), {}},
        {"path missing", "launchInstaller", arguments({{"parameters", EncodableValue("/S")}}), LaunchOutcome::started(),
         MethodResponse::error("INVALID_ARGS", "Missing installerPath."), {}},
        {"path as a number", "launchInstaller", arguments({{"installerPath", EncodableValue(std::int32_t{42})}}),
         LaunchOutcome::started(), MethodResponse::error("INVALID_ARGS", "Missing installerPath."), {}},
        {"path as bytes", "launchInstaller", arguments({{"installerPath", EncodableValue(EncodableBytes{'/', 'a'})}}),
         LaunchOutcome::started(), MethodResponse::error("INVALID_ARGS", "Missing installerPath."), {}},
        {"path empty", "launchInstaller", arguments({{"installerPath", EncodableValue("")}}), LaunchOutcome::started(),
         MethodResponse::error("INVALID_ARGS", "Empty installerPath."), {}},
        {"no parameters", "launchInstaller", arguments({{"installerPath", EncodableValue("/tmp/a.run")}}),
         LaunchOutcome::started(), launched, {{"/tmp/a.run", ""}}},
        {"empty parameters", "launchInstaller",
         arguments({{"installerPath", EncodableValue("/tmp/a.run")}, {"parameters", EncodableValue("")}}),
         LaunchOutcome::started(), launched, {{"/tmp/a.run", ""}}},
        {"parameters not a text", "launchInstaller",
         arguments({{"installerPath", EncodableValue("/tmp/a.run")}, {"parameters", EncodableValue(true)}}),
         LaunchOutcome::started(), launched, {{"/tmp/a.run", ""}}},
        {"parameters passed unchanged", "launchInstaller",
         arguments({{"parameters", EncodableValue("/VERYSILENT /DIR=\"C:\\Korvala\"")},
                    {"installerPath", EncodableValue("/tmp/Korvala Kurulum ğüş.run")}}),
         LaunchOutcome::started(), launched, {{"/tmp/Korvala Kurulum ğüş.run", "/VERYSILENT /DIR=\"C:\\Korvala\""}}},
        {"invalid UTF-8 is read leniently", "launchInstaller",
         arguments({{"installerPath", EncodableValue(std::string("/tmp/\xff.run"))}}), LaunchOutcome::started(),
         launched, {{QStringLiteral("/tmp/\uFFFD.run"), ""}}},
        {"elevation refused", "launchInstaller", arguments({{"installerPath", EncodableValue("/tmp/a.run")}}),
         LaunchOutcome::cancelled(), MethodResponse::success(EncodableValue("cancelled")), {{"/tmp/a.run", ""}}},
        {"start failed", "launchInstaller", arguments({{"installerPath", EncodableValue("/tmp/a.run")}}),
         LaunchOutcome::failed(2), MethodResponse::error("SHELL_EXECUTE_FAILED", "ShellExecuteExW failed: 2"),
         {{"/tmp/a.run", ""}}},
        {"error number printed unsigned", "launchInstaller", arguments({{"installerPath", EncodableValue("/tmp/a.run")}}),
         LaunchOutcome::failed(0xFFFFFFFFu),
         MethodResponse::error("SHELL_EXECUTE_FAILED", "ShellExecuteExW failed: 4294967295"), {{"/tmp/a.run", ""}}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        recording_.launches.clear();
        recording_.outcome = row.outcome;
        const auto answer = call(row.method, row.arguments);
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(*answer, row.expected);
        EXPECT_TRUE(answer->errorDetails.isNull());
        EXPECT_EQ(recording_.launches, row.launches);
    }
}

TEST_F(UpdaterChannelTest, BytesThatAreNoCallAreNotImplemented) {
    std::optional<QByteArray> reply;
    messenger_.send(QString::fromLatin1(kUpdaterChannelName), QByteArray::fromHex("060f6c61756e6368"),
                    [&](const QByteArray& answer) { reply = answer; });
    ASSERT_TRUE(reply.has_value());
    EXPECT_TRUE(reply->isEmpty());
    EXPECT_TRUE(recording_.launches.empty());
}

class UpdaterChannelRealStartTest : public testing::TempDirTest {};

TEST_F(UpdaterChannelRealStartTest, AMissingInstallerReportsTheFileNotFoundNumber) {
    ProcessElevatedLauncher launcher{QString()};
    QObject context;
    std::optional<MethodResponse> answer;
    auto result = std::make_unique<MethodResult>([&](const MethodResponse& response) { answer = response; });
    HandleUpdaterCall(MethodCall{"launchInstaller", arguments({{"installerPath", EncodableValue(file("yok.run"))}})},
                      std::move(result), launcher, &context);
    EXPECT_EQ(answer, MethodResponse::error("SHELL_EXECUTE_FAILED", "ShellExecuteExW failed: 2"));
}

}  // namespace
}  // namespace korvala
