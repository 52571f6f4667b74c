/*
 * Runs a calling and a serving MethodChannel against each other over one in-process messenger and
 * checks what the caller gets back. A call is encoded, routed by channel name to the handler, and
 * its answer travels back to the caller's callback. The tests cover normal answers as well as
 * missing, late, repeated, dropped and unreadable ones. Two of them talk to the messenger
 * directly, to send bytes that MethodChannel itself would not produce.
 */
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

#include "platform/channel/binary_messenger.h"
#include "platform/channel/method_channel.h"

namespace korvala {
namespace {

const QString kChannel = QStringLiteral("korvala/test");

class MethodChannelTest : public ::testing::Test {
protected:
    // Calls the channel and returns the answer; nullopt when none came (yet).
    std::optional<MethodResponse> call(const std::string& method, EncodableValue arguments = {}) {
        // The callback writes to these locals, so this helper suits handlers that answer, or drop
        // the result, before invokeMethod returns. A test whose handler answers later has to call
        // invokeMethod itself with a variable that lives long enough.
        std::optional<MethodResponse> answer;
        int answers = 0;
        caller_.invokeMethod(method, std::move(arguments), [&](const MethodResponse& response) {
            answer = response;
            ++answers;
        });
        // Zero answers is allowed here and shows up as nullopt; two would be a failure.
        EXPECT_LE(answers, 1);
        return answer;
    }

    // Declared before caller_, which takes its address, and therefore destroyed after it.
    InProcessBinaryMessenger messenger_;
    MethodChannel caller_{kChannel, &messenger_};
};

TEST_F(MethodChannelTest, DeliversTheCallAndEachKindOfAnswer) {
    // Has the same name and messenger as caller_; the shared name is what connects the two ends.
    MethodChannel served(kChannel, &messenger_);
    std::vector<MethodCall> seen;
    served.setMethodCallHandler([&](const MethodCall& call, std::unique_ptr<MethodResult> result) {
        seen.push_back(call);
        if (call.method == "ok") {
            result->success(call.arguments);
        } else if (call.method == "fail") {
            result->error("CODE", "Bir hata oluştu.", EncodableValue(std::int32_t{9}));
        } else {
            result->notImplemented();
        }
    });
    const EncodableValue arguments(EncodableMap{{EncodableValue("tutar"), EncodableValue(std::int64_t{12345})}});

    EXPECT_EQ(call("ok", arguments), MethodResponse::success(arguments));
    EXPECT_EQ(call("fail"), MethodResponse::error("CODE", "Bir hata oluştu.", EncodableValue(std::int32_t{9})));
    EXPECT_EQ(call("other"), MethodResponse::notImplemented());
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], (MethodCall{"ok", arguments}));
}

TEST_F(MethodChannelTest, NoHandlerMeansNotImplemented) {
    EXPECT_EQ(call("anything"), MethodResponse::notImplemented());
    {
        // The inner scope ends the serving channel's life, so the same call can be tried before,
        // during and after it.
        MethodChannel served(kChannel, &messenger_);
        served.setMethodCallHandler([](const MethodCall&, std::unique_ptr<MethodResult> result) { result->success(); });
        EXPECT_EQ(call("anything"), MethodResponse::success({}));
    }
    // The destroyed channel took its handler with it.
    EXPECT_FALSE(messenger_.hasHandler(kChannel));
    EXPECT_EQ(call("anything"), MethodResponse::notImplemented());
}

TEST_F(MethodChannelTest, BytesThatAreNoCallAreAnsweredNotImplemented) {
    MethodChannel served(kChannel, &messenger_);
    bool isHandlerCalled = false;
    served.setMethodCallHandler([&](const MethodCall&, std::unique_ptr<MethodResult> result) {
        isHandlerCalled = true;
        result->success();
    });
    // In order: nothing at all, a text with no size, a number where the method name belongs, and a
    // valid call for "a" followed by one byte too many. Each gets the empty reply, which a caller
    // reads as "not implemented".
    for (const QByteArray& bytes : {QByteArray(), QByteArray::fromHex("06"), QByteArray::fromHex("0300000000" "00"),
                                    QByteArray::fromHex("06016100ff")}) {
        SCOPED_TRACE(bytes.toHex().toStdString());
        std::optional<QByteArray> reply;
        messenger_.send(kChannel, bytes, [&](const QByteArray& answer) { reply = answer; });
        ASSERT_TRUE(reply.has_value());
        EXPECT_TRUE(reply->isEmpty());
    }
    EXPECT_FALSE(isHandlerCalled);
}

TEST_F(MethodChannelTest, OnlyTheFirstAnswerGoesOut) {
    MethodChannel served(kChannel, &messenger_);
    served.setMethodCallHandler([](const MethodCall&, std::unique_ptr<MethodResult> result) {
        // The later two calls must be ignored without throwing, and call() also checks that the
        // callback ran no more than once.
        result->success(EncodableValue("first"));
        result->error("LATE", "late");
        result->notImplemented();
    });
    EXPECT_EQ(call("x"), MethodResponse::success(EncodableValue("first")));
}

TEST_F(MethodChannelTest, AnswersLaterWhenTheHandlerKeepsTheResult) {
    MethodChannel served(kChannel, &messenger_);
    std::unique_ptr<MethodResult> kept;
    // Moving the result out keeps the call open after the handler returns. The caller's callback
    // then runs inside kept->success(), so the answer can be checked right after it.
    served.setMethodCallHandler([&](const MethodCall&, std::unique_ptr<MethodResult> result) { kept = std::move(result); });
    std::optional<MethodResponse> answer;
    caller_.invokeMethod("slow", {}, [&](const MethodResponse& response) { answer = response; });
    EXPECT_FALSE(answer.has_value());
    kept->success(EncodableValue(true));
    EXPECT_EQ(answer, MethodResponse::success(EncodableValue(true)));
}

TEST_F(MethodChannelTest, AnUnansweredOrThrowingHandlerStillAnswersOnce) {
    MethodChannel served(kChannel, &messenger_);
    // The unnamed result is destroyed when the handler ends. For "drop" that alone must produce an
    // answer, so a forgotten result cannot leave the caller waiting; for "throw" the exception
    // becomes an error answer instead of reaching the caller.
    served.setMethodCallHandler([](const MethodCall& call, std::unique_ptr<MethodResult>) {
        if (call.method == "throw") throw std::runtime_error("boom");
    });
    EXPECT_EQ(call("drop"), MethodResponse::notImplemented());
    const auto thrown = call("throw");
    ASSERT_TRUE(thrown.has_value());
    EXPECT_EQ(thrown->kind, MethodResponse::Kind::error);
    EXPECT_EQ(thrown->errorCode, "HANDLER_FAILED");
}

TEST_F(MethodChannelTest, AnAnswerThatCannotBeReadArrivesAsAnError) {
    // Set on the messenger itself, so no codec stands between this reply and the caller. The first
    // byte announces success, but the value after it is a text without a size.
    messenger_.setMessageHandler(kChannel, [](const QByteArray&, BinaryReply reply) { reply(QByteArray::fromHex("0006")); });
    const auto answer = call("x");
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->kind, MethodResponse::Kind::error);
    EXPECT_EQ(answer->errorCode, "MALFORMED_REPLY");
}

}  // namespace
}  // namespace korvala
