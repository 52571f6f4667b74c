#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include "app/core_sync/core_sync_test_support.h"
#include "core_next/infrastructure/sync/core_next_sync_coordinator.h"
#include "core_next/infrastructure/sync/sync_v4_outbox_processor.h"

namespace korvala::testing {
namespace {

using namespace core_next;

class CoreSyncCrashTest : public CoreSyncTest {
protected:
    // Serves the fake cloud until `done` holds or the limit passes.
    bool serveUntil(const std::function<bool()>& done, int limitMs = 15'000) {
        QElapsedTimer clock;
        clock.start();
        while (!done() && clock.elapsed() < limitMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    }
};

TEST_F(CoreSyncCrashTest, RowsOfAProcessKilledMidPushAreSentAgainAndHeldOnceByTheServer) {
    for (const QString& id : {QStringLiteral("sale-1"), QStringLiteral("sale-2")}) {
        addRow({.eventId = QStringLiteral("ev-") + id, .entityType = QStringLiteral("sale"), .entityId = id});
    }
    const QString corePath = file(QStringLiteral("core.db"));
    cloud.sync().delayAnswers(std::chrono::seconds(30));
    // The child must not share the parent's connection.
    database.reset();
    CoreAppDatabase::closeAllActiveConnections();

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto own = CoreAppDatabase::open(corePath);
        SyncV4HttpClient pushing(syncBase(), kDevice, nullptr,
                                 []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; });
        SyncV4OutboxProcessor processor(own, pushing);
        auto cycle = processor.processOutbox();
        QEventLoop loop;
        QTimer::singleShot(60'000, &loop, &QEventLoop::quit);
        loop.exec();
        _exit(0);
    }

    SqliteConnection watcher(corePath);
    const auto inFlight = [&] {
        return watcher.queryInt64(QStringLiteral("SELECT COUNT(*) FROM sync_events WHERE sync_state = 'IN_FLIGHT'")).value_or(0);
    };
    const bool isPushed = serveUntil([&] { return cloud.sync().changes(FakeCloud::kCompanyId).size() == 2; });
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(isPushed) << "the child's push never reached the cloud";
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(inFlight(), 2);
    watcher.close();

    cloud.sync().delayAnswers(std::chrono::milliseconds(0));
    database = CoreAppDatabase::open(corePath);
    auto client = makeClient();
    CoreNextSyncCoordinator coordinator(database, *client, ingestors);
    EXPECT_TRUE(runTask(coordinator.synchronize()).success);
    EXPECT_EQ(rowState(QStringLiteral("ev-sale-1")).state, QStringLiteral("SYNCED"));
    EXPECT_EQ(rowState(QStringLiteral("ev-sale-2")).state, QStringLiteral("SYNCED"));
    EXPECT_EQ(cloud.sync().changes(FakeCloud::kCompanyId).size(), 2u);
}

}  // namespace
}  // namespace korvala::testing
