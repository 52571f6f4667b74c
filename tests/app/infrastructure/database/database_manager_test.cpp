/*
 * Drives DatabaseManager through whole starts on a real file and checks what lies on disk
 * afterwards. An open may create, upgrade, repair, refuse or replace the file, and it leaves up to
 * three kinds of copies beside it: an upgrade backup, a snapshot and quarantined files. The tests
 * prepare a state, close, alter the bytes or copies, and call db() again, since the next db()
 * after a close runs all open steps anew. Copies are taken from closed files so that the main file
 * holds everything without its log. The last tests cover the checks and copies that run on after
 * an open.
 */
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QTemporaryDir>
#include <mutex>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "infrastructure/database/database_exceptions.h"
#include "infrastructure/database/database_file_recovery.h"
#include "infrastructure/database/database_storage_support.h"
#include "legacy_db_fixture.h"
#include "platform/sqlite.h"

namespace korvala::testing {
namespace {

// SQLite keeps user_version big-endian at header offsets 60 to 63, so 66 (0x42) is stored as 00 00
// 00 42. The array needs at least 64 bytes; it is taken by value, which leaves the caller's bytes
// alone.
QByteArray headerWithVersion(QByteArray bytes, std::uint32_t version) {
    bytes[60] = static_cast<char>((version >> 24) & 0xff);
    bytes[61] = static_cast<char>((version >> 16) & 0xff);
    bytes[62] = static_cast<char>((version >> 8) & 0xff);
    bytes[63] = static_cast<char>(version & 0xff);
    return bytes;
}

class DatabaseManagerTest : public LegacyDbTest {
protected:
    QString backupPath() const { return DatabaseFileRecovery::upgradeBackupPath(dbPath()); }
    QString snapshotPath() const { return DatabaseFileRecovery::safeSnapshotPath(dbPath()); }
    // The copies themselves, without the logs moved aside with them.
    QStringList quarantined() const {
        // Sorted by name, and the stamps have equal length, so first() is the oldest copy and
        // last() the newest.
        QStringList copies = QDir(QFileInfo(dbPath()).absolutePath())
                                 .entryList({QStringLiteral("korvala_pos.db.corrupted_*")}, QDir::Files, QDir::Name);
        copies.removeIf([](const QString& name) { return name.endsWith(QLatin1String("-wal")) || name.endsWith(QLatin1String("-shm")); });
        return copies;
    }
    // A good file left on disk by an earlier start, optionally with one unsynced sale.
    void prepareExistingFile(const QString& saleId = {}) {
        // This is the first start, which writes no snapshot. Tests that need one call db() again
        // afterwards.
        db();
        if (!saleId.isEmpty()) {
            db().execute(QStringLiteral("INSERT INTO sales (id, total_amount, created_at, updated_at) VALUES (?, 5, 't', 't')"),
                         {saleId});
        }
        manager_->close();
    }
    // Only the schema exception is accepted; another type leaves this helper and fails the test.
    void expectRefused(const QString& messagePart) {
        try {
            db();
            ADD_FAILURE() << "open went through";
        } catch (const IncompatibleDatabaseSchemaException& error) {
            EXPECT_TRUE(error.message().contains(messagePart)) << error.what();
        }
    }
};

TEST_F(DatabaseManagerTest, NewInstallationCreatesTheFileAndSnapshotsFromTheSecondStart) {
    // Not even the folder exists yet, so the open has to create it too.
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(dbPath()).absolutePath()));
    EXPECT_EQ(db().userVersion(), 66);
    EXPECT_EQ(DatabaseStorageSupport::fullIntegrityCheck(db()), QStringLiteral("ok"));
    EXPECT_TRUE(QFileInfo::exists(dbPath()));
    EXPECT_FALSE(QFileInfo::exists(backupPath()));
    EXPECT_FALSE(QFileInfo::exists(snapshotPath()));
    manager_->close();
    // The second start is the first to find an existing file, and so the first with something to
    // copy.
    db();
    EXPECT_TRUE(QFileInfo::exists(snapshotPath()));
    EXPECT_EQ(DatabaseStorageSupport::readDatabaseUserVersion(snapshotPath()), 66u);
}

TEST_F(DatabaseManagerTest, HandsOutOneConnectionAndFollowsCloseAndReset) {
    SqliteConnection& first = db();
    EXPECT_EQ(&db(), &first);
    EXPECT_FALSE(manager_->isClosed());
    manager_->close();
    EXPECT_TRUE(manager_->isClosed());
    // Read after the close, so close() ends the connection but must leave the object itself alive
    // for those who hold a reference.
    EXPECT_FALSE(first.isOpen());
    SqliteConnection& second = db();
    EXPECT_FALSE(manager_->isClosed());
    // Unlike close(), reset() makes the manager forget the connection without marking itself
    // closed.
    manager_->reset();
    EXPECT_FALSE(manager_->isClosed());
    EXPECT_TRUE(second.isOpen());  // forgotten, not closed: borrowers keep a live handle
    EXPECT_NE(&db(), &second);
}

