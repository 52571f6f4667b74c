/*
 * Puts a customer's ledger rows through one kind of write after another and compares the stored
 * figures, read the way the app reads them, with sums taken over the rows themselves. The fixture
 * hides the engine behind a few helpers, so one test body serves the legacy and the core schema.
 * The first test is a single chain: its steps share one file, and later steps revise, delete or
 * replace rows that earlier ones wrote, so their order is part of the test. The second test reads
 * through a read-only connection while the stored figures of a customer are out of date.
 */
#include <gtest/gtest.h>

#include <functional>

#include "customer_money_fixture.h"
#include "infrastructure/database/customer_ledger_figures.h"
#include "ledger_figures_oracle.h"
#include "providers/customer_repository_providers.h"
#include "providers/ledger_repository_providers.h"

namespace korvala::testing {
namespace {

// Two customers' stored ledger figures over a real legacy or core file, against the same
// figures summed from every ledger row, after each way a ledger row gets written.
class LedgerFigures : public CustomerMoneyTest {
protected:
    // Two customers exist from the start because a later step moves a sale from one to the other,
    // and a write for one must leave the other's figures right as well.
    void SetUp() override {
        CustomerMoneyTest::SetUp();
        start(false);
        for (const char* id : {"C1", "C2"}) {
            container().read(customerRepositoryProvider)->create(customer(QString::fromLatin1(id), QStringLiteral("Şule Çelik")));
        }
    }

    // Looked up at each call and not kept, since reopen() throws the container away and a kept
    // reference would outlive it.
    IFinancialTransactionRepository& ledger() { return *container().read(financialTransactionRepositoryProvider); }
    SqliteConnection& shop() { return isCore() ? *core_->targetDb() : db(); }
    QString shopPath() { return isCore() ? file(QStringLiteral("core.db")) : dbPath(); }

    // The payment method follows from the amounts: only a row with debt and nothing paid is
    // "debt". So 0 paid and 300 owed gives "debt", while 20.40 paid and 100 owed gives "cash".
    // Days fall in January 2026.
    FinancialTransactionEntity row(const char* id, const char* customerId, const char* type, double amount, double paid, double debt,
                                   int day, int hour = 10) {
        FinancialTransactionEntity entry;
        entry.id = QString::fromLatin1(id);
        entry.customerId = QString::fromLatin1(customerId);
        entry.type = QString::fromLatin1(type);
        entry.amount = amount;
        entry.paidAmount = paid;
        entry.debtAmount = debt;
        entry.paymentMethod = paid > 0 && debt > 0 ? QStringLiteral("cash") : debt > 0 ? QStringLiteral("debt") : QStringLiteral("cash");
        entry.createdAt = Timestamp::fromLocal(2026, 1, day, hour, 0, 0);
        return entry;
    }

    // A statement run by hand on a connection of its own, as a shop's technician would.
    void byHand(const QString& sql) {
        // The statement bypasses the repository, so only what is stored in the file itself, such
        // as its triggers, can react to it.
        SqliteConnection other(shopPath());
        other.exec(sql);
        other.close();
    }
    // The legacy statement comes first and the core one second; swapping them would run SQL
    // against tables the open file does not have.
    QString engineSql(const char* legacy, const char* core) { return QString::fromUtf8(isCore() ? core : legacy); }

    // The file closed and opened again as a start opens it.
    void reopen() {
        // The container goes before the database beneath it is closed, and start(false) comes last
        // so that the new container is built over the newly opened file.
        container_.reset();
        if (isCore()) {
            core_.reset();
            CoreAppDatabase::closeAllActiveConnections();
            core_ = CoreAppDatabase::open(file(QStringLiteral("core.db")));
        } else {
            manager_->close();
            manager_ = makeManager();
        }
        start(false);
    }

