/*
 * Runs the scheduler with the core sync executor put into the container, so its passes work on a
 * core.db of their own while the device's legacy file lies beside it. The fixture hands the
 * executor in through the base class's hook; each test then seeds both files, runs one scheduler
 * call to its end and reads the outcome from the cloud's recorded requests and from the two
 * databases. A scripted_.count of 0 shows that the legacy pass was not used.
 */
#include <gtest/gtest.h>

#include <QDir>

#include "app/sync_scheduler/sync_scheduler_fixture.h"
#include "core_next/infrastructure/database/core_app_database.h"
#include "core_next/infrastructure/sync/core_next_sync_executor.h"
#include "platform/known_folders.h"
#include "providers/core_next_providers.h"
#include "providers/sync_providers.h"
#include "support/run_task.h"

namespace korvala::testing {
namespace {

// The shop on the core engine: the real core pass on a core file against the fake cloud, the
// legacy file beside it.
class CoreEngineSyncTest : public SyncSchedulerTest {
protected:
    // Called from the base SetUp before the container is built. The executor's lambda reads core_
    // when the provider is first built, so core_ must be open by then.
    std::vector<ProviderOverride> extraOverrides() override {
        CoreAppDatabase::setFolders({[this] { return path() + QStringLiteral("/sqlite"); },
                                     [this] { return path() + QStringLiteral("/support"); }});
        // A pulled reset empties the pictures of the application-support folder.
        KnownFolders::overrideRootForTesting(path());
        core_ = CoreAppDatabase::open(file(QStringLiteral("core.db")));
        return {coreNextSyncExecutorProvider.overrideWith([this](Ref& ref) { return createCoreNextSyncExecutor(ref, core_); })};
    }
    void TearDown() override {
        // The base goes first: it waits for a running pass, which may still use core_. The folders
        // and the root are process-wide and would otherwise reach the next test.
        SyncSchedulerTest::TearDown();
        core_.reset();
        CoreAppDatabase::closeAllActiveConnections();
        CoreAppDatabase::setFolders(CoreDatabaseFolders::platformDefaults());
        KnownFolders::overrideRootForTesting({});
    }
    int requests(const char* method, const QString& prefix) const {
        int found = 0;
        for (const HttpRequestRecord& request : cloud_.requests())
            if (request.method == method && request.path.startsWith(prefix)) ++found;
        return found;
    }
    std::shared_ptr<CoreAppDatabase> core_;
};

TEST_F(CoreEngineSyncTest, aCatalogueResetAsksTheServerKeepsTheLegacyTablesAndRunsOneCorePass) {
    device().sql().rawInsert(QStringLiteral("INSERT INTO products (id, name, price, quantity, created_at, updated_at) VALUES "
                                            "('p-1', 'Çay', 10, 10, 'x', 'x')"));
    SyncNotifier& sync = make(options());
    // Taken before the reset, so that the check below counts only the pulls that follow it.
    const int pullsBefore = requests("GET", QStringLiteral("/api/v4/sync/pull"));
    const QString pictures = QDir(KnownFolders::applicationSupport()).filePath(QStringLiteral("product_images"));
    ASSERT_TRUE(QDir().mkpath(pictures));

    // The core pass carries the reset notice it pulls out: no error, nothing left parked.
    runTask(sync.resetProductCatalog());

    EXPECT_EQ(requests("POST", QStringLiteral("/api/v4/sync/catalog-reset")), 1);
    // The legacy row stays undeleted, unlike in a reset through the legacy service, which marks it
    // is_deleted = 1.
    EXPECT_EQ(device().count(QStringLiteral("SELECT COUNT(*) AS n FROM products WHERE id = 'p-1' AND is_deleted = 0")), 1);
    EXPECT_GT(requests("GET", QStringLiteral("/api/v4/sync/pull")), pullsBefore);
    EXPECT_EQ(scripted_.count, 0) << "no legacy pass on the core engine";
    EXPECT_FALSE(sync.isDisabled());
    EXPECT_EQ(sync.state().status, SyncStatus::success) << sync.state().lastError.value_or(QString()).toStdString();
    EXPECT_EQ(sync.state().parkedChangeCount(), 0);
    EXPECT_TRUE(core_->targetDb()->queryText(QStringLiteral("SELECT value FROM app_settings WHERE key = 'sync_catalog_reset_revision'")));
    EXPECT_FALSE(QDir(pictures).exists());
}

TEST_F(CoreEngineSyncTest, aFullResyncForgetsBothCursorsAndTheNextPassStartsFromNothing) {
    // Both files get cursor 9, so a resync that forgot only one of them would show.
    core_->targetDb()->execute(
        QStringLiteral("INSERT OR REPLACE INTO app_settings (key, value, updated_at) VALUES ('sync_pull_cursor', '9', 0)"));
    device().sql().rawInsert(QStringLiteral("INSERT INTO sync_cursor_v4 (key, cursor) VALUES ('global', 9)"));
    SyncNotifier& sync = make(options());

    runTask(sync.forceFullSync());

    EXPECT_EQ(device().count(QStringLiteral("SELECT COUNT(*) AS n FROM sync_cursor_v4")), 0);
    QStringList cursors;
    for (const HttpRequestRecord& request : cloud_.requests())
        if (request.path.startsWith(QStringLiteral("/api/v4/sync/pull")) || request.path.startsWith(QStringLiteral("/api/v4/sync/bootstrap")))
            cursors << request.path + QLatin1Char('?') + request.query.queryItemValue(QStringLiteral("cursor"));
    ASSERT_FALSE(cursors.isEmpty());
    // Each entry is the path, '?' and the cursor: a pull from 9 reads ".../pull?9", one without a
    // cursor ends in "?". Only the first request counts, as later ones may carry a new cursor.
    EXPECT_FALSE(cursors.front().endsWith(QStringLiteral("?9"))) << cursors.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(scripted_.count, 0);
}

}  // namespace
}  // namespace korvala::testing
