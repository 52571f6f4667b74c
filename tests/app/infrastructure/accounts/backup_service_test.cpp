/*
 * Drives BackupService against real SQLite files: a legacy and a core database are filled, backed
 * up, changed and restored, and content digests taken before and after decide whether the outcome
 * is right. The fixture wires the service to its audit log, preferences and test clock, and passes
 * the paths as lambdas that read fixture members when called, so a test can redirect or break the
 * core path after the service exists. Restores swap files on disk, so a digest opens its own
 * read-only connection and the legacy one checkpoints first. Later tests run the background copy
 * and the scheduler, which need the Qt event loop to turn before they can finish.
 */
#include <QCryptographicHash>
#include <QDateTime>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <map>

#include "accounts_fixture.h"
#include "core_next/infrastructure/database/core_app_database.h"
#include "core_next/infrastructure/database/sqlite_snapshot.h"
#include "infrastructure/repositories/sqlite_audit_repository.h"
#include "infrastructure/services/audit_service.h"
#include "infrastructure/services/automatic_backup_scheduler.h"
#include "infrastructure/services/backup_service.h"
#include "infrastructure/services/telemetry_service.h"
#include "platform/errors.h"
#include "platform/shared_preferences.h"

namespace korvala {
namespace {

// Row count and a digest of every row of every table.
using Digest = std::map<std::string, std::string>;

// Reads the file through its own read-only connection, so the result does not depend on which
// connections the application holds. Tables are taken by name and rows by rowid, which makes equal
// content give equal digests. The rowid order also means that a WITHOUT ROWID table would make the
// query fail.
Digest digestOf(const QString& path) {
    SqliteConnection db(path, SqliteConnection::OpenMode::ReadOnly);
    Digest digest;
    // SQLite's own tables and the full-text index tables are left out, so the digest covers just
    // the application's data tables. In LIKE an underscore stands for any one character.
    for (const auto& table : db.query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' "
                                                     "AND name NOT LIKE '%_fts%' ORDER BY name"))) {
        const QString name = table.textOr(QStringLiteral("name"));
        QCryptographicHash hash(QCryptographicHash::Sha256);
        std::int64_t rows = 0;
        for (const auto& row : db.query(QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(name))) {
            ++rows;
            for (int i = 0; i < row.size(); ++i) {
                const auto& value = row.at(i);
                // Values are hashed by their stored type. Seventeen significant digits are enough
                // to tell any two doubles apart, and a value of none of these four types adds only
                // the separator below.
                if (const auto* text = std::get_if<QString>(&value)) hash.addData(text->toUtf8());
                else if (const auto* integer = std::get_if<std::int64_t>(&value)) hash.addData(QByteArray::number(static_cast<qlonglong>(*integer)));
                else if (const auto* real = std::get_if<double>(&value)) hash.addData(QByteArray::number(*real, 'g', 17));
                else if (const auto* blob = std::get_if<QByteArray>(&value)) hash.addData(*blob);
                // The separator keeps column borders in the digest: without it the rows ("ab",
                // "c") and ("a", "bc") would hash alike.
                hash.addData(QByteArrayView("|"));
            }
            hash.addData(QByteArrayView("\n"));
        }
        // An entry reads like "2:" followed by 16 hex digits, the first 8 of the hash's 32 bytes.
        // The row count in front lets a failure message show at once whether rows were lost or
        // merely changed.
        digest[name.toStdString()] = std::to_string(rows) + ":" + hash.result().toHex().left(16).toStdString();
    }
    db.close();
    return digest;
}

// The tables whose content differs, for readable failures.
std::string differences(const Digest& a, const Digest& b) {
    // The result is empty exactly when both digests are equal, which is why the tests compare it
    // with "". The first pass finds tables that changed or are missing in b, the second those that
    // exist in b alone.
    std::string out;
    for (const auto& [table, value] : a) {
        const auto other = b.find(table);
        if (other == b.end() || other->second != value) {
            out += table + " " + value + " vs " + (other == b.end() ? "missing" : other->second) + "; ";
        }
    }
    for (const auto& [table, value] : b) {
        if (!a.count(table)) out += table + " only after; ";
    }
    return out;
}

