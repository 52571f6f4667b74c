/*
 * Checks how pulled financial transactions turn into ledger entries and customer balances, with
 * amounts in cents and a negative balance for a customer who owes. The tests put rows into the
 * tables, run the code and compare the stored entry, the stored balance or the ledger rule's own
 * sum. A stored balance is often set to a figure the ledger cannot explain, such as -777 or -4321,
 * so the result shows which source was used: the running figure, the server's balance or a
 * recomputed sum. Two tests step past the engine, one calling the ingestor and one the delta
 * helper inside an open transaction.
 */
#include <gtest/gtest.h>

#include "app/core_sync/ingestion_test_support.h"
#include "app/customer_details/ledger_figures_oracle.h"
#include "core_next/infrastructure/repositories/core_next_financial_transaction_repository.h"
#include "core_next/infrastructure/sync/sync_v4_unreflected_delta_helper.h"
#include "domain/repositories/financial_transaction_entity.h"

namespace korvala::testing {
namespace {

using namespace core_next;

// Gives each test the customer c1 at a balance of 0. Tests that need a stored balance apart from
// the ledger's sum overwrite it with a plain UPDATE, which leaves the entries as they are.
class LedgerIngestionTest : public IngestionTest {
protected:
    void SetUp() override {
        IngestionTest::SetUp();
        addCustomer(QStringLiteral("c1"));
    }
    // The order of the columns is part of the contract: tests pick out the customer with first(),
    // the entry type with at(1) and the balance after the entry with at(3). A new column belongs
    // at the end, and the full lists expected elsewhere need it too.
    QStringList ledgerRow(const QString& id) {
        return row(QStringLiteral("ledger_entries"), id,
                   {"customer_id", "entry_type", "amount_cents", "balance_after_cents", "description", "reference_sale_id"});
    }
    std::int64_t delta(const QString& customer) {
        std::int64_t result = 0;
        // inTransaction() hands nothing back, so the figure leaves the body through the captured
        // variable.
        inTransaction([&](SqliteConnection& connection) {
            result = SyncV4UnreflectedDeltaHelper::calculateUnreflectedCustomerDelta(connection, customer);
        });
        return result;
    }
};

// Runs one payload per case and expects the entry's type, amount and text together with its pull
// on the balance. The amount and the effect are separate columns because they differ: a sale paid
// in full is stored with 5000 and moves the balance by 0.
TEST_F(LedgerIngestionTest, EachPulledTypeBecomesOneEntryWithItsBalanceEffect) {
    struct Case {
        const char* name;
        Json payload;
        QString entryType;
        std::int64_t amount;
        QString description;
        std::int64_t balanceEffect;
    };
    // A sale of 100.00 with 40.00 paid leaves a debt of 6000 and an effect of -6000; a refund or
    // collection has a positive effect when it goes to the account. Type names are matched without
    // regard to case or outer blanks. An unknown type is kept in upper case with no effect, and
    // figures of the wrong kind count as 0 instead of failing the pull.
    for (const Case& entry : std::vector<Case>{
             {"sale partly paid", {{"type", "sale"}, {"amount", 100.0}, {"paid_amount", 40.0}}, "DEBIT", 6000,
              "Vadeli Satış [ft:total=10000,paid=4000,debt=6000]", -6000},
             {"sale fully paid", {{"type", "SALE"}, {"amount", 50.0}, {"paid_amount", 50.0}}, "SALE_PAID", 5000, "Peşin Satış", 0},
             {"sale on account", {{"type", "sale"}, {"amount", 75.5}, {"debt_amount", 75.5}}, "DEBIT", 7550, "Vadeli Satış", -7550},
             {"manual debt, kuruş key wins", {{"type", " manual_debt "}, {"amount", 1.0}, {"amount_cents", 1999}, {"debt_amount_cents", 1999}},
              "DEBIT", 1999, "Elle Eklenen Borç", -1999},
             {"collection without paid", {{"type", "collection"}, {"amount", 25.0}, {"paid_amount", 0}}, "COLLECTION", 2500, "Tahsilat", 2500},
             {"payment takes paid", {{"type", "payment"}, {"amount", 30.0}, {"paid_amount", 20.0}}, "PAYMENT", 2000, "Tahsilat", 2000},
             {"no type is a payment", {{"amount", 10.0}, {"description", "  Elden  "}}, "PAYMENT", 1000, "Elden", 1000},
             {"cash refund", {{"type", "refund"}, {"amount", 30.0}, {"paid_amount", 30.0}}, "REFUND_CASH", 3000, "İade", 0},
             {"refund to account", {{"type", "refund"}, {"amount", 30.0}, {"debt_amount", 10.0}}, "REFUND", 1000, "İade", 1000},
             {"refund without figures", {{"type", "refund"}, {"amount", 12.0}}, "REFUND", 1200, "İade", 1200},
             {"cancellation of part", {{"type", "cancellation"}, {"amount", 80.0}, {"debt_amount", 50.0}, {"description", "İptal"}},
              "CANCELLATION", 5000, "İptal [ft:total=8000,paid=0,debt=5000]", 5000},
             {"cancellation of all", {{"type", "cancellation"}, {"amount", 80.0}}, "CANCELLATION", 8000, "Sipariş / Satış İptali", 8000},
             {"unknown type", {{"type", "gift"}, {"amount", 5.0}}, "GIFT", 500, "gift", 0},
             {"wrong kinds", {{"type", "collection"}, {"amount", "abc"}, {"paid_amount", Json::array()}}, "COLLECTION", 0, "Tahsilat", 0},
         }) {
        SCOPED_TRACE(entry.name);
        // The balance starts at -100 beside an empty ledger, so a moved running figure can be told
        // from a recomputed sum: the partly paid sale must end at -6100, where the sum alone would
        // give -6000. Without the delete, ft-1 of the previous case would be a held entry and the
        // pull a change to it.
        db().exec(QStringLiteral("DELETE FROM ledger_entries; UPDATE customers SET balance_cents = -100;"));
        Json payload = entry.payload;
        payload["customer_id"] = "c1";
        pull({change(10, QStringLiteral("financial_transaction"), QStringLiteral("ft-1"), payload)});
        EXPECT_EQ(ledgerRow(QStringLiteral("ft-1")),
                  (QStringList{"customer_id=c1", "entry_type=" + entry.entryType, "amount_cents=" + QString::number(entry.amount),
                               "balance_after_cents=" + QString::number(-100 + entry.balanceEffect),
                               "description=" + entry.description, "reference_sale_id=null"}));
        EXPECT_EQ(balance(QStringLiteral("c1")), -100 + entry.balanceEffect);
        // The stored entry moves the ledger rule's sum by the same amount.
        EXPECT_EQ(ledgerSum(QStringLiteral("c1")), entry.balanceEffect);
    }
}

// The stored balance is a running figure the local entries move by their own effect: pulled
// entries and local ones in turn must leave it at the ledger's sum after each.
TEST_F(LedgerIngestionTest, PulledAndLocalEntriesInTurnKeepTheStoredBalanceAtTheLedgersSum) {
    // Works on the same database as the pulls, so both paths move one and the same stored balance.
    const auto local = CoreNextFinancialTransactionRepository::fromCoreAppDatabase(*database);
    // Amounts go in as whole currency units, while the ledger columns hold cents.
    const auto write = [&](const char* id, const char* type, double amount, double paid, double debt) {
        FinancialTransactionEntity entry;
        entry.id = QString::fromLatin1(id);
        entry.type = QString::fromLatin1(type);
        entry.customerId = QStringLiteral("c1");
        entry.amount = amount;
        entry.paidAmount = paid;
        entry.debtAmount = debt;
        entry.createdAt = Timestamp::fromUtc(2025, 3, 10, 9);
        // A reference per entry (ref-loc-1, ref-loc-2 and so on) keeps the entries from being
        // matched to one another as the same sale.
        entry.referenceId = QStringLiteral("ref-") + entry.id;
        local->create(entry);
    };
    struct Step {
        const char* name;
        std::function<void()> run;
    };
    // The order matters. The change at revision 12 needs ft-a from the first step, and the delete
    // at 13 needs ft-b from the third. The change from 100.00 to 60.00 must give back 4000 and not
    // take a further 6000; the delete must take back the 2500 the collection had brought.
    const std::vector<Step> steps{
        {"pulled sale on account",
         [&] { pull({change(10, QStringLiteral("financial_transaction"), QStringLiteral("ft-a"),
                            {{"customer_id", "c1"}, {"type", "sale"}, {"amount", 100.0}, {"debt_amount", 100.0}})}); }},
        {"local manual debt", [&] { write("loc-1", "manual_debt", 40.0, 0.0, 40.0); }},
        {"pulled collection",
         [&] { pull({change(11, QStringLiteral("financial_transaction"), QStringLiteral("ft-b"),
                            {{"customer_id", "c1"}, {"type", "collection"}, {"amount", 25.0}})}); }},
        {"local payment", [&] { write("loc-2", "payment", 30.0, 30.0, 0.0); }},
        {"pulled change of a held entry",
         [&] { pull({change(12, QStringLiteral("financial_transaction"), QStringLiteral("ft-a"),
                            {{"customer_id", "c1"}, {"type", "sale"}, {"amount", 60.0}, {"debt_amount", 60.0}})}); }},
        {"local sale partly paid", [&] { write("loc-3", "sale", 50.0, 20.0, 0.0); }},
        {"pulled delete",
         [&] { pull({change(13, QStringLiteral("financial_transaction"), QStringLiteral("ft-b"), {{"customer_id", "c1"}},
                            kOtherDevice, QStringLiteral("DELETE"))}); }},
        {"local collection", [&] { write("loc-4", "collection", 0.01, 0.0, 0.0); }},
    };
    const auto customers = CoreNextCustomerRepository::fromCoreAppDatabase(*database);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.run();
        // Checked after each step and not once at the end, since a wrong move could be cancelled
        // by a later one.
        EXPECT_EQ(balance(QStringLiteral("c1")), ledgerSum(QStringLiteral("c1")));
        // So do the account's stored figures.
        EXPECT_EQ(ledgerFiguresOf(*customers, *local, QStringLiteral("c1")),
                  ledgerFiguresSummedInFull(db(), file(QStringLiteral("full.db")), true, QStringLiteral("c1")));
    }
    // Two pulled and four local entries were written and ft-b was deleted, which leaves five. The
    // change to ft-a must not add a row.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ledger_entries WHERE customer_id = 'c1'")), 5);
    // Keeps the comparison above from passing merely because both figures ended at zero.
    EXPECT_NE(balance(QStringLiteral("c1")), 0);
}

// The payload's customer_balance_cents goes in place of the figure worked out locally: a debt of
// 10.00 on a balance of 0 would give -1000, yet -15000 is stored, both on the customer and as the
// entry's balance afterwards.
TEST_F(LedgerIngestionTest, TheServersBalanceWinsAndTheSameRecordAgainChangesNothing) {
    const auto pulled = change(20, QStringLiteral("financial_transaction"), QStringLiteral("ft-2"),
                               {{"customer_id", "c1"}, {"type", "sale"}, {"amount", 10.0}, {"debt_amount", 10.0},
                                {"customer_balance_cents", -15000}, {"reference_id", "s-9"}, {"created_at", "2025-03-01T08:00:00Z"}});
    pull({pulled});
    EXPECT_EQ(balance(QStringLiteral("c1")), -15000);
    EXPECT_EQ(ledgerRow(QStringLiteral("ft-2")),
              (QStringList{"customer_id=c1", "entry_type=DEBIT", "amount_cents=1000", "balance_after_cents=-15000",
                           "description=Vadeli Satış", "reference_sale_id=s-9"}));
    // The time is the payload's created_at, 08:00 on 1 March, and not the record's own createdAt
    // of 10 March.
    EXPECT_EQ(db().queryInt64(QStringLiteral("SELECT created_at FROM ledger_entries")),
              Timestamp::fromUtc(2025, 3, 1, 8).epochMilliseconds());
    // A marker no pull would write. If the second pull were applied again, the balance would go
    // back to -15000.
    db().exec(QStringLiteral("UPDATE customers SET balance_cents = -777"));
    pull({pulled});
    EXPECT_EQ(balance(QStringLiteral("c1")), -777);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ledger_entries")), 1);
}

// The server's figure cannot include a local collection that is still in the outbox, so that part
// is added on top: -4000 from the server plus 1000 not yet pushed gives -3000. The balance arrives
// here as a text and must still be read as a number.
TEST_F(LedgerIngestionTest, TheServersBalanceCountsWhatThisDeviceHasNotPushed) {
    addRow({.eventId = QStringLiteral("col"), .entityType = QStringLiteral("financial_transaction"),
            .payload = {{"customer_id", "c1"}, {"type", "collection"}, {"amount", 10.0}, {"paid_amount", 10.0}}});
    // Calls the ingestor itself, so the transaction that the engine would open has to be supplied
    // here.
    inTransaction([&](SqliteConnection& connection) {
        SyncV4PullDomainIngestors::ingestFinancialTransaction(
            connection,
            change(30, QStringLiteral("financial_transaction"), QStringLiteral("ft-3"),
                   {{"customer_id", "c1"}, {"type", "manual_debt"}, {"amount", 5.0}, {"customer_balance_cents", "-4000"}}),
            false, kDevice);
    });
    EXPECT_EQ(balance(QStringLiteral("c1")), -3000);
}

TEST_F(LedgerIngestionTest, TheUnreflectedDeltaCountsOnlyRowsStillToBePushed) {
    // A row counts as a waiting upsert unless the case says otherwise, which keeps the state and
    // the operation visible just where they matter.
    struct Local {
        QString type;
        Json payload;
        QString state = QStringLiteral("PENDING");
        QString operation = QStringLiteral("UPSERT");
    };
    struct Case {
        const char* name;
        std::vector<Local> rows;
        std::int64_t expected;
    };
    // Worth +1000 to the balance; the manual debt below is worth -400. Most of the sums in the
    // cases are made of these two.
    const Json collection{{"customer_id", "c1"}, {"type", "collection"}, {"amount", 10.0}, {"paid_amount", 10.0}};
    const Json manualDebt{{"customer_id", "c1"}, {"type", "manual_debt"}, {"amount", 4.0}};
    // Collection and debt together give 600; with the debt deleted its sign turns and the sum is
    // 1400. A sale of 50.00 with 20.00 paid counts -3000 on its own, but 0 once a transaction
    // refers to it, even one already SYNCED, or the debt would count twice. The customer c11 is
    // there because a loose text match on c1 would find it too. Payloads that are not objects add
    // nothing.
    for (const Case& entry : std::vector<Case>{
             {"collection and manual debt", {{"financial_transaction", collection}, {"financial_transaction", manualDebt}}, 600},
             {"a deleted debt reverses its part",
              {{"financial_transaction", collection}, {"financial_transaction", manualDebt, "PENDING", "DELETE"}}, 1400},
             {"flagged deleted", {{"financial_transaction", {{"customer_id", "c1"}, {"type", "payment"}, {"amount", 2.0}, {"is_deleted", true}}}}, -200},
             {"acknowledged and refused rows are skipped",
              {{"financial_transaction", collection, "SYNCED"}, {"financial_transaction", manualDebt, "REJECTED"},
               {"financial_transaction", manualDebt, "RESET_REVIEW"}, {"financial_transaction", collection, "CONFLICT"}}, 0},
             {"retrying and in flight count",
              {{"financial_transaction", collection, "TRANSIENT_ERROR"}, {"financial_transaction", manualDebt, "IN_FLIGHT"}}, 600},
             {"another customer", {{"financial_transaction", {{"customer_id", "c11"}, {"type", "payment"}, {"amount", 2.0}}}}, 0},
             {"sale debt without its transaction", {{"sale", {{"customer_id", "c1"}, {"total_amount", 50.0}, {"paid_amount", 20.0}}}}, -3000},
             {"sale covered by its transaction",
              {{"sale", {{"customer_id", "c1"}, {"total_amount", 50.0}, {"paid_amount", 20.0}}},
               {"financial_transaction", {{"customer_id", "c1"}, {"type", "sale"}, {"reference_id", "s-1"}, {"amount", 50.0},
                                          {"paid_amount", 20.0}, {"debt_amount", 30.0}}, "SYNCED"}}, 0},
             {"refund to account", {{"financial_transaction", {{"customer_id", "c1"}, {"type", "refund"}, {"amount", 9.0}, {"debt_amount", 3.0}}}}, 300},
             {"refund less paid", {{"financial_transaction", {{"customer_id", "c1"}, {"type", "refund"}, {"amount", 9.0}, {"paid_amount", 4.0}}}}, 500},
             {"cancellation", {{"financial_transaction", {{"customer_id", "c1"}, {"type", "cancellation"}, {"amount", 7.0}}}}, 700},
             {"unreadable payloads", {{"financial_transaction", Json::array({1})}, {"sale", "text"}}, 0},
         }) {
        SCOPED_TRACE(entry.name);
        db().exec(QStringLiteral("DELETE FROM sync_events"));
        int serial = 0;
        for (const Local& local : entry.rows) {
            // A sale has the fixed id s-1, which the covering transaction names in its
            // reference_id. The counter is raised again for the event id, so two transactions
            // become ft-1 with e2 and ft-3 with e4; the numbers have gaps but stay unique.
            const QString id = local.type == QLatin1String("sale") ? QStringLiteral("s-1") : QStringLiteral("ft-%1").arg(++serial);
            // Written straight into the table, because the cases need states that a freshly queued
            // row would not have.
            db().execute(QStringLiteral("INSERT INTO sync_events (event_id, entity_type, entity_id, operation, payload_json, "
                                        "client_timestamp, sync_state) VALUES (?, ?, ?, ?, ?, 1, ?)"),
                         {QStringLiteral("e%1").arg(++serial), local.type, id, local.operation, dumpJson(local.payload), local.state});
        }
        EXPECT_EQ(delta(QStringLiteral("c1")), entry.expected);
    }
}

// Covers two movements that leave c1 alone. The first comes from this very device, so neither its
// debt of 300 nor the server's figure of -1 may be applied; the entry is still stored, with -700
// as its balance. The second names no customer.
TEST_F(LedgerIngestionTest, AnOwnEchoOrAWalkInMovementNeverTouchesAStoredBalance) {
    db().exec(QStringLiteral("UPDATE customers SET balance_cents = -700"));
    pull({change(40, QStringLiteral("financial_transaction"), QStringLiteral("ft-own"),
                 {{"customer_id", "c1"}, {"type", "manual_debt"}, {"amount", 3.0}, {"customer_balance_cents", -1}}, kDevice),
          change(41, QStringLiteral("financial_transaction"), QStringLiteral("ft-walk"), {{"type", "sale"}, {"amount", 3.0}})});
    EXPECT_EQ(balance(QStringLiteral("c1")), -700);
    EXPECT_EQ(ledgerRow(QStringLiteral("ft-own")).at(3), QStringLiteral("balance_after_cents=-700"));
    EXPECT_EQ(ledgerRow(QStringLiteral("ft-walk")).first(), QStringLiteral("customer_id=walkin-customer"));
    // The walk-in customer's row exists after the pull, and its balance stays 0 although the sale
    // of 3.00 was not marked as paid.
    EXPECT_EQ(row(QStringLiteral("customers"), QStringLiteral("walkin-customer"), {"name", "balance_cents"}),
              (QStringList{"name=Misafir Müşteri", "balance_cents=0"}));
}

// A sale made here has its debt in the ledger under a local id before the server's transaction for
// it arrives. The reference ties the two together: the pulled entry takes the place of local-debt.
TEST_F(LedgerIngestionTest, TheLocalSaleDebtIsReKeyedNotDoubled) {
    db().exec(QStringLiteral("INSERT INTO ledger_entries (id, customer_id, reference_sale_id, entry_type, amount_cents, "
                             "balance_after_cents, description, created_at) VALUES ('local-debt', 'c1', 's-5', 'debitSale', 6000, -6000, 'Satış', 1)"));
    // The row above was inserted without moving the balance, so it is brought to -6000 first. The
    // pull then has to leave it there; a doubled debt would show as -12000.
    LedgerBalanceRule::recomputeAndPersistCustomerBalance(db(), QStringLiteral("c1"));
    // The blanks around the reference are deliberate: untrimmed, it would not match s-5 and a
    // second entry would appear.
    pull({change(50, QStringLiteral("financial_transaction"), QStringLiteral("ft-s5"),
                 {{"customer_id", "c1"}, {"type", "sale"}, {"reference_id", " s-5 "}, {"amount", 100.0}, {"paid_amount", 40.0}})});
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ledger_entries")), 1);
    EXPECT_EQ(ledgerRow(QStringLiteral("ft-s5")),
              (QStringList{"customer_id=c1", "entry_type=DEBIT", "amount_cents=6000", "balance_after_cents=-6000",
                           "description=Vadeli Satış [ft:total=10000,paid=4000,debt=6000]", "reference_sale_id=s-5"}));
    EXPECT_EQ(balance(QStringLiteral("c1")), -6000);
}

// One entry is pulled twice with another customer and another amount. The old effect must leave c1
// entirely, from -2000 to 0, and the new one must reach c2 in full as -2500, not as the 500
// between the two amounts.
TEST_F(LedgerIngestionTest, AHeldEntryFollowsTheServerAndMovesBetweenCustomers) {
    addCustomer(QStringLiteral("c2"));
    pull({change(60, QStringLiteral("financial_transaction"), QStringLiteral("ft-6"),
                 {{"customer_id", "c1"}, {"type", "manual_debt"}, {"amount", 20.0}})});
    EXPECT_EQ(balance(QStringLiteral("c1")), -2000);
    pull({change(61, QStringLiteral("financial_transaction"), QStringLiteral("ft-6"),
                 {{"customer_id", "c2"}, {"type", "manual_debt"}, {"amount", 25.0}})});
    EXPECT_EQ(balance(QStringLiteral("c1")), 0);
    EXPECT_EQ(balance(QStringLiteral("c2")), -2500);
}

// Four cases cross two questions: whether the entry is held here and whether the server sent a
// balance. The tombstone is expected in all four, since it records the server's delete even where
// there was no entry to remove.
TEST_F(LedgerIngestionTest, APulledDeleteRemovesTheEntryAndLeavesATombstone) {
    struct Case {
        const char* name;
        bool isHeld;
        Json payload;
        std::int64_t expectedBalance;
    };
    // A server balance wins whether or not the entry is held. In the first case the payload names
    // no customer, so c1 has to be found through the held entry. Without a server balance a held
    // entry leads to a fresh sum of what remains, -1000; it is not -4321 plus the 500 removed,
    // -3821. With neither, -4321 stays, although the ledger would say -1000.
    for (const Case& entry : std::vector<Case>{
             {"held, with the server's balance", true, {{"customer_balance_cents", -250}, {"deleted_at", "2025-03-02T10:00:00Z"}}, -250},
             {"held, without it the ledger decides", true, Json::object(), -1000},
             {"not held, with the server's balance", false, {{"customer_id", "c1"}, {"customer_balance_cents", -300}}, -300},
             {"not held, nothing to recompute", false, {{"customer_id", "c1"}}, -4321},
         }) {
        SCOPED_TRACE(entry.name);
        // Clearing the audit rows as well lets every case prove its own tombstone, whose id is the
        // same each time.
        db().exec(QStringLiteral("DELETE FROM ledger_entries; DELETE FROM audit_events; UPDATE customers SET balance_cents = -4321;"));
        // An entry the delete must not touch. It is what a recomputed balance consists of.
        db().exec(QStringLiteral("INSERT INTO ledger_entries (id, customer_id, entry_type, amount_cents, balance_after_cents, "
                                 "description, created_at) VALUES ('other', 'c1', 'DEBIT', 1000, 0, 'x', 1)"));
        if (entry.isHeld) {
            db().exec(QStringLiteral("INSERT INTO ledger_entries (id, customer_id, entry_type, amount_cents, balance_after_cents, "
                                     "description, created_at) VALUES ('ft-7', 'c1', 'DEBIT', 500, 0, 'x', 1)"));
        }
        pull({change(70, QStringLiteral("financial_transaction"), QStringLiteral("ft-7"), entry.payload, kOtherDevice,
                     QStringLiteral("DELETE"))});
        EXPECT_EQ(ledgerRow(QStringLiteral("ft-7")), QStringList{"missing"});
        EXPECT_EQ(balance(QStringLiteral("c1")), entry.expectedBalance);
        EXPECT_EQ(row(QStringLiteral("audit_events"), QStringLiteral("sync-financial-tombstone-ft-7"),
                      {"event_type", "entity_type", "entity_id", "device_id", "notes"}),
                  (QStringList{"event_type=FINANCIAL_TOMBSTONE_IMPORTED", "entity_type=financial_transaction", "entity_id=ft-7",
                               "device_id=device-B", "notes=Sunucudaki silinmiş finansal kayıt denetim izi."}));
    }
    // Just the last case's tombstone is left here. Its payload has no deleted_at, so the time is
    // the record's createdAt.
    EXPECT_EQ(db().queryInt64(QStringLiteral("SELECT timestamp FROM audit_events")),
              Timestamp::fromUtc(2025, 3, 10, 9).epochMilliseconds());
}

// The refund brings back two pieces, so the stock goes from 5 to 7. A second application would
// make it 9.
TEST_F(LedgerIngestionTest, ARefundWithItemsPutsGoodsBackOnce) {
    addProduct(QStringLiteral("p1"), QStringLiteral("869"), 5);
    // The refund's sale is stored as r1, the transaction id without its tx-ref- part, and the
    // marker of the finished stock move is refund:r1.
    const auto refund = change(80, QStringLiteral("financial_transaction"), QStringLiteral("tx-ref-r1"),
                               {{"customer_id", "c1"}, {"type", "refund"}, {"amount", 20.0}, {"paid_amount", 20.0},
                                {"reference_id", "s-1"}, {"payment_method", "cash"},
                                {"items", {{{"product_id", "p1"}, {"quantity", 2}, {"unit_price", 10.0}, {"subtotal", 20.0}}}}});
    pull({refund});
    // The same record once more, as after a repeated pull: the stock, the sale and the marker must
    // all stay single.
    pull({refund});
    EXPECT_DOUBLE_EQ(stock(QStringLiteral("p1")), 7.0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM sales WHERE id = 'r1' AND status = 'REFUND'")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM sync_applied_events WHERE id = 'refund:r1'")), 1);
    EXPECT_EQ(ledgerRow(QStringLiteral("tx-ref-r1")).at(1), QStringLiteral("entry_type=REFUND_CASH"));
}

}  // namespace
}  // namespace korvala::testing
