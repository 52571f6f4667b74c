/*
 * Builds SQLite files as older schema versions left them, upgrades them to version 66 and compares
 * the result with a schema created from scratch. Two tests put the file at the manager's legacy
 * path and let getDatabase() upgrade it; the others open the file themselves and call
 * upgradeInTransaction(). The checks look at the schema, at the steps recorded in
 * app_migration_history and at fixture rows whose values are known. An old file has to be written
 * and its connection closed before a manager opens it.
 */
#include <gtest/gtest.h>

#include <QDir>

#include "infrastructure/database/database_manager.h"
#include "infrastructure/database/database_storage_support.h"
#include "infrastructure/database/schema/database_schema.h"
#include "infrastructure/database/schema/database_triggers.h"
#include "ladder_test_support.h"
#include "legacy_fixture_files.h"
#include "support/temp_dir.h"

namespace korvala::testing {
namespace {

// One row of kCases. The name is printed by SCOPED_TRACE when a check fails, so two cases of the
// same version need different names.
struct UpgradeCase {
    const char* name;
    int version;
    LegacyFixtureOptions options;
};

class LegacyUpgradeTest : public TempDirTest {
protected:
    // A brand-new file at 66, as the manager creates it: the schema every upgrade must reach.
    void createFreshFile(const QString& filePath) {
        // Tables come before triggers because SQLite refuses a trigger on a table that does not
        // exist yet. The version number is set in the same transaction, so the file never carries
        // 66 without the schema that belongs to it.
        SqliteConnection fresh(filePath);
        SqliteTransaction transaction(fresh);
        DatabaseSchema::createTables(fresh);
        DatabaseTriggers::createTriggers(fresh);
        fresh.setUserVersion(66);
        transaction.commit();
    }

