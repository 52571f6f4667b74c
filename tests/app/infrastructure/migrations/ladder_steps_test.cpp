/*
 * Runs the migration ladder over old database files and checks what it does to schema and rows.
 * The tests share one pattern: build a fixture at some version, change it by hand to set up an
 * edge case, call upgradeInTransaction with that same version, then read the result back through
 * the connection the fixture class holds. The hand-made change has to come before the upgrade, and
 * the expected values depend on the rows that buildLegacyFixture inserts.
 */
#include <gtest/gtest.h>

#include "infrastructure/database/schema/database_schema_auxiliary.h"
#include "ladder_test_support.h"
#include "legacy_fixture_files.h"
#include "platform/json.h"
#include "support/temp_dir.h"

namespace korvala::testing {
namespace {

class LadderStepsTest : public TempDirTest {
protected:
    void SetUp() override {
        // The base class goes first because the next line already asks file() for a path.
        TempDirTest::SetUp();
        db_ = std::make_unique<SqliteConnection>(file(QStringLiteral("old.db")));
    }
    SqliteConnection& db() { return *db_; }
    std::optional<SqliteRow> row(const QString& sql) { return db_->queryOne(sql); }

    // Held by pointer so that a test can drop the connection and open a new one on a fresh file,
    // as the ledger test does for each case.
    std::unique_ptr<SqliteConnection> db_;
};

TEST_F(LadderStepsTest, AFailingStepRollsTheWholeLadderBackAndTheFileKeepsItsVersion) {
    // At version 3 the ladder starts with step 4, so one step has already run when step 5 fails.
    // Its work has to disappear too, not just that of the failing step.
    buildLegacyFixture(db(), 3);
    // Step 5 adds this column without a guard: the upgrade must stop there.
    db().exec(QStringLiteral("ALTER TABLE sales ADD COLUMN idempotency_key TEXT"));
    // Both snapshots are taken after the extra column is added, so the comparison expects
    // idempotency_key to be still there after the rollback.
    const std::set<QString> salesBefore = columnSet(db(), QStringLiteral("sales"));
    const std::set<QString> indexesBefore = schemaNames(db(), "index");

    EXPECT_THROW(upgradeInTransaction(db(), 3), SqliteError);

    EXPECT_EQ(db().userVersion(), 3);
    // The fixture doesn't create the history table, so finding it here would mean that part of the
    // ladder had outlived the rollback.
    EXPECT_FALSE(db().tableExists(QStringLiteral("app_migration_history")));
    EXPECT_EQ(columnSet(db(), QStringLiteral("sales")), salesBefore);
    EXPECT_EQ(schemaNames(db(), "index"), indexesBefore);
}

// Step 62 copies rows with column names read out of the file. A crafted name must not be able
// to finish the copy and append a statement of its own.
TEST_F(LadderStepsTest, ACraftedColumnNameCannotChangeTheTableRebuild) {
    // Without receipt_no in the old table, the crafted text can name that column itself without
    // listing it twice.
    buildLegacyFixture(db(), 55, {.salesWithoutReceiptNo = true});
    QStringList before;
    for (const QString& column : db().columnNames(QStringLiteral("sales"))) before << column;
    // Pasted unquoted into a copy statement, this name would close the column list after
    // receipt_no, select the old columns plus '' as the value for receipt_no, drop users, and
    // comment out the rest. The column counts on both sides match, so a miscount can't be what
    // stops it.
    const QString crafted = QStringLiteral("receipt_no) SELECT %1, '' FROM sales; DROP TABLE users; --")
                                .arg(before.join(QStringLiteral(", ")));
    // Double quotes make the whole text, with its commas and parentheses, one legal column name in
    // SQLite.
    db().exec(QStringLiteral("ALTER TABLE sales ADD COLUMN \"%1\" TEXT").arg(crafted));

    EXPECT_THROW(upgradeInTransaction(db(), 55), SqliteError);

    EXPECT_TRUE(db().tableExists(QStringLiteral("users")));
    EXPECT_EQ(db().userVersion(), 55);
    // The one sale that the fixture inserts has to be still there.
    EXPECT_EQ(db().queryInt64(QStringLiteral("SELECT COUNT(*) FROM sales")), 1);
}

TEST_F(LadderStepsTest, AToleratedErrorInAGroupSkipsTheRestOfItAndTheStepStillCounts) {
    buildLegacyFixture(db(), 30);
    // The column exists before step 32 tries to add it, so that statement fails as a duplicate,
    // and the index that follows it in the same group isn't made.
    db().exec(QStringLiteral("ALTER TABLE orders ADD COLUMN is_synced INTEGER NOT NULL DEFAULT 0"));
    upgradeInTransaction(db(), 30);
    EXPECT_FALSE(schemaNames(db(), "index").count(QStringLiteral("idx_orders_is_synced")));
    // From version 30 the list holds 31 to 66 without 38, which is 35 entries. Step 32 must be
    // among them as a success although part of it was skipped.
    EXPECT_EQ(historyVersions(db()), expectedSteps(30));
}

// With the two weight columns in one group, a file that had only the first failed at step 51.
TEST_F(LadderStepsTest, AProductTableWithOnlyTheSaleTypeGetsTheWeightColumnToo) {
    buildLegacyFixture(db(), 30);
    // The fixture has sale_type only from version 31, so adding it to a version 30 file leaves a
    // product table with the first weight column and not the second.
    db().exec(QStringLiteral("ALTER TABLE products ADD COLUMN sale_type TEXT NOT NULL DEFAULT 'piece'"));
    upgradeInTransaction(db(), 30);
    EXPECT_TRUE(columnSet(db(), QStringLiteral("products")).count(QStringLiteral("minimum_weight_grams")));
}

TEST_F(LadderStepsTest, OrderNumbersFollowCreationTimeThenIdAndTheSequenceGoesOn) {
    buildLegacyFixture(db(), 37);
    // The two new orders share one timestamp and go in with order-b first, so insertion order
    // would give the wrong numbers. The tie falls to the id: order-a gets 1 and order-b gets 2.
    // The fixture's order-1 dates from two days later and gets 3, which leaves 4 as the next
    // value.
    db().exec(QStringLiteral(
        "INSERT INTO orders (id, customer_id, created_at, updated_at) VALUES "
        "('order-b', 'cust-1', '2020-01-01T00:00:00.000', '2020-01-01T00:00:00.000'), "
        "('order-a', 'cust-1', '2020-01-01T00:00:00.000', '2020-01-01T00:00:00.000')"));
    upgradeInTransaction(db(), 37);
    EXPECT_EQ(db().queryText(QStringLiteral("SELECT order_number FROM orders WHERE id = 'order-a'")), QString("SP-000001"));
    EXPECT_EQ(db().queryText(QStringLiteral("SELECT order_number FROM orders WHERE id = 'order-b'")), QString("SP-000002"));
    EXPECT_EQ(db().queryText(QStringLiteral("SELECT order_number FROM orders WHERE id = 'order-1'")), QString("SP-000003"));
    EXPECT_EQ(db().queryInt64(QStringLiteral("SELECT next_value FROM order_number_sequence WHERE id = 1")), 4);
}

TEST_F(LadderStepsTest, KurusColumnsRoundHalvesAwayFromZero) {
    buildLegacyFixture(db(), 55);
    // 0.125 has an exact binary form, so 0.125 * 100 is exactly 12.5 and really tests the half: 13
    // is expected, where rounding to even would give 12. The negative balance has to mirror it
    // with -13.
    db().exec(QStringLiteral(
        "INSERT INTO customers (id, name, balance, credit_limit, created_at, updated_at) VALUES "
        "('c-plus', 'A', 0.125, NULL, '2020-01-01T00:00:00.000', '2020-01-01T00:00:00.000'), "
        "('c-minus', 'B', -0.125, 1000.005, '2020-01-01T00:00:00.000', '2020-01-01T00:00:00.000')"));
    upgradeInTransaction(db(), 55);
    EXPECT_EQ(db().queryInt64(QStringLiteral("SELECT balance_minor FROM customers WHERE id = 'c-plus'")), 13);
    EXPECT_EQ(db().queryInt64(QStringLiteral("SELECT balance_minor FROM customers WHERE id = 'c-minus'")), -13);
    // A missing credit limit must stay NULL and not turn into 0, which would read as a limit of
    // nothing.
    EXPECT_TRUE(row(QStringLiteral("SELECT credit_limit_minor FROM customers WHERE id = 'c-plus'"))->isNull(
        QStringLiteral("credit_limit_minor")));
    // The fixture's product costs 250.5, so its minor price is 25050.
    EXPECT_EQ(db().queryInt64(QStringLiteral("SELECT price_minor FROM products WHERE id = 'prod-1'")), 25050);
    // Step 63 then sets each balance from the ledger.
    EXPECT_DOUBLE_EQ(row(QStringLiteral("SELECT balance FROM customers WHERE id = 'c-plus'"))->realOr("balance", -1), 0.0);
}

// One run of the ledger test: the ids to insert, and whether the upgrade is expected to clear
// them. The name only labels failures.
struct LedgerFixCase {
    const char* name;
    std::vector<const char*> ids;
    bool zeroed;
};

// The four postings of one shop: zeroed only in a file that holds all four of them.
TEST_F(LadderStepsTest, TheFixedLedgerRowsAreZeroedOnlyInTheFileThatHoldsThemAll) {
    const LedgerFixCase cases[] = {
        {"all four", {"trans-cancel-17908835323535612843", "trans-17912015326941994179", "trans-17912015157808181703",
                      "trans-17913948343510403903"}, true},
        {"one of them", {"trans-17912015326941994179"}, false},
    };
    for (const LedgerFixCase& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // The connection is closed before its file is removed, and each case then builds on an
        // empty file. On a used one the fixture's CREATE TABLE statements would fail.
        db_.reset();
        QFile::remove(file(QStringLiteral("old.db")));
        db_ = std::make_unique<SqliteConnection>(file(QStringLiteral("old.db")));
        buildLegacyFixture(db(), 55);
        for (const char* id : testCase.ids) {
            // Every posting starts with an amount and a debt of 80, so an untouched row is easy to
            // tell from a cleared one.
            db().execute(QStringLiteral("INSERT INTO financial_transactions (id, type, customer_id, amount, "
                                        "paid_amount, debt_amount, created_at) VALUES (?, 'sale', 'cust-1', 80, 0, 80, "
                                        "'2021-01-01T00:00:00.000')"),
                         {QString::fromLatin1(id)});
        }
        upgradeInTransaction(db(), 55);
        for (const char* id : testCase.ids) {
            const auto posting = row(QStringLiteral("SELECT * FROM financial_transactions WHERE id = '%1'").arg(id));
            // The fallback of -1 matches neither expected value, so a flag that can't be read
            // fails the test in both cases.
            EXPECT_EQ(posting->int64Or("is_deleted", -1), testCase.zeroed ? 1 : 0);
            EXPECT_DOUBLE_EQ(posting->realOr("amount", -1), testCase.zeroed ? 0.0 : 80.0);
            EXPECT_DOUBLE_EQ(posting->realOr("debt_amount", -1), testCase.zeroed ? 0.0 : 80.0);
        }
    }
}

TEST_F(LadderStepsTest, ManualDebtOfAPlanWithDownPaymentTakesThePlanTotal) {
    buildLegacyFixture(db(), 55);
    // The fixture makes the plan tables only at version 58, but the plan rows have to be in the
    // file before the upgrade starts at 55.
    DatabaseSchemaAuxiliary::createTerminalAndInstallmentTables(db());
    // Both plans total 900 and both postings say 1000. Only plan-1 has a down payment, so trans-p1
    // drops to 900 while its paid 100 stays, and trans-p2 keeps its 1000.
    db().exec(QStringLiteral(
        "INSERT INTO customer_installment_plans (id, customer_id, total_amount, down_payment, installment_count, "
        "created_at, updated_at) VALUES ('plan-1', 'cust-1', 900, 100, 3, 'x', 'x'), "
        "('plan-2', 'cust-1', 900, 0, 3, 'x', 'x');"
        "INSERT INTO financial_transactions (id, type, customer_id, amount, paid_amount, debt_amount, reference_id, "
        "created_at) VALUES ('trans-p1', 'manual_debt', 'cust-1', 1000, 100, 1000, 'plan-1', 'x'), "
        "('trans-p2', 'manual_debt', 'cust-1', 1000, 0, 1000, 'plan-2', 'x');"));
    upgradeInTransaction(db(), 55);
    const auto fixed = row(QStringLiteral("SELECT * FROM financial_transactions WHERE id = 'trans-p1'"));
    EXPECT_DOUBLE_EQ(fixed->realOr("amount", -1), 900.0);
    EXPECT_DOUBLE_EQ(fixed->realOr("debt_amount", -1), 900.0);
    EXPECT_DOUBLE_EQ(fixed->realOr("paid_amount", -1), 100.0);
    EXPECT_DOUBLE_EQ(row(QStringLiteral("SELECT debt_amount FROM financial_transactions WHERE id = 'trans-p2'"))
                         ->realOr("debt_amount", -1),
                     1000.0);
}

TEST_F(LadderStepsTest, DuplicateCatalogueProductsMergeIntoTheZeroPrefixedId) {
    buildLegacyFixture(db(), 49);
    // The first pair differs only by the leading zero in the id and by case and outer spaces in
    // the name, and its prices are equal. The row without the zero has the later updated_at and
    // different stock, so the checks can tell whose values were kept. The second pair has equal
    // names but prices of 10.0 and 10.02.
    db().exec(QStringLiteral(
        "INSERT INTO products (id, name, price, quantity, image_url, created_at, updated_at) VALUES "
        "('1234567', ' Fındık ', 10.0, 7, ' alias.jpg ', 'a', '2021-01-02T00:00:00.000'), "
        "('01234567', 'fındık', 10.0, 3, '  ', 'c', '2021-01-01T00:00:00.000'), "
        "('7654321', 'Kaju', 10.0, 1, NULL, 'a', '2021-01-02T00:00:00.000'), "
        "('07654321', 'Kaju', 10.02, 1, NULL, 'c', '2021-01-01T00:00:00.000');"
        "INSERT INTO sale_items (id, sale_id, product_id, quantity, unit_price, subtotal, created_at) VALUES "
        "('si-alias', 'sale-1', '1234567', 1, 10, 10, 'x');"
        "INSERT INTO sync_outbox_v4 (mutation_id, entity_type, entity_id, operation, payload, state, created_at) VALUES "
        "('m1', 'product', '1234567', 'UPSERT', '{}', 'PENDING', 'x'), "
        "('m2', 'product', '01234567', 'UPSERT', '{}', 'SENT', 'x');"));
    upgradeInTransaction(db(), 49);

    const auto canonical = row(QStringLiteral("SELECT * FROM products WHERE id = '01234567'"));
    EXPECT_EQ(canonical->textOr("name"), QStringLiteral(" Fındık "));
    // The stock of 7 comes from the row without the zero. The two counts aren't added up to 10,
    // and the 3 of the zero-prefixed row is given up.
    EXPECT_EQ(canonical->int64Or("quantity", -1), 7);
    EXPECT_EQ(canonical->textOr("image_url"), QStringLiteral("alias.jpg"));
    // The creation time stays that of the zero-prefixed row, unlike the name, stock and image.
    EXPECT_EQ(canonical->textOr("created_at"), QStringLiteral("c"));
    // The merged row remains in the table, marked as deleted and inactive, while its sale item now
    // points to the other id.
    const auto alias = row(QStringLiteral("SELECT * FROM products WHERE id = '1234567'"));
    EXPECT_EQ(alias->int64Or("is_deleted", -1), 1);
    EXPECT_EQ(alias->int64Or("is_active", -1), 0);
    EXPECT_EQ(alias->textOr("deleted_by"), QStringLiteral("migration-v51"));
    EXPECT_EQ(db().queryText(QStringLiteral("SELECT product_id FROM sale_items WHERE id = 'si-alias'")),
              QString("01234567"));
    // Both outbox entries belonged to the merged pair, and one is left. The check doesn't say
    // which.
    EXPECT_EQ(db().queryInt64(QStringLiteral("SELECT COUNT(*) FROM sync_outbox_v4")), 1);
    // Two kuruş apart is no pair.
    EXPECT_EQ(db().queryInt64(QStringLiteral("SELECT is_deleted FROM products WHERE id = '7654321'")), 0);
}

TEST_F(LadderStepsTest, PrinterSettingsAndOldJobsMoveIntoThePrintTables) {
    // Version 37 lies below 47, so the step that moves the old print queue is part of this
    // upgrade.
    buildLegacyFixture(db(), 37);
    upgradeInTransaction(db(), 37);

    const auto device = row(QStringLiteral("SELECT * FROM printer_devices"));
    ASSERT_TRUE(device);
    EXPECT_EQ(device->textOr("id"), QStringLiteral("receipt-printer-primary"));
    EXPECT_EQ(device->textOr("name"), QStringLiteral("Kasa"));
    EXPECT_EQ(device->textOr("transport"), QStringLiteral("tcp"));
    // The JSON is compared as text, so the order of the keys counts as well as their values, which
    // come from the fixture's settings row.
    EXPECT_EQ(device->textOr("transport_config_json"),
              QStringLiteral(R"({"printerName":"Kasa","host":"192.168.1.50","port":9100,"paperWidth":80})"));
    EXPECT_EQ(device->textOr("capabilities_json"),
              QStringLiteral(R"({"paperWidthMm":80,"raster":true,"cutter":false,"cashDrawer":false})"));
    // queryOne returns a single row, so the count is what shows that no second device was made.
    EXPECT_EQ(db().queryInt64(QStringLiteral("SELECT COUNT(*) FROM printer_devices")), 1);
    EXPECT_EQ(db().queryText(QStringLiteral("SELECT device_id FROM printer_routes WHERE kind = 'receipt'")),
              QString("receipt-printer-primary"));
    EXPECT_EQ(db().queryInt64(QStringLiteral("SELECT COUNT(*) FROM printer_routes")), 1);

    const Json receipt = parseJson(*db().queryText(
        QStringLiteral("SELECT definition_json FROM print_design_profiles WHERE id = 'receipt-default-v1'")));
    // The fixture sets print_barcode to 0, and the design has to take that over.
    EXPECT_EQ(receipt["showBarcode"], false);
    EXPECT_EQ(receipt["footerText"], "Bizi tercih ettiğiniz için teşekkür ederiz!");

    // The new id is the old one, pq-1, with "legacy-" in front. The failed entry becomes a job
    // waiting for a retry, and its two attempts and its payload come along unchanged.
    const auto job = row(QStringLiteral("SELECT * FROM print_jobs WHERE id = 'legacy-pq-1'"));
    ASSERT_TRUE(job);
    EXPECT_EQ(job->textOr("state"), QStringLiteral("retryWait"));
    EXPECT_EQ(job->int64Or("attempt_count", -1), 2);
    EXPECT_FALSE(job->isNull("next_attempt_at"));
    EXPECT_EQ(job->textOr("payload_json"), QStringLiteral("27,64,10"));
    EXPECT_EQ(job->textOr("renderer_version"), QStringLiteral("legacy-raw-v1"));
    EXPECT_EQ(job->textOr("transport_snapshot_json"),
              QStringLiteral(R"({"kind":"tcp","config":{"printerName":"Kasa","host":"192.168.1.50","port":9100,)"
                             R"("paperWidth":80}})"));
    const auto old = row(QStringLiteral("SELECT status, last_error FROM print_queue WHERE id = 'pq-1'"));
    EXPECT_EQ(old->textOr("status"), QStringLiteral("abandoned"));
    EXPECT_EQ(old->textOr("last_error"), QStringLiteral("Yeni yazdırma kuyruğuna taşındı (v47)."));
}

TEST_F(LadderStepsTest, FilesFromVersion47OnKeepTheirOldQueueAsItWas) {
    // This file has the print tables from version 47 and still an unmoved pq-1. The ladder starts
    // at step 50, so nothing touches the queue.
    buildLegacyFixture(db(), 49);
    upgradeInTransaction(db(), 49);
    EXPECT_EQ(db().queryInt64(QStringLiteral("SELECT COUNT(*) FROM print_jobs")), 0);
    EXPECT_EQ(db().queryText(QStringLiteral("SELECT status FROM print_queue WHERE id = 'pq-1'")), QString("failed"));
}

}  // namespace
}  // namespace korvala::testing