TEST_F(DatabaseManagerTest, RefusesNewerAndCoreFilesWithoutTouchingThem) {
    prepareExistingFile();
    const QByteArray original = readFile(dbPath());
    // 67 is one above the supported 66, the smallest version that must be refused.
    ASSERT_TRUE(writeFile(dbPath(), headerWithVersion(original, 67)));
    expectRefused(QStringLiteral("Bilinmeyen veya daha yüksek şema sürümü: 67 > 66. Güvensiz açılış veya şema geri "
                                 "alma engellendi (fail-closed)."));
    // Refusal comes before any backup or quarantine: the bytes are the same and no copy appears.
    EXPECT_EQ(readFile(dbPath()), headerWithVersion(original, 67));
    EXPECT_FALSE(QFileInfo::exists(backupPath()));
    EXPECT_TRUE(quarantined().isEmpty());

    // Read as a signed number this would be -1 and pass for an old file; it has to be compared
    // unsigned.
    ASSERT_TRUE(writeFile(dbPath(), headerWithVersion(original, 0xFFFFFFFFu)));
    EXPECT_EQ(DatabaseStorageSupport::readDatabaseUserVersion(dbPath()), 0xFFFFFFFFu);
    expectRefused(QStringLiteral("4294967295 > 66"));

    QFile::remove(dbPath());
    {
        // The inner scope closes the connection, so the tables and version are in the main file
        // before it is probed.
        SqliteConnection core(dbPath());
        core.exec(QStringLiteral("CREATE TABLE ledger_entries (id TEXT); CREATE TABLE filler (x BLOB);"
                                 "INSERT INTO filler VALUES (zeroblob(2000)); PRAGMA user_version = 3;"));
    }
    EXPECT_TRUE(DatabaseStorageSupport::isCoreNextDatabase(dbPath()));
    expectRefused(QStringLiteral("Şema sınırı ihlali: \"%1\" dosyasının Vudu Divu şemasına ait olduğu").arg(dbPath()));
    {
        SqliteConnection core(dbPath());
        // Same tables, but version 11 instead of 3: the table alone does not make it a core
        // database.
        core.exec(QStringLiteral("PRAGMA user_version = 11"));
    }
    EXPECT_FALSE(DatabaseStorageSupport::isCoreNextDatabase(dbPath()));
}

TEST_F(DatabaseManagerTest, HeaderProbes) {
    // 100 bytes is the length of the SQLite header; the probes must manage with that and no pages
    // behind it.
    QByteArray hundred(100, '\0');
    // The length is given because the closing zero byte belongs to the 16-byte signature.
    hundred.replace(0, 16, QByteArray("SQLite format 3\0", 16));
    hundred = headerWithVersion(hundred, 0x42);
    const QString probe = file(QStringLiteral("probe.db"));
    ASSERT_TRUE(writeFile(probe, hundred));
    EXPECT_TRUE(DatabaseStorageSupport::isDatabaseFile(probe));
    EXPECT_EQ(DatabaseStorageSupport::readDatabaseUserVersion(probe), 66u);
    // One byte short: offset 63 is cut off, and the version reads as 0 instead of being put
    // together from three bytes.
    ASSERT_TRUE(writeFile(probe, hundred.left(63)));
    EXPECT_EQ(DatabaseStorageSupport::readDatabaseUserVersion(probe), 0u);
    ASSERT_TRUE(writeFile(probe, QByteArray("SQLite fo")));
    EXPECT_FALSE(DatabaseStorageSupport::isDatabaseFile(probe));
    EXPECT_FALSE(DatabaseStorageSupport::isDatabaseFile(file(QStringLiteral("missing.db"))));
    // A file with neither signature nor full header page must give a plain no, not an exception.
    ASSERT_TRUE(writeFile(probe, QByteArray(511, 'x')));
    EXPECT_FALSE(DatabaseStorageSupport::isCoreNextDatabase(probe));
}

// There is neither backup nor snapshot here, so the open can only set the file aside and begin an
// empty database.
TEST_F(DatabaseManagerTest, NonSqliteFileIsQuarantinedAndReplacedByANewDatabase) {
    ASSERT_TRUE(writeFile(dbPath(), QByteArray("encrypted bytes that are no database")));
    EXPECT_EQ(db().userVersion(), 66);
    EXPECT_EQ(db().queryInt64(QStringLiteral("SELECT COUNT(*) FROM sales")), 0);
    ASSERT_EQ(quarantined().size(), 1);
    EXPECT_EQ(readFile(QFileInfo(dbPath()).dir().filePath(quarantined().first())),
              QByteArray("encrypted bytes that are no database"));
}

TEST_F(DatabaseManagerTest, NonSqliteFileReplaysUnsyncedRowsOfTheUpgradeBackup) {
    prepareExistingFile();
    {
        // Written past the manager, so no further start happens and no snapshot arises; the
        // upgrade backup stays the only source of rows.
        SqliteConnection backup(dbPath());
        backup.exec(QStringLiteral(
            "INSERT INTO sales (id, total_amount, created_at, updated_at, is_synced) VALUES ('s1', 5, 't', 't', 0);"
            "INSERT INTO sales (id, total_amount, created_at, updated_at, is_synced) VALUES ('s2', 6, 't', 't', 0);"
            "INSERT INTO sales (id, total_amount, created_at, updated_at, is_synced) VALUES ('s3', 7, 't', 't', 1);"
            "INSERT INTO financial_transactions (id, type, amount, created_at, is_synced) VALUES ('f1', 'sale', 5, 't', 0);"));
    }
    ASSERT_TRUE(QFile::copy(dbPath(), backupPath()));
    ASSERT_TRUE(writeFile(dbPath(), QByteArray(4096, 'z')));
    auto& connection = db();
    // s3 is already synced and is not replayed, s1 and s2 come over still unsynced. The ordered
    // subquery fixes the order for group_concat.
    EXPECT_EQ(connection.queryText(QStringLiteral("SELECT group_concat(id || ':' || is_synced) FROM (SELECT * FROM sales ORDER BY id)")),
              QStringLiteral("s1:0,s2:0"));
    EXPECT_EQ(connection.queryInt64(QStringLiteral("SELECT COUNT(*) FROM financial_transactions")), 1);
    EXPECT_EQ(quarantined().size(), 1);
}

