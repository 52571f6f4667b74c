#include <gtest/gtest.h>

#include <QCoro/QCoroTimer>
#include <QTest>
#include <QTimer>
#include <memory>

#include "platform/errors.h"
#include "platform/guarded_task_runner.h"
#include "support/posted_calls.h"

namespace korvala {
namespace {

QCoro::Task<> failAfter(int ms, bool* hasEnded) {
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(ms);
    co_await timer;
    *hasEnded = true;
    throw StateError(QStringLiteral("boom"));
}

QString messageOf(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const AppError& failure) {
        return failure.message();
    }
    return {};
}

TEST(GuardedTaskRunner, reportsFailuresOnlyWhileTheContextLives) {
    struct Case {
        const char* name;
        bool destroyContext;
        int taskMs;
        int limitMs;
        QStringList reported;
    };
    const Case cases[] = {
        {"failure reaches the handler", false, 10, 0, {"boom"}},
        {"context gone: nothing reported", true, 10, 0, {}},
        {"time limit first, late end ignored", false, 200, 20, {"task_time_limit"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto context = std::make_unique<QObject>();
        QStringList reported;
        bool hasEnded = false;
        GuardedTaskRunner::start(
            context.get(), failAfter(c.taskMs, &hasEnded), QStringLiteral("[test]"),
            [&reported](std::exception_ptr error) { reported.append(messageOf(error)); },
            std::chrono::milliseconds(c.limitMs));
        if (c.destroyContext) context.reset();
        ASSERT_TRUE(QTest::qWaitFor([&] { return hasEnded; }, 60'000));
        ASSERT_TRUE(testing::drainPostedCalls());
        EXPECT_EQ(reported, c.reported);
    }
}

}  // namespace
}  // namespace korvala