    // Hands the manager the ladder explicitly, with 66 as the target.
    // TheManagerRunsTheLadderWhenNoneIsGiven leaves upgradeLadder unset instead, so both ways of
    // getting a ladder are covered.
    std::unique_ptr<DatabaseManager> managerWithLadder() {
        DatabaseManagerOptions options;
        const QString root = path();
        // The folder is captured by value: the manager keeps calling this after the local variable
        // is gone, and a reference would dangle.
        options.applicationSupportFolder = [root] { return root; };
        options.inMemory = false;
        options.upgradeLadder = [](SqliteConnection& db, int oldVersion) {
            DatabaseMigrations::onUpgrade(db, oldVersion, 66);
        };
        return std::make_unique<DatabaseManager>(std::move(options));
    }
};

// Compares names only. For tables, columns and indexes the upgraded file may have more than the
// new one, so a column left over from an old version passes. Triggers and views must match
// exactly, because a leftover trigger would still fire on new rows.
void expectSameSchemaAsNewFile(SqliteConnection& upgraded, SqliteConnection& fresh) {
    for (const QString& table : schemaNames(fresh, "table")) {
        SCOPED_TRACE(table.toStdString());
        // A missing table ends this function, but not the calling test, which goes on to its row
        // checks.
        ASSERT_TRUE(upgraded.tableExists(table));
        for (const QString& column : columnSet(fresh, table)) {
            EXPECT_TRUE(columnSet(upgraded, table).count(column)) << column.toStdString();
        }
    }
    const std::set<QString> upgradedIndexes = schemaNames(upgraded, "index");
    for (const QString& index : schemaNames(fresh, "index")) {
        EXPECT_TRUE(upgradedIndexes.count(index)) << index.toStdString();
    }
    EXPECT_EQ(schemaNames(upgraded, "trigger"), schemaNames(fresh, "trigger"));
    EXPECT_EQ(schemaNames(upgraded, "view"), schemaNames(fresh, "view"));
}

// Versions 21 and 22 lie on either side of the move of the shared preferences, which runs for 21
// and not for 22. Version 12 appears twice because its products table may or may not have the
// soft-delete flag already, and 65 is one version short of the target.
const UpgradeCase kCases[] = {
    {"v1", 1, {}},
    {"v3", 3, {}},
    {"v12", 12, {}},
    {"v12 products already soft-deletable", 12, {.productsHaveIsDeleted = true}},
    {"v21", 21, {}},
    {"v22", 22, {}},
    {"v30", 30, {}},
    {"v37", 37, {}},
    {"v49", 49, {}},
    {"v55", 55, {}},
    {"v65", 65, {}},
};

TEST_F(LegacyUpgradeTest, EveryOldFileReachesTheNewSchemaInOnePassAndKeepsItsRows) {
    const QString freshPath = file(QStringLiteral("fresh.db"));
    createFreshFile(freshPath);
    SqliteConnection fresh(freshPath);

    for (const UpgradeCase& testCase : kCases) {
        SCOPED_TRACE(testCase.name);
        // Every case gets its own manager, but all share one root folder and so one legacy path.
        auto manager = managerWithLadder();
        const QString dbPath = manager->getLegacyDatabasePath();
        // SQLite creates a missing file but not its missing folders.
        QDir().mkpath(QFileInfo(dbPath).absolutePath());
        // A file from the case before would break buildLegacyFixture, which expects an empty
        // database. In the first case there is nothing to remove, and the result is ignored.
        QFile::remove(dbPath);
        {
            SqliteConnection old(dbPath);
            buildLegacyFixture(old, testCase.version, testCase.options);
        }

        // This call opens the file and runs the upgrade, so every check below has to come after
        // it.
        SqliteConnection& db = manager->getDatabase();
        EXPECT_EQ(db.userVersion(), 66);
        EXPECT_NO_THROW(DatabaseStorageSupport::verifyDatabaseSchemaInvariants(db));
        EXPECT_EQ(historyVersions(db), expectedSteps(testCase.version));
        EXPECT_EQ(db.queryInt64(QStringLiteral("SELECT COUNT(*) FROM app_migration_history WHERE status != 'success'")),
                  0);
        expectSameSchemaAsNewFile(db, fresh);

        // The rows of the old file are all still there.
        EXPECT_EQ(db.queryText(QStringLiteral("SELECT customer_id FROM sales WHERE id = 'sale-1'")), QString("cust-1"));
        EXPECT_EQ(db.queryInt64(QStringLiteral("SELECT COUNT(*) FROM sale_items WHERE sale_id = 'sale-1'")), 1);
        EXPECT_EQ(db.queryInt64(QStringLiteral("SELECT COUNT(*) FROM order_items WHERE order_id = 'order-1'")), 1);
        EXPECT_EQ(db.queryText(QStringLiteral("SELECT reference_id FROM financial_transactions WHERE id = 'trans-1'")),
                  QString("sale-1"));
        EXPECT_EQ(db.queryInt64(QStringLiteral("SELECT COUNT(*) FROM audit_logs")), 1);
        EXPECT_DOUBLE_EQ(*db.queryOne(QStringLiteral("SELECT balance FROM customers WHERE id = 'cust-1'"))
                              ->real(QStringLiteral("balance")),
                         -60.0);
        // A missing order number becomes an empty string, which does not start with the prefix, so
        // it shows up as a failed check.
        EXPECT_TRUE(db.queryText(QStringLiteral("SELECT order_number FROM orders WHERE id = 'order-1'"))
                        .value_or(QString())
                        .startsWith(QLatin1String("SP-")));

        // A new posting runs the re-created triggers: balance and audit row move with it.
        db.exec(QStringLiteral("INSERT INTO financial_transactions (id, type, customer_id, amount, paid_amount, "
                               "debt_amount, reference_id, created_at) VALUES ('trans-new', 'sale', 'cust-1', 50, 0, "
                               "50, 'sale-new', '2026-01-01T10:00:00.000')"));
        // The posting adds 50 of debt and debt lowers the balance: -60 - 50 = -110. If a second
        // trigger did the same work, the result would be -160.
        EXPECT_DOUBLE_EQ(*db.queryOne(QStringLiteral("SELECT balance FROM customers WHERE id = 'cust-1'"))
                              ->real(QStringLiteral("balance")),
                         -110.0);
        EXPECT_EQ(db.queryInt64(QStringLiteral("SELECT COUNT(*) FROM trigger_audit_logs WHERE transaction_id = "
                                               "'trans-new'")),
                  1);
        // The file must be released before the next case deletes it and builds another in its
        // place.
        manager->close();
    }
}

TEST_F(LegacyUpgradeTest, TheManagerRunsTheLadderWhenNoneIsGiven) {
    DatabaseManagerOptions options;
    const QString root = path();
    options.applicationSupportFolder = [root] { return root; };
    options.inMemory = false;
    DatabaseManager manager(std::move(options));
    QDir().mkpath(QFileInfo(manager.getLegacyDatabasePath()).absolutePath());
    {
        SqliteConnection old(manager.getLegacyDatabasePath());
        buildLegacyFixture(old, 30);
    }
    SqliteConnection& db = manager.getDatabase();
    EXPECT_EQ(db.userVersion(), 66);
    EXPECT_EQ(historyVersions(db), expectedSteps(30));
    manager.close();
}

// The guard of step 13 used to give up on the first existing column and leave the ledger
// without the flags its triggers read.
TEST_F(LegacyUpgradeTest, SoftDeleteColumnsReachEveryTableWhenProductsHadThemAlready) {
    SqliteConnection db(file(QStringLiteral("old.db")));
    // Only products starts with the flag here, so the other four tables show whether the step went
    // on after meeting it.
    buildLegacyFixture(db, 12, {.productsHaveIsDeleted = true});
    upgradeInTransaction(db, 12);
    for (const char* table : {"products", "customers", "sales", "orders", "financial_transactions"}) {
        SCOPED_TRACE(table);
        const std::set<QString> columns = columnSet(db, QLatin1String(table));
        for (const char* column : {"is_deleted", "deleted_at", "deleted_by"}) {
            EXPECT_TRUE(columns.count(QLatin1String(column))) << column;
        }
    }
}

// SQLite drops a table's indexes together with the table, so a rebuild has to create them again.
TEST_F(LegacyUpgradeTest, UniqueLedgerIndexesOfOldFilesSurviveTheTableRebuild) {
    SqliteConnection db(file(QStringLiteral("old.db")));
    buildLegacyFixture(db, 12);
    upgradeInTransaction(db, 12);
    const std::set<QString> indexes = schemaNames(db, "index");
    EXPECT_TRUE(indexes.count(QStringLiteral("idx_ft_unique_sale")));
    EXPECT_TRUE(indexes.count(QStringLiteral("idx_ft_unique_cancellation")));
    // The column name is quoted because NOTNULL is an SQLite keyword. A value of 0 means the
    // ledger accepts rows without a customer.
    EXPECT_EQ(db.queryInt64(QStringLiteral("SELECT \"notnull\" FROM pragma_table_info('financial_transactions') "
                                           "WHERE name = 'customer_id'")),
              0);
    // Finding the index by name does not prove that it is unique. The ledger already has a posting
    // for sale-1, and this one has a new id, so the clash is not on the id.
    EXPECT_THROW(db.exec(QStringLiteral("INSERT INTO financial_transactions (id, type, customer_id, amount, "
                                        "reference_id, created_at) VALUES ('trans-dup', 'sale', 'cust-1', 1, 'sale-1', "
                                        "'2026-01-01T10:00:00.000')")),
                 SqliteError);
}

// The file at 21 passes through the step that fills the columns, so their values are checked. The
// file at 30 starts above it, so only the presence of the columns is checked.
TEST_F(LegacyUpgradeTest, CustomerSearchColumnsAreFilledBelowStep29AndAddedAbove) {
    SqliteConnection older(file(QStringLiteral("older.db")));
    buildLegacyFixture(older, 21);
    upgradeInTransaction(older, 21);
    const auto row = older.queryOne(QStringLiteral("SELECT normalized_name, normalized_email FROM customers "
                                                   "WHERE id = 'cust-1'"));
    EXPECT_EQ(row->textOr(QStringLiteral("normalized_name")), QStringLiteral("cigdem isik"));
    EXPECT_EQ(row->textOr(QStringLiteral("normalized_email")), QStringLiteral("cigdem@ornek.com"));

    SqliteConnection newer(file(QStringLiteral("newer.db")));
    buildLegacyFixture(newer, 30);
    upgradeInTransaction(newer, 30);
    const std::set<QString> columns = columnSet(newer, QStringLiteral("customers"));
    EXPECT_TRUE(columns.count(QStringLiteral("normalized_name")));
    EXPECT_TRUE(columns.count(QStringLiteral("normalized_email")));
}

// Starting at version 1 records steps on both sides of the range. Steps 29 and 44 must have no
// trailing Z, while 30 and 43 must have one.
TEST_F(LegacyUpgradeTest, HistoryRowsCarryUtcForSteps30To43AndLocalTimeOtherwise) {
    SqliteConnection db(file(QStringLiteral("old.db")));
    buildLegacyFixture(db, 1);
    upgradeInTransaction(db, 1);
    for (const SqliteRow& row : db.query(QStringLiteral("SELECT version, migrated_at FROM app_migration_history"))) {
        const std::int64_t version = row.int64Or(QStringLiteral("version"), 0);
        SCOPED_TRACE(version);
        // Comparing the two booleans checks both directions: a Z outside the range fails just as a
        // missing Z inside it does.
        EXPECT_EQ(row.textOr(QStringLiteral("migrated_at")).endsWith(QLatin1Char('Z')), version >= 30 && version <= 43);
    }
}

}  // namespace
}  // namespace korvala::testing
