/*
 * Checks the backup feature through its controller: listing, making, deleting, sharing and
 * restoring database backups, with the controller's state compared after most steps. The
 * parameterised tests run once on the legacy engine and once on the core engine, and isCore()
 * picks the expectations that differ, since a core backup is a pair of files with a manifest while
 * a legacy one is a single file. Restore tests share a pattern: add one customer, back up, add a
 * second, restore, then read the shown customers to learn which data is live. Failures are
 * expected both as a thrown error and as the state's errorMessage.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFile>

#include "app/backups/backups_fixture.h"
#include "infrastructure/services/backup_restore_steps.h"
#include "platform/errors.h"
#include "support/temp_dir.h"

namespace korvala::testing {
namespace {

// Leaving out the list, or passing nullopt for it, keeps the files, whereas an empty list replaces
// them. The error works the other way: leaving it out clears the old one, so a caller that wants
// to keep an error must pass it again.
TEST(BackupStateTest, ACopyKeepsTheFilesAndTakesOnlyTheErrorItIsGiven) {
    const BackupState failed{{QStringLiteral("/b/1.db")}, QStringLiteral("eski hata")};
    EXPECT_EQ(failed.copyWith(), (BackupState{{QStringLiteral("/b/1.db")}, std::nullopt}));
    EXPECT_EQ(failed.copyWith(QStringList{}), (BackupState{{}, std::nullopt}));
    EXPECT_EQ(failed.copyWith(std::nullopt, QStringLiteral("yeni")), (BackupState{{QStringLiteral("/b/1.db")}, QStringLiteral("yeni")}));
}

using BackupControllerTest = BackupsTest;

TEST_P(BackupControllerTest, TheListIsNewestFirstWithKindDateAndSize) {
    const QDir folder(backupFolder());
    ASSERT_TRUE(QDir().mkpath(folder.path()));
    struct Entry {
        const char* name;
        int bytes;
        int minutesAgo;
        bool isListed;
    };
    // The three names that must be filtered out carry the newest time, one minute ago, so one that
    // slipped through would come ahead of the real backups. For the two real ones the stamp in the
    // name and the file time agree on the order.
    const Entry entries[] = {
        {"korvala_pos_backup_20260301_090000.db", 2048, 30, true},
        {"korvala_core_v2_backup_20260301_100000.db", 1000, 10, true},
        {"korvala_pos_migration_backup_1700000000000.db", 10, 1, false},
        {"korvala_pos_backup_20260301_110000.db.bak", 10, 1, false},
        {"notlar.txt", 10, 1, false},
    };
    // Taken once, so the file times and the subtitle expected below are computed from the same
    // instant.
    const QDateTime now = QDateTime::currentDateTime();
    for (const Entry& entry : entries) {
        const QString path = folder.filePath(QString::fromLatin1(entry.name));
        ASSERT_TRUE(writeFile(path, QByteArray(entry.bytes, 'x')));
        // QFile can set a time only on an open file, and this must follow the write, which would
        // otherwise move the modification time back to the present.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.setFileTime(now.addSecs(-60 * entry.minutesAgo), QFileDevice::FileModificationTime);
    }
    const QStringList files = controller()->getBackupFiles();
    const QStringList expected{folder.filePath(QStringLiteral("korvala_core_v2_backup_20260301_100000.db")),
                               folder.filePath(QStringLiteral("korvala_pos_backup_20260301_090000.db"))};
    EXPECT_EQ(files, expected);
    EXPECT_EQ(controller()->state(), (BackupState{expected, std::nullopt}));

    const BackupFileRow core = backupFileRow(files[0]);
    EXPECT_TRUE(core.isCore);
    // The date shown is the file's modification time, not the stamp in its name: 600 seconds back
    // is the 10 minutes given to this entry. The size has one decimal and a comma, so 1000 bytes
    // read as 1,0 KB and 2048 as 2,0 KB.
    EXPECT_EQ(core.subtitle, QStringLiteral("Çekirdek Veri • ") + now.addSecs(-600).toString(QStringLiteral("dd.MM.yyyy HH:mm")) +
                                 QStringLiteral(" • 1,0 KB"));
    const BackupFileRow legacy = backupFileRow(files[1]);
    EXPECT_FALSE(legacy.isCore);
    EXPECT_EQ(legacy.name, QStringLiteral("korvala_pos_backup_20260301_090000.db"));
    EXPECT_TRUE(legacy.subtitle.startsWith(QStringLiteral("Klasik Yedek • ")));
    EXPECT_TRUE(legacy.subtitle.endsWith(QStringLiteral(" • 2,0 KB")));
}

// Both calls are made before either is awaited, so the second arrives while the first may still be
// running. It has to yield the same path and add no files of its own.
TEST_P(BackupControllerTest, TwoQuickPressesMakeOneBackupAndDeleteTakesItsManifest) {
    QCoro::Task<QString> first = controller()->backupDatabase();
    QCoro::Task<QString> second = controller()->backupDatabase();
    const QString path = await(std::move(first));
    EXPECT_EQ(await(std::move(second)), path);
    EXPECT_TRUE(QFileInfo(path).fileName().startsWith(QStringLiteral("korvala_pos_backup_")));
    // The pattern leaves the JSON manifest out of the count, so a core pair gives 2 and a legacy
    // backup gives 1.
    const QStringList made = QDir(backupFolder()).entryList({QStringLiteral("*.db")}, QDir::Files);
    EXPECT_EQ(made.size(), isCore() ? 2 : 1) << made.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(controller()->state().backupFiles.size(), made.size());

    // The stamp is the last 15 characters before the extension: 8 for the date, an underscore and
    // 6 for the time, as in 20260301_090000. The manifest's name carries the same stamp, which
    // ties it to the backup.
    const QString stamp = QFileInfo(path).completeBaseName().right(15);
    const QString manifest = QDir(backupFolder()).filePath(QStringLiteral("korvala_dual_backup_manifest_") + stamp + QStringLiteral(".json"));
    // Only the core engine writes this manifest, so its absence after the delete tells something
    // new in the core run alone.
    EXPECT_EQ(QFile::exists(manifest), isCore());
    controller()->deleteBackup(path);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(QFile::exists(manifest));
    EXPECT_EQ(controller()->state().backupFiles.size(), made.size() - 1);  // the partner stays
    EXPECT_FALSE(controller()->state().errorMessage);
}

TEST_P(BackupControllerTest, EachFailureIsInTheStateAndReachesTheCaller) {
    const QString live = manager_->getLegacyDatabasePath();
    const QString gone = QDir(backupFolder()).filePath(QStringLiteral("korvala_pos_backup_20260101_000000.db"));
    struct Case {
        const char* name;
        std::function<void()> call;
        // Compared as a prefix, so further detail may follow it in the real message.
        QString message;
    };
    // The order matters: the last case puts a plain file where the backup folder belongs, which
    // would spoil any case after it.
    const std::vector<Case> cases = {
        {"delete outside the folder", [&] { controller()->deleteBackup(live); }, QStringLiteral("Geçersiz yedek dosyası yolu.")},
        {"restore of a file removed after the list", [&] { await(controller()->restoreDatabase(gone)); },
         QStringLiteral("Geri yüklenecek yedek dosyası bulunamadı.")},
        {"backup into a folder that cannot be made",
         [&] {
             // A folder cannot be created where a file of that name exists. The assertion returns
             // from this lambda only, not from the test; the loop then reports that no error was
             // thrown.
             ASSERT_TRUE(writeFile(backupFolder(), "dosya"));
             await(controller()->backupDatabase());
         },
         QStringLiteral("Veritabanı yedeği oluşturulamadı")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.call();
            ADD_FAILURE() << "expected a failure";
        } catch (const AppError& error) {
            EXPECT_TRUE(error.userMessage().startsWith(c.message)) << error.userMessage().toStdString();
        }
        // Asserted rather than expected, because the next line dereferences the optional.
        ASSERT_TRUE(controller()->state().errorMessage);
        EXPECT_TRUE(controller()->state().errorMessage->startsWith(c.message));
    }
    EXPECT_TRUE(QFile::exists(live));
    // Sharing leaves the state alone, failure included; the next operation clears the error.
    EXPECT_THROW(controller()->shareBackup(gone), StateError);
    EXPECT_TRUE(controller()->state().errorMessage);
    // Takes away the file left by the last case, so that listing runs without the obstacle and can
    // clear the error.
    QFile::remove(backupFolder());
    controller()->getBackupFiles();
    EXPECT_FALSE(controller()->state().errorMessage);
}

// Every step heard, not the relay's samples: the second file of a pair once went back to the
// first half of the bar after the first file's checks.
TEST_P(BackupControllerTest, StagingAPairMovesTheProgressForwardOnly) {
    addCustomer(QStringLiteral("c-1"), QStringLiteral("AYŞE"));
    const QString backup = await(controller()->backupDatabase());
    // The two target paths lie under elsewhere/, apart from the database files the shop has open.
    const RestorePlan plan{backup, file(QStringLiteral("elsewhere/legacy.db")), file(QStringLiteral("elsewhere/core.db"))};
    std::vector<double> fractions;
    const std::vector<RestoreTarget> staged = backup_restore::stageBackups(plan, [&](double fraction) { fractions.push_back(fraction); });
    // Done before the checks, so a failed assertion leaves no staged files behind.
    backup_restore::discardStaged(staged);

    EXPECT_EQ(staged.size(), isCore() ? 2u : 1u);
    ASSERT_FALSE(fractions.empty());
    // Equal neighbours pass; only a step backwards fails.
    EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end())) << ::testing::PrintToString(fractions);
    // Staging alone stops at 0.9, while the full restore in the next test must end at 1.0.
    EXPECT_DOUBLE_EQ(fractions.back(), 0.9);
}

TEST_P(BackupControllerTest, ARestoreReconnectsTheShopWithoutARestart) {
    addCustomer(QStringLiteral("c-1"), QStringLiteral("AYŞE"));
    const QString backup = await(controller()->backupDatabase());
    // Added after the backup, so this customer has to vanish once the restore is through.
    addCustomer(QStringLiteral("c-2"), QStringLiteral("BURAK"));
    ASSERT_EQ(shownCustomers(), (QStringList{QStringLiteral("AYŞE"), QStringLiteral("BURAK")}));
    // Holding the shared pointer keeps the old database object alive through the restore. Its
    // address therefore cannot be reused by the new one, and isOpen() can still be asked of it at
    // the end.
    const std::shared_ptr<CoreAppDatabase> before = container().read(coreNextActiveDatabaseProvider.state) ? *container().read(coreNextActiveDatabaseProvider.state) : nullptr;
    std::vector<bool> authLoading;
    const ListenerSubscription heard = container().read(authNotifierProvider.notifier)->addListener(
        [&](const AppState<AuthUser>& state) { authLoading.push_back(state.isLoading()); }, false);
    std::vector<double> fractions;
    // Drops whatever the setup recorded, leaving only the reloads caused by the restore.
    reloaded_.clear();

    await(controller()->restoreDatabase(backup, [&](double fraction) { fractions.push_back(fraction); }));

    // Compared in full, order included: adding, removing or moving a reload in the restore means
    // changing this list too.
    const std::vector<QString> expected{
        "databaseProvider", "settingsProvider", "settingsNotifierProvider", "productsControllerProvider",
        "salesProductsControllerProvider", "ordersProductsControllerProvider", "productCategoriesProvider",
        "productInventorySummaryProvider", "customersControllerProvider", "ordersControllerProvider", "salesControllerProvider",
        "dashboardProvider", "endOfDayReportProvider(*)", "reportControllerProvider", "dailyRevenueProvider(*)",
        "categoryRevenueProvider(*)", "topProductsProvider(*)", "debtAgingProvider", "agingSummaryProvider",
        "reportSummaryProvider(*)", "allCustomersProvider", "allProductsProvider", "debtorsProvider",
        "salesHistoryControllerProvider", "saleDetailProvider(*)"};
    EXPECT_EQ(reloaded_, expected);
    EXPECT_EQ(shownCustomers(), QStringList{QStringLiteral("AYŞE")});
    // The sign-in state goes through loading exactly once and settles, and the same admin is still
    // signed in afterwards.
    EXPECT_EQ(authLoading, (std::vector<bool>{true, false}));
    ASSERT_TRUE(container().read(currentUserProvider));
    EXPECT_EQ(container().read(currentUserProvider)->id, frameUser(UserRole::admin).id);
    ASSERT_FALSE(fractions.empty());
    EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
    EXPECT_DOUBLE_EQ(fractions.back(), 1.0);
    EXPECT_FALSE(controller()->state().errorMessage);
    EXPECT_FALSE(DatabaseManager::isBackupInProgress());
    // The replaced files go after the restore, beside the reconnected shop.
    const auto leftOver = [&] {
        QStringList left;
        for (const QString& live : {manager_->getLegacyDatabasePath(), file(QStringLiteral("core.db"))}) {
            left << QFileInfo(live).absoluteDir().entryList({QStringLiteral("*.restore_*")});
        }
        return left.join(u' ');
    };
    // The clean-up may still be running when the restore returns, so this keeps processing events
    // for up to a minute instead of checking once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return leftOver().isEmpty(); }, 60'000)) << leftOver().toStdString();
    if (isCore()) {
        const auto after = container().read(coreNextActiveDatabaseProvider.state);
        ASSERT_TRUE(after && *after);
        // A new object must have taken the old one's place, with the old one closed, so nothing
        // goes on using the replaced file.
        EXPECT_NE(after->get(), before.get());
        EXPECT_TRUE((*after)->isOpen());
        EXPECT_FALSE(before->isOpen());
    }
}

// The second customer exists only in the live data. Seeing both after each refusal shows that the
// backup, which holds just the first, was not put in place.
TEST_P(BackupControllerTest, ADamagedOrForeignBackupIsRefusedWithTheLiveFilesUntouched) {
    addCustomer(QStringLiteral("c-1"), QStringLiteral("AYŞE"));
    const QString backup = await(controller()->backupDatabase());
    addCustomer(QStringLiteral("c-2"), QStringLiteral("BURAK"));
    // An intact copy from which the damaged versions are cut, so the cases do not build on each
    // other's damage.
    const QString spare = file(QStringLiteral("spare.db"));
    ASSERT_TRUE(QFile::copy(backup, spare));
    const QString unreadable = QStringLiteral("Yedek dosyası okunamadı ya da bozuk: ") + QFileInfo(backup).fileName() +
                               QStringLiteral(". Mevcut veriler değiştirilmedi.");
    struct Case {
        const char* name;
        std::function<void()> spoil;
        // The whole refusal when it is known, else the end of one that begins "doğrulanamadı".
        QString message;
        QString cause;
    };
    // Where message and cause are both left out, either the unreadable wording or any refusal that
    // begins "doğrulanamadı" passes.
    const std::vector<Case> cases = {
        {"cut short",
         [&] {
             const QByteArray bytes = readFile(spare);
             writeFile(backup, bytes.left(bytes.size() / 3));
         },
         {}, {}},
        {"another application's database",
         [&] {
             // The result is a sound SQLite file with a foreign table, so the refusal has to come
             // from looking at its schema rather than from failing to open it.
             QFile::remove(backup);
             QFile::remove(backup + QStringLiteral(".manifest.json"));
             SqliteConnection other(backup);
             other.exec(QStringLiteral("CREATE TABLE notes (id INTEGER)"));
         },
         {}, QStringLiteral("Geçersiz yedek dosyası. Ne Legacy ne de Vudu Divu şeması tespit edilemedi.")},
        {"no database at all",
         [&] {
             QFile::remove(backup);
             writeFile(backup, QByteArray(8192, 'k'));
         },
         unreadable, {}},
        {"its table of tables overwritten",
         [&] {
             QFile::remove(backup);
             QByteArray bytes = readFile(spare);
             // SQLite's file header takes the first 100 bytes and stays whole, so the file still
             // presents itself as a database. The replacement is as long as what it replaces,
             // which leaves the size unchanged too.
             bytes.replace(100, 3000, QByteArray(3000, '\x5A'));
             writeFile(backup, bytes);
         },
         unreadable, {}},
    };
    // Read once before the cases: this very database object must still be open after each refusal,
    // not a reopened successor. It is dereferenced only in the core run.
    const auto active = container().read(coreNextActiveDatabaseProvider.state);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.spoil();
        reloaded_.clear();
        try {
            await(controller()->restoreDatabase(backup));
            ADD_FAILURE() << "expected a refusal";
        } catch (const StateError& error) {
            if (!c.message.isEmpty()) {
                EXPECT_EQ(error.message(), c.message);
            } else if (error.message() != unreadable) {
                EXPECT_TRUE(error.message().startsWith(QStringLiteral("Yedek dosyası doğrulanamadı: "))) << error.message().toStdString();
                EXPECT_TRUE(error.message().endsWith(c.cause)) << error.message().toStdString();
            }
            // The owner reads no folder and none of SQLite's own words.
            EXPECT_FALSE(error.message().contains(u'/')) << error.message().toStdString();
            for (const char* word : {"prepare", "malformed", "open failed", "not a database", "disk I/O"}) {
                EXPECT_FALSE(error.message().contains(QLatin1String(word))) << error.message().toStdString();
            }
            // The state holds the same full text that the caller receives.
            EXPECT_EQ(controller()->state().errorMessage, error.message());
        }
        EXPECT_TRUE(reloaded_.empty());
        EXPECT_EQ(shownCustomers(), (QStringList{QStringLiteral("AYŞE"), QStringLiteral("BURAK")}));
        if (isCore()) {
            EXPECT_TRUE((*active)->isOpen());
        }
    }
}

// Makes the second of two file swaps fail, so the first has already happened and must be undone.
// The engines need different setups to get a pair whose second file is blocked.
TEST_P(BackupControllerTest, AFailureAfterTheFirstCopyPutsEveryLiveFileBack) {
    // A core partner for the legacy engine's backup, made as the core engine would have.
    addCustomer(QStringLiteral("c-1"), QStringLiteral("AYŞE"));
    const QString backup = await(controller()->backupDatabase());
    const QString stamp = QFileInfo(backup).completeBaseName().right(15);
    QString blockedLive;
    QString restored = backup;
    if (isCore()) {
        blockedLive = file(QStringLiteral("core.db"));
    } else {
        // Carries the backup's own stamp, which is what makes the two files a pair.
        const QString partner = QDir(backupFolder()).filePath(QStringLiteral("korvala_core_v2_backup_") + stamp + QStringLiteral(".db"));
        {
            // Closed and released before the copy below, so the copy is taken from a finished
            // file.
            const std::shared_ptr<CoreAppDatabase> made = CoreAppDatabase::open(file(QStringLiteral("made-core.db")));
            made->close();
        }
        ASSERT_TRUE(QFile::copy(file(QStringLiteral("made-core.db")), partner));
        restored = partner;  // the missing core file first, then the live legacy one
        blockedLive = manager_->getLegacyDatabasePath();
    }
    addCustomer(QStringLiteral("c-2"), QStringLiteral("BURAK"));
    // The second live file cannot be moved aside: its aside name is taken by a folder.
    ASSERT_TRUE(QDir().mkpath(blockedLive + QStringLiteral(".restore_previous/dolu")));
    const QString coreLive = isCore() ? file(QStringLiteral("core.db")) : manager_->getCoreNextDatabasePath();
    // Remembered because undoing has two meanings: a core file that existed must be back, and one
    // that did not must be gone again.
    const bool hadCore = QFile::exists(coreLive);

    try {
        await(controller()->restoreDatabase(restored));
        ADD_FAILURE() << "expected a failure";
    } catch (const StateError& error) {
        EXPECT_TRUE(error.message().startsWith(QStringLiteral("Veritabanı geri yükleme hatası, değişiklikler geri alındı: ")))
            << error.message().toStdString();
    }
    EXPECT_FALSE(DatabaseManager::isBackupInProgress());
    EXPECT_EQ(QFile::exists(coreLive), hadCore);
    for (const QString& live : {coreLive, manager_->getLegacyDatabasePath()}) {
        // No incoming copy may remain beside either live file after the rollback.
        EXPECT_FALSE(QFile::exists(live + QStringLiteral(".restore_incoming"))) << live.toStdString();
    }
    EXPECT_EQ(shownCustomers(), (QStringList{QStringLiteral("AYŞE"), QStringLiteral("BURAK")}));
    if (isCore()) {
        // Read afresh, since the rollback may have reopened the database as another object; what
        // counts is that the active one is open.
        const auto active = container().read(coreNextActiveDatabaseProvider.state);
        ASSERT_TRUE(active && *active);
        EXPECT_TRUE((*active)->isOpen());
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, BackupControllerTest, ::testing::Values(ListBackend::legacy, ListBackend::core),
                         listBackendName);

}  // namespace
}  // namespace korvala::testing