TEST_F(DatabaseManagerTest, NonSqliteFilePrefersTheNewerSafeSnapshotOverTheUpgradeBackup) {
    prepareExistingFile(QStringLiteral("old-sale"));
    ASSERT_TRUE(QFile::copy(dbPath(), backupPath()));
    // Marked as synced, so a replay of unsynced rows would drop it. Finding it at the end shows
    // that the whole snapshot was restored.
    db().execute(QStringLiteral("INSERT INTO sales (id, total_amount, created_at, updated_at, is_synced) VALUES ('new-sale', 9, 't', 't', 1)"));
    manager_->close();
    db();  // this start refreshes the snapshot with both sales
    manager_->close();
    ASSERT_TRUE(writeFile(dbPath(), QByteArray(4096, 'z')));
    EXPECT_EQ(db().queryText(QStringLiteral("SELECT group_concat(id) FROM (SELECT id FROM sales ORDER BY id)")),
              QStringLiteral("new-sale,old-sale"));
    EXPECT_EQ(quarantined().size(), 1);
}

TEST_F(DatabaseManagerTest, FailedOpenRestoresTheSafeSnapshotAndQuarantinesTheBrokenFile) {
    prepareExistingFile(QStringLiteral("kept"));
    db();  // writes the snapshot
    manager_->close();
    QByteArray bytes = readFile(dbPath());
    ASSERT_GT(bytes.size(), 4096);
    // The first 100 bytes stay valid, so the file still passes as SQLite and the failure comes
    // from the open itself. The replacement has the same length, which keeps the page layout.
    bytes.replace(100, 3000, QByteArray(3000, '\x7f'));  // the schema page
    ASSERT_TRUE(writeFile(dbPath(), bytes));
    EXPECT_EQ(db().queryInt64(QStringLiteral("SELECT COUNT(*) FROM sales WHERE id = 'kept'")), 1);
    ASSERT_EQ(quarantined().size(), 1);
    EXPECT_EQ(readFile(QFileInfo(dbPath()).dir().filePath(quarantined().first())), bytes);
}

TEST_F(DatabaseManagerTest, FailedOpenWithoutARecoverySourceReachesTheCallerAndMovesNothing) {
    // One start only, so there is no snapshot to fall back on, and without an upgrade no backup
    // either.
    prepareExistingFile();
    QByteArray bytes = readFile(dbPath());
    bytes.replace(100, 3000, QByteArray(3000, '\x7f'));
    ASSERT_TRUE(writeFile(dbPath(), bytes));
    EXPECT_ANY_THROW(db());
    EXPECT_TRUE(quarantined().isEmpty());
    EXPECT_EQ(readFile(dbPath()), bytes);
    // A failed open is not a close, and no half-opened connection is kept for the next caller.
    EXPECT_FALSE(manager_->isClosed());
    EXPECT_EQ(manager_->cachedConnection(), nullptr);
}

TEST_F(DatabaseManagerTest, UpgradeTakesABackupAndLeavesAFileThatTakesPostings) {
    // Sets the file back one version and removes a table, so the next open must run the upgrade.
    db().exec(QStringLiteral("DROP TABLE trigger_audit_logs; PRAGMA user_version = 65;"));
    manager_->close();
    EXPECT_EQ(db().userVersion(), 66);
    // The backup was taken before the upgrade and still says 65; the snapshot came after it and
    // says 66.
    EXPECT_EQ(DatabaseStorageSupport::readDatabaseUserVersion(backupPath()), 65u);
    EXPECT_EQ(DatabaseStorageSupport::readDatabaseUserVersion(snapshotPath()), 66u);
    db().exec(QStringLiteral("INSERT INTO customers (id, name, created_at, updated_at) VALUES ('c', 'C', 't', 't');"
                             "INSERT INTO financial_transactions (id, type, customer_id, amount, debt_amount, created_at) "
                             "VALUES ('f', 'sale', 'c', 10, 10, 't')"));
    // Only the posting was inserted, yet the balance went from 0 to -10, so the balance logic
    // works in the upgraded file.
    EXPECT_EQ(db().queryOne(QStringLiteral("SELECT balance FROM customers WHERE id = 'c'"))->realOr(QStringLiteral("balance"), 0), -10.0);
}

