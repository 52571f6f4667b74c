#include <gtest/gtest.h>

#include <QCoro/QCoroTask>
#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>
#include <QCoreApplication>
#include <QTest>
#include <QTimer>
#include <memory>
#include <optional>
#include <vector>

#include "platform/errors.h"
#include "platform/guarded_task_runner.h"
#include "support/await.h"

namespace korvala {
namespace {

using std::chrono::milliseconds;

// Inner tasks not yet ended, dropped ones included: a test waits for none before it ends.
int unendedTasks = 0;

QCoro::Task<int> answerAfter(milliseconds delay, int value) {
    ++unendedTasks;
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(delay);
    co_await timer;
    --unendedTasks;
    co_return value;
}

void waitForDroppedTasks() { ASSERT_TRUE(QTest::qWaitFor([] { return unendedTasks == 0; }, 60'000)); }

// What the owner of a guarded await went through; `log` outlives the owner on purpose.
QCoro::Task<> ownerStep(QObject* owner, std::shared_ptr<std::vector<QString>> log, milliseconds delay,
                        milliseconds limit) {
    log->push_back(QStringLiteral("before"));
    const int value = co_await GuardedTaskRunner::guarded(owner, answerAfter(delay, 7), limit);
    log->push_back(QStringLiteral("after %1").arg(value));
}

AppErrorCode codeOfRun(QCoro::Task<> task) {
    try {
        if (const auto failure = testing::waitForFailure(std::move(task))) std::rethrow_exception(failure);
    } catch (const AppError& error) {
        return error.errorCode();
    }
    return AppErrorCode::unknown;
}

TEST(GuardedTaskRunnerTest, AnAwaitEndsWithTheTaskTheLimitOrTheOwner) {
    struct Case {
        const char* name;
        milliseconds delay;
        milliseconds limit;
        std::optional<milliseconds> ownerDiesAfter;
        std::vector<QString> log;
        AppErrorCode code;  // unknown: finished normally
    };
    const Case cases[] = {
        {"normal finish", milliseconds(20), milliseconds::zero(), std::nullopt, {"before", "after 7"}, AppErrorCode::unknown},
        {"finish within the limit", milliseconds(20), milliseconds(2000), std::nullopt, {"before", "after 7"},
         AppErrorCode::unknown},
        {"limit reached", milliseconds(2000), milliseconds(50), std::nullopt, {"before"}, AppErrorCode::timeout},
        {"owner deleted mid-await", milliseconds(300), milliseconds::zero(), milliseconds(30), {"before"},
         AppErrorCode::cancelled},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        auto owner = std::make_unique<QObject>();
        auto log = std::make_shared<std::vector<QString>>();
        if (row.ownerDiesAfter) QTimer::singleShot(*row.ownerDiesAfter, [&owner] { owner.reset(); });
        EXPECT_EQ(codeOfRun(ownerStep(owner.get(), log, row.delay, row.limit)), row.code);
        EXPECT_EQ(*log, row.log);
    }
    // The dropped inner tasks still end on their own; wait so none outlives the test.
    waitForDroppedTasks();
}

TEST(GuardedTaskRunnerTest, AStartedTaskReportsItsFailureOnlyWhileTheOwnerLives) {
    std::vector<AppErrorCode> reported;
    const auto record = [&](std::exception_ptr error) {
        try {
            std::rethrow_exception(error);
        } catch (const AppError& failure) {
            reported.push_back(failure.errorCode());
        }
    };
    auto owner = std::make_unique<QObject>();
    GuardedTaskRunner::start(owner.get(), []() -> QCoro::Task<> {
        co_await answerAfter(milliseconds(10), 0);
        throw AppError(AppErrorCode::network, QStringLiteral("offline"));
    }(), QStringLiteral("[test]"), record);
    GuardedTaskRunner::start(owner.get(), []() -> QCoro::Task<> { co_await answerAfter(milliseconds(500), 0); }(),
                             QStringLiteral("[test]"), record, milliseconds(40));
    // The late failure comes only once the owner is gone, whatever the machine's speed.
    QObject gate;
    bool isLateDone = false;
    GuardedTaskRunner::start(owner.get(), [](QObject* release, bool* done) -> QCoro::Task<> {
        co_await qCoro(release, &QObject::objectNameChanged);
        *done = true;
        throw AppError(AppErrorCode::io, QStringLiteral("late"));
    }(&gate, &isLateDone), QStringLiteral("[test]"), record);
    ASSERT_TRUE(QTest::qWaitFor([&] { return reported.size() >= 2; }, 60'000));
    owner.reset();
    gate.setObjectName(QStringLiteral("released"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return isLateDone; }, 60'000));
    waitForDroppedTasks();
    EXPECT_EQ(reported, (std::vector<AppErrorCode>{AppErrorCode::network, AppErrorCode::timeout}));
}

// The application quits with an owner's await pending: the owner dies, the loop never turns again
// and the queued resume is dropped. The awaiting frame must still end, with cancelled.
TEST(GuardedTaskRunnerTest, AnAwaitWhoseOwnerDiedEndsWhenTheLoopIsGone) {
    auto owner = std::make_unique<QObject>();
    auto log = std::make_shared<std::vector<QString>>();
    auto codes = std::make_shared<std::vector<AppErrorCode>>();
    [](QObject* context, std::shared_ptr<std::vector<QString>> steps,
       std::shared_ptr<std::vector<AppErrorCode>> ended) -> QCoro::Task<> {
        try {
            co_await ownerStep(context, steps, milliseconds(200), milliseconds::zero());
        } catch (const AppError& error) {
            ended->push_back(error.errorCode());
        }
    }(owner.get(), log, codes);
    owner.reset();
    QCoreApplication::removePostedEvents(QCoreApplication::instance(), QEvent::MetaCall);
    EXPECT_EQ(*log, std::vector<QString>{QStringLiteral("before")});
    EXPECT_EQ(*codes, std::vector<AppErrorCode>{AppErrorCode::cancelled});
    waitForDroppedTasks();  // the dropped inner task ends on its own
}

}  // namespace
}  // namespace korvala
