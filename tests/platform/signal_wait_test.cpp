#include <gtest/gtest.h>

#include <QCoro/QCoroTask>
#include <QAction>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <memory>
#include <optional>
#include <vector>

#include "platform/signal_wait.h"
#include "support/posted_calls.h"

namespace korvala {
namespace {

using std::chrono::milliseconds;

// The answers a wait gave; shared so that a late resume would show up here, not in freed memory.
QCoro::Task<> waitAndLog(QAction* sender, milliseconds limit, std::shared_ptr<std::vector<bool>> answers) {
    answers->push_back(co_await awaitSignalWithin(sender, limit, &QAction::triggered));
}

std::vector<bool> answersOf(QAction* sender, milliseconds limit, const std::function<void()>& meanwhile) {
    auto answers = std::make_shared<std::vector<bool>>();
    QTimer::singleShot(0, meanwhile);
    QCoro::waitFor(waitAndLog(sender, limit, answers));
    // Whatever the wait left queued has its chance to run now.
    EXPECT_TRUE(testing::drainPostedCalls());
    return *answers;
}

TEST(SignalWaitTest, AWaitEndsOnceWithTheSignalTheLimitOrTheSendersEnd) {
    struct Case {
        const char* name;
        milliseconds limit;
        std::function<void(std::unique_ptr<QAction>&)> meanwhile;
        bool answer;
    };
    const Case cases[] = {
        {"the signal within the limit", milliseconds(2000),
         [](std::unique_ptr<QAction>& sender) { sender->trigger(); }, true},
        {"no limit", milliseconds::zero(),
         [](std::unique_ptr<QAction>& sender) {
             QTimer::singleShot(50, sender.get(), [&sender] { sender->trigger(); });
         },
         true},
        {"the limit passes", milliseconds(30), [](std::unique_ptr<QAction>&) {}, false},
        {"the sender goes away", milliseconds(2000), [](std::unique_ptr<QAction>& sender) { sender.reset(); }, false},
        // The signal comes twice while the limit runs out in the same turn of the loop: one answer,
        // and nothing of the wait runs afterwards.
        {"the signal and the limit at once", milliseconds(20),
         [](std::unique_ptr<QAction>& sender) {
             sender->trigger();
             sender->trigger();
             QThread::msleep(60);
         },
         true},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        auto sender = std::make_unique<QAction>();
        QAction* const watched = sender.get();
        EXPECT_EQ(answersOf(watched, row.limit, [&] { row.meanwhile(sender); }), std::vector<bool>{row.answer});
        if (sender) sender->trigger();
    }
}

TEST(SignalWaitTest, AMissingSenderAnswersAtOnce) {
    auto answers = std::make_shared<std::vector<bool>>();
    QCoro::waitFor(waitAndLog(nullptr, milliseconds(5000), answers));
    EXPECT_EQ(*answers, std::vector<bool>{false});
}

}  // namespace
}  // namespace korvala