// Copies made since the last good open are never pruned; older ones go, oldest first, while
// more than two copies remain.
TEST_F(DatabaseManagerTest, PruningRemovesOnlyCopiesOlderThanTheLastGoodOpen) {
    // Stamps are milliseconds after a common base, for copies and good open alike. With copies 1
    // to 5 and a good open at 2, copies 1 and 2 go and three remain; the rest are newer and stay.
    // With 1, 2, 5 and a good open at 3, removing 1 leaves two, so 2 is spared.
    const struct {
        const char* name;
        std::vector<int> copies;
        std::optional<int> lastGoodOpen;
        std::vector<int> kept;
    } cases[] = {
        {"no good open on record", {1, 2, 3, 4}, std::nullopt, {1, 2, 3, 4}},
        {"all older: the two newest stay", {1, 2, 3, 4}, 9, {3, 4}},
        {"exactly two older", {1, 2}, 9, {1, 2}},
        {"all newer", {3, 4, 5, 6}, 2, {3, 4, 5, 6}},
        {"older pruned, newer kept", {1, 2, 3, 4, 5}, 2, {3, 4, 5}},
        {"one older kept to make two", {1, 5}, 3, {1, 5}},
        {"older beyond the two newest", {1, 2, 5}, 3, {2, 5}},
    };
    // Two padded digits complete a 13-digit stamp: 3 gives 1700000000003, matching the clock value
    // used for the good open.
    const auto name = [](int stamp) { return QStringLiteral("korvala_pos.db.corrupted_17000000000%1").arg(stamp, 2, 10, QLatin1Char('0')); };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        const QDir folder(QFileInfo(dbPath()).absolutePath());
        // Starts each case with an empty folder, so copies of the case before are not counted.
        QDir(folder).removeRecursively();
        QDir().mkpath(folder.path());
        for (const int stamp : item.copies) {
            ASSERT_TRUE(writeFile(folder.filePath(name(stamp)), "x"));
            // The log must share the fate of its copy: both stay or both go.
            ASSERT_TRUE(writeFile(folder.filePath(name(stamp) + QStringLiteral("-wal")), "w"));
        }
        if (item.lastGoodOpen) {
            ManualClock clock(Timestamp::fromMilliseconds(1'700'000'000'000 + *item.lastGoodOpen));
            DatabaseFileRecovery::recordSuccessfulOpen(dbPath(), clock);
        }
        DatabaseFileRecovery::pruneCorruptedSnapshots(dbPath());
        QStringList expected;
        for (const int stamp : item.kept) expected << name(stamp) << name(stamp) + QStringLiteral("-wal");
        // Name order puts each copy directly before its -wal file, the order in which the expected
        // list is built.
        EXPECT_EQ(folder.entryList({QStringLiteral("korvala_pos.db.corrupted_*")}, QDir::Files, QDir::Name)
                      .join(QLatin1Char(' '))
                      .toStdString(),
                  expected.join(QLatin1Char(' ')).toStdString());
    }
}

// The live file and its snapshot both damaged: every failed start sets the live file aside
// and restores the damaged snapshot, which fails again. The user's own file must outlive
// any number of such starts.
TEST_F(DatabaseManagerTest, FailedStartsKeepTheFirstDamagedCopy) {
    // Moved on by a second before each start, so each quarantined copy gets a stamp of its own and
    // the name order is the time order.
    ManualClock clock;
    DatabaseManagerOptions options;
    options.clock = &clock;
    manager_ = makeManager(options);
    // Overwrites what follows the 100-byte header, so the file is still taken for SQLite but
    // cannot be opened.
    const auto damage = [](const QString& path) {
        QByteArray bytes = readFile(path);
        bytes.replace(100, 3000, QByteArray(3000, '\x7f'));
        return writeFile(path, bytes);
    };
    prepareExistingFile(QStringLiteral("kept"));
    db();  // writes the snapshot
    manager_->close();
    ASSERT_TRUE(damage(dbPath()));
    // Its log would put the damaged page back whole.
    QFile::remove(snapshotPath() + QStringLiteral("-wal"));
    ASSERT_TRUE(damage(snapshotPath()));
    const QByteArray original = readFile(dbPath());

    for (int start = 0; start < 6; ++start) {
        clock.advanceMilliseconds(1000);
        EXPECT_ANY_THROW(db());
    }
    // None of the six is older than the last good open, so pruning leaves them all, more than the
    // usual two.
    ASSERT_EQ(quarantined().size(), 6) << quarantined().join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(readFile(QFileInfo(dbPath()).dir().filePath(quarantined().first())), original);

    // A good start (a new file here), then one more failure: the copies from before the good
    // start are pruned to make two, the new one stays.
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) QFile::remove(dbPath() + suffix);
    clock.advanceMilliseconds(1000);
    // The damaged file is gone, so this open creates a new one and succeeds, which makes the six
    // earlier copies older than the last good open.
    db();
    manager_->close();
    ASSERT_TRUE(damage(dbPath()));
    const QString lastOld = quarantined().last();
    clock.advanceMilliseconds(1000);
    EXPECT_ANY_THROW(db());
    // The failure adds a seventh copy; the old ones are removed oldest first until two are left,
    // the sixth and the new one.
    ASSERT_EQ(quarantined().size(), 2) << quarantined().join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(quarantined().first(), lastOld);
}

