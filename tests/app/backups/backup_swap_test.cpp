/*
 * Checks that nothing reaches the database files while a restore replaces them. The first test
 * sets the process-wide backup flag by hand and tries the gateway and the manager under it. The
 * second runs a restore through the controller while a sync pass waits on the fake cloud.
 * Listeners and callbacks there write into one log, and the order of its entries is what the test
 * asserts.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QTest>

#include "app/infrastructure/database/legacy_db_fixture.h"
#include "app/sync_scheduler/sync_scheduler_fixture.h"
#include "domain/events/event_publisher.h"
#include "infrastructure/database/database_exceptions.h"
#include "infrastructure/database/db_gateway_impl.h"
#include "infrastructure/services/backup_service.h"
#include "platform/known_folders.h"
#include "presentation/controllers/backup_controller.h"
#include "providers/audit_backup_repository_providers.h"
#include "providers/auth_providers.h"
#include "providers/sync_providers.h"
#include "support/run_task.h"

namespace korvala::testing {
namespace {

using BackupSwapGateTest = LegacyDbTest;

// While the files are replaced nothing may open the half-copied legacy file, and writes are
// refused at once instead of waiting on a copy this thread would have to finish.
TEST_F(BackupSwapGateTest, DuringTheSwapTheFileIsNotOpenedAndWritesAreRefusedAtOnce) {
    EventPublisher events;
    DbGatewayImpl gateway(*manager_, events);
    db().exec(QStringLiteral("CREATE TABLE marks (id INTEGER PRIMARY KEY)"));
    const auto insert = [&] { gateway.transaction([&] { gateway.rawInsert(QStringLiteral("INSERT INTO marks DEFAULT VALUES"), {}); }); };
    DatabaseManager::setBackupInProgress(true);
    // Tried once with the connection still open and again after the close, since the two states
    // can be refused in different places. The empty list of pauses shows that neither attempt
    // slept for a retry.
    EXPECT_THROW(insert(), DatabaseLockedException);
    manager_->close();
    EXPECT_THROW(manager_->getDatabase(), DatabaseLockedException);
    EXPECT_TRUE(manager_->isClosed());
    EXPECT_THROW(insert(), AppError);
    EXPECT_TRUE(sleeper_.pauses().empty());

    DatabaseManager::setBackupInProgress(false);
    db();  // the swap's end reopens
    insert();
    // The count is 1 because only the last insert took effect; the two refused ones left no row.
    EXPECT_EQ(db().queryInt64(QStringLiteral("SELECT COUNT(*) FROM marks")).value_or(0), 1);
}

// A device syncing against the fake cloud, whose restore goes through the controller.
class BackupSyncHoldTest : public SyncSchedulerTest {
protected:
    void SetUp() override {
        SyncSchedulerTest::SetUp();
        KnownFolders::overrideRootForTesting(path());
    }
    void TearDown() override {
        SyncSchedulerTest::TearDown();
        KnownFolders::overrideRootForTesting(QString());
    }
    std::vector<ProviderOverride> extraOverrides() override {
        std::vector<ProviderOverride> overrides;
        // The controller under test gets the same notifier that the test drives, so a hold set by
        // the restore shows in sync.isHeld().
        overrides.push_back(syncProvider.overrideWith([this](Ref&) { return notifier_; }));
        overrides.push_back(backupServiceProvider.overrideWith([this](Ref&) {
            BackupServiceOptions options;
            options.backupFolder = [this] { return file(QStringLiteral("Documents/KorvalaBackups")); };
            options.coreDatabasePath = [] { return QString(); };
            return std::make_shared<BackupService>(*device().manager, options);
        }));
        return overrides;
    }
public:
    // Public because the coroutine in the test calls it through a BackupSyncHoldTest pointer,
    // which the derived test class could not do with a protected member.
    void log(const std::string& entry) { log_.push_back(entry); }

protected:
    long indexOf(const std::string& entry, long from = 0) const {
        for (long index = from; index < static_cast<long>(log_.size()); ++index) {
            if (log_[static_cast<std::size_t>(index)] == entry) return index;
        }
        return -1;
    }
};

TEST_F(BackupSyncHoldTest, ARestoreWaitsForTheRunningPassAndHoldsNewOnesUntilTheShopIsReconnected) {
    SyncNotifier& sync = make(options(false));
    const auto controller = std::make_shared<BackupController>(*container_);
    const QString backup = runTask(controller->backupDatabase());

    bool isPulling = false;
    cloud_.setAnswered([&](const HttpRequestRecord& request, ScriptedResponse& response) {
        if (!request.path.contains(QStringLiteral("/sync"))) return;
        log("cloud");
        // Only the first sync request is delayed, by 600 ms, which leaves time to ask for the
        // restore while that pass is still running.
        if (!isPulling) {
            isPulling = true;
            response.delay = std::chrono::milliseconds(600);
        }
    });
    const ListenerSubscription heard = container_->read(authNotifierProvider.notifier)->addListener(
        [this](const AppState<AuthUser>& state) {
            if (state.isLoading()) log("reconnect");
        },
        false);

    const ListenerSubscription passes = sync.addListener(
        [this](const SyncState& state) { log(state.status == SyncStatus::syncing ? "syncing" : "idle"); }, false);
    sync.requestSync();
    ASSERT_TRUE(QTest::qWaitFor([&] { return isPulling; }, 60'000));  // the pass waits on the cloud
    bool isDone = false;
    std::exception_ptr failure;
    // The lambda captures nothing and takes what it needs as parameters. Its closure is a
    // temporary that dies while the coroutine is suspended, whereas parameters are kept in the
    // coroutine's frame.
    auto restoring = [](std::shared_ptr<BackupController> backups, QString path, BackupSyncHoldTest* test, bool* done,
                        std::exception_ptr* error) -> QCoro::Task<> {
        try {
            bool isFirst = true;
            QCoro::Task<> restore = backups->restoreDatabase(path, [test, &isFirst](double) {
                // Progress may be reported many times; std::exchange lets only the first report
                // through, which marks the restore's beginning.
                if (std::exchange(isFirst, false)) test->log("restore");
            });
            co_await std::move(restore);
        } catch (...) {
            *error = std::current_exception();
        }
        *done = true;
    }(controller, backup, this, &isDone, &failure);
    EXPECT_TRUE(QTest::qWaitFor([&] { return sync.isHeld(); }, 60'000));
    EXPECT_EQ(indexOf("restore"), -1) << joined();
    sync.requestSync();  // asked while the restore waits: must not run before the reconnect
    ASSERT_TRUE(QTest::qWaitFor([&] { return isDone; }, 60'000));
    // The coroutine stores its exception instead of letting it escape, so it is rethrown here,
    // where the test framework reports it.
    if (failure) std::rethrow_exception(failure);
    settle();

    const long restore = indexOf("restore");
    const long reconnect = indexOf("reconnect");
    ASSERT_GE(restore, 0) << joined();
    ASSERT_GT(reconnect, restore) << joined();
    EXPECT_GT(restore, indexOf("idle", indexOf("syncing"))) << "the restore began during the pass: " << joined();
    // Compares the first cloud request after the restore began with the first after the reconnect.
    // With restore at 4, reconnect at 6 and cloud at 8 both give 8, while a request at 5 would
    // give 5 and 8. Both are -1 when no request followed, so the next check is needed too.
    EXPECT_EQ(indexOf("cloud", restore), indexOf("cloud", reconnect)) << "a pass ran during the restore: " << joined();
    EXPECT_GE(indexOf("cloud", reconnect), 0) << "the held request never ran: " << joined();
    EXPECT_FALSE(sync.isHeld());
}

}  // namespace
}  // namespace korvala::testing
