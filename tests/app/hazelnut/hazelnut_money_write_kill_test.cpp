/*
 * Kills a child process with SIGKILL in the middle of hazelnut money writes and checks that the
 * files show no trace of it, on both the legacy and the core backend. The parent closes its files,
 * forks, and lets the child reopen them and run the write until a trigger on the chosen table
 * kills it. The parent then reopens the files, compares them with the snapshot taken before, and
 * runs the same write twice: the first run must complete it, the second must change nothing. Only
 * the files pass between the two processes, so they must be closed before the fork.
 */
#include "hazelnut_write_fixture.h"

#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

namespace korvala::testing {
namespace {

// SIGKILL cannot be caught, so no destructor, rollback or SQLite cleanup runs in the child;
// undoing the open transaction is left to the next connection.
void dieNow(sqlite3_context*, int, sqlite3_value**) { raise(SIGKILL); }

// A till killed in the middle of a money write: the transaction is open, some of its rows are
// written, nothing is committed. The retry of the same user action then writes it once.
class HazelnutMoneyWriteKillTest : public HazelnutWritesTest {
protected:
    // The 300 lira sale leaves the producer in debt, a balance of -300, which gives the offset
    // writes something to pay off.
    void seedProducer() {
        customer(QStringLiteral("c1"), QStringLiteral("Hüseyin Çelik"));
        warehouse(QStringLiteral("w1"), QStringLiteral("Silo B"), 1000, 50);
        ledgerEntry(QStringLiteral("sale-1"), QStringLiteral("sale"), QStringLiteral("c1"), 300, QStringLiteral("Satış"));
    }
    // Paid in cash so that a cash_expenses row is written too, which one of the cases uses as its
    // kill point. The operation key becomes the id of the ledger row and lets a retry be
    // recognised.
    static HazelnutAdvanceRequest advance() {
        HazelnutAdvanceRequest r;
        r.amount = MoneyCents(150000);
        r.customerId = QStringLiteral("c1");
        r.customerName = QStringLiteral("Hüseyin Çelik");
        r.paymentMethod = QStringLiteral("cash");
        r.operationKey = QStringLiteral("op-advance");
        return r;
    }
    // 1000 kg at a base price of 1 is worth far more than the 300 lira debt, so OFFSET_DEBT writes
    // both a ledger payment and till cash, and both kill points are reached.
    static DirectPurchaseRequest purchase() {
        DirectPurchaseRequest r;
        r.customerId = QStringLiteral("c1");
        r.customerName = QStringLiteral("Hüseyin Çelik");
        r.warehouseId = QStringLiteral("w1");
        r.grossKg = 1000;
        r.rendiment = 50;
        r.basePrice50 = 1;
        r.settlementType = QStringLiteral("OFFSET_DEBT");
        r.operationKey = QStringLiteral("op-purchase");
        return r;
    }

    // SQLite connections must not be carried across a fork. The users go before what they use:
    // ledger and repositories first, then the connection or gateway.
    void closeFiles() {
        ledger_.reset();
        repository_.reset();
        // On core this is the same object as repository_, so both pointers must be reset before it
        // is destroyed.
        core_repository_.reset();
        if (isCore()) {
            context_.connection.reset();
            core_.reset();
            CoreAppDatabase::closeAllActiveConnections();
        } else {
            gateway_.reset();
            // The manager is closed but kept, because reopenFiles builds the new gateway on it.
            manager_->close();
        }
    }
    // Called by the child and by the parent after the fork, so each gets connections of its own.
    void reopenFiles() {
        if (isCore()) {
            core_ = CoreAppDatabase::open(file(QStringLiteral("core.db")));
            context_.connection = core_->targetDb();
            core_repository_ = std::make_shared<CoreNextHazelnutRepository>(core_->targetDb(), clock_);
            repository_ = core_repository_;
            ledger_ = std::make_unique<CoreNextFinancialTransactionRepository>(context_);
        } else {
            gateway_ = std::make_unique<DbGatewayImpl>(*manager_, events_);
            repository_ = std::make_shared<SqliteHazelnutRepository>(*gateway_, clock_);
            ledger_ = std::make_unique<SqliteFinancialTransactionRepository>(*gateway_, QStringLiteral("local-device"), clock_);
        }
    }

