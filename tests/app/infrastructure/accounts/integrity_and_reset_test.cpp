/*
 * Checks two services on a real legacy database: one compares a customer's stored balance with the
 * sum of the ledger, the other wipes data. The integrity test posts raw ledger rows, lets the
 * database triggers keep the balance, and then edits that balance by hand so that the two
 * disagree. Alarms are read back from the telemetry log file. The reset tests run each kind of
 * wipe and look at what has to survive it: reserved customers, ledger triggers, deletion times and
 * unrelated files.
 */
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include "accounts_fixture.h"
#include "core_next/infrastructure/database/core_app_database.h"
#include "infrastructure/repositories/sqlite_customer_repository.h"
#include "infrastructure/repositories/sqlite_financial_transaction_repository.h"
#include "infrastructure/services/data_integrity_service.h"
#include "infrastructure/services/data_reset_service.h"
#include "infrastructure/services/telemetry_service.h"

namespace korvala {
namespace {

// Starts with one customer, c-1, at balance 0. The tests write ledger rows with plain SQL, so the
// balance comes from the triggers alone and can be held against the rule coded in the service.
class DataIntegrityTest : public testing::AccountsDbTest {
protected:
    void SetUp() override {
        AccountsDbTest::SetUp();
        db().exec(QStringLiteral("INSERT INTO customers (id, name, balance, created_at, updated_at) VALUES "
                                 "('c-1', 'Ayşe', 0, 'x', 'x')"));
    }
    // Inserts one ledger row for c-1 past the repository. An empty method is stored as NULL, not
    // as empty text.
    void post(const QString& id, const QString& type, double amount, double paid, double debt,
              const QString& method = QString()) {
        db().execute(QStringLiteral("INSERT INTO financial_transactions (id, type, customer_id, amount, paid_amount, "
                                    "debt_amount, payment_method, created_at) VALUES (?, ?, 'c-1', ?, ?, ?, ?, 'x')"),
                     {id, type, amount, paid, debt, method.isEmpty() ? SqliteValue() : SqliteValue(method)});
    }
    // Reads the log back as one JSON record per line and keeps the corruption alarms. The text
    // after the last line break is empty and is skipped, as it would not parse.
    std::vector<Json> alarms() {
        std::vector<Json> found;
        for (const QByteArray& line : testing::readFile(telemetry_.logFilePath()).split('\n')) {
            if (line.isEmpty()) continue;
            const Json record = parseJson(line);
            if (record["event"] == "silent_data_corruption_alarm") found.push_back(record);
        }
        return found;
    }

