/*
 * Checks the migration as one operation: the tenant check, the snapshot of the legacy file, the
 * all-or-nothing write, the completion flag and the worker thread. Tests reach the engine in three
 * ways: through migrate() on the open connections of the fixture, directly with a legacy file
 * path, and through MigrationBridgeWorker, which gets paths in a MigrationJob and opens its own
 * connections. The last test migrates a whole shop and compares what the core repositories read
 * with what the legacy ones read.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include "core_next/infrastructure/database/ledger_balance_rule.h"
#include "core_next/infrastructure/database/sqlite_snapshot.h"
#include "core_next/infrastructure/migration/migration_bridge_worker.h"
#include "core_next/infrastructure/repositories/core_next_customer_repository.h"
#include "core_next/infrastructure/repositories/core_next_order_repository.h"
#include "core_next/infrastructure/repositories/core_next_product_repository.h"
#include "core_next/infrastructure/repositories/core_next_sale_repository.h"
#include "domain/repositories/product_entity.h"
#include "app/customer_details/ledger_figures_oracle.h"
#include "migration_fixture.h"

namespace korvala {
namespace {

class MigrationEngineTest : public testing::MigrationTest {
protected:
    QString setting(const QString& key) {
        return core().queryText(QStringLiteral("SELECT value FROM app_settings WHERE key = ?"), {key}).value_or(QStringLiteral("<none>"));
    }
    // The job carries paths and no open connection, because the copy may run on another thread or
    // in a child process. legacyFilePath is left unset, so a test that wants a snapshot has to
    // fill it in.
    MigrationJob job() {
        MigrationJob job;
        job.legacyDatabasePath = dbPath();
        job.coreDatabasePath = corePath();
        job.tenantId = testing::kTenant;
        return job;
    }
};

TEST_F(MigrationEngineTest, TheTenantMustBeGivenAndMatchTheCoreStamp) {
    addCustomer(QStringLiteral("c1"), QStringLiteral("Ayşe"));
    // stored as nullopt means that no stamp row is inserted, while a QString, even an empty one,
    // inserts a row. An error of nullptr marks a case that must be accepted.
    struct Case {
        const char* name;
        std::optional<QString> stored;
        QString tenant;
        const char* error;  // none: accepted
    };
    // A missing stamp lets the run claim the core file, but a stamp that is there must match.
    // Blanks and letter case do not count in the comparison.
    const Case cases[] = {
        {"blank tenant", std::nullopt, QStringLiteral("   "), "Bad state: migration_tenant_required"},
        {"another company", QStringLiteral("comp-1700000000001-00000000"), testing::kTenant, "Bad state: migration_tenant_mismatch"},
        {"a stored empty stamp", QString(), testing::kTenant, "Bad state: migration_tenant_mismatch"},
        {"same company in other letters and blanks", QStringLiteral("  COMP-1700000000000-ABCDEF12 "), testing::kTenant, nullptr},
        {"no stamp yet", std::nullopt, testing::kTenant, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An accepted run leaves its customers and its tenant stamp behind, and that stamp would
        // decide the next case.
        core().exec(QStringLiteral("DELETE FROM customers; DELETE FROM app_settings"));
        if (c.stored) {
            core().execute(QStringLiteral("INSERT INTO app_settings (key, value, updated_at) VALUES ('tenant_id', ?, 1)"), {*c.stored});
        }
        const MigrationReport report = migrate(true, c.tenant);
        if (c.error) {
            EXPECT_FALSE(report.isSuccess);
            EXPECT_EQ(report.errorMessage.value_or(QString()), c.error);
            EXPECT_EQ(coreCount(QStringLiteral("customers")), 0);
            // A refused run must neither add a setting nor remove the stamp it was compared with,
            // so the count stays at what the case put in.
            EXPECT_EQ(coreCount(QStringLiteral("app_settings")), c.stored ? 1 : 0);
        } else {
            ASSERT_TRUE(report.isSuccess) << report.errorMessage.value_or(QString()).toStdString();
            // The accepted stamp ends up trimmed and in lower case, also where the stored one was
            // "  COMP-1700000000000-ABCDEF12 ".
            EXPECT_EQ(setting(QStringLiteral("tenant_id")), "comp-1700000000000-abcdef12");
        }
    }
}

TEST_F(MigrationEngineTest, OnlyAFullRunRecordsTheMigrationAsComplete) {
    legacy(QStringLiteral("UPDATE settings SET business_name = 'Yılmaz Bakkal', business_tax_id = '1234567890'"));
    posting(QStringLiteral("f1"), QStringLiteral("payment"), {}, 5, 5, 0);  // would fail a full run: not a sale or refund
    {
        SCOPED_TRACE("products, customers and sales only");
        const MigrationReport report = migrate(false);
        ASSERT_TRUE(report.isSuccess) << report.errorMessage.value_or(QString()).toStdString();
        // Counts are not negative, so a sum of zero means that each of the four is zero.
        EXPECT_EQ(report.ledgerEntryCount + report.cashMovementCount + report.userCount + report.categoryCount, 0);
        EXPECT_EQ(setting(QStringLiteral("business_name")), "Yılmaz Bakkal");
        EXPECT_EQ(setting(QStringLiteral("business_tax_id")), "1234567890");
        // The narrow run already stamps the tenant and copies the business details. Only the
        // completion flag is held back.
        EXPECT_EQ(setting(QStringLiteral("tenant_id")), "comp-1700000000000-abcdef12");
        EXPECT_EQ(setting(QStringLiteral("legacy_migration_completed")), "<none>");
    }
    // The ledger refuses deletes through this trigger, so it has to go before the posting that
    // would fail the full run can be removed.
    legacy(QStringLiteral("DROP TRIGGER trg_ft_block_delete"));
    legacy(QStringLiteral("DELETE FROM financial_transactions"));
    // The core file still holds the rows of the narrow run, so this also shows that a full run can
    // follow one.
    const MigrationReport report = migrate(true);
    ASSERT_TRUE(report.isSuccess) << report.errorMessage.value_or(QString()).toStdString();
    EXPECT_EQ(setting(QStringLiteral("legacy_migration_completed")), "true");
}

TEST_F(MigrationEngineTest, ASnapshotIsTakenBesideAnExistingLegacyFileOnly) {
    addCustomer(QStringLiteral("c1"), QStringLiteral("Ayşe"));
    // The engine is called directly because migrate() passes no file path and therefore never asks
    // for a snapshot.
    MigrationBridgeEngine engine(core_, {&clock_, {}, {}});
    // The rows are read from db(), and the path only serves the snapshot. A path without a file
    // therefore skips the snapshot and does not fail the run.
    const MigrationReport missing = engine.migrateFromLegacy(db(), true, file(QStringLiteral("yok.db")), testing::kTenant);
    EXPECT_TRUE(missing.isSuccess);
    EXPECT_FALSE(QFileInfo::exists(file(QStringLiteral("yok.db.backup"))));

    const MigrationReport report = MigrationBridgeEngine(core_, {&clock_, {}, {}}).migrateFromLegacy(db(), true, dbPath(), testing::kTenant);
    EXPECT_TRUE(report.isSuccess);
    // The snapshot sits next to the legacy file under the same name plus ".backup", with a
    // manifest in a file of its own. For yok.db that would be yok.db.backup.
    const QString snapshot = dbPath() + QStringLiteral(".backup");
    EXPECT_TRUE(QFileInfo::exists(SqliteSnapshot::manifestPath(snapshot)));
    EXPECT_TRUE(SqliteSnapshot::verify(snapshot, dbPath()));
}

TEST_F(MigrationEngineTest, AFailureInTheLastStepRollsEverythingBackAndKeepsTheCounts) {
    buildShop();
    // The two hooks work together through this variable: onStage notes the stage, and
    // afterRowWritten throws only once the last one has begun, when the rows of the earlier stages
    // are already written.
    std::optional<MigrationStage> current;
    MigrationBridgeOptions options;
    options.onStage = [&current](MigrationStage stage) { current = stage; };
    options.afterRowWritten = [&current](std::int64_t) {
        if (current == MigrationStage::completion) throw StateError(QStringLiteral("diske yazılamadı: ayrıntı"));
    };
    const MigrationReport report = migrate(true, testing::kTenant, options);
    EXPECT_FALSE(report.isSuccess);
    EXPECT_EQ(report.errorMessage.value_or(QString()), "Bad state: diske yazılamadı: ayrıntı");
    // The report keeps the counts reached before the rollback, so figures in a failed report do
    // not mean that rows were stored. The three customers are c1, c2 and the walk-in row.
    EXPECT_EQ(report.productCount, 2);
    EXPECT_EQ(report.customerCount, 3);
    EXPECT_EQ(report.saleCount, 3);
    EXPECT_GT(report.ledgerEntryCount, 0);
    EXPECT_EQ(report.orderCount, 1);
    EXPECT_EQ(migratedRowCount(), 0);
    const QString text = report.toString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("Başarılı: false)"))) << text.toStdString();
    // The printed form of the report leaves out the detail of the error, which is found in
    // errorMessage only.
    EXPECT_FALSE(text.contains(QStringLiteral("ayrıntı")));
}

TEST_F(MigrationEngineTest, AProcessKilledMidCopyLeavesNoMigratedRowAndASecondRunCompletes) {
    buildShop();
    // The job is finished before the fork, so the child has nothing left to prepare but the run
    // itself.
    const MigrationJob killedJob = [this] {
        MigrationJob job = this->job();
        job.afterRowWritten = [](std::int64_t rows) {
            // SIGKILL cannot be caught, so no destructor and no rollback code runs in the child.
            // That nothing remains must come from the database file itself.
            if (rows == 12) ::raise(SIGKILL);
        };
        return job;
    }();
    // SQLite connections must not be used across a fork. The child therefore runs the worker
    // function that opens its own and leaves the inherited ones alone.
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    // If the hook never fires, the child leaves through _exit, which skips destructors and the
    // rest of the test program. The exit code 3 then shows up in the failure message below.
    if (child == 0) {
        MigrationBridgeWorker::runWithOwnConnections(killedJob);
        ::_exit(3);  // the hook never fired
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // WTERMSIG has a meaning only if the child was ended by a signal, so this is asserted first.
    ASSERT_TRUE(WIFSIGNALED(status)) << "child exit " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGKILL);

    // The count has to come from a freshly opened file, so the handle from before the fork is
    // dropped and the connections are closed first.
    core_.reset();
    CoreAppDatabase::closeAllActiveConnections();
    core_ = CoreAppDatabase::open(corePath());
    EXPECT_EQ(migratedRowCount(), 0);

    const MigrationReport report = MigrationBridgeWorker::runWithOwnConnections(job());
    ASSERT_TRUE(report.isSuccess) << report.errorMessage.value_or(QString()).toStdString();
    EXPECT_EQ(setting(QStringLiteral("legacy_migration_completed")), "true");
}

TEST_F(MigrationEngineTest, TheWorkerCopiesOnItsOwnThreadAndReportsStagesInOrder) {
    buildShop();
    MigrationBridgeWorker worker;
    std::vector<MigrationStage> stages;
    std::optional<MigrationReport> result;
    QObject::connect(&worker, &MigrationBridgeWorker::stageStarted, [&stages](MigrationStage stage) { stages.push_back(stage); });
    QObject::connect(&worker, &MigrationBridgeWorker::finished, [&result](const MigrationReport& report) { result = report; });
    // The spy is attached before start(), and its wait() runs the event loop, here for at most 30
    // seconds.
    QSignalSpy done(&worker, &MigrationBridgeWorker::finished);
    MigrationJob withSnapshot = job();
    withSnapshot.legacyFilePath = dbPath();
    worker.start(withSnapshot);
    // A second start during a run is refused with StateError, and the first run must still finish
    // properly afterwards.
    EXPECT_THROW(worker.start(job()), StateError);
    ASSERT_TRUE(done.wait(30000));
    ASSERT_TRUE(result && result->isSuccess) << (result ? result->errorMessage.value_or(QString()).toStdString() : "");
    EXPECT_FALSE(worker.isRunning());
    // Comparing whole vectors demands this order and each stage exactly once.
    EXPECT_EQ(stages, (std::vector<MigrationStage>{MigrationStage::catalogAndCustomers, MigrationStage::salesAndItems,
                                                    MigrationStage::refundHistory, MigrationStage::financialAndOutbox,
                                                    MigrationStage::completion}));
    // Refunds are stored in the core sales table too, with the status REFUND. Leaving them out
    // gives the three sales the shop made.
    EXPECT_EQ(coreCount(QStringLiteral("sales"), QStringLiteral("status != 'REFUND'")), 3);
    EXPECT_TRUE(SqliteSnapshot::verify(dbPath() + QStringLiteral(".backup"), dbPath()));
}

TEST_F(MigrationEngineTest, AFullRunReadsBackAsTheLegacyRepositoriesReadTheOriginals) {
    buildShop();
    const MigrationReport report = migrate();
    ASSERT_TRUE(report.isSuccess) << report.errorMessage.value_or(QString()).toStdString();

    // Each stored balance is compared with one computed anew from the migrated ledger. The
    // fallback of 1 keeps a missing balance from passing as zero.
    for (const SqliteRow& row : core().query(QStringLiteral("SELECT id, balance_cents FROM customers"))) {
        SCOPED_TRACE(row.textOr("id").toStdString());
        EXPECT_EQ(row.int64Or("balance_cents", 1), LedgerBalanceRule::computeLedgerBalanceCents(core(), row.textOr("id")));
    }

    // The core repositories share the open core connection, while customers_, products_, sales_
    // and orders_ still read the legacy file. Neither side is compared with fixed numbers.
    const CoreNextRepositoryContext context = CoreNextRepositoryContext::fromCoreAppDatabase(*core_);
    CoreNextCustomerRepository coreCustomers(context);
    for (const char* id : {"c1", "c2"}) {
        SCOPED_TRACE(id);
        const auto original = customers_->findById(QString::fromLatin1(id));
        const auto migrated = coreCustomers.findById(QString::fromLatin1(id));
        ASSERT_TRUE(original && migrated);
        EXPECT_EQ(migrated->name, original->name);
        EXPECT_EQ(migrated->phone, original->phone);
        EXPECT_DOUBLE_EQ(migrated->balance, original->balance);
        // The migrated ledger's stored figures are its sums.
        CoreNextFinancialTransactionRepository coreLedger(context);
        EXPECT_EQ(testing::ledgerFiguresOf(coreCustomers, coreLedger, QString::fromLatin1(id)),
                  testing::ledgerFiguresSummedInFull(core(), file(QStringLiteral("full.db")), true, QString::fromLatin1(id)));
    }
    CoreNextProductRepository coreProducts(context);
    for (const char* id : {"p1", "p2"}) {
        SCOPED_TRACE(id);
        const auto original = products_->findById(QString::fromLatin1(id));
        const auto migrated = coreProducts.findById(QString::fromLatin1(id));
        ASSERT_TRUE(original && migrated);
        EXPECT_EQ(migrated->name, original->name);
        EXPECT_DOUBLE_EQ(migrated->price, original->price);
        EXPECT_DOUBLE_EQ(migrated->quantity, original->quantity);
    }
    CoreNextSaleRepository coreSales(context);
    // The ids are taken from the legacy table, so a sale that did not arrive fails here instead of
    // being passed over.
    for (const SqliteRow& row : db().query(QStringLiteral("SELECT id FROM sales"))) {
        const QString id = row.textOr("id");
        SCOPED_TRACE(id.toStdString());
        const auto original = sales_->findById(id);
        const auto migrated = coreSales.findById(id);
        ASSERT_TRUE(original && migrated);
        EXPECT_DOUBLE_EQ(migrated->totalAmount, original->totalAmount);
        EXPECT_DOUBLE_EQ(migrated->paidAmount, original->paidAmount);
        EXPECT_EQ(migrated->customerId, original->customerId);
        EXPECT_EQ(migrated->items.size(), original->items.size());
    }
    CoreNextOrderRepository coreOrders(context);
    const auto original = orders_->findById(QStringLiteral("ord-1"));
    const auto migrated = coreOrders.findById(QStringLiteral("ord-1"));
    ASSERT_TRUE(original && migrated);
    EXPECT_EQ(migrated->orderNumber, original->orderNumber);
    EXPECT_EQ(migrated->customerId, original->customerId);
    EXPECT_EQ(migrated->items.size(), original->items.size());
    EXPECT_DOUBLE_EQ(migrated->totalAmount(), original->totalAmount());

    // The record hashes must arrive unchanged, because the events form a chain and a new hash
    // would no longer fit the old records.
    for (const SqliteRow& row : db().query(QStringLiteral("SELECT id, record_hash FROM audit_events"))) {
        EXPECT_EQ(coreRow(QStringLiteral("audit_events"), row.textOr("id")).textOr("record_hash"), row.textOr("record_hash"));
    }
    // Only outbox rows that are not yet SYNCED are carried over as events, so work already sent is
    // not queued again.
    EXPECT_EQ(coreCount(QStringLiteral("sync_events")),
              db().queryInt64(QStringLiteral("SELECT COUNT(*) FROM sync_outbox_v4 WHERE state != 'SYNCED'")).value_or(-1));
    EXPECT_EQ(coreCount(QStringLiteral("customer_installments")), 2);
    EXPECT_EQ(coreCount(QStringLiteral("gib_invoices")), 1);
    // The cursor is a number in the legacy file and arrives as the text of a setting.
    EXPECT_EQ(setting(QStringLiteral("legacy_sync_pull_cursor")), "77");
}

}  // namespace
}  // namespace korvala