// Holds one legacy and one core database with known content, plus a BackupService built over them.
// The two switches liveCorePath_ and failCorePath_ act through the path lambda, so a test sets
// them at the moment the failure should begin.
class BackupServiceTest : public testing::AccountsDbTest {
protected:
    void SetUp() override {
        AccountsDbTest::SetUp();
        corePath_ = file(QStringLiteral("databases/korvala_core_v2.db"));
        QDir().mkpath(file(QStringLiteral("databases")));
        core_ = CoreAppDatabase::open(corePath_);
        core_->targetDb()->execute(QStringLiteral("INSERT OR REPLACE INTO app_settings (key, value, updated_at) VALUES (?, ?, 1)"),
                                   {QStringLiteral("business_settings"), QStringLiteral("{\"business_name\":\"Çınar\"}")});
        db().exec(QStringLiteral("INSERT INTO customers (id, name, balance, created_at, updated_at) VALUES "
                                 "('c-1', 'Ayşe', 0, 'x', 'x'), ('c-2', 'Ali', 0, 'x', 'x')"));
        // The open-time repairs fill derived columns of raw rows; let them run before any baseline.
        manager_->close();
        // Called for its side effect: it opens the database again after the close, so the repairs
        // have run before a test takes its first digest.
        db();
        audits_ = std::make_unique<SqliteAuditRepository>(*gateway_);
        // Both callbacks return nothing, so the audit entries of these tests are written without a
        // signed-in user.
        audit_ = std::make_unique<AuditService>(*audits_, [] { return std::optional<AuthUser>(); },
                                                [] { return std::optional<QString>(); }, uuids_, clock_);
        BackupServiceOptions options;
        options.backupFolder = [this] { return file(QStringLiteral("documents/KorvalaBackups")); };
        options.coreDatabasePath = [this] {
            // Sampled whenever the service asks for the core path, and never reset, so a flag
            // raised during just one of those calls is still seen at the end of the test.
            flagSeen_ = flagSeen_ || DatabaseManager::isBackupInProgress();
            // Throwing here makes the service fail from inside its own work and not at the call,
            // which is what the clean-up tests need.
            if (failCorePath_) throw StateError(QStringLiteral("disk yok"));
            // An empty liveCorePath_ means the normal file. A test that sets it changes the target
            // of a later restore without touching the database that was backed up.
            return liveCorePath_.isEmpty() ? corePath_ : liveCorePath_;
        };
        // The options take plain pointers, so the clock, the audit service and the preferences
        // must outlive the service.
        options.clock = &clock_;
        options.audit = audit_.get();
        options.preferences = &prefs_;
        service_ = std::make_unique<BackupService>(*manager_, options);
    }
    void TearDown() override {
        // The core connections go first, before the base class takes down what it set up, so no
        // core handle is still open on a file at that point.
        CoreAppDatabase::closeAllActiveConnections();
        core_.reset();
        AccountsDbTest::TearDown();
    }

    // The content as it is on disk now, with pending WAL pages folded in.
    Digest legacyDigest() {
        // TRUNCATE copies the pending pages into the main file and cuts the WAL to zero bytes.
        db().exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        Digest digest = digestOf(manager_->getLegacyDatabasePath());
        digest.erase("audit_events");  // the backup and restore entries
        return digest;
    }
    Digest coreDigest() { return digestOf(corePath_); }

    // Leaves a deleted row and an edited one in the legacy database and an edited setting in the
    // core one, so a restore that brought back only one side would show in the digests. Running it
    // twice gives the same content as running it once.
    void changeBoth() {
        db().exec(QStringLiteral("DELETE FROM customers WHERE id = 'c-2'"));
        db().exec(QStringLiteral("UPDATE customers SET name = 'Değişti' WHERE id = 'c-1'"));
        core_->targetDb()->exec(QStringLiteral("UPDATE app_settings SET value = '{}'"));
    }