// Whatever lies at the path, the open never crashes and the user's bytes stay on disk whole:
// in the live file when the open is refused, in a quarantined copy when it is replaced.
TEST_F(DatabaseManagerTest, BadFilesAreRefusedOrSetAsideNeverLost) {
    QByteArray good;
    {
        db();
        manager_->close();
        good = readFile(dbPath());
    }
    QByteArray random(10 * 1024, '\0');
    // A fixed start value gives the same bytes on each run, so a failure can be repeated. The
    // unsigned arithmetic wraps by definition.
    std::uint32_t seed = 12345;
    for (char& byte : random) {
        seed = seed * 1103515245u + 12345u;
        byte = static_cast<char>(seed >> 24);
    }
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"zero bytes", {}},
        {"truncated", good.left(2 * 4096)},
        {"header only", good.left(100)},
        {"foreign", QByteArray("%PDF-1.4\n").append(QByteArray(8182, '\0'))},
        {"random", random},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        manager_->close();
        // Also removes snapshots and copies left by the case before; otherwise the open could
        // recover from them and the count of one below would not hold.
        QDir(QFileInfo(dbPath()).absolutePath()).removeRecursively();
        ASSERT_TRUE(writeFile(dbPath(), item.bytes));
        bool opened = false;
        try {
            // Either outcome is accepted here. The branches below check that the bytes are in the
            // place that goes with it.
            opened = db().userVersion() == 66;
        } catch (const std::exception& error) {
            // A refusal must carry a text that can be shown to the user.
            EXPECT_FALSE(QString::fromUtf8(error.what()).isEmpty());
        }
        if (opened) {
            ASSERT_EQ(quarantined().size(), 1);
            EXPECT_EQ(readFile(QFileInfo(dbPath()).dir().filePath(quarantined().first())), item.bytes);
        } else {
            EXPECT_TRUE(quarantined().isEmpty());
            EXPECT_EQ(readFile(dbPath()), item.bytes);
        }
    }
}

// Every file of the database folder holds the shop's data: the user's alone, also for a file
// an older version left readable by others.
TEST_F(DatabaseManagerTest, EveryFileOfTheFolderIsTheUsersOnly) {
    db();
    manager_->close();
    // The write brings a -wal file into being, and the connection stays open because closing the
    // last one would remove it.
    db().exec(QStringLiteral("INSERT INTO sync_cursor_v4 (key, cursor) VALUES ('k', 1)"));
    const QDir folder(QFileInfo(dbPath()).absolutePath());
    EXPECT_TRUE(QFileInfo::exists(snapshotPath()));
    EXPECT_TRUE(QFileInfo::exists(dbPath() + QStringLiteral("-wal")));
    EXPECT_EQ(fileMode(folder.path()), 0700);
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden)) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(fileMode(folder.filePath(name)), 0600);
    }

    manager_->close();
    // Widens the rights by hand; the next open has to narrow them again.
    ASSERT_EQ(::chmod(QFile::encodeName(dbPath()).constData(), 0644), 0);
    db();
    EXPECT_EQ(fileMode(dbPath()), 0600);
}