    // Both customers are compared after each step, whichever one it wrote for. The ASSERT leaves
    // only this helper, so the calling test still goes on to its next step; the trace names the
    // step that failed.
    void expectTheFullSums(const char* after) {
        SCOPED_TRACE(after);
        ASSERT_TRUE(CustomerLedgerFigures::present(shop()));
        for (const char* id : {"C1", "C2"}) {
            const QString customerId = QString::fromLatin1(id);
            EXPECT_EQ(ledgerFiguresOf(*container().read(customerRepositoryProvider), ledger(), customerId),
                      ledgerFiguresSummedInFull(shop(), file(QStringLiteral("full.db")), isCore(), customerId));
        }
    }
};

TEST_P(LedgerFigures, TheStoredFiguresGiveTheFullSumsAfterEveryKindOfWrite) {
    struct Step {
        const char* name;
        std::function<void()> write;
    };
    // Nothing is reset between steps. "ord-1", "t-debt" and "t-coll" from the first step are
    // needed again by the steps that revise, remove and replace them.
    const std::vector<Step> steps{
        {"sales on account, a part-paid sale, debts, collections and refunds through the repository",
         [&] {
             inOneTransaction([&] {
                 FinancialTransactionEntity order = row("t-order", "C1", "sale", 300.0, 0.0, 300.0, 2);
                 // The revision step finds the sale by this order id, so the two texts must stay
                 // equal.
                 order.referenceId = QStringLiteral("ord-1");
                 ledger().create(order);
                 ledger().create(row("t-part", "C1", "sale", 120.40, 20.40, 100.0, 3));
                 // A second debt on day 3, eight hours after "t-part": the step that leaves one
                 // day partly unpaid needs two debts on the same day.
                 ledger().create(row("t-late", "C1", "sale", 10.0, 0.0, 10.0, 3, 18));
                 ledger().create(row("t-debt", "C1", "manual_debt", 75.25, 0.0, 75.25, 4));
                 ledger().create(row("t-coll", "C1", "collection", 50.0, 50.0, 0.0, 5));
                 ledger().create(row("t-cash", "C1", "sale", 60.0, 60.0, 0.0, 6));
                 // A split refund: 9.95 is handed out and 10 goes against the debt, so only the 10
                 // may count as a payment on the account.
                 FinancialTransactionEntity refund = row("t-ref", "C1", "refund", 19.95, 9.95, 10.0, 7);
                 refund.referenceId = QStringLiteral("sale-9");
                 ledger().create(refund);
                 ledger().create(row("t-other", "C2", "sale", 40.0, 0.0, 40.0, 3));
             });
         }},
        {"a later collection", [&] { ledger().create(row("t-coll-2", "C1", "collection", 30.0, 30.0, 0.0, 9)); }},
        {"a collection that leaves part of one day's debts unpaid",
         [&] {
             // Collections now come to 50 + 30 + 315.25 = 395.25, and the refund's 10 makes
             // 405.25. That covers the 300 and the 100 and 5.25 of the 10 owed since 18:00 on day
             // 3, so the oldest open debt is the later one of that day. Counting the whole refund,
             // or none of it, would give another date.
             ledger().create(row("t-coll-3", "C1", "collection", 315.25, 315.25, 0.0, 10));
             const std::string figures = ledgerFiguresOf(*container().read(customerRepositoryProvider), ledger(), QStringLiteral("C1"));
             EXPECT_NE(figures.find("oldest=2026-01-03T18:00:00"), std::string::npos) << figures;
         }},
        {"the order revised for the other customer",
         [&] {
             // The sale leaves C1 and lands on C2 with 20 now paid and 300 still owed, so a single
             // update has to take figures from one customer and add them to the other.
             OrderSaleRevision revision;
             revision.customerId = QStringLiteral("C2");
             revision.orderId = QStringLiteral("ord-1");
             revision.totalAmount = 320.0;
             revision.paidAmount = 20.0;
             revision.debtAmount = 300.0;
             revision.paymentMethod = QStringLiteral("cash");
             EXPECT_EQ(ledger().updateOrderSaleTransaction(revision), 1);
         }},
        {"a collection written by hand on another connection",
         [&] {
             // Core holds money in whole cents, so 55.5 in the legacy statement is 5550 in the
             // core one.
             byHand(engineSql("INSERT INTO financial_transactions (id, type, customer_id, amount, paid_amount, debt_amount, created_at) "
                              "VALUES ('h-coll', 'collection', 'C2', 55.5, 55.5, 0, '2026-01-12T10:00:00.000')",
                              "INSERT INTO ledger_entries (id, customer_id, entry_type, amount_cents, balance_after_cents, description, "
                              "created_at) VALUES ('h-coll', 'C2', 'COLLECTION', 5550, 0, '', 1768212000000)"));
         }},
        {"a row taken out by hand on another connection",
         [&] {
             // Legacy keeps the row and flags it, core removes it; in both the 75.25 has to leave
             // the sums.
             byHand(engineSql("UPDATE financial_transactions SET is_deleted = 1 WHERE id = 't-debt'",
                              "DELETE FROM ledger_entries WHERE id = 't-debt'"));
         }},
        {"a row written over by hand under its own id",
         [&] {
             // The collection drops from 50 to 15 under the same id. SQLite runs delete triggers
             // for a row removed by REPLACE only when recursive triggers are on, so the old 50
             // could otherwise stay counted beside the new 15.
             byHand(engineSql("INSERT OR REPLACE INTO financial_transactions (id, type, customer_id, amount, paid_amount, debt_amount, "
                              "created_at) VALUES ('t-coll', 'collection', 'C1', 15, 15, 0, '2026-01-05T10:00:00.000')",
                              "INSERT OR REPLACE INTO ledger_entries (id, customer_id, entry_type, amount_cents, balance_after_cents, "
                              "description, created_at) VALUES ('t-coll', 'C1', 'COLLECTION', 1500, 0, '', 1767600000000)"));
         }},
        {"a row written while a trigger was gone, then the file opened again",
         [&] {
             // The insert trigger is gone when the 500 debt arrives, so opening the file has to
             // notice the gap and bring the figures level again.
             byHand(engineSql("DROP TRIGGER customer_ledger_figures_ai; INSERT INTO financial_transactions (id, type, customer_id, "
                              "amount, paid_amount, debt_amount, created_at) VALUES ('h-debt', 'manual_debt', 'C1', 500, 0, 500, "
                              "'2026-01-14T10:00:00.000')",
                              "DROP TRIGGER customer_ledger_figures_ai; INSERT INTO ledger_entries (id, customer_id, entry_type, "
                              "amount_cents, balance_after_cents, description, created_at) VALUES ('h-debt', 'C1', 'MANUAL_DEBT', "
                              "50000, 0, '', 1768384800000)"));
             reopen();
         }},
        {"the figures' table dropped, then the file opened again",
         [&] {
             // The table dropped has a different name in each engine. The presence check in
             // expectTheFullSums() then fails unless opening the file has built it again.
             byHand(engineSql("DROP TABLE customer_ledger_figures", "DROP TABLE customer_ledger_groups"));
             reopen();
         }},
    };
    for (const Step& step : steps) {
        // Checked straight after its own write, so that a later reopen cannot cover up figures
        // that an earlier step left wrong.
        step.write();
        expectTheFullSums(step.name);
    }
}

// A customer marked by a row written over its id, read on a connection that cannot write the
// figures again: the account reads the ledger itself.
TEST_P(LedgerFigures, AConnectionThatCannotSumAMarkedCustomerAgainReadsTheLedger) {
    ledger().create(row("t-sale", "C1", "sale", 80.0, 0.0, 80.0, 2));
    ledger().create(row("t-coll", "C1", "collection", 30.0, 30.0, 0.0, 3));
    // The collection grows from 30 to 45, which takes the open part of the 80 sale from 50 to 35;
    // figures still holding the old row would show.
    byHand(engineSql("INSERT OR REPLACE INTO financial_transactions (id, type, customer_id, amount, paid_amount, debt_amount, "
                     "created_at) VALUES ('t-coll', 'collection', 'C1', 45, 45, 0, '2026-01-03T10:00:00.000')",
                     "INSERT OR REPLACE INTO ledger_entries (id, customer_id, entry_type, amount_cents, balance_after_cents, "
                     "description, created_at) VALUES ('t-coll', 'C1', 'COLLECTION', 4500, 0, '', 1767427200000)"));
    const std::string full = ledgerFiguresSummedInFull(shop(), file(QStringLiteral("full.db")), isCore(), QStringLiteral("C1"));
    const auto readOnly = std::make_shared<SqliteConnection>(shopPath(), SqliteConnection::OpenMode::ReadOnly);
    // This read has to come before the one that can write: once the customer is summed again, the
    // read-only connection would find good figures and the fallback would go untested.
    EXPECT_EQ(ledgerFiguresOn(readOnly, isCore(), QStringLiteral("C1")), full);
    readOnly->close();
    // A connection that can write sums the customer again and reads the figures.
    expectTheFullSums("read where it can write");
}

// Each test of the fixture runs once per engine, with the engine in its name.
INSTANTIATE_TEST_SUITE_P(Engines, LedgerFigures, ::testing::Values(ListBackend::legacy, ListBackend::core), listBackendName);

}  // namespace
}  // namespace korvala::testing