    QString corePath_;
    QString liveCorePath_;
    bool flagSeen_ = false;
    bool failCorePath_ = false;
    std::shared_ptr<CoreAppDatabase> core_;
    SharedPreferences prefs_{file(QStringLiteral("shared_preferences.json"))};
    // Members are destroyed from the last to the first, so the service goes before the audit
    // service it points to, and that one before its repository.
    std::unique_ptr<SqliteAuditRepository> audits_;
    std::unique_ptr<AuditService> audit_;
    std::unique_ptr<BackupService> service_;
};

// The full round trip: back up, check the written files, change both databases, restore, and
// compare with the first digests. The rest checks what the swap leaves behind on disk and in the
// audit log.
TEST_F(BackupServiceTest, BackupThenRestoreBringsBackBothDatabasesExactly) {
    const Digest legacyBefore = legacyDigest();
    const Digest coreBefore = coreDigest();
    const DualBackupResult backup = service_->backupDualDatabases();
    EXPECT_FALSE(flagSeen_);  // a snapshot stops no writer
    EXPECT_FALSE(DatabaseManager::isBackupInProgress());
    // The three paths are optional values and are dereferenced below, so the test has to stop here
    // if one is missing.
    ASSERT_TRUE(backup.legacyPath && backup.corePath && backup.manifestPath);
    EXPECT_TRUE(backup.legacyPath->endsWith(QStringLiteral("korvala_pos_backup_20260301_120000.db")));

    const Json manifest = parseJson(testing::readFile(*backup.manifestPath));
    EXPECT_EQ(manifest["legacy"]["file"], "korvala_pos_backup_20260301_120000.db");
    // A SHA-256 is 32 bytes, hence 64 hex digits.
    EXPECT_EQ(manifest["core"]["sha256"].get<std::string>().size(), 64u);
    for (const QString& written : {*backup.legacyPath, *backup.corePath, *backup.manifestPath}) {
        // The copies hold customer data, so neither the group nor other users may read them.
        EXPECT_FALSE(QFile::permissions(written) & (QFileDevice::ReadOther | QFileDevice::ReadGroup));
    }

    changeBoth();
    // Makes sure the changes really reached the files. Otherwise the comparisons after the restore
    // would pass even if it did nothing.
    ASSERT_NE(legacyDigest(), legacyBefore);
    ASSERT_NE(coreDigest(), coreBefore);

    // What a restore cut short by the application's end left to remove.
    const QString leftByAnEarlierRun = manager_->getLegacyDatabasePath() + QStringLiteral(".restore_discarded-1700000000000");
    testing::writeFile(leftByAnEarlierRun, QByteArray(4096, 'x'));

    EXPECT_TRUE(service_->restoreDatabase(*backup.legacyPath));
    EXPECT_FALSE(DatabaseManager::isBackupInProgress());
    EXPECT_FALSE(manager_->isClosed());
    // The leftover carries the time stamp of another run, so the restore has to find it by its
    // name pattern and not just remove the files it made itself.
    EXPECT_FALSE(QFile::exists(leftByAnEarlierRun));
    EXPECT_EQ(differences(legacyDigest(), legacyBefore), "");
    EXPECT_EQ(differences(coreDigest(), coreBefore), "");
    EXPECT_FALSE(core_->isOpen());  // left for its owner to open again
    // The copies went live whole: nothing of the swap stays beside them, and they are private.
    for (const QString& live : {manager_->getLegacyDatabasePath(), corePath_}) {
        EXPECT_FALSE(QFile::permissions(live) & (QFileDevice::ReadOther | QFileDevice::ReadGroup)) << live.toStdString();
        for (const char* left : {".restore_incoming", ".restore_incoming-wal", ".restore_incoming-shm", ".restore_previous"}) {
            EXPECT_FALSE(QFile::exists(live + QLatin1String(left))) << left;
        }
        const QFileInfo info(live);
        // The suffix after ".restore_discarded-" varies, so it is matched with a wildcard. Joining
        // the names into one string makes a failure print what was left.
        EXPECT_EQ(info.absoluteDir().entryList({info.fileName() + QStringLiteral(".restore_discarded-*")}).join(u' ').toStdString(), "");
    }

    // The restore replaced the legacy file, and an entry written only to the old one would have
    // gone with it. Finding exactly one shows that it reached the file that is live now.
    const auto restores = audits_->getEvents(QStringLiteral("system_restore"), std::nullopt, std::nullopt);
    ASSERT_EQ(restores.size(), 1u);
    EXPECT_EQ(restores[0].notes, QStringLiteral("Veritabanı (Legacy) yedekten geri yüklendi: korvala_pos_backup_20260301_120000.db"));
    EXPECT_EQ(restores[0].entityType, QStringLiteral("system"));
}