    // A telemetry service of the fixture's own, handed to the service under test, so the
    // process-wide instance is not involved.
    TelemetryService telemetry_{file(QStringLiteral("telemetry/telemetry_logs.jsonl")), clock_};
};

TEST_F(DataIntegrityTest, LedgerRuleAgreesWithTheTriggersAndDriftRaisesTheAlarm) {
    // One row of every kind the balance rule treats differently.
    post(QStringLiteral("f1"), QStringLiteral("sale"), 100, 40, 60);
    post(QStringLiteral("f2"), QStringLiteral("sale"), 80, 80, 0, QStringLiteral("cash"));
    // Here 10 of 50 is paid while debt_amount is 0, so the open part is not in its own column. The
    // first row, with 40 paid and 60 owed, states it outright.
    post(QStringLiteral("f3"), QStringLiteral("sale"), 50, 10, 0);
    post(QStringLiteral("f4"), QStringLiteral("manual_debt"), 25.5, 0, 0);
    post(QStringLiteral("f5"), QStringLiteral("payment"), 30, 0, 0);
    // The payment above carries its value in amount, this collection in paid_amount. The service
    // and the triggers have to read both in the same way.
    post(QStringLiteral("f6"), QStringLiteral("collection"), 0, 12.25, 0);
    post(QStringLiteral("f7"), QStringLiteral("cancellation"), 100, 40, 60);
    post(QStringLiteral("f8"), QStringLiteral("refund"), 20, 5, 0);
    post(QStringLiteral("f9"), QStringLiteral("refund"), 15, 0, 0);
    post(QStringLiteral("f10"), QStringLiteral("sale"), 70, 0, 70);
    // Inserted live and deleted afterwards, so the triggers must take back a debt of 70 that they
    // had already counted, and the service must leave the row out.
    db().exec(QStringLiteral("UPDATE financial_transactions SET is_deleted = 1, deleted_at = 'x' WHERE id = 'f10'"));

    SqliteCustomerRepository customers(*gateway_, clock_);
    SqliteFinancialTransactionRepository ledger(*gateway_, QStringLiteral("PC-01"), clock_);
    DataIntegrityService service(customers, ledger, telemetry_, clock_);
    EXPECT_TRUE(service.verifyLedgerInvariant(QStringLiteral("c-1")));
    // A customer that does not exist counts as consistent and raises no alarm.
    EXPECT_TRUE(service.verifyLedgerInvariant(QStringLiteral("yok")));
    EXPECT_TRUE(alarms().empty());

    // A kuruş of float noise is no drift; two kuruş are.
    const double balance = customers.getBalance(QStringLiteral("c-1"));
    // Writes the balance directly, with no ledger row to explain it. Both updates start from the
    // balance read above, so the second drift is 0.02 and not 0.024.
    db().execute(QStringLiteral("UPDATE customers SET balance = ? WHERE id = 'c-1'"), {balance + 0.004});
    EXPECT_TRUE(service.verifyLedgerInvariant(QStringLiteral("c-1")));
    db().execute(QStringLiteral("UPDATE customers SET balance = ? WHERE id = 'c-1'"), {balance + 0.02});
    EXPECT_FALSE(service.verifyLedgerInvariant(QStringLiteral("c-1")));

    const auto found = alarms();
    // Exactly one: none of the checks that passed may have written an alarm.
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]["level"], "critical");
    const Json& fields = found[0]["fields"];
    EXPECT_EQ(fields["customerId"], "c-1");
    // The expected value is what the ledger adds up to, the balance from before the edit. The
    // drift is the stored value minus that, hence positive here.
    EXPECT_NEAR(fields["expectedBalance"].get<double>(), balance, 1e-9);
    EXPECT_NEAR(fields["drift"].get<double>(), 0.02, 1e-9);
    EXPECT_EQ(fields["timestamp"], clock_.now().toUtcIso().toStdString());
}

class DataResetTest : public testing::AccountsDbTest {};

// Puts a row into several operational tables, wipes them and checks that only the reserved
// customers and the table definitions' triggers are left.
TEST_F(DataResetTest, OperationalTablesClearedAndGuardsBack) {
    db().exec(QStringLiteral("INSERT INTO customers (id, name, balance, created_at, updated_at) VALUES "
                             "('c-1', 'Ayşe', 0, 'x', 'x'), ('default', 'Varsayılan', 0, 'x', 'x')"));
    db().exec(QStringLiteral("INSERT INTO financial_transactions (id, type, customer_id, amount, created_at) "
                             "VALUES ('f1', 'payment', 'c-1', 10, 'x')"));
    db().exec(QStringLiteral("INSERT INTO products (id, name, price, quantity, created_at, updated_at) "
                             "VALUES ('p-1', 'Fındık', 10, 5, 'x', 'x')"));
    db().exec(QStringLiteral("INSERT INTO sync_outbox_v4 (mutation_id, entity_type, entity_id, operation, payload, "
                             "state, attempts, created_at) VALUES ('m1', 'customer', 'c-1', 'UPSERT', '{}', 'PENDING', 0, 'x')"));

    DataResetService::clearOperationalTables(db());

    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM financial_transactions")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM products")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM sync_outbox_v4")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM customers WHERE id IN ('', 'default')")), 2);
    // The total equals the number of reserved customers counted above, so c-1 is gone and nothing
    // else remained.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM customers")), 2);
    // All five ledger triggers must exist after the wipe. Without them new ledger rows would no
    // longer move the balances.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name LIKE 'trg_ft_%'")), 5);
}

TEST_F(DataResetTest, FailedDeleteStillRestoresLedgerGuards) {
    // A table that refuses deletes makes the wipe fail half-way.
    db().exec(QStringLiteral("CREATE TRIGGER refuse_orders BEFORE DELETE ON orders BEGIN SELECT RAISE(ABORT, 'hayır'); END"));
    // SQLite fires a delete trigger per row, so the table needs a row. With orders empty the wipe
    // would succeed and test nothing.
    db().exec(QStringLiteral("INSERT INTO orders (id, order_number, total_amount, created_at, updated_at) "
                             "VALUES ('o-1', 'SP-000001', 10, 'x', 'x')"));
    {
        // Never committed, so leaving the block rolls back what the wipe did before it failed.
        SqliteTransaction transaction(db());
        EXPECT_ANY_THROW(DataResetService::clearOperationalTables(db()));
        // Looked at while the transaction is still open: the triggers must have been put back by
        // the wipe itself, not by the rollback. The same count after the block shows that the
        // rollback keeps them too.
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name LIKE 'trg_ft_%'")), 5);
    }
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name LIKE 'trg_ft_%'")), 5);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM orders")), 1);
}