TEST_F(DatabaseManagerTest, SelfHealingRepairsReceiptNumberAndRefusesMissingRequiredColumns) {
    db().exec(QStringLiteral("ALTER TABLE sales DROP COLUMN receipt_no"));
    manager_->close();
    const auto columns = db().columnNames(QStringLiteral("sales"));
    EXPECT_NE(std::find(columns.begin(), columns.end(), QStringLiteral("receipt_no")), columns.end());
    // The repair covers the index as well as the column.
    EXPECT_EQ(db().queryInt64(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = 'idx_sales_receipt'")), 1);

    // This column is not added back: the open stops with an error that names column and table.
    db().exec(QStringLiteral("ALTER TABLE settings DROP COLUMN sms_sim_subscription_id"));
    manager_->close();
    try {
        db();
        ADD_FAILURE() << "open went through";
    } catch (const StateError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("Database invariant violation: Column sms_sim_subscription_id is "
                                                  "missing from table settings."));
    }
}

// For a the stored 10.00 is 0.0005 off the postings' 10.0005, which is too little to correct. For
// b the stored 0.004 becomes 0.0, not the 0.005 of its posting.
TEST_F(DatabaseManagerTest, ReconciliationCorrectsOnlyRealDrift) {
    db().exec(QStringLiteral(
        "INSERT INTO customers (id, name, created_at, updated_at) VALUES ('a', 'A', 't', 't'), ('b', 'B', 't', 't');"
        "INSERT INTO financial_transactions (id, type, customer_id, amount, paid_amount, created_at) "
        "VALUES ('fa', 'payment', 'a', 10.0005, 10.0005, 't'), ('fb', 'payment', 'b', 0.005, 0.005, 't');"
        "UPDATE customers SET balance = 10.00 WHERE id = 'a'; UPDATE customers SET balance = 0.004 WHERE id = 'b';"));
    manager_->close();
    EXPECT_EQ(db().queryOne(QStringLiteral("SELECT balance FROM customers WHERE id = 'a'"))->realOr(QStringLiteral("balance"), 0), 10.0);
    // The fallback is 1 here, so a NULL balance cannot pass for the expected 0.
    EXPECT_EQ(db().queryOne(QStringLiteral("SELECT balance FROM customers WHERE id = 'b'"))->realOr(QStringLiteral("balance"), 1), 0.0);
}

TEST_F(DatabaseManagerTest, NameStandardisationUsesTurkishCase) {
    auto& connection = db();
    connection.exec(QStringLiteral(
        "INSERT INTO customers (id, name, normalized_name, created_at, updated_at) VALUES "
        "('a', 'istanbul ılık', NULL, 't', 't'), ('b', '  ali  ', 'ali', 't', 't')"));
    // Capitals follow Turkish rules, i to İ and ı to I, while the normalized name folds both to a
    // plain i. Outer spaces are trimmed from the name.
    DatabaseStorageSupport::standardizeCustomerNamesToTurkishUppercase(connection);
    EXPECT_EQ(connection.queryText(QStringLiteral("SELECT name || '|' || normalized_name FROM customers WHERE id = 'a'")),
              QStringLiteral("İSTANBUL ILIK|istanbul ilik"));
    EXPECT_EQ(connection.queryText(QStringLiteral("SELECT name || '|' || normalized_name FROM customers WHERE id = 'b'")),
              QStringLiteral("ALİ|ali"));
    // The customer with the empty id keeps its mixed-case name.
    EXPECT_EQ(connection.queryText(QStringLiteral("SELECT name FROM customers WHERE id = ''")), QStringLiteral("Peşin Müşteri"));
}

TEST_F(DatabaseManagerTest, ResetRemovesTheFileAndSideFilesButKeepsQuarantine) {
    prepareExistingFile(QStringLiteral("gone"));
    // The second start writes the snapshot and leaves the connection open, so the reset has to
    // close it before it deletes the file.
    db();
    ASSERT_TRUE(QFile::copy(dbPath(), backupPath()));
    ASSERT_TRUE(writeFile(dbPath() + QStringLiteral(".bak"), "b"));
    ASSERT_TRUE(writeFile(dbPath() + QStringLiteral(".corrupted_1700000000000"), "q"));
    DatabaseStorageSupport::resetDatabase(*manager_);
    EXPECT_TRUE(manager_->isClosed());
    for (const QString& gone : {dbPath(), backupPath(), snapshotPath(), dbPath() + QStringLiteral(".bak"),
                                dbPath() + QStringLiteral("-wal")}) {
        EXPECT_FALSE(QFileInfo::exists(gone)) << gone.toStdString();
    }
    // Quarantined copies may hold the user's only data and outlive a reset.
    EXPECT_EQ(quarantined().size(), 1);
    EXPECT_EQ(db().queryInt64(QStringLiteral("SELECT COUNT(*) FROM sales")), 0);
    EXPECT_EQ(db().queryInt64(QStringLiteral("SELECT COUNT(*) FROM settings")), 1);
}

TEST_F(DatabaseManagerTest, InMemorySwitchNeverLooksAtTheFile) {
    // With a file on disk this text would lead to a quarantine; in memory it must stay untouched.
    ASSERT_TRUE(writeFile(dbPath(), QByteArray("not a database")));
    DatabaseManagerOptions options;
    options.inMemory = true;
    auto memory = makeManager(std::move(options));
    EXPECT_EQ(memory->getDatabase().userVersion(), 66);
    EXPECT_EQ(readFile(dbPath()), QByteArray("not a database"));
    EXPECT_TRUE(quarantined().isEmpty());
}

TEST_F(DatabaseManagerTest, FailingUpgradeIsRetriedOnTheSnapshotAndReportsTheFirstError) {
    db().exec(QStringLiteral("PRAGMA user_version = 65"));
    manager_->close();
    // QFile::copy does not overwrite. It works here because only one start has happened and no
    // snapshot exists yet.
    ASSERT_TRUE(QFile::copy(dbPath(), snapshotPath()));  // left by an earlier build's good start
    int ladderRuns = 0;
    DatabaseManagerOptions options;
    // Stands in for the real upgrade and fails each time, numbering its runs so the test can tell
    // which error reaches the caller.
    options.upgradeLadder = [&](SqliteConnection&, int oldVersion) {
        EXPECT_EQ(oldVersion, 65);
        throw StateError(QStringLiteral("ladder failed, run %1").arg(++ladderRuns));
    };
    auto failing = makeManager(std::move(options));
    try {
        failing->getDatabase();
        ADD_FAILURE() << "open went through";
    } catch (const StateError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("ladder failed, run 1"));
    }
    // One run on the live file and one on the restored snapshot. The first error is reported
    // because it concerns the user's own file.
    EXPECT_EQ(ladderRuns, 2);
    EXPECT_EQ(quarantined().size(), 1);
    EXPECT_EQ(DatabaseStorageSupport::readDatabaseUserVersion(dbPath()), 65u);  // rolled back, not half-upgraded
}

TEST_F(DatabaseManagerTest, OpenRepairsSmallThingsAndToleratesOrphans) {
    // Enforcement has to be off, or SQLite would reject the sale whose customer does not exist.
    db().exec(QStringLiteral("PRAGMA foreign_keys = OFF; DELETE FROM customers WHERE id = '';"
                             "INSERT INTO sales (id, customer_id, total_amount, created_at, updated_at) "
                             "VALUES ('s', 'missing', 1, 't', 't');"));
    // A log left from another copy must not be paired with the new snapshot, as SQLite could read
    // its pages as part of it.
    ASSERT_TRUE(writeFile(snapshotPath() + QStringLiteral("-wal"), "stale"));
    manager_->close();
    auto& reopened = db();
    EXPECT_EQ(reopened.queryInt64(QStringLiteral("SELECT COUNT(*) FROM customers WHERE id = ''")), 1);
    // The orphaned sale neither stops the open nor keeps enforcement switched off.
    EXPECT_EQ(reopened.queryInt64(QStringLiteral("PRAGMA foreign_keys")), 1);
    EXPECT_NE(readFile(snapshotPath() + QStringLiteral("-wal")), QByteArray("stale"));
}

