/*
 * Checks what a start does after a run that did not end cleanly. A marker file in the support
 * folder carries that fact from one run to the next: it is there while the app runs, a clean quit
 * removes it, and a start that finds it repairs the interrupted outbox rows. The start tests seed
 * files first, then call startApp() and wait for the diagnostics, because recovery may still be
 * running when the phase is ready.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "infrastructure/bootstrap/crash_marker.h"
#include "infrastructure/bootstrap/crash_recovery_manager.h"
#include "infrastructure/database/db_gateway.h"
#include "platform/state/provider_container.h"
#include "providers/database_providers.h"
#include "startup_fixture.h"

namespace korvala::testing {
namespace {

// One outbox row as seeded, and the state it must have after recovery.
struct OutboxRow {
    const char* state;
    int attempts;
    const char* expected;
};

// Five attempts is the limit: SENDING with 4 goes back to PENDING, with 5 it becomes DEAD_LETTER.
// Below the limit PENDING, REJECTED and FAILED keep their state. SENT stays SENT even with 9
// attempts, as it is already delivered.
const std::vector<OutboxRow> kOutboxRows{
    {"PENDING", 0, "PENDING"},     {"PENDING", 5, "DEAD_LETTER"},  {"SENDING", 0, "PENDING"},
    {"SENDING", 4, "PENDING"},     {"SENDING", 5, "DEAD_LETTER"},  {"REJECTED", 4, "REJECTED"},
    {"REJECTED", 7, "DEAD_LETTER"}, {"FAILED", 5, "DEAD_LETTER"},  {"FAILED", 1, "FAILED"},
    {"SENT", 9, "SENT"},           {"DEAD_LETTER", 2, "DEAD_LETTER"},
};

class CrashRecoveryTest : public StartupTest {
protected:
    // Inserts in table order, so that reading by id in states() lines up with the indexes of
    // kOutboxRows. Call it before startApp(), since it closes the database at the end.
    void seedOutbox() {
        SqliteConnection& db = manager_->getDatabase();
        int index = 0;
        for (const OutboxRow& row : kOutboxRows) {
            db.execute(QStringLiteral("INSERT INTO sync_outbox_v4 (mutation_id, entity_type, entity_id, operation, "
                                      "payload, state, attempts, created_at) VALUES (?, 'product', ?, 'UPSERT', '{}', ?, ?, "
                                      "'2026-01-01T10:00:00.000')"),
                       {QStringLiteral("m%1").arg(index), QStringLiteral("p%1").arg(index), QString::fromLatin1(row.state),
                        std::int64_t{row.attempts}});
            ++index;
        }
        manager_->close();
    }
    std::vector<QString> states() {
        std::vector<QString> result;
        for (const SqliteRow& row :
             manager_->getDatabase().query(QStringLiteral("SELECT state FROM sync_outbox_v4 ORDER BY id"))) {
            result.push_back(row.textOr(QStringLiteral("state")));
        }
        return result;
    }
    void markCrash() { ASSERT_TRUE(writeFile(QDir(supportFolder()).filePath(CrashMarker::fileName), "1 earlier\n")); }
};

TEST_F(CrashRecoveryTest, AfterACrashInterruptedOutboxRowsAreRecoveredBeforeAnySync) {
    seedOutbox();
    markCrash();
    startApp();
    ASSERT_EQ(phase(), AppStartState::Phase::ready);
    EXPECT_TRUE(root_->wasCrashDetected());
    ASSERT_TRUE(waitForDiagnostics(QStringLiteral("crashRecovery done")));
    const std::vector<QString> after = states();
    // Stops here on a different count, so the loop below cannot index past the end.
    ASSERT_EQ(after.size(), kOutboxRows.size());
    for (std::size_t index = 0; index < kOutboxRows.size(); ++index) {
        SCOPED_TRACE(QStringLiteral("%1 x%2").arg(kOutboxRows[index].state).arg(kOutboxRows[index].attempts).toStdString());
        EXPECT_EQ(after[index], QString::fromLatin1(kOutboxRows[index].expected));
    }
}

TEST_F(CrashRecoveryTest, WithoutTheMarkerNothingChangesAndACleanQuitRemovesIt) {
    seedOutbox();
    startApp();
    ASSERT_EQ(phase(), AppStartState::Phase::ready);
    EXPECT_FALSE(root_->wasCrashDetected());
    // The step reports done without a crash too. Waiting for it keeps the comparison from passing
    // merely because it ran too early.
    ASSERT_TRUE(waitForDiagnostics(QStringLiteral("crashRecovery done")));
    std::vector<QString> unchanged;
    for (const OutboxRow& row : kOutboxRows) unchanged.push_back(QString::fromLatin1(row.state));
    EXPECT_EQ(states(), unchanged);
    const QString marker = QDir(supportFolder()).filePath(CrashMarker::fileName);
    EXPECT_TRUE(QFile::exists(marker));
    root_->quitCleanly();
    EXPECT_FALSE(QFile::exists(marker));
}

TEST_F(CrashRecoveryTest, MarkerThatIsAFolderOrUnreadableCountsAsACrash) {
    const QString marker = QDir(supportFolder()).filePath(CrashMarker::fileName);
    struct Case {
        const char* name;
        std::function<void()> arrange;
        bool isCrash;
    };
    // The folder case has a subfolder inside, so removing it takes more than deleting an empty
    // folder.
    const std::vector<Case> cases{
        {"none", [] {}, false},
        {"folder", [&] { QDir().mkpath(marker + "/inside"); }, true},
        {"unreadable", [&] {
             writeFile(marker, "1\n");
             QFile::setPermissions(marker, QFileDevice::WriteOwner);
         }, true},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Clears both forms the last case may have left, a folder or a file, so that each case
        // starts without a marker.
        QDir(marker).removeRecursively();
        QFile::remove(marker);
        testCase.arrange();
        CrashMarker crashMarker(supportFolder());
        // begin() reports what it found and still leaves a plain file behind, even where a folder
        // stood; end() removes it.
        EXPECT_EQ(crashMarker.begin(), testCase.isCrash);
        EXPECT_TRUE(QFileInfo(marker).isFile());
        crashMarker.end();
        EXPECT_FALSE(QFileInfo::exists(marker));
    }
}

TEST_F(CrashRecoveryTest, AMarkerThatCannotBeWrittenDoesNotStopTheStart) {
    // A file where the folder should be: nothing can be written below it.
    const QString blocked = file("blocked");
    ASSERT_TRUE(writeFile(blocked, "x"));
    options_.crashMarkerFolder = blocked + "/support";
    startApp();
    EXPECT_EQ(phase(), AppStartState::Phase::ready);
}

}  // namespace
}  // namespace korvala::testing