// Clearing the catalogue marks the products as deleted and keeps their rows, unlike the
// operational wipe, which removes them.
TEST_F(DataResetTest, CatalogClearedAndImagesRemoved) {
    // p-1 is live and p-2 was deleted earlier, so the two show how deleted_at is treated in either
    // case.
    db().exec(QStringLiteral("INSERT INTO products (id, name, price, quantity, created_at, updated_at, deleted_at) VALUES "
                             "('p-1', 'Fındık', 10, 5, 'x', 'x', NULL), ('p-2', 'Ceviz', 10, 5, 'x', 'x', '2026-01-01')"));
    db().exec(QStringLiteral("INSERT INTO sync_outbox_v4 (mutation_id, entity_type, entity_id, operation, payload, state, "
                             "attempts, created_at) VALUES ('m1', 'product', 'p-1', 'UPSERT', '{}', 'PENDING', 0, 'x'), "
                             "('m2', 'customer', 'c-1', 'UPSERT', '{}', 'PENDING', 0, 'x')"));
    DataResetService service(*manager_, {}, clock_);
    service.clearProductCatalog(db());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM products WHERE is_deleted = 1 AND is_active = 0 AND is_synced = 1")), 2);
    // A deletion time already present is kept. Only the product that was still live gets the
    // current time.
    EXPECT_EQ(db().queryText(QStringLiteral("SELECT deleted_at FROM products WHERE id = 'p-2'")), QStringLiteral("2026-01-01"));
    EXPECT_EQ(db().queryText(QStringLiteral("SELECT deleted_at FROM products WHERE id = 'p-1'")), clock_.now().toUtcIso());
    // Of the two queued mutations the one for the product is dropped, and one row stays.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM sync_outbox_v4")), 1);

    testing::writeFile(file(QStringLiteral("support/product_images/p-1.jpg")), "jpg");
    DataResetService::clearProductImages(file(QStringLiteral("support")));
    EXPECT_FALSE(QDir(file(QStringLiteral("support/product_images"))).exists());
    // The folder is gone by now. A second call must accept that, so that a repeated reset does not
    // fail.
    EXPECT_NO_THROW(DataResetService::clearProductImages(file(QStringLiteral("support"))));
}

// A full reset has to close both databases and remove them with their backups and side files, yet
// spare an unrelated file in the same folder.
TEST_F(DataResetTest, LocalDatabasesDeletedWithSideFiles) {
    const QString corePath = file(QStringLiteral("databases/korvala_core_v2.db"));
    // The handle is kept open on purpose: the reset must close connections that others still hold
    // before it deletes the file.
    auto core = CoreAppDatabase::open(corePath);
    const QString legacyPath = manager_->getLegacyDatabasePath();
    for (const QString& side : {corePath + QStringLiteral(".bak"), corePath + QStringLiteral(".pre_upgrade_v8.bak"),
                                corePath + QStringLiteral(".corrupted_1700"), legacyPath + QStringLiteral("-shm.bak")}) {
        testing::writeFile(side, "x");
    }
    testing::writeFile(file(QStringLiteral("databases/keep.txt")), "x");
    // The override is static and outlives the manager, so the reset has to clear it. Otherwise
    // later users would be sent to the deleted path.
    DatabaseManager::setCoreNextDatabasePathOverride(corePath);

    DataResetService service(*manager_, [corePath] { return corePath; }, clock_);
    service.resetLocalDatabase();

    EXPECT_FALSE(core->isOpen());
    EXPECT_TRUE(manager_->isClosed());
    // Lists the whole folder instead of asking for single names, so a WAL or another leftover
    // would also make this fail.
    EXPECT_EQ(QDir(file(QStringLiteral("databases"))).entryList(QDir::Files), QStringList{QStringLiteral("keep.txt")});
    EXPECT_EQ(DatabaseManager::coreNextDatabasePathOverride(), std::nullopt);
    // The next use starts a fresh legacy file.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM settings")), 1);
}

}  // namespace
}  // namespace korvala
