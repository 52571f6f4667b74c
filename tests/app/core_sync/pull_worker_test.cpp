/*
 * Runs the sync v4 pull worker against a scripted cloud and checks what a pull reports and what it
 * leaves in the database. The fixture joins an HTTP client, an ingestion service and the worker
 * over one test database; a test scripts the pull endpoint, runs the worker's task to its end and
 * compares the result with the stored cursor, the entity versions and the collected applied
 * changes. The cases cover paging, a page that does not move the cursor, retried and fatal errors,
 * time-outs and overlapping calls.
 */
#include <gtest/gtest.h>

#include "app/core_sync/core_sync_test_support.h"
#include "core_next/infrastructure/sync/sync_v4_pull_worker.h"

namespace korvala::testing {
namespace {

using namespace core_next;

class PullWorkerTest : public CoreSyncTest {
protected:
    void SetUp() override {
        CoreSyncTest::SetUp();
        // The 300 ms limit lies between the two delays the tests use: an answer held for 100 ms
        // still arrives, one held for 800 ms times out.
        client = makeClient(std::chrono::milliseconds(300));
        engine = std::make_unique<SyncV4PullIngestionService>(database, kDevice, ingestors);
        worker = std::make_unique<SyncV4PullWorker>(*client, *engine);
    }
    void appendCustomers(int count) {
        for (int index = 0; index < count; ++index) appendRemote(QStringLiteral("customer"), QStringLiteral("c%1").arg(index));
    }
    int pullRequests() { return static_cast<int>(cloud.requestsTo("GET", QStringLiteral("/api/v4/sync/pull")).size()); }
    // The first `failures` pulls are answered with `status`.
    void failFirstPulls(int failures, int status) {
        // A value captured by copy is const inside the lambda, and copies of the handler would
        // each count for themselves, so the remaining failures sit behind a shared pointer.
        auto left = std::make_shared<int>(failures);
        cloud.route("GET", QStringLiteral("/api/v4/sync/pull"), [left, status](const HttpRequestRecord&) -> std::optional<ScriptedResponse> {
            // Returning no answer hands the request on to the cloud's ordinary reply, which is how
            // a pull succeeds once the failures are used up.
            if (*left == 0) return std::nullopt;
            --*left;
            return ScriptedResponse::json(status, R"({"error":"down"})");
        });
    }

