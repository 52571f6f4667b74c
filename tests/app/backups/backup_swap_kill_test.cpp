/*
 * Forks a child that is killed at one step of a restore's file swap, then lets the parent settle
 * the interrupted swap and check the files as a start would. The first test moves the kill one
 * step further each round, putting the old set back beforehand, until a child finishes the swap
 * undisturbed. The second test never swaps and checks only the cleaning. Files are copied, renamed
 * and staged by hand, so connections must be closed and background file work ended before each
 * such step.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDirIterator>
#include <QElapsedTimer>
#include <set>

#include "backups_fixture.h"
#include "infrastructure/database/database_file_recovery.h"
#include "infrastructure/services/backup_restore_steps.h"
#include "platform/sqlite.h"

namespace korvala::testing {
namespace {

// The shop before the restore has two customers and a probe table in each of its files; the
// backup has one customer and no probe. A start must find all files on one side or the other.
class BackupSwapKillTest : public BackupsTest {
protected:
    QStringList liveFiles() {
        QStringList files{manager_->getLegacyDatabasePath()};
        if (isCore()) files << file(QStringLiteral("core.db"));
        return files;
    }
    QString customersFile() { return isCore() ? file(QStringLiteral("core.db")) : manager_->getLegacyDatabasePath(); }

    void closeEverything() {
        container_.reset();
        controller_.reset();
        core_.reset();
        CoreAppDatabase::closeAllActiveConnections();
        manager_->close();
        DatabaseFileRecovery::waitForFileWork();
    }

    // Every file a restore may leave, in the folders of the live files.
    QStringList leftOvers() {
        QStringList left;
        QStringList folders;
        for (const QString& live : liveFiles()) folders << QFileInfo(live).absolutePath();
        // With the core engine both live files can share a folder, and a leftover there would
        // otherwise be listed twice.
        folders.removeDuplicates();
        for (const QString& folder : folders) {
            for (const QString& name : QDir(folder).entryList({QStringLiteral("*.restore_*"), QStringLiteral("korvala_restore_swap*")}, QDir::Files)) {
                left << name;
            }
        }
        return left;
    }

    // QFile::copy refuses to overwrite, so the target goes first. The -wal and -shm beside it are
    // removed even when the source has none: a log from the last round must not be applied to the
    // file put back.
    static void copyOver(const QString& from, const QString& to) {
        for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
            QFile::remove(to + suffix);
            if (QFile::exists(from + suffix)) {
                ASSERT_TRUE(QFile::copy(from + suffix, to + suffix));
            }
        }
    }
};

// The counts start at -1, which matches neither accepted outcome, so a count that was never taken
// cannot pass.
struct SwapSide {
    qint64 customers = -1;
    qint64 sales = -1;
    int probes = 0;
};

TEST_P(BackupSwapKillTest, AKillAtEachStepOfTheSwapStartsOnTheWholeOldOrTheWholeRestoredSet) {
    addCustomer(QStringLiteral("c-1"), QStringLiteral("AYŞE"));
    const QString backup = await(controller()->backupDatabase());
    addCustomer(QStringLiteral("c-2"), QStringLiteral("BURAK"));
    closeEverything();
    const QStringList lives = liveFiles();
    // The backup is already taken, so a probe marks its file as old. One in each file tells which
    // of them were replaced.
    for (const QString& live : lives) {
        SqliteConnection db(live);
        db.exec(QStringLiteral("CREATE TABLE swap_probe (id INTEGER)"));
    }
    {
        // A sale after the backup, in the file that keeps the engine's sales.
        SqliteConnection db(customersFile());
        db.exec(isCore() ? QStringLiteral("INSERT INTO sales (id, receipt_no, subtotal_cents, total_cents, paid_cents, created_at) "
                                          "VALUES ('s-1', 'R-1', 1250, 1250, 1250, 0)")
                         : QStringLiteral("INSERT INTO sales (id, total_amount, created_at, updated_at, is_synced) "
                                          "VALUES ('s-1', 12.5, 't', 't', 1)"));
    }
    // The old set kept aside, put back before each round.
    QStringList kept;
    for (const QString& live : lives) {
        kept << file(QStringLiteral("kept/") + QFileInfo(live).fileName());
        ASSERT_TRUE(QDir().mkpath(QFileInfo(kept.back()).absolutePath()));
        copyOver(live, kept.back());
    }
    const RestorePlan plan{backup, manager_->getLegacyDatabasePath(), file(QStringLiteral("core.db"))};
    const QString journal = backup_restore::swapJournalPath(plan.legacyLivePath);

    std::set<QString> outcomes;
    bool isPastTheLastStep = false;
    // With N hook calls, rounds 0 to N-1 die and round N ends normally, which stops the loop. The
    // limit of 40 keeps it finite, and the check after the loop fails if it is reached.
    for (int killAt = 0; !isPastTheLastStep && killAt < 40; ++killAt) {
        SCOPED_TRACE(killAt);
        for (int i = 0; i < lives.size(); ++i) copyOver(kept[i], lives[i]);
        const std::vector<RestoreTarget> targets = backup_restore::stageBackups(plan, {});
        ASSERT_EQ(targets.size(), isCore() ? 2u : 1u);

        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            int reached = 0;
            // Set in the child only, so the parent's own calls never meet the kill. With killAt at
            // 2, the third call of the hook raises the signal.
            backup_restore::setSwapStepHook([&](const QString&) {
                if (reached++ == killAt) ::raise(SIGKILL);
            });
            // The child must leave through _exit on both paths. Returning or throwing would carry
            // it on into the parent's test, with fixture teardown working on the same files.
            try {
                backup_restore::replaceLiveFiles(targets, {});
            } catch (...) {
                _exit(3);
            }
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        if (WIFEXITED(status)) {
            ASSERT_EQ(WEXITSTATUS(status), 0) << "the swap failed in the child";
            isPastTheLastStep = true;
        } else {
            ASSERT_TRUE(WIFSIGNALED(status));
        }

        // The start: settled before anything opens, then each file opened as the shop opens it.
        backup_restore::settleInterruptedSwap(journal, lives);
        EXPECT_EQ(leftOvers(), QStringList{});
        SwapSide side;
        for (const QString& live : lives) {
            ASSERT_TRUE(QFile::exists(live)) << live.toStdString();
            SqliteConnection db(live, SqliteConnection::OpenMode::ReadOnly);
            if (db.tableExists(QStringLiteral("swap_probe"))) ++side.probes;
        }
        const auto count = [&](SqliteConnection& db) {
            side.customers = db.queryInt64(QStringLiteral("SELECT COUNT(*) FROM customers WHERE id LIKE 'c-%'")).value_or(-1);
            side.sales = db.queryInt64(QStringLiteral("SELECT COUNT(*) FROM sales WHERE id LIKE 's-%'")).value_or(-1);
        };
        {
            // Opened with the core engine too, where nothing is counted: the legacy file must
            // still open after the settling.
            SqliteConnection& legacy = manager_->getDatabase();
            if (!isCore()) count(legacy);
            manager_->close();
        }
        if (isCore()) {
            const std::shared_ptr<CoreAppDatabase> core = CoreAppDatabase::open(customersFile());
            count(*core->targetDb());
            core->close();
            CoreAppDatabase::closeAllActiveConnections();
        }
        DatabaseFileRecovery::waitForFileWork();
        // With the core engine the old side is 2 customers, 1 sale and 2 probes. A restored core
        // file beside an old legacy file would give 1, 0 and 1, which fits neither side.
        const bool isOld = side.customers == 2 && side.sales == 1 && side.probes == lives.size();
        const bool isRestored = side.customers == 1 && side.sales == 0 && side.probes == 0;
        EXPECT_TRUE(isOld || isRestored) << "customers " << side.customers << ", sales " << side.sales << ", probes " << side.probes;
        outcomes.insert(isOld ? QStringLiteral("old") : QStringLiteral("restored"));
        if (isPastTheLastStep) {
            EXPECT_TRUE(isRestored);
        }
    }
    EXPECT_TRUE(isPastTheLastStep);
    // The undisturbed round already supplies "restored", so this asks that at least one kill left
    // the old set.
    EXPECT_EQ(outcomes, (std::set<QString>{QStringLiteral("old"), QStringLiteral("restored")}));
}

// A copy staged by a restore that died before its swap, and a file an older version moved aside
// with nothing in its place: the start removes the one and puts the other back.
TEST_P(BackupSwapKillTest, AStartClearsStagedCopiesAndPutsBackAFileLeftAside) {
    addCustomer(QStringLiteral("c-1"), QStringLiteral("AYŞE"));
    const QString backup = await(controller()->backupDatabase());
    closeEverything();
    const RestorePlan plan{backup, manager_->getLegacyDatabasePath(), file(QStringLiteral("core.db"))};
    const std::vector<RestoreTarget> targets = backup_restore::stageBackups(plan, {});
    const QString live = customersFile();
    ASSERT_TRUE(QFile::rename(live, live + QStringLiteral(".restore_previous")));

    // False is expected because no swap had begun, yet the same call must still clear the staged
    // copies and put the file back.
    EXPECT_FALSE(backup_restore::settleInterruptedSwap(backup_restore::swapJournalPath(plan.legacyLivePath), liveFiles()));

    EXPECT_EQ(leftOvers(), QStringList{});
    ASSERT_TRUE(QFile::exists(live));
    SqliteConnection db(live, SqliteConnection::OpenMode::ReadOnly);
    // The row shows that the file has its content back and is not a new, empty database.
    EXPECT_EQ(db.queryInt64(QStringLiteral("SELECT COUNT(*) FROM customers WHERE id LIKE 'c-%'")), 1);
}

INSTANTIATE_TEST_SUITE_P(Engines, BackupSwapKillTest, ::testing::Values(ListBackend::legacy, ListBackend::core),
                         listBackendName);

}  // namespace
}  // namespace korvala::testing
