#include <gtest/gtest.h>

#include <QCoro/QCoroTask>
#include <QStringList>
#include <QThread>

#include "platform/errors.h"
#include "platform/worker_thread.h"

// Named, not anonymous: the worker's coroutine frame holds the type.
namespace korvala::worker_thread_cases {

// Counts the copies made of it on its way back: a long list must travel by move.
struct CountedRows {
    QStringList rows;
    Qt::HANDLE madeOn = nullptr;
    int* copies = nullptr;

    CountedRows() = default;
    CountedRows(const CountedRows& other) : rows(other.rows), madeOn(other.madeOn), copies(other.copies) {
        if (copies) ++*copies;
    }
    CountedRows(CountedRows&&) noexcept = default;
    CountedRows& operator=(const CountedRows& other) {
        rows = other.rows;
        madeOn = other.madeOn;
        copies = other.copies;
        if (copies) ++*copies;
        return *this;
    }
    CountedRows& operator=(CountedRows&&) noexcept = default;
};

}  // namespace korvala::worker_thread_cases

namespace korvala {
namespace {

using worker_thread_cases::CountedRows;

TEST(WorkerThreadTest, TheResultComesBackMovedAndAFailureAsThrown) {
    int copies = 0;
    const CountedRows result = QCoro::waitFor(runOnWorkerThread<CountedRows>([&copies] {
        CountedRows made;
        made.rows = {QStringLiteral("satır 1"), QStringLiteral("satır 2")};
        made.madeOn = QThread::currentThreadId();
        made.copies = &copies;
        return made;
    }));
    EXPECT_NE(result.madeOn, QThread::currentThreadId());
    EXPECT_EQ(result.rows, (QStringList{QStringLiteral("satır 1"), QStringLiteral("satır 2")}));
    EXPECT_EQ(copies, 0);

    // Awaited in a coroutine of the test's own: a blocking wait does not pass a failure on.
    QString failure;
    QCoro::waitFor([](QString* seen) -> QCoro::Task<> {
        std::function<int()> work = []() -> int { throw StateError(QStringLiteral("disk_gone")); };
        QCoro::Task<int> running = runOnWorkerThread<int>(std::move(work));
        try {
            co_await std::move(running);
        } catch (const StateError& error) {
            *seen = error.message();
        }
    }(&failure));
    EXPECT_EQ(failure, QStringLiteral("disk_gone"));
}

}  // namespace
}  // namespace korvala