// Debug lines of any thread, kept while the capture lives.
class LogCapture {
public:
    // Qt takes a plain function pointer, so the handler and its storage are static. The earlier
    // handler is kept and put back by the destructor, so captures must end in reverse order.
    LogCapture() { previous_ = qInstallMessageHandler(&LogCapture::handle); }
    ~LogCapture() { qInstallMessageHandler(previous_); }
    // Returns a copy taken under the lock, as worker threads may be logging. The list is not
    // emptied between captures, so a test that counts lines has to remember where it began.
    static QStringList lines() {
        const std::lock_guard lock(mutex());
        return captured();
    }

private:
    static void handle(QtMsgType, const QMessageLogContext&, const QString& message) {
        const std::lock_guard lock(mutex());
        captured().append(message);
    }
    static std::mutex& mutex() {
        static std::mutex instance;
        return instance;
    }
    static QStringList& captured() {
        static QStringList instance;
        return instance;
    }
    QtMessageHandler previous_;
};

TEST_F(DatabaseManagerTest, ForeignKeyAnomaliesAreLoggedByTheBackgroundDiagnosticsNotTheOpen) {
    db().exec(QStringLiteral("PRAGMA foreign_keys = OFF;"
                             "INSERT INTO sales (id, customer_id, total_amount, created_at, updated_at) "
                             "VALUES ('s', 'missing', 1, 't', 't');"));
    manager_->close();
    LogCapture capture;
    db();
    // Reads the log afresh on each call, so the same filter serves before and after the background
    // check.
    const auto anomalyLines = [] {
        return LogCapture::lines().filter(QStringLiteral("foreign-key anomalies detected in: sales"));
    };
    EXPECT_TRUE(anomalyLines().isEmpty()) << "the open still runs the check";
    DatabaseStorageSupport::startBackgroundDiagnostics(dbPath());
    // The diagnostics run on a worker; without the wait its line might not be written yet.
    DatabaseFileRecovery::waitForFileWork();
    EXPECT_EQ(anomalyLines().size(), 1) << LogCapture::lines().join(QLatin1Char('\n')).toStdString();
}

// Each open of a file already up to date changes nothing and says nothing of its repair steps;
// a file that lacks the column gets it once, and the log says what was added.
TEST_F(DatabaseManagerTest, TheOpenStepsAskBeforeTheyChangeAndLogOnlyWhatTheyChanged) {
    db();
    manager_->close();
    LogCapture capture;
    const auto linesSince = [](qsizetype from, const char* text) { return LogCapture::lines().mid(from).filter(QLatin1String(text)); };
    // Lines of earlier captures are still in the list, so only those after this index count.
    qsizetype from = LogCapture::lines().size();
    for (int open = 0; open < 2; ++open) {
        db();
        manager_->close();
    }
    EXPECT_EQ(linesSince(from, "open step"), QStringList{}) << LogCapture::lines().mid(from).join(u'\n').toStdString();

    {
        // Opened past the manager, so nothing repairs the column before the starts that are to be
        // observed.
        SqliteConnection older(dbPath());
        older.exec(QStringLiteral("ALTER TABLE customers DROP COLUMN address"));
    }
    from = LogCapture::lines().size();
    for (int open = 0; open < 2; ++open) {
        EXPECT_EQ(db().queryInt64(QStringLiteral("SELECT COUNT(*) FROM pragma_table_info('customers') WHERE name = 'address'")), 1);
        manager_->close();
    }
    // Two opens, one line: the second finds the column in place and stays silent.
    EXPECT_EQ(linesSince(from, "open step"), QStringList{QStringLiteral("[DatabaseManager] open step: customers.address added")});
}

TEST_F(DatabaseManagerTest, ReplacesAConnectionClosedUnderneathAndOpensReadOnlyExtras) {
    SqliteConnection& first = db();
    // Closed by a borrower and not by the manager, which must notice and open a new connection
    // instead of handing out the dead one.
    first.close();
    EXPECT_TRUE(manager_->isClosed());
    EXPECT_TRUE(db().isOpen());
    // The false asks for a connection that cannot write, as the refused DELETE below shows.
    auto extra = manager_->openDatabaseConnection(dbPath(), false);
    EXPECT_EQ(extra->queryInt64(QStringLiteral("SELECT COUNT(*) FROM settings")), 1);
    EXPECT_THROW(extra->exec(QStringLiteral("DELETE FROM settings")), SqliteError);

    EXPECT_EQ(manager_->getCoreNextDatabasePath(),
              QDir(manager_->getDatabasesPath()).filePath(QStringLiteral("korvala_core_v2.db")));
    DatabaseManager::setCoreNextDatabasePathOverride(QStringLiteral("/elsewhere/core.db"));
    EXPECT_EQ(manager_->getCoreNextDatabasePath(), QStringLiteral("/elsewhere/core.db"));
    // The override is static and would otherwise reach later tests.
    DatabaseManager::setCoreNextDatabasePathOverride(std::nullopt);
}


// A byte of the snapshot's last page changed in place, its time kept: a later copy restores it,
// so the mark tells whether the open copied the file again.
void markSnapshot(const QString& path) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    const QDateTime time = QFileInfo(path).lastModified();
    ASSERT_TRUE(file.seek(file.size() - 1));
    ASSERT_EQ(file.write("\xA5", 1), 1);
    // Written out before the time is set back; a buffered write arriving later would renew the
    // time.
    file.flush();
    ASSERT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime));
}