    // Runs `write` in a child process on its own connection, killed by the first row written
    // to `table`; true when the child died by the signal.
    bool killedAt(const QString& table, const std::function<void(IHazelnutRepository&)>& write) {
        closeFiles();
        const pid_t child = fork();
        if (child == 0) {
            reopenFiles();
            SqliteConnection& own = database();
            // The function is registered on the child's connection only, so the parent's retry
            // cannot set it off.
            sqlite3_create_function_v2(own.handle(), "die_now", 0, SQLITE_UTF8, nullptr, &dieNow, nullptr, nullptr, nullptr);
            // A TEMP trigger is not stored in the database file, so it disappears with the child.
            // AFTER INSERT means the row is already written inside the open transaction when the
            // kill comes.
            own.execute(QStringLiteral("CREATE TEMP TRIGGER die_on_write AFTER INSERT ON main.%1 BEGIN SELECT die_now(); END").arg(table));
            write(*repository_);
            // _exit skips the exit handlers and destructors copied from the parent. A normal exit
            // is not a signal, so killedAt returns false.
            _exit(3);  // the write never reached the row
        }
        int status = 0;
        // The child must be gone before the parent reopens the files, or its locks could still be
        // held.
        const bool waited = waitpid(child, &status, 0) == child;
        reopenFiles();
        return waited && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }
};

TEST_P(HazelnutMoneyWriteKillTest, AKilledWriteLeavesNothingAndItsRetryCompletesOnce) {
    const QString ledger = isCore() ? QStringLiteral("ledger_entries") : QStringLiteral("financial_transactions");
    // keyTable is where the operation key ends up as a row id: the ledger for an advance, the
    // price cuts for a purchase.
    struct Case {
        const char* name;
        QString killTable;
        std::function<void(IHazelnutRepository&)> write;
        QString keyTable;
        QString key;
    };
    const std::vector<Case> cases = {
        {"advance, after its ledger row", ledger, [](IHazelnutRepository& r) { r.recordAdvancePayment(advance()); }, ledger,
         QStringLiteral("op-advance")},
        {"advance, after its till cash", QStringLiteral("cash_expenses"),
         [](IHazelnutRepository& r) { r.recordAdvancePayment(advance()); }, ledger, QStringLiteral("op-advance")},
        {"purchase, after its escrow", QStringLiteral("customer_hazelnut_escrow"),
         [](IHazelnutRepository& r) { r.recordDirectPurchase(purchase()); }, QStringLiteral("hazelnut_price_cuts"),
         QStringLiteral("op-purchase")},
        {"purchase, after its ledger payment", ledger, [](IHazelnutRepository& r) { r.recordDirectPurchase(purchase()); },
         QStringLiteral("hazelnut_price_cuts"), QStringLiteral("op-purchase")},
        {"purchase, after its till cash", QStringLiteral("cash_expenses"),
         [](IHazelnutRepository& r) { r.recordDirectPurchase(purchase()); }, QStringLiteral("hazelnut_price_cuts"),
         QStringLiteral("op-purchase")},
        {"purchase, after its price cut", QStringLiteral("hazelnut_price_cuts"),
         [](IHazelnutRepository& r) { r.recordDirectPurchase(purchase()); }, QStringLiteral("hazelnut_price_cuts"),
         QStringLiteral("op-purchase")},
    };
    seedProducer();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList before = snapshot();
        const std::int64_t balance = balanceCents(QStringLiteral("c1"));
        // Without this check a write that never reached the table could pass as one that left
        // nothing behind.
        ASSERT_TRUE(killedAt(c.killTable, c.write));
        EXPECT_EQ(snapshot(), before);
        EXPECT_EQ(balanceCents(QStringLiteral("c1")), balance);
        EXPECT_EQ(database().queryText(QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));

        c.write(*repository_);
        const QStringList once = snapshot();
        const std::int64_t after = balanceCents(QStringLiteral("c1"));
        EXPECT_NE(once, before);
        // Same operation key again: the rows and the balance must stay as the first completed run
        // left them.
        c.write(*repository_);
        EXPECT_EQ(snapshot(), once);
        EXPECT_EQ(balanceCents(QStringLiteral("c1")), after);
        EXPECT_EQ(count(c.keyTable, QStringLiteral("id = '%1'").arg(c.key)), 1);

        // The next case starts from a producer without this write.
        clearTables(true);
        database().execute(QStringLiteral("DELETE FROM sync_outbox_v4"));
        warehouse(QStringLiteral("w1"), QStringLiteral("Silo B"), 1000, 50);
        if (isCore()) {
            // The cases reuse the same keys, so rows left under op- would make the next write look
            // already done. The seeded sale-1 does not match and stays.
            database().execute(QStringLiteral("DELETE FROM ledger_entries WHERE id LIKE 'op-%' OR reference_sale_id LIKE 'op-%'"));
            // Deleting rows is not relied on to restore the balance, so it is set back by hand:
            // -30000 cents here, -300 lira in the legacy file.
            database().execute(QStringLiteral("UPDATE customers SET balance_cents = -30000 WHERE id = 'c1'"));
        } else {
            // Must come before the DELETE below; IF EXISTS lets later cases repeat it once the
            // trigger is gone.
            database().execute(QStringLiteral("DROP TRIGGER IF EXISTS trg_ft_block_delete"));
            database().execute(QStringLiteral("DELETE FROM financial_transactions WHERE id LIKE 'op-%' OR reference_id LIKE 'op-%'"));
            database().execute(QStringLiteral("UPDATE customers SET balance = -300 WHERE id = 'c1'"));
        }
    }
}

TEST_P(HazelnutMoneyWriteKillTest, AKilledCutOrIntakeLeavesNothingAndItsRetryCompletesOnce) {
    const QString ledger = isCore() ? QStringLiteral("ledger_entries") : QStringLiteral("financial_transactions");
    // 10 kg at 100 is 1000 lira against a debt of 300, so the cut has both a payment and till cash
    // to write.
    const auto cutOf = [](const QString& customerId) {
        EscrowPriceCutRequest r;
        r.escrowId = QStringLiteral("e-") + customerId;
        r.customerName = QStringLiteral("Hüseyin Çelik");
        r.settlementType = QStringLiteral("OFFSET_DEBT");
        r.basePrice50 = 100;
        r.cutKg = 10;
        r.operationKey = QStringLiteral("op-cut-") + customerId;
        return r;
    };
    // 150 kg is more than one of the two 100 kg escrows holds, so the pool has to draw on both,
    // and a kill at the first row lands between them.
    const auto poolOf = [](const QString& customerId) {
        BulkPriceCutRequest r;
        r.customerId = customerId;
        r.customerName = QStringLiteral("Hüseyin Çelik");
        r.settlementType = QStringLiteral("OFFSET_DEBT");
        r.basePrice50 = 100;
        r.requestedKg = 150;
        r.operationKey = QStringLiteral("op-pool-") + customerId;
        return r;
    };
    // The intake has no separate operation key; the id of the escrow itself is what a retry
    // repeats.
    const auto intakeOf = [this](const QString& customerId) {
        CustomerHazelnutEscrowEntity e;
        e.id = QStringLiteral("op-intake-") + customerId;
        e.customerId = customerId;
        e.warehouseId = QStringLiteral("w1");
        e.netKg = 500;
        e.rendiment = 50;
        e.createdAt = clock_.now();
        e.updatedAt = clock_.now();
        return e;
    };
    enum class Write { cut, pool, intake };
    struct Case {
        const char* name;
        Write write;
        QString killTable;
    };
    const std::vector<Case> cases = {
        {"cut, after its escrow update's payment", Write::cut, ledger},
        {"cut, after its till cash", Write::cut, QStringLiteral("cash_expenses")},
        {"cut, after its row", Write::cut, QStringLiteral("hazelnut_price_cuts")},
        {"pool, after its first row", Write::pool, QStringLiteral("hazelnut_price_cuts")},
        {"pool, after its payment", Write::pool, ledger},
        {"pool, after its till cash", Write::pool, QStringLiteral("cash_expenses")},
        {"intake, after its escrow", Write::intake, QStringLiteral("customer_hazelnut_escrow")},
        {"intake, after its first offset payment", Write::intake, ledger},
        {"intake, after its first offset row", Write::intake, QStringLiteral("hazelnut_price_cuts")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The position in the list gives a new customer per case, k-0, k-1 and so on, so ids and
        // operation keys do not collide with ledger rows of earlier cases. It needs c to be a
        // reference into the vector, not a copy.
        const QString customerId = QStringLiteral("k-%1").arg(&c - cases.data());
        clearTables(true);
        warehouse(QStringLiteral("w1"), QStringLiteral("Silo B"), 1000, 50);
        customer(customerId, QStringLiteral("Hüseyin Çelik"));
        ledgerEntry(QStringLiteral("sale-") + customerId, QStringLiteral("sale"), customerId, 300, QStringLiteral("Satış"));
        escrow(QStringLiteral("e-") + customerId, customerId, QStringLiteral("w1"), 100, 50);
        escrow(QStringLiteral("e2-") + customerId, customerId, QStringLiteral("w1"), 100, 50);
        // Only the intake settles an advance, so only it gets one; the clock then moves a minute
        // so that the escrow is later than the advance.
        if (c.write == Write::intake) {
            HazelnutAdvanceRequest a;
            a.amount = MoneyCents(30000);
            a.customerId = customerId;
            a.customerName = QStringLiteral("Hüseyin Çelik");
            a.paymentMethod = QStringLiteral("bank");
            repository_->recordAdvancePayment(a);
            clock_.advanceMilliseconds(60'000);
        }
        const std::function<void(IHazelnutRepository&)> write = [&](IHazelnutRepository& r) {
            switch (c.write) {
                case Write::cut: r.cutEscrowPrice(cutOf(customerId)); break;
                case Write::pool: r.cutBulkEscrowPrice(poolOf(customerId)); break;
                case Write::intake: r.addEscrowWithAdvanceSettlement(intakeOf(customerId), true, 100.0); break;
            }
        };
        // Taken after the seeding, so the advance and both escrows belong to the state the killed
        // write must leave untouched.
        const QStringList before = snapshot();
        const std::int64_t balance = balanceCents(customerId);
        ASSERT_TRUE(killedAt(c.killTable, write));
        EXPECT_EQ(snapshot(), before);
        EXPECT_EQ(balanceCents(customerId), balance);
        EXPECT_EQ(database().queryText(QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));

        write(*repository_);
        const QStringList once = snapshot();
        const std::int64_t after = balanceCents(customerId);
        EXPECT_NE(once, before);
        // All three writes credit the producer, so the balance must rise; a retry that wrote rows
        // without paying the debt would fail here.
        EXPECT_GT(after, balance);
        write(*repository_);
        EXPECT_EQ(snapshot(), once);
        EXPECT_EQ(balanceCents(customerId), after);
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, HazelnutMoneyWriteKillTest, ::testing::Values(Backend::legacy, Backend::core), backendName);

}  // namespace
}  // namespace korvala::testing
