/*
 * Runs the settings, business profile and user repositories against an SQLite file, and follows
 * the SMS key as it leaves the settings row. Reading the settings moves a clear sms_api_key into
 * SecureTokenStorage and then calls a callback; the tests hang the scrubbing of the database and
 * its copies on that callback, or run it themselves, and search the raw bytes of the files.
 * Closing the manager and calling db() opens the file again, which is what sets off upgrades and
 * fresh snapshots. That file work can run on a worker, so waitForFileWork() comes before the
 * copies are read. Time comes from clock_, which moves only when a test advances it.
 */
#include <QDirIterator>
#include <gtest/gtest.h>

#include "accounts_fixture.h"
#include "core_next/infrastructure/database/core_app_database.h"
#include "core_next/infrastructure/database/sqlite_snapshot.h"
#include "domain/services/password_hash_service.h"
#include "infrastructure/database/database_file_recovery.h"
#include "infrastructure/database/legacy_secret_scrub.h"
#include "infrastructure/database/legacy_secret_scrubber.h"
#include "infrastructure/repositories/sqlite_business_profile_repository.h"
#include "infrastructure/repositories/sqlite_settings_repository.h"
#include "infrastructure/repositories/sqlite_user_repository.h"
#include "infrastructure/security/secret_key_source.h"
#include "infrastructure/security/secure_token_storage.h"
#include "platform/worker_thread.h"
#include "platform/errors.h"
#include "platform/shared_preferences.h"

namespace korvala {
namespace {

class SettingsRepositoryTest : public testing::AccountsDbTest {
protected:
    // A version-65 file whose settings row holds `key` in clear, opened (and so upgraded)
    // once: the upgrade backup and the safe snapshot now hold the key too.
    QString upgradeOldFileHoldingSmsKey(const QString& key) {
        // Only two traits of a version 65 file are recreated: the missing table and the lower
        // user_version. The next open takes the file for an old one and upgrades it.
        db().exec(QStringLiteral("DROP TABLE trigger_audit_logs; PRAGMA user_version = 65;"));
        db().execute(QStringLiteral("UPDATE settings SET sms_api_key = ?"), {key});
        // The version is acted on when the file is opened, so it must be closed first; db() on the
        // next line opens it and finds 66 after the upgrade.
        manager_->close();
        EXPECT_EQ(db().userVersion(), 66);
        DatabaseFileRecovery::waitForFileWork();
        const QString databasePath = manager_->getLegacyDatabasePath();
        for (const QString& copy :
             {DatabaseFileRecovery::upgradeBackupPath(databasePath), DatabaseFileRecovery::safeSnapshotPath(databasePath)}) {
            // Later tests check that the key is gone from these copies, which proves something
            // only if it was there before. EXPECT is used because a fatal ASSERT cannot return
            // from a function that has a result.
            EXPECT_TRUE(testing::readFile(copy).contains(key.toUtf8())) << copy.toStdString();
        }
        return databasePath;
    }

