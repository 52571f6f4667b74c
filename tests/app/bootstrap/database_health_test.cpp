/*
 * Checks the database health report against real SQLite files in a temporary folder. Each test
 * writes its files first, then gives the repository one callback for the legacy path and one for
 * the core path, and the report lists its files in that order. A direct quick call meets an orphan
 * row and a missing file; a full task meets overwritten pages.
 */
#include <gtest/gtest.h>

#include "infrastructure/repositories/sqlite_database_health_repository.h"
#include "platform/sqlite.h"
#include "startup_fixture.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

namespace korvala::testing {
namespace {

class DatabaseHealthTest : public TempDirTest {
protected:
    QString makeFile(const QString& name, int rows) { return writeFilledDatabase(file(name), rows); }
    static void damage(const QString& path) { damageDatabaseFile(path); }
};

TEST_F(DatabaseHealthTest, ReportsEachFileWithItsChecksAndCounts) {
    const QString legacy = makeFile("legacy.db", 200);
    {
        SqliteConnection db(legacy);
        // No parent row 42 exists, so with enforcement off this insert leaves exactly one
        // violation; the filled rows have a NULL parent and add none.
        db.exec(QStringLiteral("PRAGMA foreign_keys = OFF; INSERT INTO child (parent_id, body) VALUES (42, 'öksüz')"));
    }
    SqliteDatabaseHealthRepository health([&] { return legacy; }, [&] { return file("missing-core.db"); });
    const DatabaseHealthReport quick = health.quickReport();
    ASSERT_EQ(quick.files.size(), 2u);
    EXPECT_EQ(quick.files[0].name, QStringLiteral("legacy"));
    EXPECT_EQ(quick.files[0].integrityResult, QStringLiteral("ok"));
    EXPECT_EQ(quick.files[0].foreignKeyViolations, 1);
    // 200 bodies of over 600 UTF-8 bytes make about 120,000 bytes, well beyond ten pages of 4096.
    EXPECT_GT(quick.files[0].pageCount, 10);
    EXPECT_FALSE(quick.files[1].exists);
    EXPECT_TRUE(quick.isHealthy());
}

TEST_F(DatabaseHealthTest, TheFullCheckOnAWorkerFindsDamageAndNamesTheFile) {
    const QString legacy = makeFile("legacy.db", 2000);
    const QString core = makeFile("core.db", 50);
    damage(legacy);
    SqliteDatabaseHealthRepository health([&] { return legacy; }, [&] { return core; });
    const DatabaseHealthReport full = runTask(health.fullReport());
    ASSERT_EQ(full.files.size(), 2u);
    EXPECT_FALSE(full.isHealthy());
    EXPECT_FALSE(full.files[0].isHealthy()) << full.files[0].integrityResult.toStdString();
    EXPECT_EQ(full.files[0].path, legacy);
    EXPECT_TRUE(full.files[1].isHealthy());
}

}  // namespace
}  // namespace korvala::testing
