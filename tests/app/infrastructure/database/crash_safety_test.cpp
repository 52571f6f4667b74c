#include <QFileInfo>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "domain/events/event_publisher.h"
#include "infrastructure/database/db_gateway_impl.h"
#include "legacy_db_fixture.h"

namespace korvala::testing {
namespace {

using CrashSafetyTest = LegacyDbTest;

// A process killed inside a gateway transaction, after enough rows to spill pages into the
// write-ahead log, leaves a file that opens with the committed rows only.
TEST_F(CrashSafetyTest, KilledTransactionLeavesNoPartialRows) {
    EventPublisher events;
    DbGatewayImpl gateway(*manager_, events);
    gateway.rawInsert(QStringLiteral("INSERT INTO sync_cursor_v4 (key, cursor) VALUES ('committed', 1)"));
    manager_->close();

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto manager = makeManager();
        DbGatewayImpl childGateway(*manager, events);
        childGateway.transaction([&] {
            const QString filler(200, QLatin1Char('x'));
            for (int i = 0; i < 20000; ++i) {
                childGateway.rawInsert(QStringLiteral("INSERT INTO sync_cursor_v4 (key, cursor) VALUES (?, ?)"),
                                       {filler + QString::number(i), std::int64_t{i}});
            }
            raise(SIGKILL);
        });
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_EQ(WTERMSIG(status), SIGKILL);

    // Uncommitted pages reached the log: recovery, not luck, keeps them out.
    EXPECT_GT(QFileInfo(dbPath() + QStringLiteral("-wal")).size(), 1'000'000);

    auto& reopened = db();
    EXPECT_EQ(reopened.queryText(QStringLiteral("SELECT group_concat(key) FROM sync_cursor_v4")), QStringLiteral("committed"));
    EXPECT_EQ(reopened.queryText(QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
}

}  // namespace
}  // namespace korvala::testing