    // Picks values that differ from the defaults, such as port 9101 against 9100 and width 58
    // against 80, so a column that is not written shows up. The set also covers Turkish letters,
    // an emptied optional, a timestamp and JSON inside a string. Fields not named here keep what
    // `base` holds.
    static Settings customised(const Settings& base) {
        return base.copyWith([](Settings& s) {
            s.businessName = QStringLiteral("Çınar Fındık Ticaret");
            s.businessPhone = QStringLiteral("0462 123 45 67");
            s.businessAddress = QStringLiteral("Giresun Cd. No:5, Trabzon");
            s.businessTaxId = QStringLiteral("1234567890");
            s.businessEmail.reset();
            s.printerIp = QStringLiteral("192.168.1.50");
            s.printerPort = 9101;
            s.paperWidth = 58;
            s.printQRCode = false;
            // 250.75 is exact in binary (250 + 3/4), so comparing whole records for equality is
            // not upset by rounding.
            s.smsAutoDebtReminderMinAmount = 250.75;
            s.autoDebtReminderLastRun = Timestamp::fromUtc(2026, 2, 28, 7, 0, 0);
            s.vatCategories = QStringLiteral(R"([{"name":"Gıda","rate":1}])");
            s.labelOrderFontSize = QStringLiteral("Büyük");
            s.smsMonthlyLimit = 500;
        });
    }
};

TEST_F(SettingsRepositoryTest, DefaultRowOfNewFile) {
    SqliteSettingsRepository repository(*gateway_, clock_);
    const Settings settings = repository.getSettings();
    EXPECT_EQ(settings.printerPort, 9100);
    EXPECT_EQ(settings.paperWidth, 80);
    EXPECT_EQ(settings.currency, QStringLiteral("₺"));
    EXPECT_EQ(settings.receiptFooterText, QStringLiteral("Bizi tercih ettiğiniz için teşekkür ederiz!"));
    EXPECT_EQ(settings.createdAt, Timestamp::fromMilliseconds(clock_.now().epochMilliseconds()));
    EXPECT_EQ(settings.updatedAt, std::nullopt);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM settings")), 1);
}

TEST_F(SettingsRepositoryTest, RoundTripOnV66FileSurvivesReopen) {
    SqliteSettingsRepository repository(*gateway_, clock_);
    const Settings wanted = customised(repository.getSettings());
    // One minute passes between reading and saving, so the new updatedAt cannot be confused with
    // createdAt.
    clock_.advanceMilliseconds(60'000);
    repository.updateSettings(wanted);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM settings")), 1);

    // A fresh manager on the same file: nothing comes from memory.
    gateway_.reset();
    manager_->close();
    DatabaseManagerOptions options;
    const QString root = path();
    // `root` is copied into the lambda, since the options keep the function and may call it later.
    options.applicationSupportFolder = [root] { return root; };
    options.inMemory = false;
    DatabaseManager reopened(options);
    EventPublisher events;
    DbGatewayImpl gateway(reopened, events);
    const Settings stored = SqliteSettingsRepository(gateway, clock_).getSettings();
    EXPECT_EQ(stored.updatedAt, clock_.now());
    // The repository sets updatedAt itself, and `wanted` was read from a row never updated. The
    // stamp is therefore checked on its own above and emptied here before the full comparison.
    EXPECT_EQ(stored.copyWith([](Settings& s) { s.updatedAt.reset(); }), wanted);
}

TEST_F(SettingsRepositoryTest, EmptyTableGivesDefaultsThenInsertsOneRow) {
    db().exec(QStringLiteral("DELETE FROM settings"));
    SqliteSettingsRepository repository(*gateway_, clock_);
    const Settings defaults = repository.getSettings();
    EXPECT_EQ(defaults.businessName, QStringLiteral("Korvala OS"));
    // Reading an empty table hands out defaults without storing them; only a save may create the
    // row.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM settings")), 0);

    const Settings wanted = customised(defaults);
    repository.updateSettings(wanted);
    // The first save finds no row and inserts one; the second must find that row and update it, so
    // the count goes from 0 to 1 and stays there.
    repository.updateSettings(wanted);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM settings")), 1);
    EXPECT_EQ(repository.getSettings().businessName, wanted.businessName);
}

TEST_F(SettingsRepositoryTest, UpdateWritesOnlyTheFirstRow) {
    // With a second row present, an UPDATE that did not pick its row would overwrite both, and
    // 'ikinci' would be gone.
    db().exec(QStringLiteral("INSERT INTO settings (business_name, business_phone, business_address, created_at) "
                             "VALUES ('ikinci', '', '', '2026-01-01T00:00:00.000')"));
    SqliteSettingsRepository repository(*gateway_, clock_);
    repository.updateSettings(customised(repository.getSettings()));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM settings WHERE business_name = 'ikinci'")), 1);
    EXPECT_EQ(repository.getSettings().businessName, QStringLiteral("Çınar Fındık Ticaret"));
}

TEST_F(SettingsRepositoryTest, UnreadableRowFailsInsteadOfGivingDefaults) {
    db().exec(QStringLiteral("UPDATE settings SET created_at = 'dün'"));
    SqliteSettingsRepository repository(*gateway_, clock_);
    // Defaults returned here would look like a normal read, and the next save would then write
    // them over the user's real row.
    EXPECT_THROW(repository.getSettings(), ArgumentError);
}

TEST_F(SettingsRepositoryTest, ClearSmsKeyMovesIntoSecureStorage) {
    SharedPreferences prefs(file(QStringLiteral("shared_preferences.json")));
    KeyFileSecretKeySource keys(file(QStringLiteral("secure_storage.key")));
    SecureTokenStorage secrets(prefs, keys);
    db().exec(QStringLiteral("UPDATE settings SET sms_api_key = 'sk-live-42'"));

    SqliteSettingsRepository repository(*gateway_, clock_, &secrets);
    // The result is ignored on purpose: the read itself makes the move.
    repository.getSettings();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM settings WHERE sms_api_key IS NOT NULL")), 0);
    EXPECT_EQ(secrets.readSecretSync(QStringLiteral("sms_api_key")), QStringLiteral("sk-live-42"));
    // Saving a record that was just read must not carry the key back into the column.
    repository.updateSettings(repository.getSettings());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM settings WHERE sms_api_key IS NOT NULL")), 0);
}

// Every file under the application's folder: recursive, hidden ones included.
QStringList filesUnder(const QString& root) {
    QStringList files;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) files << it.next();
    return files;
}

// An old file holding the SMS key in clear is upgraded (its backup and the snapshot then hold
// the key too); once the key has moved into the secure storage, no file holds it in any
// encoding, and every file is the user's alone.
TEST_F(SettingsRepositoryTest, MovedSmsKeyLeavesNoCopyAnywhereAndFilesAreTheUsersOnly) {
    const QString key = QStringLiteral("sk-live-4242-gizli-anahtar");
    const QString databasePath = upgradeOldFileHoldingSmsKey(key);

    SharedPreferences prefs(file(QStringLiteral("shared_preferences.json")));
    KeyFileSecretKeySource keys(file(QStringLiteral("secure_storage.key")));
    SecureTokenStorage secrets(prefs, keys);
    // The callback runs within getSettings(), on the same connection, so scrubbing is over when
    // that call returns. It captures by reference, which holds because the repository does not
    // outlive this test's locals.
    SqliteSettingsRepository repository(*gateway_, clock_, &secrets,
                                        [&] { EXPECT_TRUE(LegacySecretScrub::clearSmsApiKey(db(), databasePath)); });
    repository.getSettings();
    // The key must have arrived before its absence elsewhere means anything; otherwise a lost key
    // would pass as a moved one.
    ASSERT_EQ(secrets.readSecretSync(QStringLiteral("sms_api_key")), key);

    // utf16() gives the text in the host's byte order, so this is the little-endian form on a
    // little-endian machine. The 26 characters of the key make 52 bytes.
    const QByteArray utf16le(reinterpret_cast<const char*>(key.utf16()), key.size() * 2);
    QByteArray utf16be = utf16le;
    // Swapping each pair gives the other byte order: `s` goes from 73 00 to 00 73. SQLite
    // databases can hold text in either order.
    for (qsizetype i = 0; i + 1 < utf16be.size(); i += 2) std::swap(utf16be[i], utf16be[i + 1]);
    // The 26 bytes are eight groups of three and two left over, so padded base64 would end in one
    // `=`. Leaving it off finds both the padded and the unpadded form.
    const QList<QByteArray> forms = {key.toUtf8(), utf16le, utf16be, key.toUtf8().toBase64(QByteArray::OmitTrailingEquals)};
    const QStringList files = filesUnder(path());
    // The database, its upgrade backup, the safe snapshot, the preferences and the key file make
    // five. Without this floor, an empty listing would pass the loop below without checking
    // anything.
    ASSERT_GE(files.size(), 5);
    for (const QString& name : files) {
        SCOPED_TRACE(name.toStdString());
        const QByteArray bytes = testing::readFile(name);
        for (const QByteArray& form : forms) EXPECT_FALSE(bytes.contains(form));
        // Octal 0600 is read and write for the owner and nothing for others. Folders are expected
        // to have 0700, because the owner also needs the execute bit to enter them.
        EXPECT_EQ(testing::fileMode(name), 0600);
    }
    QDirIterator folders(path(), QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (folders.hasNext()) {
        const QString folder = folders.next();
        EXPECT_EQ(testing::fileMode(folder), 0700) << folder.toStdString();
    }
}

// The move on a file whose snapshot its open has just refreshed: after the file is closed and
// opened again, neither it nor any copy beside it holds the key, current file or upgraded one.
TEST_F(SettingsRepositoryTest, AMovedSmsKeyStaysOutOfTheCopiesAfterTheFileIsOpenedAgain) {
    // As at the start: the check and the snapshot after each open run on a worker.
    manager_->setChecksAfterOpen(true);
    // Both rounds run on the same files, the current form first. The second round then turns that
    // same file back to version 65.
    for (const bool isUpgraded : {false, true}) {
        SCOPED_TRACE(isUpgraded ? "upgraded file" : "current file");
        // Each round has its own key, `sk-live-66-...` and then `sk-live-65-...`, so a leftover
        // from one is not taken for the other's.
        const QString key = QStringLiteral("sk-live-%1-yeniden-acilan").arg(isUpgraded ? 65 : 66);
        const QString databasePath = manager_->getLegacyDatabasePath();
        if (isUpgraded) {
            upgradeOldFileHoldingSmsKey(key);
        } else {
            db().execute(QStringLiteral("UPDATE settings SET sms_api_key = ?"), {key});
            manager_->close();
            // This open refreshes the safe snapshot while the row still holds the key, which gives
            // the scrubbing a tainted copy to deal with.
            db();
            DatabaseFileRecovery::waitForFileWork();
            ASSERT_TRUE(testing::readFile(DatabaseFileRecovery::safeSnapshotPath(databasePath)).contains(key.toUtf8()));
        }
        SharedPreferences prefs(file(QStringLiteral("shared_preferences.json")));
        KeyFileSecretKeySource keys(file(QStringLiteral("secure_storage.key")));
        SecureTokenStorage secrets(prefs, keys);
        // The first round left its key in the same preferences file. Removing it lets the ASSERT
        // below show that this round's key was moved.
        secrets.deleteToken(QStringLiteral("sms_api_key"));
        LegacySecretScrubber scrubber([databasePath] { return databasePath; });
        // request() only asks for the work, which may still be going on when getSettings()
        // returns; settled() is awaited further down. The scrubber is declared before the
        // repository because the callback refers to it.
        SqliteSettingsRepository repository(*gateway_, clock_, &secrets, [&] { scrubber.request(); });
        repository.getSettings();
        ASSERT_EQ(secrets.readSecretSync(QStringLiteral("sms_api_key")), key);
        // The file is closed and opened straight after the request, before the scrubber has
        // settled, so the scrubbing has to cope with the checks and the snapshot of a new open.
        manager_->close();
        db();
        QCoro::waitFor(scrubber.settled());
        // One more open after the scrubber is done would copy any key still in the live file into
        // a new snapshot. The final close and wait make sure no file is being written while it is
        // read.
        manager_->close();
        db();
        manager_->close();
        DatabaseFileRecovery::waitForFileWork();
        for (const QString& name : filesUnder(path())) {
            EXPECT_FALSE(testing::readFile(name).contains(key.toUtf8())) << name.toStdString();
        }
        // Opens the file closed above again, so the next round and the teardown start with a live
        // connection.
        db();
    }
}

// Inside a transaction the live file cannot be rebuilt; the copies still lose the key.
TEST_F(SettingsRepositoryTest, InsideATransactionOnlyTheCopiesAreCleared) {
    const QString key = QStringLiteral("sk-live-77-in-tx");
    const QString databasePath = upgradeOldFileHoldingSmsKey(key);
    {
        SqliteTransaction transaction(db());
        // False reports that the work is incomplete: the copies are cleaned, but the live file
        // still needs a pass outside a transaction.
        EXPECT_FALSE(LegacySecretScrub::clearSmsApiKey(db(), databasePath));
        transaction.commit();
    }
    for (const QString& copy :
         {DatabaseFileRecovery::upgradeBackupPath(databasePath), DatabaseFileRecovery::safeSnapshotPath(databasePath)}) {
        EXPECT_FALSE(testing::readFile(copy).contains(key.toUtf8())) << copy.toStdString();
        // The -wal file beside a copy can hold pages not yet written into the copy, so it is
        // searched too. The && keeps a missing one from being read.
        EXPECT_FALSE(QFileInfo::exists(copy + QStringLiteral("-wal")) &&
                     testing::readFile(copy + QStringLiteral("-wal")).contains(key.toUtf8()));
    }
    // The row keeps its key, in line with the false result above.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM settings WHERE sms_api_key IS NOT NULL")), 1);
}

// The worker's pass with its own connections: a move whose row update the caller's transaction
// rolled back still ends with the row empty, and a cut-over copy that no longer matches its
// manifest is left exactly as it was.
TEST_F(SettingsRepositoryTest, WorkerPassClearsARolledBackMoveAndLeavesAnUnprovenCopyAlone) {
    const QString key = QStringLiteral("sk-live-5150-geri-alinan");
    const QString databasePath = upgradeOldFileHoldingSmsKey(key);
    const QString cutover = QFileInfo(databasePath).absoluteDir().filePath(QStringLiteral("core_cutover"));
    ASSERT_TRUE(QDir().mkpath(cutover));
    const QString unproven = QDir(cutover).filePath(QStringLiteral("legacy_1.db"));
    // The copy is taken while the row still holds the key, so this file contains it as well, and a
    // manifest is written beside it.
    SqliteSnapshot::create(db(), unproven);
    // Only the manifest is altered; the database copy stays intact. The two no longer agree, so
    // the copy cannot be proven to be what the manifest describes.
    ASSERT_TRUE(testing::writeFile(SqliteSnapshot::manifestPath(unproven),
                                   testing::readFile(SqliteSnapshot::manifestPath(unproven)).replace("sha256", "sha-256")));
    // Kept for a byte-for-byte comparison at the end: the pass must not touch this copy, although
    // it holds the key.
    const QByteArray unprovenBytes = testing::readFile(unproven);

    SharedPreferences prefs(file(QStringLiteral("shared_preferences.json")));
    KeyFileSecretKeySource keys(file(QStringLiteral("secure_storage.key")));
    SecureTokenStorage secrets(prefs, keys);
    int moves = 0;
    // The callback only counts, so nothing is scrubbed here and the worker's pass below is the one
    // thing that can clean the files.
    SqliteSettingsRepository repository(*gateway_, clock_, &secrets, [&] { ++moves; });
    // The exception rolls back the emptied row, but the secure storage lies outside the database
    // and keeps the key. This leaves the state the test needs: the key already moved and still in
    // clear in the row.
    EXPECT_THROW(gateway_->transaction([&] {
        repository.getSettings();
        throw StateError(QStringLiteral("caller_failed"));
    }),
                 StateError);
    ASSERT_EQ(moves, 1);
    ASSERT_EQ(secrets.readSecretSync(QStringLiteral("sms_api_key")), key);
    ASSERT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM settings WHERE sms_api_key IS NOT NULL")), 1);

    // The path is captured by value, so the worker shares neither the fixture's connection nor any
    // local of this test.
    std::function<bool()> pass = [databasePath] { return LegacySecretScrub::clearSmsApiKeyInFiles(databasePath); };
    EXPECT_TRUE(QCoro::waitFor(runOnWorkerThread<bool>(std::move(pass))));
    // Counted through the fixture's own connection, which must see the change the worker committed
    // through another one.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM settings WHERE sms_api_key IS NOT NULL")), 0);
    for (const QString& name : {databasePath, DatabaseFileRecovery::upgradeBackupPath(databasePath),
                                DatabaseFileRecovery::safeSnapshotPath(databasePath)}) {
        EXPECT_FALSE(testing::readFile(name).contains(key.toUtf8())) << name.toStdString();
    }
    EXPECT_EQ(testing::readFile(unproven), unprovenBytes);
}

TEST_F(SettingsRepositoryTest, RoundTripThroughCoreFile) {
    // The cut-over carries the record as the JSON of the core "business_settings" key.
    SqliteSettingsRepository repository(*gateway_, clock_);
    const Settings wanted = customised(repository.getSettings());
    repository.updateSettings(wanted);
    // Read back after the save so that the record also carries the updatedAt set by the
    // repository; `wanted` lacks it.
    const Settings legacy = repository.getSettings();

    const QString corePath = file(QStringLiteral("korvala_core_v2.db"));
    {
        auto core = CoreAppDatabase::open(corePath);
        // OR REPLACE lets the statement work whether or not the new core file already has a row
        // for this key.
        core->targetDb()->execute(
            QStringLiteral("INSERT OR REPLACE INTO app_settings (key, value, updated_at) VALUES ('business_settings', ?, ?)"),
            {dumpJson(legacy.toMap()), clock_.now().epochMilliseconds()});
        // Closing and opening again makes the JSON come from the file and not from the first
        // connection.
        core->close();
    }
    auto core = CoreAppDatabase::open(corePath);
    const auto text = core->targetDb()->queryText(QStringLiteral("SELECT value FROM app_settings WHERE key = 'business_settings'"));
    ASSERT_TRUE(text);
    // Compares the whole record, so a field that toMap() or fromMap() drops fails here unless its
    // default happens to be the same.
    EXPECT_EQ(Settings::fromMap(parseJson(*text), clock_), legacy);
    core->close();
}

class BusinessProfileRepositoryTest : public testing::AccountsDbTest {};

TEST_F(BusinessProfileRepositoryTest, InsertThenUpdateKeepsOneRow) {
    SqliteBusinessProfileRepository repository(*gateway_, clock_);
    EXPECT_EQ(repository.getProfile(), std::nullopt);

    BusinessProfile profile;
    profile.name = QStringLiteral("Çınar Fındık");
    profile.ownerName = QStringLiteral("Ayşe Çınar");
    profile.phone = QStringLiteral("05551234567");
    profile.taxNumber = QStringLiteral("1234567890");
    profile.taxIncluded = false;
    profile.createdAt = clock_.now();
    repository.saveProfile(profile);

    auto stored = repository.getProfile();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->name, profile.name);
    EXPECT_EQ(stored->taxNumber, profile.taxNumber);
    EXPECT_FALSE(stored->taxIncluded);
    // An insert leaves updatedAt empty; only a later save sets it, which the second half of the
    // test checks.
    EXPECT_EQ(stored->updatedAt, std::nullopt);

    clock_.advanceMilliseconds(5000);
    BusinessProfile changed = *stored;
    changed.id = 999;  // a stale id still updates the one row
    // An emptied optional must be written as empty. Skipping it in the update would leave the old
    // tax number in place.
    changed.taxNumber.reset();
    changed.city = QStringLiteral("Giresun");
    repository.saveProfile(changed);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM business_profile")), 1);
    stored = repository.getProfile();
    EXPECT_EQ(stored->taxNumber, std::nullopt);
    EXPECT_EQ(stored->city, QStringLiteral("Giresun"));
    EXPECT_EQ(stored->updatedAt, clock_.now());
    EXPECT_EQ(stored->createdAt, profile.createdAt);
}

class UserRepositoryTest : public testing::AccountsDbTest {
protected:
    // Builds the smallest user the tests need, with the manager role. User name, business code and
    // hashes are not set here; they go in through the other arguments of insertUser.
    static AuthUser user(const QString& id, const QString& name, const QString& email) {
        AuthUser u;
        u.id = id;
        u.name = name;
        u.email = email;
        u.role = UserRole::manager;
        return u;
    }
    PasswordHashService hashes_{1000};
};

TEST_F(UserRepositoryTest, InsertFindVerifyAndList) {
    SqliteUserRepository repository(*gateway_, clock_);
    AuthUser ayse = user(QStringLiteral("u-1"), QStringLiteral("Ayşe"), QStringLiteral("Ayse@Example.com"));
    ayse.permissions = {QStringLiteral("sales:view"), QStringLiteral("orders:create")};
    // The user name is stored trimmed: ` ayse ` reads back as `ayse` below, and a lookup with two
    // leading spaces finds it too.
    repository.insertUser(ayse, hashes_.hashPassword(QStringLiteral("gizli-parola")),
                          {.username = QStringLiteral(" ayse "), .businessCode = QStringLiteral("B1"), .pinHash = {}});
    repository.insertUser(user(QStringLiteral("u-2"), QStringLiteral("Ali"), QStringLiteral("ali@example.com")), {});

    EXPECT_EQ(repository.count(), 2);
    const auto all = repository.findAll();
    ASSERT_EQ(all.size(), 2u);
    // Ali was inserted second but comes first, so the list follows the name and not the order of
    // insertion.
    EXPECT_EQ(all[0].name, QStringLiteral("Ali"));

    const auto byName = repository.findByUsername(QStringLiteral("  ayse"));
    ASSERT_TRUE(byName);
    EXPECT_EQ(byName->id, QStringLiteral("u-1"));
    EXPECT_EQ(byName->username, QStringLiteral("ayse"));
    EXPECT_EQ(byName->businessCode, QStringLiteral("B1"));
    EXPECT_EQ(byName->role, UserRole::manager);
    EXPECT_EQ(byName->permissions, ayse.permissions);
    // The lookup also accepts an e-mail and ignores its case: the address was stored with a
    // capital A and E.
    EXPECT_EQ(repository.findByUsername(QStringLiteral("ayse@example.com"))->id, QStringLiteral("u-1"));
    EXPECT_EQ(repository.findByUsername(QStringLiteral("Ayşe")), std::nullopt);  // a display name signs nobody in

    const auto hash = repository.getPasswordHash(QStringLiteral("u-1"));
    ASSERT_TRUE(hash);
    EXPECT_TRUE(hashes_.verifyPassword(QStringLiteral("gizli-parola"), *hash).isValid);
    EXPECT_FALSE(hashes_.verifyPassword(QStringLiteral("yanlış"), *hash).isValid);
}

TEST_F(UserRepositoryTest, DuplicatesAndClearPasswordsAreRefused) {
    SqliteUserRepository repository(*gateway_, clock_);
    repository.insertUser(user(QStringLiteral("u-1"), QStringLiteral("Ayşe"), QStringLiteral("ayse@example.com")), {},
                          {.username = QStringLiteral("ayse"), .businessCode = QStringLiteral("B1"), .pinHash = {}});
    struct Case {
        const char* name;
        AuthUser user;
        QString hash;
        NewUserFields fields;
        QString message;
    };
    // Each case clashes in a single point and is otherwise acceptable, so the expected message
    // shows which rule refused it. The second uses business B2 against B1: user names are unique
    // across businesses, not within one. The third passes readable text where a hash belongs.
    const std::vector<Case> cases = {
        {"same e-mail in other case", user(QStringLiteral("u-2"), QStringLiteral("B"), QStringLiteral("AYSE@example.com")), {},
         {}, QStringLiteral("Bu e-posta adresi başka bir kullanıcıda kullanılıyor.")},
        {"same user name, other business", user(QStringLiteral("u-3"), QStringLiteral("C"), QStringLiteral("c@example.com")),
         {}, {.username = QStringLiteral("ayse"), .businessCode = QStringLiteral("B2"), .pinHash = {}},
         QStringLiteral("Bu kullanıcı adı başka bir kullanıcıda kullanılıyor.")},
        {"clear password as hash", user(QStringLiteral("u-4"), QStringLiteral("D"), QStringLiteral("d@example.com")),
         QStringLiteral("parola123"), {}, QStringLiteral("Şifre özeti geçersiz: açık şifre saklanamaz.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            repository.insertUser(c.user, c.hash, c.fields);
            // ADD_FAILURE() records the failure and goes on, so the remaining cases still run.
            ADD_FAILURE() << "expected a refusal";
        } catch (const ArgumentError& error) {
            EXPECT_EQ(error.message(), c.message);
        }
    }
    // Only the first user is left, so a refused insert leaves no row behind.
    EXPECT_EQ(repository.count(), 1);
}

TEST_F(UserRepositoryTest, UsersWithoutAnEmailEachKeepAnAddressThatNeverSignsIn) {
    SqliteUserRepository repository(*gateway_, clock_);
    // Two users are needed to show that missing e-mails do not collide, as one shared placeholder
    // in a unique column would.
    for (const char* id : {"p-1", "p-2"}) repository.insertUser(user(QString::fromLatin1(id), QStringLiteral("Portal"), QString()), {});
    EXPECT_EQ(repository.count(), 2);
    for (const AuthUser& stored : repository.findAll()) EXPECT_EQ(stored.email, QString());
    // The column gets an address built from the id, here p-2 and `@portal.invalid`, while
    // findAll() above shows it as empty. The name `.invalid` is reserved, so no real mailbox can
    // have it.
    EXPECT_EQ(db().queryText(QStringLiteral("SELECT email FROM users WHERE id = 'p-2'")), "p-2@portal.invalid");
    EXPECT_EQ(repository.findByUsername(QStringLiteral("p-1@portal.invalid")), std::nullopt);
    // An empty name must not match the users whose user name or e-mail is missing.
    EXPECT_EQ(repository.findByUsername(QString()), std::nullopt);

    // An update that leaves the e-mail empty keeps the reserved address; a real one replaces it.
    AuthUser renamed = user(QStringLiteral("p-1"), QStringLiteral("Yeni"), QString());
    repository.updateUserFields(renamed);
    renamed.email = QStringLiteral("p1@example.com");
    repository.updateUserFields(renamed);
    EXPECT_EQ(repository.findByUsername(QStringLiteral("p1@example.com"))->id, "p-1");
}

TEST_F(UserRepositoryTest, UpdateFieldsDeactivateAndDelete) {
    SqliteUserRepository repository(*gateway_, clock_);
    repository.insertUser(user(QStringLiteral("u-1"), QStringLiteral("Ayşe"), QStringLiteral("ayse@example.com")), {},
                          {.username = QStringLiteral("ayse"), .businessCode = {}, .pinHash = {}});
    repository.insertUser(user(QStringLiteral("u-2"), QStringLiteral("Ali"), QStringLiteral("ali@example.com")), {});

    AuthUser changed = *repository.findByUsername(QStringLiteral("ayse"));
    changed.name = QStringLiteral("Ayşe Çınar");
    changed.role = UserRole::cashier;
    const QString pin = hashes_.hashPin(QStringLiteral("1234"));
    // A field given as {} is left alone: the user is still found as `ayse` just below, although
    // .username is {} here.
    repository.updateUserFields(changed, {.businessCode = QStringLiteral("B9"), .isActive = {}, .passwordHash = {},
                                          .pinHash = pin, .username = {}});
    auto stored = repository.findByUsername(QStringLiteral("ayse"));
    EXPECT_EQ(stored->name, QStringLiteral("Ayşe Çınar"));
    EXPECT_EQ(stored->role, UserRole::cashier);
    EXPECT_EQ(stored->businessCode, QStringLiteral("B9"));
    EXPECT_EQ(stored->pinHash, pin);

    // Two users without a user name do not collide in the unique index.
    repository.updateUserFields(changed, {.businessCode = {}, .isActive = {}, .passwordHash = {}, .pinHash = {},
                                          .username = QString()});
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM users WHERE username IS NULL")), 2);

    // Ali sorts first by name, so front() is u-2. Giving him u-1's address in other case must be
    // refused on update just as on insert.
    AuthUser ali = repository.findAll().front();
    ali.email = QStringLiteral("AYSE@example.com");
    EXPECT_THROW(repository.updateUserFields(ali), ArgumentError);

    // The user name is restored in the same call that deactivates the user, so the failed lookup
    // below is due to isActive and not to a missing name. findAll() still lists both.
    repository.updateUserFields(changed, {.businessCode = {}, .isActive = false, .passwordHash = {}, .pinHash = {},
                                          .username = QStringLiteral("ayse")});
    EXPECT_EQ(repository.findByUsername(QStringLiteral("ayse")), std::nullopt);
    EXPECT_EQ(repository.findAll().size(), 2u);

    repository.updateLastLogin(QStringLiteral("u-2"));
    // The column holds the clock's time as local ISO text, so the raw value is compared with
    // toLocalIso().
    EXPECT_EQ(db().queryText(QStringLiteral("SELECT last_login FROM users WHERE id = 'u-2'")), clock_.now().toLocalIso());
    EXPECT_EQ(repository.remove(QStringLiteral("u-1")), 1);
    // remove() returns the number of rows deleted, so removing the same id again gives 0 and is
    // not an error.
    EXPECT_EQ(repository.remove(QStringLiteral("u-1")), 0);
    EXPECT_EQ(repository.count(), 1);
}

}  // namespace
}  // namespace korvala
