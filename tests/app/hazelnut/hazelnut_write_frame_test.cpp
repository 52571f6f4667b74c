/*
 * Checks that a hazelnut write is all or nothing, on the legacy file and on the core file. A test
 * hands its steps to inFrame, which runs them inside the write frame of the repository for that
 * file, and then counts rows and outbox entries from outside the frame. The cases are a failure
 * after some writes have succeeded, a maintenance lock that is already set, and a cash expense
 * recorded twice under one id. The maintenance lock is global state, so it must be lifted again
 * before the next test.
 */
#include <gtest/gtest.h>

#include "app/core_next/repositories/contract_fixture.h"
#include "app/infrastructure/database/gate_support.h"
#include "core_next/infrastructure/repositories/core_next_hazelnut_repository.h"
#include "infrastructure/migration/cutoff_maintenance_active_exception.h"
#include "infrastructure/repositories/sql_text.h"
#include "infrastructure/repositories/sqlite_hazelnut_repository.h"
#include "infrastructure/sync_v4/sync_outbox_v4.h"

namespace korvala::testing {
namespace {

// The id is fixed because the lock test looks for exactly this row, and because a second insert of
// it succeeds only if the first was undone.
WarehouseEntity frameWarehouse() {
    WarehouseEntity w;
    w.id = QStringLiteral("w-frame");
    w.name = QStringLiteral("Çarşı Deposu");
    w.createdAt = Timestamp::fromLocal(2025, 9, 1, 10);
    w.updatedAt = w.createdAt;
    return w;
}

// The warehouse row written by the statements a hazelnut write makes.
void insertWarehouse(DbExecutor& db, const WarehouseEntity& w) {
    DbValues values;
    const Json row = w.toMap();
    for (const auto& item : row.items()) values.emplace_back(QString::fromStdString(item.key()), sql_text::toSqlValue(item.value()));
    // The row and its outbox entry go through the same executor, so they belong to the same frame
    // and stand or fall together.
    db.insert(QStringLiteral("warehouses"), values);
    SyncOutboxV4::enqueue(db, w.id, QStringLiteral("warehouse"), QStringLiteral("UPSERT"), w.toSyncPayload());
}

class HazelnutWriteFrameTest : public ContractTest {
protected:
    void SetUp() override {
        ContractTest::SetUp();
        if (isCore()) {
            core_repository_ = std::make_unique<CoreNextHazelnutRepository>(core_->targetDb(), clock_);
            // The outbox helpers want a DbExecutor, and on the core file this gateway over the
            // target database provides one. On the legacy file gateway_ serves and reader_ stays
            // null.
            reader_ = std::make_unique<DbGatewayImpl>(*core_->targetDb(), events_);
        }
    }
    void TearDown() override {
        // Lifted here as well as in the test, since a test that stops early would otherwise leave
        // the lock set for whatever runs next in the process.
        DatabaseManager::setGlobalCutoffMaintenanceLock(nullptr);
        // The reader holds a reference into the core target database, so it goes before the base
        // is torn down.
        reader_.reset();
        core_repository_.reset();
        ContractTest::TearDown();
    }
    DbExecutor& reader() { return isCore() ? static_cast<DbExecutor&>(*reader_) : *gateway_; }
    std::int64_t count(const QString& table) {
        return database().queryInt64(QStringLiteral("SELECT COUNT(*) FROM ") + table).value_or(-1);
    }
    // Runs `step` inside the frame of the file's repository.
    void inFrame(const std::function<void(DbExecutor&, CoreHazelnutWriteFrame*)>& step) {
        if (isCore()) {
            // The step gets the outbox executor of the core frame plus the frame itself. On the
            // legacy file it gets a null frame, and a step must test for that before it does
            // anything meant for the core only.
            core_repository_->inCoreWriteFrame([&](CoreHazelnutWriteFrame& frame) { step(frame.outbox, &frame); });
        } else {
            SqliteHazelnutRepository repository(*gateway_, clock_);
            repository.inWriteFrame([&](DbExecutor& db) { step(db, nullptr); });
        }
    }

