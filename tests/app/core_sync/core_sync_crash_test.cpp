/*
 * Kills a pushing process after the server has stored its sales but before it has answered, then
 * checks that a fresh pass settles the rows without doubling them. The parent test hosts the fake
 * cloud and starts this same program as a child, handing over the core file and the sync address
 * through the environment. Both processes use one SQLite file, so the parent lets go of it before
 * the child starts and reopens it after the kill.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QProcessEnvironment>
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
        // Asked once more, so a condition met during the last round of events still counts when
        // the limit has passed.
        return done();
    }
};

// The pushing till: a process of its own (this program again), so that its Qt and SQLite
// state are its own. It runs only when the parent names the core file.
TEST(CoreSyncCrashChild, PushesUntilKilled) {
    const QString corePath = qEnvironmentVariable("KORVALA_CRASH_CHILD_CORE");
    if (corePath.isEmpty()) GTEST_SKIP() << "run by the crash test only";
    auto own = CoreAppDatabase::open(corePath);
    // The 60 second timeout outlasts the 30 second answer delay set by the parent, so the child
    // does not give up by itself before the kill.
    SyncV4HttpClient pushing(qEnvironmentVariable("KORVALA_CRASH_CHILD_BASE"), kDevice, nullptr,
                             []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; },
                             std::chrono::seconds(60));
    SyncV4OutboxProcessor processor(own, pushing);
    auto cycle = processor.processOutbox();
    QEventLoop loop;
    QTimer::singleShot(60'000, &loop, &QEventLoop::quit);
    loop.exec();
}

TEST_F(CoreSyncCrashTest, RowsOfAProcessKilledMidPushAreSentAgainAndHeldOnceByTheServer) {
    for (const QString& id : {QStringLiteral("sale-1"), QStringLiteral("sale-2")}) {
        addRow({.eventId = QStringLiteral("ev-") + id, .entityType = QStringLiteral("sale"), .entityId = id});
    }
    const QString corePath = file(QStringLiteral("core.db"));
    cloud.sync().delayAnswers(std::chrono::seconds(30));
    database.reset();
    CoreAppDatabase::closeAllActiveConnections();

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KORVALA_CRASH_CHILD_CORE"), corePath);
    environment.insert(QStringLiteral("KORVALA_CRASH_CHILD_BASE"), syncBase());
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=CoreSyncCrashChild.*")});
    ASSERT_TRUE(child.waitForStarted());

    // A connection of its own, since `database` stays empty until it is reopened below.
    SqliteConnection watcher(corePath);
    const auto inFlight = [&] {
        return watcher.queryInt64(QStringLiteral("SELECT COUNT(*) FROM sync_events WHERE sync_state = 'IN_FLIGHT'")).value_or(0);
    };
    const bool isPushed = serveUntil([&] { return cloud.sync().changes(FakeCloud::kCompanyId).size() == 2; }, 90'000);
    // Killed and waited for before the push is judged, so a failed push leaves no child running.
    child.kill();  // SIGKILL
    ASSERT_TRUE(child.waitForFinished());
    ASSERT_TRUE(isPushed) << "the child's push never reached the cloud";
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(inFlight(), 2);
    watcher.close();

    // With the 30 second delay still on, the 15 second default timeout of makeClient would run out
    // first.
    cloud.sync().delayAnswers(std::chrono::milliseconds(0));
    database = CoreAppDatabase::open(corePath);
    auto client = makeClient();
    CoreNextSyncCoordinator coordinator(database, *client, ingestors);
    EXPECT_TRUE(runTask(coordinator.synchronize()).success);
    EXPECT_EQ(rowState(QStringLiteral("ev-sale-1")).state, QStringLiteral("SYNCED"));
    EXPECT_EQ(rowState(QStringLiteral("ev-sale-2")).state, QStringLiteral("SYNCED"));
    // Two rows sent twice make four mutations, yet the server's log holds two changes.
    EXPECT_EQ(cloud.sync().changes(FakeCloud::kCompanyId).size(), 2u);
}

}  // namespace
}  // namespace korvala::testing