// Naming the core copy is enough: the service finds the legacy copy made with it and restores
// both. The audit note then names the core file, the one the caller chose.
TEST_F(BackupServiceTest, CoreBackupRestoresItsLegacyPartnerToo) {
    const Digest legacyBefore = legacyDigest();
    const DualBackupResult backup = service_->backupDualDatabases();
    changeBoth();
    service_->restoreDatabase(*backup.corePath);
    EXPECT_EQ(differences(legacyDigest(), legacyBefore), "");
    const auto restores = audits_->getEvents(QStringLiteral("system_restore"), std::nullopt, std::nullopt);
    ASSERT_EQ(restores.size(), 1u);
    EXPECT_TRUE(restores[0].notes->startsWith(QStringLiteral("Veritabanı (Vudu Divu) yedekten geri yüklendi: korvala_core_v2_backup_")));
}

// Each round makes a good backup, spoils its legacy copy in one way and expects the restore to
// throw while both live databases keep their content and stay open.
TEST_F(BackupServiceTest, BadBackupsAreRefusedAndLiveFilesStay) {
    struct Case {
        const char* name;
        std::function<void(const QString& backup)> spoil;
        // The expected end of the message. Left empty, the ending is not checked.
        QString cause;
        // SQLite could not read it: the refusal names the file, not SQLite's words.
        bool isUnreadable = false;
    };
    const std::vector<Case> cases = {
        {"not a database", [](const QString& p) { testing::writeFile(p, QByteArray(8192, 'x')); }, {}, true},
        {"cut short",
         [](const QString& p) {
             QByteArray bytes = testing::readFile(p);
             // Keeps the first third, so 9000 bytes become 3000: the file still begins like a
             // database, but most of its content is gone.
             testing::writeFile(p, bytes.left(bytes.size() / 3));
         },
         {}, true},
        {"changed after backup",
         [](const QString& p) {
             SqliteConnection db(p);
             // Without a WAL the update goes straight into the main file. The copy stays a
             // readable database, and it is the recorded hash that no longer fits.
             db.exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
             db.exec(QStringLiteral("UPDATE customers SET name = 'sahte'"));
         },
         QStringLiteral("SHA-256 özeti yedek kaydıyla uyuşmuyor.")},
        {"another application's database",
         [](const QString& p) {
             QFile::remove(p);
             // The manifest goes as well, so that the refusal comes from the missing schema and
             // not from a hash mismatch. The connection below then creates a new file under the
             // old name.
             QFile::remove(p + QStringLiteral(".manifest.json"));
             SqliteConnection db(p);
             db.exec(QStringLiteral("CREATE TABLE notes (id INTEGER)"));
         },
         QStringLiteral("Geçersiz yedek dosyası. Ne Legacy ne de Vudu Divu şeması tespit edilemedi.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A minute per round gives each round's backup a time stamp, and so file names, of its
        // own.
        clock_.advanceMilliseconds(60'000);
        const DualBackupResult backup = service_->backupDualDatabases();
        changeBoth();
        // The baseline is taken after the change: what must survive a refusal is the live state,
        // not the state in the backup.
        const Digest legacyLive = legacyDigest();
        const Digest coreLive = coreDigest();
        c.spoil(*backup.legacyPath);
        try {
            service_->restoreDatabase(*backup.legacyPath);
            // ADD_FAILURE does not leave the test, so the checks below and the remaining cases
            // still run.
            ADD_FAILURE() << "expected a refusal";
        } catch (const StateError& error) {
            if (c.isUnreadable) {
                EXPECT_EQ(error.message(), QStringLiteral("Yedek dosyası okunamadı ya da bozuk: ") + QFileInfo(*backup.legacyPath).fileName() +
                                               QStringLiteral(". Mevcut veriler değiştirilmedi."));
            } else {
                EXPECT_TRUE(error.message().startsWith(QStringLiteral("Yedek dosyası doğrulanamadı: "))) << error.message().toStdString();
            }
            if (!c.cause.isEmpty()) {
                EXPECT_TRUE(error.message().endsWith(c.cause)) << error.message().toStdString();
            }
        }
        EXPECT_FALSE(DatabaseManager::isBackupInProgress());
        EXPECT_FALSE(manager_->isClosed());
        // A completed restore leaves the core connection closed. Finding it open shows that the
        // backup was refused before the live databases were touched.
        EXPECT_TRUE(core_->isOpen());
        EXPECT_EQ(differences(legacyDigest(), legacyLive), "");
        EXPECT_EQ(differences(coreDigest(), coreLive), "");
        EXPECT_FALSE(QFile::exists(manager_->getLegacyDatabasePath() + QStringLiteral(".restore_incoming")));
        EXPECT_FALSE(QFile::exists(corePath_ + QStringLiteral(".restore_incoming")));
    }
}

// Lets a restore fail after the first of its two replacements, when the legacy file has been
// swapped already, and expects the old file to be put back.
TEST_F(BackupServiceTest, FailedReplaceIsRolledBack) {
    const DualBackupResult backup = service_->backupDualDatabases();
    changeBoth();
    const Digest legacyLive = legacyDigest();
    // The core file's folder cannot be made: the legacy file is already replaced by then.
    testing::writeFile(file(QStringLiteral("blocked")), QByteArray("x"));
    // Set only after the backup, so the backup itself used the good path. The parent of this path
    // is a plain file, and no folder can be made there.
    liveCorePath_ = file(QStringLiteral("blocked/korvala_core_v2.db"));
    try {
        service_->restoreDatabase(*backup.legacyPath);
        FAIL() << "expected a failure";
    } catch (const StateError& error) {
        EXPECT_TRUE(error.message().startsWith(QStringLiteral("Veritabanı geri yükleme hatası, değişiklikler geri alındı: ")));
    }
    EXPECT_FALSE(DatabaseManager::isBackupInProgress());
    EXPECT_FALSE(manager_->isClosed());
    // Compared with the changed state and not with the backup: a rollback brings back what was
    // live just before the restore.
    EXPECT_EQ(differences(legacyDigest(), legacyLive), "");
    EXPECT_FALSE(QFile::exists(manager_->getLegacyDatabasePath() + QStringLiteral(".restore_previous")));
    EXPECT_FALSE(QFile::exists(manager_->getLegacyDatabasePath() + QStringLiteral(".restore_incoming")));
}

// The core path fails while the backup is under way, so the service must remove what it has
// written and lower the flag again before the error reaches the caller.
TEST_F(BackupServiceTest, FailedBackupClearsFlagAndLeavesNoFiles) {
    failCorePath_ = true;
    EXPECT_THROW(service_->backupDatabase(), StateError);
    EXPECT_FALSE(DatabaseManager::isBackupInProgress());
    EXPECT_TRUE(service_->getBackupFiles().isEmpty());
    // getBackupFiles lists database copies only, so the folder itself is read to catch a stray
    // manifest or a partial file.
    EXPECT_TRUE(QDir(service_->backupFolder()).entryList(QDir::Files).isEmpty());
}

TEST_F(BackupServiceTest, MissingFileIsRefusedBeforeAnythingHappens) {
    try {
        service_->restoreDatabase(file(QStringLiteral("yok.db")));
        FAIL();
    } catch (const StateError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("Geri yüklenecek yedek dosyası bulunamadı."));
    }
    // Sharing checks for the file in the same way as restoring.
    EXPECT_THROW(service_->shareBackup(file(QStringLiteral("yok.db"))), StateError);
    EXPECT_FALSE(manager_->isClosed());
}

// The folder gets two backups and one file of another kind. The test then follows the listing
// through a single delete, a refused delete and the final clearing.
TEST_F(BackupServiceTest, ListingDeletingAndClearing) {
    const DualBackupResult first = service_->backupDualDatabases();
    clock_.advanceMilliseconds(3'600'000);
    const DualBackupResult second = service_->backupDualDatabases();
    const QString folder = service_->backupFolder();
    testing::writeFile(QDir(folder).filePath(QStringLiteral("korvala_pos_migration_backup_1700000000000.db")), "x");
    for (const QString& older : {*first.legacyPath, *first.corePath}) {
        QFile f(older);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // The listing goes by the files' modification times. Those come from the system clock and
        // not from clock_, so the first backup is aged by 100 seconds to make the order certain.
        f.setFileTime(QDateTime::currentDateTime().addSecs(-100), QFileDevice::FileModificationTime);
    }

    const QStringList files = service_->getBackupFiles();
    // Two backups with a legacy and a core copy each make four. The manifests and the migration
    // copy lie in the same folder but are not listed.
    ASSERT_EQ(files.size(), 4);
    // Only the order between the backups is fixed, the newer pair first. Within a pair either copy
    // may lead.
    EXPECT_TRUE(files.mid(0, 2).contains(*second.legacyPath));
    EXPECT_TRUE(files.mid(2, 2).contains(*first.legacyPath));

    service_->deleteBackup(*first.legacyPath);
    EXPECT_FALSE(QFile::exists(*first.legacyPath));
    EXPECT_FALSE(QFile::exists(*first.manifestPath));
    // Deleting the legacy copy takes the manifest with it but leaves the core copy, so the listing
    // falls from four to three.
    EXPECT_TRUE(QFile::exists(*first.corePath));
    EXPECT_EQ(service_->getBackupFiles().size(), 3);

    // The live database exists but is no backup in the folder. The delete is refused by its path,
    // and the file stays.
    EXPECT_THROW(service_->deleteBackup(manager_->getLegacyDatabasePath()), ArgumentError);
    EXPECT_TRUE(QFile::exists(manager_->getLegacyDatabasePath()));

    service_->clearAllBackups();
    // Clearing removes the folder itself, so the manifests and the migration copy go too. Listing
    // a folder that does not exist gives an empty list.
    EXPECT_FALSE(QDir(folder).exists());
    EXPECT_TRUE(service_->getBackupFiles().isEmpty());
}

// Backups of one second: the start's automatic one still copying, one asked for beside it, a
// later one after a change, and one carried over from another computer with that second's
// stamp. None overwrites another, and each restores its own state.
TEST_F(BackupServiceTest, BackupsOfOneSecondEachKeepTheirOwnFiles) {
    const QDir folder(service_->backupFolder());
    ASSERT_TRUE(QDir().mkpath(folder.path()));
    const QString carried = folder.filePath(QStringLiteral("korvala_pos_backup_20260301_120000.db"));
    const QByteArray carriedBytes("başka bir bilgisayarın yedeği");
    // The carried file is not even a database, so only its name can make the service avoid it.
    testing::writeFile(carried, carriedBytes);

    const Digest legacyBefore = legacyDigest();
    const Digest coreBefore = coreDigest();
    // Started but not awaited, so the next backup runs while this one is still open. The clock
    // does not move in this test, and all of them get the same stamp.
    QCoro::Task<DualBackupResult> copying = service_->backupDualDatabasesInBackground();
    const DualBackupResult asked = service_->backupDualDatabases();
    const DualBackupResult automatic = QCoro::waitFor(std::move(copying));
    changeBoth();
    const Digest legacyChanged = legacyDigest();
    const DualBackupResult later = service_->backupDualDatabases();

    QStringList names;
    for (const DualBackupResult* made : {&automatic, &asked, &later}) {
        ASSERT_TRUE(made->legacyPath && made->corePath && made->manifestPath);
        names << QFileInfo(*made->legacyPath).fileName();
    }
    names.removeDuplicates();
    // Three names must remain after duplicates are dropped. With two backups sharing a file, only
    // two would.
    EXPECT_EQ(names.size(), 3) << names.join(u' ').toStdString();
    EXPECT_FALSE(names.contains(QFileInfo(carried).fileName()));
    EXPECT_EQ(testing::readFile(carried), carriedBytes);

    EXPECT_TRUE(service_->restoreDatabase(*later.legacyPath));
    EXPECT_EQ(differences(legacyDigest(), legacyChanged), "");
    // Both were taken before the change, so each must bring back the first state of both
    // databases, this time from the core copy's path.
    for (const DualBackupResult* made : {&automatic, &asked}) {
        EXPECT_TRUE(service_->restoreDatabase(*made->corePath));
        EXPECT_EQ(differences(legacyDigest(), legacyBefore), "");
        EXPECT_EQ(differences(coreDigest(), coreBefore), "");
    }
}

// Runs the scheduler once at the start, once too early and once when a day has passed.
TEST_F(BackupServiceTest, AutomaticBackupAtMostOnceADay) {
    AutomaticBackupScheduler scheduler([this] { return service_->runAutomaticBackupIfDueInBackground(); });
    scheduler.start();
    EXPECT_TRUE(scheduler.isActive());
    EXPECT_TRUE(scheduler.isRunning());  // the copy runs on its worker; start() did not wait for it
    // qWaitFor keeps the event loop turning, which the background task needs to report its end on
    // this thread. A plain sleep would not let it finish.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !scheduler.isRunning(); }, 60'000));
    EXPECT_EQ(service_->getBackupFiles().size(), 2);
    clock_.advanceMilliseconds(4 * 3'600'000);
    // Four hours after the first backup none is due, and the run reports false without writing a
    // file.
    EXPECT_FALSE(QCoro::waitFor(scheduler.runOnce()));
    clock_.advanceMilliseconds(20 * 3'600'000);
    // 4 + 20 hours make a full day since the first backup, so one is due again and the listing
    // grows from two files to four.
    EXPECT_TRUE(QCoro::waitFor(scheduler.runOnce()));
    EXPECT_EQ(service_->getBackupFiles().size(), 4);
    scheduler.stop();

    const auto backups = audits_->getEvents(QStringLiteral("system_backup"), std::nullopt, std::nullopt);
    // Three runs but two entries: the one that was not due leaves no trace in the audit log.
    EXPECT_EQ(backups.size(), 2u);
    EXPECT_TRUE(audits_->verifyIntegrity());
}

TEST_F(BackupServiceTest, FailedAutomaticRunIsLoggedNotThrown) {
    // The instance is shared by the whole process. It is taken out again at the end, or later
    // tests would go on logging through this one.
    TelemetryService::setInstance(std::make_unique<TelemetryService>(file(QStringLiteral("telemetry.jsonl")), clock_));
    failCorePath_ = true;
    AutomaticBackupScheduler scheduler([this] { return service_->runAutomaticBackupIfDueInBackground(); });
    // The scheduler turns the exception into a plain false, so a failed copy does not end the
    // application's timer loop.
    EXPECT_FALSE(QCoro::waitFor(scheduler.runOnce()));
    EXPECT_FALSE(DatabaseManager::isBackupInProgress());
    EXPECT_FALSE(prefs_.contains(QString::fromLatin1(BackupService::lastAutomaticBackupKey)));  // retried next time
    EXPECT_TRUE(testing::readFile(file(QStringLiteral("telemetry.jsonl"))).contains("error:automatic_backup"));
    TelemetryService::setInstance(nullptr);
}

// Sequence numbers 1..n without a gap, or -1.
std::int64_t contiguousTicks(const QString& path) {
    SqliteConnection db(path, SqliteConnection::OpenMode::ReadOnly);
    const auto count = db.queryInt64(QStringLiteral("SELECT count(*) FROM ticks")).value_or(0);
    const auto top = db.queryInt64(QStringLiteral("SELECT coalesce(max(seq), 0) FROM ticks")).value_or(0);
    db.close();
    // The numbers are unique and start at 1, so count and maximum agree only without a gap: 1, 2,
    // 4 has count 3 and maximum 4 and gives -1. An empty table gives 0.
    return count == top ? count : -1;
}

// A timer commits one small transaction after another while a backup copies a large file. The copy
// must hold an unbroken run of those commits, and the writer must have got on meanwhile.
TEST_F(BackupServiceTest, WritesGoOnWhileABackupCopiesAndTheCopyIsItsStartingState) {
    // 3500 blobs of 4000 bytes make about 14 MB, so the copy lasts long enough for writes to fall
    // into it.
    db().exec(QStringLiteral("CREATE TABLE ticks (seq INTEGER PRIMARY KEY, at TEXT NOT NULL);"
                             "CREATE TABLE ballast (b BLOB NOT NULL);"
                             "INSERT INTO ballast SELECT randomblob(4000) FROM (WITH RECURSIVE n(i) AS "
                             "(SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3500) SELECT i FROM n);"));
    // Part of the new rows may still sit in the WAL, so both files are counted.
    ASSERT_GT(QFileInfo(manager_->getLegacyDatabasePath()).size() + QFileInfo(manager_->getLegacyDatabasePath() + "-wal").size(),
              12'000'000);

    int committed = 0;
    qint64 longestWriteMs = 0;
    QTimer writer;
    QObject::connect(&writer, &QTimer::timeout, [&] {
        if (committed == 200) return writer.stop();
        QElapsedTimer took;
        took.start();
        gateway_->transaction([&] {
            gateway_->rawInsert(QStringLiteral("INSERT INTO ticks (seq, at) VALUES (?, 'x')"), {std::int64_t{committed + 1}});
        });
        // Counted only once the transaction has returned, so committed never runs ahead of the
        // database. The next row takes committed + 1, which keeps the sequence free of gaps.
        ++committed;
        longestWriteMs = std::max(longestWriteMs, took.elapsed());
    });

    auto backup = service_->backupDualDatabasesInBackground();
    // Still zero, since the writer starts on the next line. It is the lower bound for what the
    // copy may hold.
    const int committedBeforeStart = committed;
    writer.start(0);
    // Waiting runs the event loop, and the timer with an interval of 0 fires in it. That is how
    // the writes come to run during the copy on this same thread.
    const DualBackupResult result = QCoro::waitFor(std::move(backup));
    const int committedAtEnd = committed;
    // Lets the writer reach its 200 rows, so the live database is ahead of the copy before the
    // restore.
    EXPECT_TRUE(QTest::qWaitFor([&] { return committed == 200; }, 60'000));
    std::printf("[ backup ] %d of 200 writes committed while the backup ran; longest write %lld ms\n",
                committedAtEnd - committedBeforeStart, static_cast<long long>(longestWriteMs));
    EXPECT_GT(committedAtEnd, committedBeforeStart);  // the writer was never held for the copy

    ASSERT_TRUE(result.legacyPath);
    EXPECT_TRUE(SqliteSnapshot::verify(*result.legacyPath, manager_->getLegacyDatabasePath()));
    {
        SqliteConnection check(*result.legacyPath, SqliteConnection::OpenMode::ReadOnly);
        EXPECT_EQ(check.queryText(QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
    }
    // A snapshot holds a whole prefix of the commits: what was committed when its read began.
    const std::int64_t inBackup = contiguousTicks(*result.legacyPath);
    // The lower bound also rejects the -1 that stands for a gap.
    EXPECT_GE(inBackup, committedBeforeStart);
    EXPECT_LE(inBackup, committedAtEnd);

    EXPECT_TRUE(service_->restoreDatabase(*result.legacyPath));
    // Rows committed after the snapshot are gone again. The file is read by its path and then
    // through the manager's connection, so a connection still on the replaced file would be
    // noticed.
    EXPECT_EQ(contiguousTicks(manager_->getLegacyDatabasePath()), inBackup);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM ticks")), inBackup);
}

}  // namespace
}  // namespace korvala