    std::unique_ptr<CoreNextHazelnutRepository> core_repository_;
    std::unique_ptr<DbGatewayImpl> reader_;
};

TEST_P(HazelnutWriteFrameTest, AFailureInTheMiddleLeavesNoRowAndNoOutboxEntry) {
    // Counted beforehand and compared as differences, so the test does not depend on the file
    // starting without rows.
    const std::int64_t pendingBefore = SyncOutboxV4::getPendingCount(reader());
    const std::int64_t warehousesBefore = count(QStringLiteral("warehouses"));
    EXPECT_THROW(inFrame([&](DbExecutor& db, CoreHazelnutWriteFrame* frame) {
                     // Good writes come first on purpose: without them there would be nothing to
                     // undo, and the test would pass even if the frame did not roll back.
                     insertWarehouse(db, frameWarehouse());
                     if (frame) {
                         core_repository_->recordCoreCashExpense(*frame, 125050,
                                                                 CoreNextHazelnutRepository::purchaseExpenseCategory(),
                                                                 QStringLiteral("Hüseyin Çelik"), QStringLiteral("x-1"),
                                                                 clock_.now());
                     }
                     // A price cut with nothing but an id is the step that must throw. It comes
                     // last, when the warehouse, its outbox entry and, on the core file, the
                     // expense are already written.
                     db.rawInsert(QStringLiteral("INSERT INTO hazelnut_price_cuts (id) VALUES ('p-broken')"));
                 }),
                 std::exception);
    EXPECT_EQ(count(QStringLiteral("warehouses")), warehousesBefore);
    EXPECT_EQ(count(QStringLiteral("hazelnut_price_cuts")), 0);
    EXPECT_EQ(SyncOutboxV4::getPendingCount(reader()), pendingBefore);
    if (isCore()) {
        EXPECT_EQ(count(QStringLiteral("cash_expenses")), 0);
        EXPECT_EQ(count(QStringLiteral("cash_transactions")), 0);
        EXPECT_EQ(count(QStringLiteral("sync_events")), 0);
    }

    // The same warehouse id goes in again after the failure. This shows that the first attempt
    // left no row in its way and that a new frame can be opened afterwards; exactly one row and
    // one outbox entry are added.
    inFrame([&](DbExecutor& db, CoreHazelnutWriteFrame*) { insertWarehouse(db, frameWarehouse()); });
    EXPECT_EQ(count(QStringLiteral("warehouses")), warehousesBefore + 1);
    EXPECT_EQ(SyncOutboxV4::getPendingCount(reader()), pendingBefore + 1);
}

TEST_P(HazelnutWriteFrameTest, WritesAreRefusedUnderTheMaintenanceLockWithNothingWritten) {
    DatabaseManager::setGlobalCutoffMaintenanceLock(makeLock(CutoffMaintenancePhase::locked));
    // Tells whether the step was entered at all, which is where the two files differ.
    bool ran = false;
    EXPECT_THROW(inFrame([&](DbExecutor& db, CoreHazelnutWriteFrame*) {
                     ran = true;
                     insertWarehouse(db, frameWarehouse());
                 }),
                 CutoffMaintenanceActiveException);
    // The lock is lifted before the checks, so that they read a file no longer under maintenance.
    DatabaseManager::setGlobalCutoffMaintenanceLock(nullptr);
    EXPECT_EQ(database().queryInt64(QStringLiteral("SELECT COUNT(*) FROM warehouses WHERE id = 'w-frame'")), 0);
    EXPECT_EQ(SyncOutboxV4::getPendingCount(reader()), 0);
    // The core frame is refused before it opens; the legacy one at its first write.
    if (isCore()) {
        EXPECT_FALSE(ran);
    }
}

TEST_P(HazelnutWriteFrameTest, CashExpenseWritesBothRowsAndQueuesTheExpenseOnce) {
    if (!isCore()) GTEST_SKIP() << "the drawer rows are the core file's";
    // Given in UTC so that the expected payload time, 07:30 with a Z, does not depend on the time
    // zone of the machine.
    const Timestamp paid = Timestamp::fromUtc(2025, 9, 1, 7, 30);
    for (int run = 0; run < 2; ++run) {  // the second run replaces, it does not fail
        core_repository_->inCoreWriteFrame([&](CoreHazelnutWriteFrame& frame) {
            // The amount is in kuruş: 125050 is 1250.50 lira. The payload further down must carry
            // both forms, 1250.5 as amount and 125050 as amount_cents.
            core_repository_->recordCoreCashExpense(frame, 125050, CoreNextHazelnutRepository::advanceExpenseCategory(),
                                                    QStringLiteral("Hüseyin Çelik avans"), QStringLiteral("x-1"), paid);
        });
    }
    const auto expense = database().queryOne(QStringLiteral("SELECT * FROM cash_expenses WHERE id = 'x-1'"));
    ASSERT_TRUE(expense);
    EXPECT_EQ(expense->int64Or(QStringLiteral("amount_cents"), 0), 125050);
    EXPECT_EQ(expense->textOr(QStringLiteral("category")), QStringLiteral("Fındık Avansı"));
    EXPECT_EQ(expense->int64Or(QStringLiteral("expense_date"), 0), paid.epochMilliseconds());
    // The drawer row shares the id of the expense, which ties the two together and lets the second
    // run replace both.
    const auto drawer = database().queryOne(QStringLiteral("SELECT * FROM cash_transactions WHERE id = 'x-1'"));
    ASSERT_TRUE(drawer);
    EXPECT_EQ(drawer->textOr(QStringLiteral("type")), QStringLiteral("EXPENSE"));
    // The drawer keeps the general word EXPENSE as its category, and the expense's own category
    // survives only in brackets at the front of the description.
    EXPECT_EQ(drawer->textOr(QStringLiteral("category")), QStringLiteral("EXPENSE"));
    EXPECT_EQ(drawer->textOr(QStringLiteral("description")), QStringLiteral("[Fındık Avansı] Hüseyin Çelik avans"));
    EXPECT_EQ(count(QStringLiteral("cash_expenses")), 1);
    EXPECT_EQ(count(QStringLiteral("cash_transactions")), 1);

    const auto queued = database().query(QStringLiteral("SELECT entity_type, payload FROM sync_outbox_v4"));
    // One entry after two runs: recording the expense again must not queue it a second time, and
    // the drawer row must not be queued at all.
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].textOr(QStringLiteral("entity_type")), QStringLiteral("cash_expense"));
    const Json payload = parseJson(queued[0].textOr(QStringLiteral("payload")));
    EXPECT_DOUBLE_EQ(payload.at("amount").get<double>(), 1250.5);
    EXPECT_EQ(payload.at("amount_cents"), 125050);
    EXPECT_EQ(payload.at("created_at"), "2025-09-01T07:30:00.000Z");
    EXPECT_EQ(payload.at("is_deleted"), 0);
}

INSTANTIATE_TEST_SUITE_P(Backends, HazelnutWriteFrameTest, ::testing::Values(Backend::legacy, Backend::core), backendName);

}  // namespace
}  // namespace korvala::testing
