/*
 * Leaves behind what a process that dies halfway leaves, then starts the application and checks
 * how the start deals with it: a restore killed between two renames, pictures of an import without
 * a commit, and a paid sale whose receipt was not queued. The tests call keepLegacyEngine() first
 * and prepare rows and files through manager_ and the support folder before startApp(). The
 * restore is checked as soon as the ready phase is reached, while the pictures and the receipt are
 * handled in diagnostics steps, which have to be waited for.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QTest>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "infrastructure/database/database_file_recovery.h"
#include "infrastructure/services/backup_restore_steps.h"
#include "startup_fixture.h"
#include "support/fake_tcp_printer.h"

namespace korvala::testing {
namespace {

// Work the application did not live to finish, met by the next start.
class UnfinishedWorkStartupTest : public StartupTest {
protected:
    // Counts just the "c-" ids that addCustomer() is given here, so other customers in the file do
    // not shift the result. A query without a value gives -1, which cannot be taken for an empty
    // table.
    std::int64_t customersIn(SqliteConnection& db) {
        return db.queryInt64(QStringLiteral("SELECT COUNT(*) FROM customers WHERE id LIKE 'c-%'")).value_or(-1);
    }
    void addCustomer(SqliteConnection& db, const QString& id) {
        db.execute(QStringLiteral("INSERT INTO customers (id, name, balance, status, created_at, updated_at) "
                                  "VALUES (?, ?, 0, 'active', 't', 't')"),
                   {id, id});
    }
};

// The application dies with the shop's file moved aside and the restored one not yet in its
// place: the start finds the shop's own file, not a new empty one, and nothing of the restore.
TEST_F(UnfinishedWorkStartupTest, AStartAfterADeathBetweenTheRenamesOpensTheShopsOwnFile) {
    keepLegacyEngine();
    {
        SqliteConnection& db = manager_->getDatabase();
        addCustomer(db, QStringLiteral("c-1"));
        // Closes the database before the file is copied, so the copy does not miss what an open
        // connection still holds outside it.
        manager_->close();
    }
    const QString backup = file(QStringLiteral("KorvalaBackups/korvala_pos_backup_20260101_090000.db"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(backup).absolutePath()));
    // From here the two files differ: the backup holds one customer, c-1, and the live file will
    // hold three. The final count therefore tells which file was opened: 3 is the shop's own, 1
    // the backup, 0 a new one.
    ASSERT_TRUE(QFile::copy(legacyPath(), backup));
    {
        SqliteConnection& db = manager_->getDatabase();
        addCustomer(db, QStringLiteral("c-2"));
        addCustomer(db, QStringLiteral("c-3"));
        manager_->close();
    }
    // After fork() the child has only the calling thread, so background file work has to be
    // finished by then.
    DatabaseFileRecovery::waitForFileWork();
    const std::vector<RestoreTarget> targets =
        backup_restore::stageBackups({backup, legacyPath(), manager_->getCoreNextDatabasePath()}, {});
    // One backup gives one target, although the path of the second database is passed as well.
    ASSERT_EQ(targets.size(), 1u);

    // A real process is killed, because SIGKILL runs no destructors and no handlers. An exception
    // would unwind the stack and let clean-up code run.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Strikes at the rename that would move the restored file into place. The shop's file has
        // been moved aside by then, which the check for a missing legacyPath() confirms below.
        backup_restore::setSwapStepHook([](const QString& step) {
            if (step.startsWith(QStringLiteral("rename korvala_pos.db.restore_incoming"))) ::raise(SIGKILL);
        });
        try {
            backup_restore::replaceLiveFiles(targets, {});
        } catch (...) {
            // _exit() leaves without running the exit handlers and static destructors the child
            // inherited from the test process. Code 3 means the swap threw, code 4 that it ran to
            // its end without meeting the kill.
            _exit(3);
        }
        _exit(4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The death must come from a signal; a normal exit means the hook did not strike, and its code
    // says which way the child left.
    ASSERT_TRUE(WIFSIGNALED(status)) << "child exit code " << WEXITSTATUS(status);
    ASSERT_FALSE(QFile::exists(legacyPath()));

    startApp();
    ASSERT_EQ(phase(), AppStartState::Phase::ready) << root_->startNotifier().state().errorText.toStdString();
    EXPECT_EQ(customersIn(manager_->getDatabase()), 3);
    const QDir folder = QFileInfo(legacyPath()).absoluteDir();
    // Neither the staged copy, nor the file moved aside, nor a record of the swap may remain next
    // to the database.
    EXPECT_EQ(folder.entryList({QStringLiteral("*.restore_*"), QStringLiteral("korvala_restore_swap*")}, QDir::Files),
              QStringList{});
}

// An import the application did not live to commit left its pictures: the start removes them
// and their folder, and leaves the shop's other pictures alone.
TEST_F(UnfinishedWorkStartupTest, AStartRemovesThePicturesOfAnImportThatNeverCommitted) {
    keepLegacyEngine();
    const QDir pictures(QDir(supportFolder()).filePath(QStringLiteral("product_images")));
    // The import's pictures lie in a folder of their own, while the shop's picture 8690009.jpg
    // lies directly in product_images. The start has to remove the one and keep the other.
    const QString killed = pictures.filePath(QStringLiteral("import_1767225600000000"));
    ASSERT_TRUE(QDir().mkpath(killed));
    for (const char* name : {"8690001.jpg", "8690002.jpg", "8690003.jpg"}) {
        ASSERT_TRUE(writeFile(QDir(killed).filePath(QLatin1String(name)), QByteArray("kart")));
    }
    ASSERT_TRUE(writeFile(pictures.filePath(QStringLiteral("8690009.jpg")), QByteArray("el ile")));

    startApp();
    ASSERT_EQ(phase(), AppStartState::Phase::ready) << root_->startNotifier().state().errorText.toStdString();
    // The clean-up runs after the ready phase, so looking at the folder earlier could still find
    // it.
    ASSERT_TRUE(waitForDiagnostics(QStringLiteral("catalogueImportPictures done")));
    EXPECT_FALSE(QFileInfo::exists(killed));
    EXPECT_TRUE(QFileInfo::exists(pictures.filePath(QStringLiteral("8690009.jpg"))));
}

// A sale committed with its receipt, and the application died before the receipt was queued:
// the start queues it, and the start after that finds it queued.
TEST_F(UnfinishedWorkStartupTest, AStartQueuesTheReceiptOfASaleThatDiedBeforeItsQueueOnce) {
    keepLegacyEngine();
    FakeTcpPrinter printer;
    ASSERT_TRUE(printer.listen());
    {
        SqliteConnection& db = manager_->getDatabase();
        const QString now = QDateTime::currentDateTime().toString(Qt::ISODateWithMs);
        // The port is known only once the printer listens, so it is put into the transport
        // settings here.
        db.execute(QStringLiteral("INSERT INTO printer_devices (id, name, language, transport, transport_config_json, "
                                  "capabilities_json, enabled, created_at, updated_at) VALUES ('kasa', 'Kasa', "
                                  "'escPos', 'tcp', ?, '{\"paperWidthMm\":80}', 1, ?, ?)"),
                   {QStringLiteral("{\"host\":\"127.0.0.1\",\"port\":%1}").arg(printer.port()), now, now});
        db.execute(QStringLiteral("INSERT INTO printer_routes (kind, device_id, design_profile_id, updated_at) "
                                  "VALUES ('receipt', 'kasa', 'receipt-default-v1', ?)"),
                   {now});
        // A completed sale together with its row in pending_sale_receipts, and no row in
        // print_jobs, is the state between the commit and the queue.
        db.execute(QStringLiteral("INSERT INTO sales (id, total_amount, paid_amount, payment_method, status, created_at, "
                                  "updated_at) VALUES ('sale-1', 25.0, 25.0, 'cash', 'completed', ?, ?)"),
                   {now, now});
        db.execute(QStringLiteral("INSERT INTO pending_sale_receipts (sale_id, payment_breakdown, created_at) "
                                  "VALUES ('sale-1', NULL, ?)"),
                   {now});
        manager_->close();
    }
    // Finds the job by the sale id inside its payload; the closing bar keeps an id such as sale-10
    // from matching. The database is asked of manager_ on each call, as it is closed and opened
    // again between the starts.
    const auto receiptJobs = [this] {
        return manager_->getDatabase()
            .queryInt64(QStringLiteral("SELECT COUNT(*) FROM print_jobs WHERE kind = 'receipt' AND "
                                       "instr(payload_json, '\"qrData\":\"sale|sale-1|') > 0"))
            .value_or(-1);
    };
    // The first start takes the job count from 0 to 1 and empties pending_sale_receipts. The
    // second finds nothing pending, so the count has to stay at 1.
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        startApp();
        ASSERT_EQ(phase(), AppStartState::Phase::ready) << root_->startNotifier().state().errorText.toStdString();
        ASSERT_TRUE(waitForDiagnostics(QStringLiteral("pendingSaleReceipts done")));
        EXPECT_EQ(receiptJobs(), 1);
        EXPECT_EQ(manager_->getDatabase().queryInt64(QStringLiteral("SELECT COUNT(*) FROM pending_sale_receipts")), 0);
        // Printing follows the queueing on its own time, so delivery gets up to 10 seconds. In the
        // second round the job is already delivered.
        ASSERT_TRUE(QTest::qWaitFor(
            [this] {
                return manager_->getDatabase().queryInt64(
                           QStringLiteral("SELECT COUNT(*) FROM print_jobs WHERE state = 'delivered'")) == 1;
            },
            10000));
        // The sync pass and the backup end before the objects of this start are taken down; the
        // reset after that prepares manager_ for the next startApp() in the same process.
        waitForSyncPass();
        waitForStartedBackup();
        root_.reset();
        host_.reset();
        AppBootstrap::resetForRetry(*manager_);
    }
    // One connection over both starts: the second start did not send the receipt again.
    EXPECT_EQ(printer.connectionCount(), 1);
}

}  // namespace
}  // namespace korvala::testing