    // The worker is built over the other two objects, so it is declared last and therefore
    // destroyed first.
    std::unique_ptr<SyncV4HttpClient> client;
    std::unique_ptr<SyncV4PullIngestionService> engine;
    std::unique_ptr<SyncV4PullWorker> worker;
};

TEST_F(PullWorkerTest, PagingEndsOnAShortPage) {
    const PullWorkerResult empty = runTask(worker->pullAll());
    EXPECT_TRUE(empty.success);
    // The empty page has to be fetched before it can end the paging, so a pull that finds nothing
    // still counts one batch.
    EXPECT_EQ(empty.batchCount, 1);
    EXPECT_FALSE(empty.hasMore);

    appendCustomers(437);
    const PullWorkerResult result = runTask(worker->pullAll());
    EXPECT_TRUE(result.success);
    // The third page is the short one, and it ends the loop without a further request for an empty
    // page.
    EXPECT_EQ(result.batchCount, 3);
    EXPECT_EQ(result.appliedCount, 437);
    EXPECT_EQ(result.cursor, 437);
    EXPECT_FALSE(result.hasMore);
    EXPECT_EQ(result.changedDomains, QSet<QString>{QStringLiteral("customer")});
    EXPECT_EQ(applied.size(), 437);
}

TEST_F(PullWorkerTest, AReplayedPageChangesNothingAndFailsOnTheCursor) {
    appendCustomers(5);
    runTask(worker->pullAll());
    // The sum over all entity versions moves if any single revision is rewritten, so one number
    // covers the five customers.
    const std::int64_t versionsBefore = count(QStringLiteral("SELECT SUM(revision) FROM sync_entity_versions"));
    cloud.sync().replayNextPull();
    const PullWorkerResult replay = runTask(worker->pullAll());
    EXPECT_FALSE(replay.success);
    EXPECT_EQ(replay.errorMessage, QStringLiteral("sync_cursor_did_not_advance"));
    // The next request starts from the cursor, so a page that leaves it at 5 would be fetched
    // again without end; the worker stops with a fatal error instead.
    EXPECT_TRUE(replay.fatal);
    EXPECT_EQ(replay.cursor, 5);
    EXPECT_EQ(setting(QStringLiteral("sync_pull_cursor")), QStringLiteral("5"));
    EXPECT_EQ(count(QStringLiteral("SELECT SUM(revision) FROM sync_entity_versions")), versionsBefore);
}

TEST_F(PullWorkerTest, NetworkFailuresAreRetriedThenFailByKind) {
    struct Case {
        const char* name;
        int failures;
        int status;
        bool success;
        bool fatal;
        int requests;
    };
    // Two 503 answers and then a good one make three requests, and a fourth 503 in a row ends the
    // pull without making it fatal. The 403 and 426 answers are not retried, hence one request
    // each.
    for (const Case& entry : {Case{"two server errors", 2, 503, true, false, 3}, Case{"four server errors", 4, 503, false, false, 4},
                              Case{"forbidden", 1, 403, false, true, 1}, Case{"upgrade required", 1, 426, false, true, 1}}) {
        SCOPED_TRACE(entry.name);
        // The cloud's request log runs on through all the cases, so each case counts from where
        // the last one ended.
        const int before = pullRequests();
        failFirstPulls(entry.failures, entry.status);
        const PullWorkerResult result = runTask(worker->pullAll());
        EXPECT_EQ(result.success, entry.success);
        EXPECT_EQ(result.fatal, entry.fatal);
        EXPECT_EQ(pullRequests() - before, entry.requests);
        if (!entry.success) {
            EXPECT_EQ(result.errorMessage,
                      QStringLiteral("%1: down (status: %2)")
                          .arg(entry.status == 503 ? "SyncServerException"
                                                   : entry.status == 403 ? "SyncForbiddenException" : "SyncProtocolUpgradeRequiredException")
                          .arg(entry.status));
            EXPECT_TRUE(result.hasMore);
        }
    }
    // An unreadable answer is no network trouble: nothing is ingested and the cursor stays.
    appendCustomers(3);
    cloud.sync().answerNonJson(QByteArray("<html>"));
    const PullWorkerResult unreadable = runTask(worker->pullAll());
    EXPECT_TRUE(unreadable.fatal);
    EXPECT_EQ(unreadable.cursor, 0);
    // No change has been ingested so far, so the cursor may be stored as 0 or not stored at all;
    // both count as unmoved.
    EXPECT_EQ(setting(QStringLiteral("sync_pull_cursor")).value_or(QStringLiteral("0")), QStringLiteral("0"));
    EXPECT_TRUE(applied.isEmpty());
    cloud.sync().answerNonJson(std::nullopt);

    // Time-outs belong to the network family too.
    cloud.route("GET", QStringLiteral("/api/v4/sync/pull"), [](const HttpRequestRecord&) { return std::optional<ScriptedResponse>(); });
    // 800 ms is beyond the client's 300 ms limit, so the client gives up before the answer comes.
    cloud.sync().delayAnswers(std::chrono::milliseconds(800));
    const PullWorkerResult timedOut = runTask(worker->pullAll());
    EXPECT_FALSE(timedOut.fatal);
    EXPECT_TRUE(timedOut.errorMessage->startsWith(QStringLiteral("SyncTimeoutException: ")));
}

TEST_F(PullWorkerTest, OverlappingCallsAreRefused) {
    cloud.sync().delayAnswers(std::chrono::milliseconds(100));
    auto running = worker->pullAll();
    // The worker is busy as soon as the call returns, before the test runs the task, so the
    // overlap below does not depend on timing.
    EXPECT_TRUE(worker->isBusy());
    try {
        runTask(worker->bootstrap());
        ADD_FAILURE() << "overlap accepted";
    } catch (const StateError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("pull_worker_busy"));
    }
    // The refused call must not disturb the one under way: it still succeeds, and only its end
    // clears the busy state.
    EXPECT_TRUE(runTask(std::move(running)).success);
    EXPECT_FALSE(worker->isBusy());
}

}  // namespace
}  // namespace korvala::testing