// A file that cannot be read counts as unmarked.
bool isMarked(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(file.size() - 1)) return false;
    return file.read(1) == QByteArray("\xA5", 1);
}

// As if the file had last been written an hour ago, so its time vouches for a copy.
void ageFile(const QString& path) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
}

TEST_F(DatabaseManagerTest, SafeSnapshotIsCopiedOnlyWhenTheFileChangedSinceTheLastCompleteOne) {
    prepareExistingFile(QStringLiteral("first"));
    // The file is now clearly older than the copy about to be made, so an equal time later means
    // equal content.
    ageFile(dbPath());
    db();  // the first snapshot
    manager_->close();
    markSnapshot(snapshotPath());

    db();
    manager_->close();
    EXPECT_TRUE(isMarked(snapshotPath())) << "an unchanged file was copied again";

    // This db() still opens an unchanged file; the sale is written after it, and the copy with the
    // sale comes from the next open.
    db().execute(QStringLiteral("INSERT INTO sales (id, total_amount, created_at, updated_at, is_synced) "
                                "VALUES ('second', 9, 't', 't', 1)"));
    manager_->close();
    db();
    manager_->close();
    // The mark is gone, so the snapshot was written again as a whole; the query below confirms
    // that it has the new sale.
    EXPECT_FALSE(isMarked(snapshotPath()));
    {
        SqliteConnection snapshot(snapshotPath(), SqliteConnection::OpenMode::ReadOnly);
        EXPECT_EQ(snapshot.queryInt64(QStringLiteral("SELECT COUNT(*) FROM sales WHERE id = 'second'")), 1);
    }
    // Written a moment ago, the file's time cannot vouch for the copy: the next open copies again.
    markSnapshot(snapshotPath());
    db();
    manager_->close();
    EXPECT_FALSE(isMarked(snapshotPath()));
}

// A restore, a reset or the application's end follows a close: nothing started by the open may
// still be checking or copying beside the file by then.
TEST_F(DatabaseManagerTest, ClosingWaitsForTheCheckAndCopyTheOpenLeftRunning) {
    prepareExistingFile(QStringLiteral("first"));
    // Moves the check and copy behind the open, so db() may return while they are still running.
    manager_->setChecksAfterOpen(true);
    db();
    manager_->close();
    ASSERT_TRUE(QFileInfo::exists(snapshotPath()));
    // The .part file is the copy in progress; it must be renamed or removed by the time close()
    // returns.
    EXPECT_FALSE(QFileInfo::exists(snapshotPath() + QStringLiteral(".part")));
    SqliteConnection snapshot(snapshotPath(), SqliteConnection::OpenMode::ReadOnly);
    EXPECT_EQ(snapshot.queryInt64(QStringLiteral("SELECT COUNT(*) FROM sales WHERE id = 'first'")), 1);
}

// A writer taking something out of the file (a secret) holds the snapshots while it changes the
// file and the copies beside it; the snapshot the open's worker was copying meanwhile must not come
// back with what was taken out.
TEST(DatabaseFileRecoveryTest, ASnapshotCopiedWhileTheFileWasChangedUnderAHoldIsCopiedAgain) {
    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath(QStringLiteral("korvala_pos.db"));
    {
        SqliteConnection file(path);
        file.exec(QStringLiteral("PRAGMA journal_mode = WAL; CREATE TABLE secrets (v TEXT)"));
        // About 905 bytes in each of 4000 rows, some 3.6 MB, which gives the worker a copy that
        // takes a while.
        file.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 4000) "
                                 "INSERT INTO secrets SELECT 'gizli' || printf('%0900d', i) FROM n"));
    }
    const QString snapshot = DatabaseFileRecovery::safeSnapshotPath(path);
    DatabaseFileRecovery::checkAndRefreshSnapshotAfterOpen(path, true);
    // Waits until the worker has begun. Whether it is still copying or already done depends on
    // timing, and the result must be right in both cases.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(snapshot + QStringLiteral(".part")) || QFileInfo::exists(snapshot); }, 60'000));
    {
        // Held while the file and an existing snapshot are both changed. The scope ends the hold
        // before the test waits for the worker.
        const DatabaseFileRecovery::SnapshotHold held(path);
        for (const QString& copy : {path, snapshot}) {
            // The snapshot may not exist yet, when only its .part file does; that unfinished copy
            // still has the old rows.
            if (!QFileInfo::exists(copy)) continue;
            SqliteConnection file(copy, SqliteConnection::OpenMode::ReadWrite);
            file.exec(QStringLiteral("UPDATE secrets SET v = 'temiz'"));
        }
    }
    DatabaseFileRecovery::waitForFileWork();
    ASSERT_TRUE(QFileInfo::exists(snapshot));
    SqliteConnection copy(snapshot, SqliteConnection::OpenMode::ReadOnly);
    // A single old row would mean that the copy begun before the change was put in place.
    EXPECT_EQ(copy.queryInt64(QStringLiteral("SELECT COUNT(*) FROM secrets WHERE v != 'temiz'")), 0);
    EXPECT_FALSE(QFileInfo::exists(snapshot + QStringLiteral(".part")));
}

}  // namespace
}  // namespace korvala::testing
