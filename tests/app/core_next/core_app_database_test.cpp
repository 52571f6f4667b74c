/*
 * Drives CoreAppDatabase::open against real files in a temporary folder and checks what it returns
 * or throws, what the file holds afterwards and whether a copy lies beside it. Small writer
 * functions first bring a file into a chosen state; the table-driven test then passes each of them
 * through open and judges the result by an expected outcome. Further tests cover failed upgrades,
 * the registry of open handles, connection settings, the default location and path comparison.
 * Registry, folders and path override are reached through static calls and outlive a single test,
 * so the tests that open databases derive from CoreDatabaseTest, which resets them.
 */
#include <QFile>
#include <functional>

#include "core_database_test_support.h"
#include "core_fixture_files.h"
#include "core_next/infrastructure/database/damaged_database_exception.h"
#include "core_next/infrastructure/database/database_path.h"
#include "core_next/infrastructure/database/incompatible_database_schema_exception.h"

namespace korvala::testing {
namespace {

// `opens` covers new, current and upgraded files alike. `refusedByHeader` is for a version number
// above 9, `refusedByTables` for a version that would pass but tables that do not belong, and
// `damaged` expects DamagedDatabaseException.
enum class Outcome { opens, refusedByHeader, refusedByTables, damaged };

struct FixtureCase {
    const char* name;
    // Runs before open, with the full path of the database. It may leave no file at all, as the
    // "new" case does. A std::function is needed because the version cases capture their number.
    std::function<void(const QString& path)> write;
    Outcome outcome;
    int backupVersion;  // 0: no pre-upgrade copy expected
};

// Column shape of every table, to compare an upgraded file with a new one.
// A good version-9 file of a few dozen pages.
void writeNotesFile(const QString& path) {
    SqliteConnection writer(path);
    writer.exec(QStringLiteral("PRAGMA page_size = 4096; CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT);"
                               "CREATE INDEX notes_body ON notes (body);"));
    // Each body is stored twice, in the table and in the index on it, so the file grows well past
    // its first page and has a middle worth damaging.
    for (int i = 0; i < 200; ++i) {
        writer.execute(QStringLiteral("INSERT INTO notes (body) VALUES (?)"), {QString(100, QLatin1Char('a' + i % 26))});
    }
    writer.setUserVersion(9);
}

// Keeps the file length and the first page, which carries the SQLite header, so the damage cannot
// be told from size or version. With 15 pages, 15 / 2 = 7 and the bytes from 28672 to 32767 become
// zero.
void zeroAMiddlePage(const QString& path) {
    QByteArray bytes = readFile(path);
    const int pages = static_cast<int>(bytes.size() / 4096);
    // More than four pages puts the zeroed one at index 2 or later. A failed ASSERT leaves just
    // this helper; the caller carries on with the undamaged file.
    ASSERT_GT(pages, 4);
    bytes.replace((pages / 2) * 4096, 4096, QByteArray(4096, '\0'));
    ASSERT_TRUE(writeFile(path, bytes));
}

void writeFileWithAZeroedPage(const QString& path) {
    writeNotesFile(path);
    zeroAMiddlePage(path);
}

// The same damage, with committed changes still waiting in the log beside the file: taken
// while another connection held the log open, so nothing was copied back yet.
void writeFileWithAZeroedPageAndAPendingLog(const QString& path) {
    // The file is built under another name because the writer has to stay open on it; the path
    // under test receives plain copies of its bytes.
    const QString source = path + QStringLiteral(".source");
    writeNotesFile(source);
    SqliteConnection writer(source);
    writer.query(QStringLiteral("PRAGMA journal_mode = WAL"));
    // Without automatic checkpoints the new table and its row stay in the log and are not copied
    // into the main file.
    writer.query(QStringLiteral("PRAGMA wal_autocheckpoint = 0"));
    writer.exec(QStringLiteral("CREATE TABLE pending (id INTEGER); INSERT INTO pending VALUES (1);"));
    // Both copies must be taken while `writer` is open, since SQLite copies the log back and
    // removes it when the last connection closes.
    ASSERT_TRUE(writeFile(path, readFile(source)));
    ASSERT_TRUE(writeFile(path + QStringLiteral("-wal"), readFile(source + QStringLiteral("-wal"))));
    // An empty log would turn this into the plain zeroed-page case without anyone noticing.
    ASSERT_GT(QFileInfo(path + QStringLiteral("-wal")).size(), 0);
    // Damages the copy, not the source. The log holds changes for `pending` alone, so replaying it
    // does not restore the zeroed page.
    zeroAMiddlePage(path);
}

// A legacy file that an old version left at a low user_version: only its tables tell.
void writeLegacyTablesAtVersion(const QString& path, int version) {
    SqliteConnection writer(path);
    writer.exec(QStringLiteral("CREATE TABLE financial_transactions (id TEXT PRIMARY KEY); CREATE TABLE sms_logs (id TEXT)"));
    writer.setUserVersion(version);
}

// Maps each table to a set of strings, one per column, made of name, type, not-null flag, default
// and key position. A set ignores column order, which matters because ALTER TABLE appends a column
// at the end while a new file may declare it elsewhere. Foreign keys and UNIQUE constraints are
// not part of the shape, so a difference there goes unseen.
QMap<QString, QSet<QString>> columnShapes(SqliteConnection& connection) {
    QMap<QString, QSet<QString>> shapes;
    for (const QString& table : schemaNames(connection, QStringLiteral("table"))) {
        for (const SqliteRow& row : connection.query(QStringLiteral("SELECT * FROM pragma_table_info(?)"), {table})) {
            shapes[table].insert(QStringLiteral("%1 %2 %3 %4 %5")
                                     .arg(row.textOr(QStringLiteral("name")), row.textOr(QStringLiteral("type")),
                                          row.textOr(QStringLiteral("notnull")), row.textOr(QStringLiteral("dflt_value")),
                                          row.textOr(QStringLiteral("pk"))));
        }
    }
    return shapes;
}

class CoreAppDatabaseTest : public CoreDatabaseTest {};

TEST_F(CoreAppDatabaseTest, OpensUpgradesOrRefusesEachKindOfFile) {
    // The cases go from no file, through contents that are not a database, to real databases that
    // are damaged, foreign or current. An empty file counts as new, while 63 bytes are damage:
    // there is content, but less than the 100-byte SQLite header. The fourth field is 0 throughout
    // this list, since none of these files is upgraded from an older core version.
    std::vector<FixtureCase> cases = {
        {"new", [](const QString&) {}, Outcome::opens, 0},
        {"0 bytes", [](const QString& p) { writeFile(p, {}); }, Outcome::opens, 0},
        {"63 bytes", [](const QString& p) { writeFile(p, QByteArray(63, 'x')); }, Outcome::damaged, 0},
        {"foreign 8 KiB", [](const QString& p) { writeFile(p, QByteArray("%PDF-1.4\n").append(QByteArray(8182, '\0'))); },
         Outcome::damaged, 0},
        {"one zeroed page", [](const QString& p) { writeFileWithAZeroedPage(p); }, Outcome::damaged, 0},
        {"one zeroed page, log pending", [](const QString& p) { writeFileWithAZeroedPageAndAPendingLog(p); },
         Outcome::damaged, 0},
        {"truncated v9",
         [](const QString& p) {
             // Opening a missing path creates a complete version-9 file. It is closed before its
             // bytes are read, so that no connection is still writing to it.
             CoreAppDatabase::open(p)->close();
             // Keeps the first 12288 bytes. The header survives and looks valid, but pages that
             // the schema refers to are gone.
             writeFile(p, readFile(p).left(3 * 4096));
         },
         Outcome::damaged, 0},
        {"legacy tables at v0", [](const QString& p) { writeLegacyTablesAtVersion(p, 0); }, Outcome::refusedByTables, 0},
        {"legacy tables at v5", [](const QString& p) { writeLegacyTablesAtVersion(p, 5); }, Outcome::refusedByTables, 0},
        {"v9", [](const QString& p) { CoreAppDatabase::open(p)->close(); }, Outcome::opens, 0},
        {"v9 with sms_logs",
         [](const QString& p) {
             CoreAppDatabase::open(p)->close();
             // Adds the table through a bare connection, so the version stays 9 and the table name
             // is the one thing wrong with the file.
             SqliteConnection(p).exec(QStringLiteral("CREATE TABLE sms_logs (id TEXT PRIMARY KEY)"));
         },
         Outcome::refusedByTables, 0},
        {"legacy v66", [](const QString& p) { writeLegacyFixture(p); }, Outcome::refusedByHeader, 0},
    };
    // Adds one upgrade case per older version. The lambda takes `version` by value because it runs
    // after this loop has ended. All eight share the name "core"; the backup number in the trace
    // tells them apart.
    for (int version = 1; version <= 8; ++version) {
        cases.push_back({"core", [version](const QString& p) { writeCoreFixture(p, version); }, Outcome::opens, version});
    }

    QMap<QString, QSet<QString>> freshShapes;
    {
        // This file never went through an upgrade, so its shapes are the yardstick for the
        // upgraded ones. Comparing against it catches a column that an upgrade step forgot or
        // declared differently.
        auto fresh = CoreAppDatabase::open(file(QStringLiteral("reference.db")));
        freshShapes = columnShapes(*fresh->targetDb());
        fresh->close();
    }

    int index = 0;
    for (const FixtureCase& fixture : cases) {
        SCOPED_TRACE(QStringLiteral("%1 (backup v%2)").arg(QString::fromLatin1(fixture.name)).arg(fixture.backupVersion).toStdString());
        // Each case gets a folder of its own, so equal file names do not meet in the handle
        // registry and the later search for *.bak sees one case. The version-1 fixture, for
        // example, is the thirteenth case and lands in case12.
        const QString dbPath = file(QStringLiteral("case%1/%2").arg(index++).arg(CoreAppDatabase::fileName));
        QDir().mkpath(QFileInfo(dbPath).absolutePath());
        fixture.write(dbPath);
        // Read after the writer has finished and before open touches anything; the backup and the
        // refused files are compared with these bytes.
        const QByteArray before = readFile(dbPath);
        // For version 3 the name ends in .pre_upgrade_v3.bak. With 0 it becomes a v0 name, which
        // must not exist afterwards.
        const QString backup = dbPath + QStringLiteral(".pre_upgrade_v%1.bak").arg(fixture.backupVersion);

        switch (fixture.outcome) {
            case Outcome::opens: {
                auto database = CoreAppDatabase::open(dbPath);
                SqliteConnection& db = *database->targetDb();
                EXPECT_EQ(db.userVersion(), 9);
                // Compared as sets, so a surplus table fails as surely as a missing one.
                EXPECT_EQ(schemaNames(db, QStringLiteral("table")), toSet(expectedCoreTables()));
                EXPECT_EQ(schemaNames(db, QStringLiteral("index")), toSet(expectedCoreIndexesAfterOpen()));
                // The whole set of triggers is spelled out here, because an upgrade that loses one
                // would leave derived figures stale without any error on open.
                QSet<QString> triggers{QStringLiteral("sync_event_capture_revision"),  QStringLiteral("products_catalogue_text_ai"),
                                       QStringLiteral("products_catalogue_text_au"),   QStringLiteral("customers_duplicate_keys_au"),
                                       QStringLiteral("customers_name_folded_ai"),     QStringLiteral("customers_name_folded_au")};
                // The day rows of the reports follow each table their figures come from.
                for (const char* table : {"sales", "sale_items", "payments", "ledger", "orders", "order_items", "products", "categories"}) {
                    // Eight tables with three events give 24 names, for example
                    // report_days_sale_items_ad.
                    for (const char* event : {"ai", "au", "ad"}) triggers.insert(QStringLiteral("report_days_%1_%2").arg(table, event));
                }
                // So do each customer's ledger sums.
                triggers.insert(QStringLiteral("customer_ledger_figures_bi"));
                // Adds six more names, three for each of the two families; the `bi` trigger above
                // exists for the figures alone.
                for (const char* event : {"ai", "au", "ad"}) {
                    triggers.insert(QStringLiteral("customer_ledger_figures_%1").arg(event));
                    triggers.insert(QStringLiteral("customer_ledger_days_%1").arg(event));
                }
                EXPECT_EQ(schemaNames(db, QStringLiteral("trigger")), triggers);
                EXPECT_EQ(columnShapes(db), freshShapes);
                // Checks both directions: an upgrade must leave a copy, and a new or current file
                // must not.
                EXPECT_EQ(QFileInfo::exists(backup), fixture.backupVersion != 0);
                // Also a file an older version left readable by others, and its copy.
                EXPECT_EQ(fileMode(dbPath), 0600);
                if (fixture.backupVersion != 0) {
                    EXPECT_EQ(fileMode(backup), 0600);
                }
                if (fixture.backupVersion != 0) {
                    // The copy must equal the old file byte for byte, which also shows that it was
                    // taken before the first upgrade step.
                    EXPECT_EQ(readFile(backup), before);
                    // The fixture stores a balance of 0 beside a debit of 1000 and a payment of
                    // 400. Debits count against the customer, so 400 - 1000 = -600; the result
                    // shows that the balance is worked out from the entries and not carried over.
                    EXPECT_EQ(db.queryInt64(QStringLiteral("SELECT balance_cents FROM customers WHERE id = 'c1'")), -600);
                    // Both entries must survive, including when the upgrade has to change the
                    // shape of their table.
                    EXPECT_EQ(db.queryInt64(QStringLiteral("SELECT COUNT(*) FROM ledger_entries")), 2);
                    // Version 1 stores 'SALE', so that case passes only if the upgrade lowers it;
                    // the later fixtures already hold the lower-case form.
                    EXPECT_EQ(db.queryText(QStringLiteral("SELECT entity_type FROM sync_events")), QStringLiteral("sale"));
                }
                // Has to come before close, which takes the handle out of the registry.
                EXPECT_EQ(CoreAppDatabase::findActiveByPath(dbPath), database);
                database->close();
                break;
            }
            case Outcome::refusedByHeader:
                // Only the expected exception type is caught. Another type would escape the test
                // body, fail the test and leave the remaining cases unrun.
                try {
                    CoreAppDatabase::open(dbPath);
                    ADD_FAILURE() << "legacy file opened";
                } catch (const core_next::IncompatibleDatabaseSchemaException& error) {
                    // The full text is compared, including both version numbers, so a change of
                    // wording must be made here too.
                    EXPECT_EQ(error.message(),
                              QStringLiteral("CoreAppDatabase şema sınırı ihlali: \"%1\" dosyasının legacy şemaya ait "
                                             "olduğu tespit edildi (user_version: 66 > 9). CoreAppDatabase legacy "
                                             "veritabanlarını açamaz; bu dosya DatabaseManager ile açılmalıdır.")
                                  .arg(dbPath));
                }
                EXPECT_EQ(readFile(dbPath), before);
                EXPECT_FALSE(QFileInfo::exists(dbPath + QStringLiteral(".pre_upgrade_v66.bak")));
                break;
            case Outcome::refusedByTables:
                try {
                    CoreAppDatabase::open(dbPath);
                    ADD_FAILURE() << "file with legacy tables opened";
                } catch (const core_next::IncompatibleDatabaseSchemaException& error) {
                    // Only the start is fixed, because the list of tables in the brackets differs:
                    // two of the cases hold two legacy tables, the version-9 case holds one.
                    // sms_logs is common to all three.
                    EXPECT_TRUE(error.message().startsWith(QStringLiteral("CoreAppDatabase şema sınırı ihlali: "
                                                                          "Veritabanında legacy tablolar (")))
                        << error.what();
                    EXPECT_TRUE(error.message().contains(QStringLiteral("sms_logs"))) << error.what();
                }
                break;
            case Outcome::damaged:
                try {
                    CoreAppDatabase::open(dbPath);
                    ADD_FAILURE() << "damaged file opened";
                } catch (const core_next::DamagedDatabaseException& error) {
                    // The path follows the opening quote directly, so the message must name this
                    // very file.
                    EXPECT_TRUE(error.message().startsWith(QStringLiteral("CoreAppDatabase dosyası hasarlı: \"") + dbPath))
                        << error.what();
                }
                break;
        }
        if (fixture.outcome != Outcome::opens) {
            // The whole file, header included: a refused file is the user's file as it was.
            EXPECT_EQ(readFile(dbPath), before);
            // A failed open must not leave a handle behind for a later caller to pick up.
            EXPECT_EQ(CoreAppDatabase::findActiveByPath(dbPath), nullptr);
            // Looks for a copy of any version, since a refusal has to come before the backup is
            // made.
            EXPECT_TRUE(QDir(QFileInfo(dbPath).absolutePath())
                            .entryList({QStringLiteral("*.bak")}, QDir::Files)
                            .isEmpty());
        }
    }
}

class CoreUpgradeFailureTest : public CoreDatabaseTest {};

// Follows one file through a failed upgrade and a repair. The first open must throw, restore the
// old bytes and keep the copy; once the obstacle is gone, the second must reach version 9.
TEST_F(CoreUpgradeFailureTest, FailedUpgradePutsTheCopyBackAndALaterOpenStartsAfresh) {
    const QString dbPath = file(QStringLiteral("core.db"));
    writeCoreFixture(dbPath, 5);
    // A damaged file: the version-7 step cannot index a table without its state column.
    SqliteConnection(dbPath).exec(QStringLiteral("CREATE TABLE terminal_payment_intents (id TEXT PRIMARY KEY)"));
    const QByteArray before = readFile(dbPath);

    try {
        CoreAppDatabase::open(dbPath);
        ADD_FAILURE() << "damaged file opened";
    } catch (const SqliteError& error) {
        // The SQLite message names the missing column, which ties the failure to the planted table
        // and not to some other step.
        EXPECT_TRUE(error.message().contains(QStringLiteral("state"))) << error.what();
    }
    EXPECT_EQ(readFile(dbPath), before);
    EXPECT_TRUE(QFileInfo::exists(dbPath + QStringLiteral(".pre_upgrade_v5.bak")));
    EXPECT_EQ(CoreAppDatabase::findActiveByPath(dbPath), nullptr);
    // Version 5 again shows that no step left its mark on the restored file.
    EXPECT_EQ(SqliteConnection(dbPath).userVersion(), 5);

    SqliteConnection(dbPath).exec(QStringLiteral("DROP TABLE terminal_payment_intents"));
    // The copy from the first attempt still lies beside the file, so this also checks that an
    // existing copy does not block a new upgrade.
    auto database = CoreAppDatabase::open(dbPath);
    EXPECT_EQ(database->targetDb()->userVersion(), 9);
}

// Unlike writeLegacyTablesAtVersion, this file has the complete version-5 core schema plus one
// legacy table, so it could be upgraded and still has to be refused. Bytes and version must end as
// they began.
TEST_F(CoreUpgradeFailureTest, LegacyTablesFoundAfterTheUpgradePutTheCopyBack) {
    const QString dbPath = file(QStringLiteral("core.db"));
    writeCoreFixture(dbPath, 5);
    SqliteConnection(dbPath).exec(QStringLiteral("CREATE TABLE financial_transactions (id TEXT PRIMARY KEY)"));
    const QByteArray before = readFile(dbPath);

    EXPECT_THROW(CoreAppDatabase::open(dbPath), core_next::IncompatibleDatabaseSchemaException);
    EXPECT_EQ(readFile(dbPath), before);
    EXPECT_EQ(SqliteConnection(dbPath).userVersion(), 5);
}

// The main file says 9 while the log says 66, as long as `writer` stays open and nothing is
// checkpointed. A check that read just the header bytes of the main file would accept it; the
// version has to be read through SQLite, which takes the log into account.
TEST_F(CoreUpgradeFailureTest, NewerVersionHeldOnlyInTheLogIsRefusedNotStamped) {
    const QString dbPath = file(QStringLiteral("core.db"));
    CoreAppDatabase::open(dbPath)->close();
    SqliteConnection writer(dbPath);
    writer.query(QStringLiteral("PRAGMA journal_mode = WAL"));
    writer.query(QStringLiteral("PRAGMA wal_autocheckpoint = 0"));
    writer.exec(QStringLiteral("PRAGMA user_version = 66"));

    EXPECT_THROW(CoreAppDatabase::open(dbPath), core_next::IncompatibleDatabaseSchemaException);
    // Still 66, so the refused open did not write its own version over the newer one.
    EXPECT_EQ(writer.userVersion(), 66);
}

// A folder named with %1 and %2 exposes a message built by chained arg calls: once the path is
// inserted, the next value would replace the marker inside the path. The expected text is joined
// with + for the same reason.
TEST_F(CoreUpgradeFailureTest, RefusalNamesAPathHoldingPercentSignsAsIs) {
    const QString dbPath = file(QStringLiteral("%2 %1/legacy.db"));
    QDir().mkpath(QFileInfo(dbPath).absolutePath());
    writeLegacyFixture(dbPath);
    try {
        CoreAppDatabase::open(dbPath);
        ADD_FAILURE() << "legacy file opened";
    } catch (const core_next::IncompatibleDatabaseSchemaException& error) {
        EXPECT_TRUE(error.message().contains(QLatin1Char('"') + dbPath + QStringLiteral("\" dosyasının"))) << error.what();
        EXPECT_TRUE(error.message().contains(QStringLiteral("(user_version: 66 > 9)"))) << error.what();
    }
}

class CoreHandleRegistryTest : public CoreDatabaseTest {};

// Every in-memory open yields a separate database, so such handles stay out of the registry and
// cannot be found by path.
TEST_F(CoreHandleRegistryTest, InMemoryDatabasesAreNeverShared) {
    auto first = CoreAppDatabase::open(CoreAppDatabase::inMemoryPath);
    auto second = CoreAppDatabase::open(CoreAppDatabase::inMemoryPath);
    ASSERT_NE(first, second);
    EXPECT_FALSE(first->isDiskDb());
    first->targetDb()->exec(QStringLiteral("INSERT INTO app_settings (key, value, updated_at) VALUES ('k', 'v', 1)"));
    // The row written through `first` must not show here, which proves separate contents and not
    // merely separate handle objects.
    EXPECT_EQ(second->targetDb()->queryInt64(QStringLiteral("SELECT COUNT(*) FROM app_settings")), 0);
    EXPECT_EQ(CoreAppDatabase::findActiveByPath(CoreAppDatabase::inMemoryPath), nullptr);
    EXPECT_EQ(first->targetDb()->userVersion(), 9);
}

TEST_F(CoreHandleRegistryTest, OneHandlePerFileUntilClosed) {
    const QString dbPath = file(QStringLiteral("a/core.db"));
    auto first = CoreAppDatabase::open(dbPath);
    EXPECT_TRUE(first->isDiskDb());
    // The odd spelling reduces to a/core.db: the dot goes, /../ cancels the first a, and the
    // double slash collapses. The registry must compare reduced paths, or one file would get two
    // handles.
    EXPECT_EQ(CoreAppDatabase::open(path() + QStringLiteral("/a/./../a//core.db")), first);

    first->close();
    // A second close must do no harm.
    first->close();
    EXPECT_FALSE(first->isOpen());
    EXPECT_EQ(CoreAppDatabase::findActiveByPath(dbPath), nullptr);
    auto reopened = CoreAppDatabase::open(dbPath);
    // `first` stays closed for good; opening the file again gives a new handle instead of reviving
    // it.
    EXPECT_NE(reopened, first);
    EXPECT_TRUE(reopened->isOpen());

    // A connection closed behind the handle's back is dropped at the next lookup.
    reopened->targetDb()->close();
    EXPECT_EQ(CoreAppDatabase::findActiveByPath(dbPath), nullptr);
}

TEST_F(CoreHandleRegistryTest, SpellingsDifferingInCaseAreTwoFilesOnACaseSensitiveSystem) {
    if (PathRules::host().caseInsensitive) GTEST_SKIP() << "case-insensitive file system";
    auto lower = CoreAppDatabase::open(file(QStringLiteral("core.db")));
    auto upper = CoreAppDatabase::open(file(QStringLiteral("CORE.db")));
    EXPECT_NE(lower, upper);
    EXPECT_TRUE(QFileInfo::exists(file(QStringLiteral("CORE.db"))));
}

// Only the WAL mode is remembered in the file. The other three belong to the connection and must
// be set at each open: foreign keys are normally off, synchronous 2 is FULL, and the timeout is 30
// seconds in milliseconds.
TEST_F(CoreHandleRegistryTest, ConnectionSettingsAreApplied) {
    auto database = CoreAppDatabase::open(file(QStringLiteral("core.db")));
    SqliteConnection& db = *database->targetDb();
    EXPECT_EQ(db.queryText(QStringLiteral("PRAGMA journal_mode")), QStringLiteral("wal"));
    EXPECT_EQ(db.queryInt64(QStringLiteral("PRAGMA foreign_keys")), 1);
    EXPECT_EQ(db.queryInt64(QStringLiteral("PRAGMA synchronous")), 2);
    EXPECT_EQ(db.queryInt64(QStringLiteral("PRAGMA busy_timeout")), 30000);
}

// One database can be checkpointed and the other cannot. Both must still be closed and forgotten,
// so trouble with `b` must not keep `a` from being finished.
TEST_F(CoreHandleRegistryTest, CloseAllChecksPointsAndEmptiesTheRegistry) {
    auto a = CoreAppDatabase::open(file(QStringLiteral("a.db")));
    auto b = CoreAppDatabase::open(file(QStringLiteral("b.db")));
    a->targetDb()->exec(QStringLiteral("INSERT INTO app_settings (key, value, updated_at) VALUES ('k', 'v', 1)"));
    // A statement left stepping keeps a read open, so the checkpoint of `b` cannot finish.
    SqliteStatement pending = b->targetDb()->prepare(QStringLiteral("SELECT * FROM sqlite_master"));
    pending.step();

    CoreAppDatabase::closeAllActiveConnections();
    EXPECT_FALSE(a->isOpen());
    EXPECT_FALSE(b->isOpen());
    EXPECT_EQ(CoreAppDatabase::findActiveByPath(file(QStringLiteral("a.db"))), nullptr);
    EXPECT_EQ(CoreAppDatabase::findActiveByPath(file(QStringLiteral("b.db"))), nullptr);
    // A size of 0 fits both a removed log and an emptied one, since QFileInfo reports 0 for a
    // missing file.
    EXPECT_EQ(QFileInfo(file(QStringLiteral("a.db-wal"))).size(), 0);
    // Reads through a separate connection; with the log empty, the value can only come from the
    // main file.
    EXPECT_EQ(SqliteConnection(file(QStringLiteral("a.db"))).queryText(QStringLiteral("SELECT value FROM app_settings")),
              QStringLiteral("v"));
}

TEST_F(CoreHandleRegistryTest, QueryBindsValuesAndRefusesNamesThatAreNotIdentifiers) {
    auto database = CoreAppDatabase::open(CoreAppDatabase::inMemoryPath);
    database->rawUpdate(QStringLiteral("INSERT INTO app_settings (key, value, updated_at) VALUES ('a', '1', 1), ('b', '2', 2)"));
    // Both rows satisfy updated_at >= 1. Descending order puts b before a, and the limit of 1
    // keeps b, so the result depends on the condition, the order and the limit together.
    const auto rows = database->query(QStringLiteral("app_settings"), QStringLiteral("updated_at >= ?"),
                                      {QStringLiteral("key")}, {std::int64_t{1}}, QStringLiteral("key DESC"), 1);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.front().text(QStringLiteral("key")), QStringLiteral("b"));
    // Values can be bound but names become part of the SQL text, so table, column and order are
    // each tried with something that is more than a name.
    EXPECT_THROW(database->query(QStringLiteral("app_settings; DROP TABLE sales")), ArgumentError);
    EXPECT_THROW(database->query(QStringLiteral("app_settings"), {}, {QStringLiteral("key, (SELECT 1)")}), ArgumentError);
    EXPECT_THROW(database->query(QStringLiteral("app_settings"), {}, {}, {}, QStringLiteral("key; DELETE FROM sales")),
                 ArgumentError);
}

class CoreDefaultPathTest : public CoreDatabaseTest {};

// Each step adds a candidate that must win over the previous one: support folder, flat file,
// nested file, then the override. The order of the steps matters, because the files stay in place.
TEST_F(CoreDefaultPathTest, LookupOrder) {
    const QString nested = path() + QStringLiteral("/sqlite/databases/korvala_core_v2.db");
    const QString flat = path() + QStringLiteral("/sqlite/korvala_core_v2.db");
    const QString support = path() + QStringLiteral("/support/databases/korvala_core_v2.db");

    // Nothing exists yet, so the last resort is returned as a path without a file behind it.
    EXPECT_EQ(CoreAppDatabase::resolveDefaultDatabasePath(), support);
    // One byte is enough, because the lookup does not open the file.
    writeFile(flat, "x");
    EXPECT_EQ(CoreAppDatabase::resolveDefaultDatabasePath(), flat);
    writeFile(nested, "x");
    EXPECT_EQ(CoreAppDatabase::resolveDefaultDatabasePath(), nested);
    // An override of blanks counts as none, so the result does not change.
    CoreAppDatabase::setCoreDatabasePathOverride(QStringLiteral("   "));
    EXPECT_EQ(CoreAppDatabase::resolveDefaultDatabasePath(), nested);
    CoreAppDatabase::setCoreDatabasePathOverride(QStringLiteral("/elsewhere/core.db"));
    EXPECT_EQ(CoreAppDatabase::resolveDefaultDatabasePath(), QStringLiteral("/elsewhere/core.db"));
}

// Replaces the folders from SetUp with a support folder that throws. The error must not reach the
// caller; the flat path is returned although no file is there.
TEST_F(CoreDefaultPathTest, MissingApplicationSupportFallsBackToTheSqliteFolder) {
    const QString root = path();
    CoreAppDatabase::setFolders({[root] { return root + QStringLiteral("/sqlite"); },
                                 []() -> QString { throw StateError(QStringLiteral("no_folder")); }});
    EXPECT_EQ(CoreAppDatabase::resolveDefaultDatabasePath(), root + QStringLiteral("/sqlite/korvala_core_v2.db"));
}

// A missing argument and a blank one must resolve to the same file and therefore share one handle.
TEST_F(CoreDefaultPathTest, BlankPathsOpenTheDefaultFile) {
    auto byDefault = CoreAppDatabase::open();
    EXPECT_EQ(CoreAppDatabase::open(QStringLiteral("   ")), byDefault);
    EXPECT_TRUE(QFileInfo::exists(path() + QStringLiteral("/support/databases/korvala_core_v2.db")));
}

// Needs no fixture, as it handles path strings and touches no file. The rules are passed in, so
// Windows and POSIX behaviour are both checked on any host.
TEST(DatabasePathTest, NormalisesPerFileSystemRules) {
    struct Case {
        const char* a;
        const char* b;
        PathRules rules;
        bool same;
    };
    // Windows rules ignore case and treat both slashes alike. Under POSIX rules case counts and a
    // backslash is an ordinary character, so a\b.db is one file name. Two empty paths are not the
    // same, so a missing path never matches another.
    const Case cases[] = {
        {"C:\\Data\\Korvala\\CORE.db", "c:/data/korvala/./core.db", PathRules::windows(), true},
        {"C:\\Data\\x\\..\\core.db", "C:/Data//core.db", PathRules::windows(), true},
        {"/data/korvala/CORE.db", "/data/korvala/core.db", PathRules::posix(), false},
        {"/data/x/../korvala//./core.db", "/data/korvala/core.db", PathRules::posix(), true},
        {"/data/a\\b.db", "/data/a/b.db", PathRules::posix(), false},
        {"", "", PathRules::posix(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_EQ(isSamePath(QString::fromUtf8(c.a), QString::fromUtf8(c.b), c.rules), c.same);
    }
    // Normalising turns the slashes but keeps the case; ignoring case is left to the comparison.
    EXPECT_EQ(absoluteNormalizedPath(QStringLiteral("C:\\Data\\CORE.db"), PathRules::windows()),
              QStringLiteral("C:/Data/CORE.db"));
}

}  // namespace
}  // namespace korvala::testing
