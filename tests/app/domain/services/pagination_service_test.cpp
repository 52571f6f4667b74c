/*
 * Drives the paging service with fetches that stay suspended until the test answers them, so the
 * order of answers is exact and needs no timing. Each call to the service starts a fetch, which
 * records its arguments and waits at a gate; the test then releases it with items or a failure and
 * waits for the load to finish. The last two tests use a single pending fetch to cover a service
 * destroyed during a load and a load that runs past its time limit.
 */
#include <gtest/gtest.h>

#include <QCoro/QCoroTask>
#include <coroutine>
#include <deque>
#include <memory>
#include <stdexcept>

#include "domain/services/pagination_service.h"
#include "platform/errors.h"
#include "support/await.h"

namespace korvala {
namespace {

// One pending fetch: the test decides when and how it answers.
struct PendingFetch {
    // Offset, limit and query are what the service asked for; the other fields belong to the
    // answer and to the coroutine waiting for it.
    int offset;
    int limit;
    QString query;
    std::vector<int> answer;
    bool fails = false;
    bool released = false;
    std::coroutine_handle<> waiting;

    void release(std::vector<int> items, bool fail = false) {
        // The outcome has to be stored before the resume below, because the fetch runs on inside
        // that call and reads it at once.
        answer = std::move(items);
        fails = fail;
        released = true;
        // The handle is cleared before resuming, so a second release cannot resume the same
        // suspension again. With no coroutine waiting yet, the released flag is enough: the gate
        // then does not suspend.
        if (waiting) std::exchange(waiting, {}).resume();
    }
};

// Holds a plain pointer: the fetch list keeps the fetch alive.
struct Gate {
    PendingFetch* fetch;
    bool await_ready() const noexcept { return fetch->released; }
    void await_suspend(std::coroutine_handle<> handle) noexcept { fetch->waiting = handle; }
    void await_resume() const noexcept {}
};

class PaginationServiceTest : public ::testing::Test {
protected:
    PaginationService<int> service_{[this](int offset, int limit, QString query) -> QCoro::Task<std::vector<int>> {
                                        // The coroutine keeps its own shared pointer, so the plain
                                        // pointer in the gate stays valid while it is suspended.
                                        // The page size of the service is 3, passed after this
                                        // callback.
                                        auto fetch = std::make_shared<PendingFetch>();
                                        fetch->offset = offset;
                                        fetch->limit = limit;
                                        fetch->query = query;
                                        fetches_.push_back(fetch);
                                        co_await Gate{fetch.get()};
                                        if (fetch->fails) throw std::runtime_error("ağ hatası");
                                        co_return fetch->answer;
                                    },
                                    3};
    static std::vector<int> range(int from, int count) {
        std::vector<int> items;
        for (int i = 0; i < count; ++i) items.push_back(from + i);
        return items;
    }
    std::deque<std::shared_ptr<PendingFetch>> fetches_;
};

TEST_F(PaginationServiceTest, PagesUntilAShortOne) {
    // A QCoro task starts at once and runs to its first suspension, so the fetch is already in the
    // list when this call returns.
    auto first = service_.loadFirstPage(QStringLiteral("a"));
    EXPECT_TRUE(service_.isLoading());
    // Three items fill the page, so the service has to assume that more may follow.
    fetches_.back()->release(range(0, 3));
    QCoro::waitFor(first);
    EXPECT_TRUE(service_.hasMore());

    auto next = service_.loadNextPage();
    auto ignored = service_.loadNextPage();  // a load is running: no fetch
    QCoro::waitFor(ignored);
    ASSERT_EQ(fetches_.size(), 2u);
    EXPECT_EQ(fetches_.back()->offset, 3);
    EXPECT_EQ(fetches_.back()->query, "a");
    // An empty page ends the list without removing what was loaded before.
    fetches_.back()->release({});
    QCoro::waitFor(next);
    EXPECT_FALSE(service_.hasMore());
    EXPECT_EQ(service_.items(), range(0, 3));

    // Once the end is known, asking again completes without a fetch, so the count stays at 2.
    QCoro::waitFor(service_.loadNextPage());
    EXPECT_EQ(fetches_.size(), 2u);

    // A refresh starts over at offset 0 but keeps the query, and its items replace the old ones.
    // Two items are fewer than the page size of 3, so the end is known straight away.
    auto refreshed = service_.refresh();
    ASSERT_EQ(fetches_.size(), 3u);
    EXPECT_EQ(fetches_.back()->offset, 0);
    EXPECT_EQ(fetches_.back()->query, "a");
    fetches_.back()->release(range(10, 2));
    QCoro::waitFor(refreshed);
    EXPECT_EQ(service_.items(), range(10, 2));
    EXPECT_FALSE(service_.hasMore());
}

TEST_F(PaginationServiceTest, OutdatedAnswersAreDropped) {
    auto older = service_.loadFirstPage(QStringLiteral("ay"));
    auto newer = service_.loadFirstPage(QStringLiteral("ayş"));
    // Answers arrive in reverse: the newer query first, then the older one. The late answer must
    // not overwrite the list, which stays at 100 to 102.
    fetches_[1]->release(range(100, 3));
    fetches_[0]->release(range(0, 3));
    QCoro::waitFor(older);
    QCoro::waitFor(newer);
    EXPECT_EQ(service_.items(), range(100, 3));
    EXPECT_EQ(service_.query(), "ayş");

    auto next = service_.loadNextPage();
    // A new first page may start while a next page is loading, and it makes that load outdated.
    // The next page is fetch 2 and the restart is fetch 3.
    auto restart = service_.loadFirstPage(QStringLiteral("b"));
    fetches_[2]->release(range(103, 3));  // the next page of the old list
    QCoro::waitFor(next);
    EXPECT_TRUE(service_.isLoading());  // the newer load is still running
    EXPECT_EQ(service_.items(), range(100, 3));
    fetches_[3]->release(range(200, 1));
    QCoro::waitFor(restart);
    EXPECT_EQ(service_.items(), range(200, 1));
    EXPECT_FALSE(service_.isLoading());
}

TEST_F(PaginationServiceTest, FailedNextPageKeepsTheListAndIsAskedAgain) {
    auto first = service_.loadFirstPage(QString());
    fetches_.back()->release(range(0, 3));
    QCoro::waitFor(first);
    auto failing = service_.loadNextPage();
    fetches_.back()->release({}, true);
    bool threw = false;
    // Awaiting inside a coroutine brings the failure out as an exception that can be caught here.
    // The lambda lives until waitFor returns, so its captured references stay valid.
    QCoro::waitFor([&]() -> QCoro::Task<> {
        try {
            co_await failing;
        } catch (const std::runtime_error&) {
            threw = true;
        }
    }());
    EXPECT_TRUE(threw);
    EXPECT_FALSE(service_.isLoading());
    // Page numbers count from 0, and a failed load does not move on. That is why the retry asks
    // for offset 3 again, and only its success raises the page to 1.
    EXPECT_EQ(service_.currentPage(), 0);
    EXPECT_EQ(service_.items(), range(0, 3));
    auto retry = service_.loadNextPage();
    EXPECT_EQ(fetches_.back()->offset, 3);
    fetches_.back()->release(range(3, 3));
    QCoro::waitFor(retry);
    EXPECT_EQ(service_.currentPage(), 1);
    EXPECT_EQ(service_.items().size(), 6u);
}

TEST(PaginationServiceLifetimeTest, AServiceGoneMidLoadIsNeverTouchedAgain) {
    // The test holds its own share, so the pending fetch outlives the service and the callback
    // stored in it.
    auto pending = std::make_shared<PendingFetch>();
    auto service = std::make_unique<PaginationService<int>>(
        [pending](int, int, QString) -> QCoro::Task<std::vector<int>> {
            // The captured pointer is read before the coroutine suspends; after resuming, the body
            // no longer uses the capture, which may have gone with the service.
            co_await Gate{pending.get()};
            co_return std::vector<int>{1, 2, 3};
        },
        3);
    auto load = service->loadFirstPage(QStringLiteral("a"));
    service.reset();
    // The fetch has not been answered yet, so the load has to end by itself because the service is
    // gone. A load that succeeds would give no failure and reach ADD_FAILURE.
    const auto failure = testing::waitForFailure(std::move(load));
    try {
        if (failure) std::rethrow_exception(failure);
        ADD_FAILURE() << "the load went on";
    } catch (const AppError& error) {
        EXPECT_EQ(error.errorCode(), AppErrorCode::cancelled);
    }
    pending->release({});  // the answer still arrives and is dropped
}

TEST(PaginationServiceLifetimeTest, AFetchPastItsTimeLimitEndsTheLoad) {
    auto pending = std::make_shared<PendingFetch>();
    PaginationService<int> service(
        [pending](int, int, QString) -> QCoro::Task<std::vector<int>> {
            co_await Gate{pending.get()};
            co_return std::vector<int>{};
        },
        3, std::chrono::milliseconds(30));
    // Nothing releases the fetch, so only the 30 ms limit can end this load.
    const auto failure = testing::waitForFailure(service.loadFirstPage(QString()));
    try {
        if (failure) std::rethrow_exception(failure);
        ADD_FAILURE() << "no time limit";
    } catch (const AppError& error) {
        EXPECT_EQ(error.errorCode(), AppErrorCode::timeout);
    }
    // A timeout must clear the loading state too, or later loads would be taken for duplicates.
    EXPECT_FALSE(service.isLoading());
    pending->release({});
}

}  // namespace
}  // namespace korvala
