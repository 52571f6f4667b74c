/*
 * Checks that applyDurabilityPragmas puts a writable database in WAL mode silently, and that on a
 * read-only file it lets the open go on and leaves one critical telemetry record. The fixture
 * points the process-wide telemetry service at a file in the temporary folder; the test acts on
 * the database and then reads the outcome back from that file.
 */
#include <gtest/gtest.h>

#include "infrastructure/database/durability_pragmas.h"
#include "infrastructure/services/telemetry_service.h"
#include "platform/json.h"
#include "platform/sqlite.h"
#include "support/temp_dir.h"

namespace korvala {
namespace {

class DurabilityPragmasTest : public testing::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        TelemetryService::setInstance(std::make_unique<TelemetryService>(file(QStringLiteral("telemetry.jsonl"))));
    }
    // The instance is global, so it is cleared here; otherwise later tests would write to this
    // test's file.
    void TearDown() override { TelemetryService::setInstance(nullptr); }

    // Lines that do not parse, such as the empty piece after a final newline, are skipped.
    std::vector<Json> pragmaRecords() {
        std::vector<Json> records;
        for (const QByteArray& line : testing::readFile(file(QStringLiteral("telemetry.jsonl"))).split('\n')) {
            const auto record = tryParseJson(line);
            if (record && record->is_object() && jsonString(*record, "event") == QStringLiteral("sqlite_pragma_failed")) {
                records.push_back(*record);
            }
        }
        return records;
    }
};

TEST_F(DurabilityPragmasTest, AFileLeftWithoutWalOpensAndIsReportedAsCritical) {
    {
        SqliteConnection created(file(QStringLiteral("kasa.db")));
        created.exec(QStringLiteral("CREATE TABLE t (x INTEGER)"));
    }
    SqliteConnection writable(file(QStringLiteral("kasa.db")));
    applyDurabilityPragmas(writable);
    EXPECT_TRUE(pragmaRecords().empty());
    EXPECT_EQ(writable.queryText(QStringLiteral("PRAGMA journal_mode")), QStringLiteral("wal"));
    // Journal mode WAL is stored in the file, so this makes the next open meet a database without
    // it.
    writable.exec(QStringLiteral("PRAGMA journal_mode = DELETE"));
    writable.close();

    // A read-only open cannot switch the journal: the open goes on, and the file is named.
    SqliteConnection readOnly(file(QStringLiteral("kasa.db")), SqliteConnection::OpenMode::ReadOnly);
    applyDurabilityPragmas(readOnly);
    EXPECT_EQ(readOnly.queryInt64(QStringLiteral("SELECT count(*) FROM t")), 0);
    const auto records = pragmaRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(jsonString(records[0], "level"), QStringLiteral("critical"));
    const std::string text = records[0].dump();
    EXPECT_NE(text.find("kasa.db"), std::string::npos);
    EXPECT_NE(text.find("PRAGMA journal_mode = WAL"), std::string::npos);
}

}  // namespace
}  // namespace korvala
