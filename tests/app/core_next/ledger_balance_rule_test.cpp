/*
 * Checks how ledger rows turn into a customer's balance and how the copy cached in
 * customers.balance_cents is kept in step. Tests insert raw ledger rows by SQL, call
 * LedgerBalanceRule, then read the customers table back directly. Amounts are stored positive and
 * the entry type decides the sign, so a negative balance is money the customer owes. Computing,
 * persisting for one customer and reconciling all customers are tested apart, because they differ
 * in when they write.
 */
#include <gtest/gtest.h>

#include "core_next/infrastructure/database/core_app_database.h"
#include "core_next/infrastructure/database/ledger_balance_rule.h"

namespace korvala {
namespace {

struct LedgerRow {
    const char* customer;
    const char* type;
    std::int64_t amount;
};

class LedgerBalanceRuleTest : public ::testing::Test {
protected:
    // updated_at starts at 1 and the balance at 0, so a stamp such as 42 or 77 found later shows
    // that the rule wrote the row.
    void SetUp() override {
        database_ = CoreAppDatabase::open(CoreAppDatabase::inMemoryPath);
        for (const char* id : {"c1", "c2", "c3", "walkin-customer"}) {
            db().execute(QStringLiteral("INSERT INTO customers (id, name, balance_cents, updated_at) VALUES (?, ?, 0, 1)"),
                         {QString::fromLatin1(id), QString::fromLatin1(id)});
        }
    }
    SqliteConnection& db() { return *database_->targetDb(); }
    // Without an id the row gets l1, l2 and so on; the counter is not reset when a test deletes
    // rows, so generated ids never repeat within a test. balance_after_cents is 0 on each row, so
    // expected balances rest on the amounts alone.
    void addRow(const LedgerRow& row, const QString& id = {}, const QString& saleId = {}) {
        const QString rowId = id.isEmpty() ? QStringLiteral("l%1").arg(++rowCount_) : id;
        db().execute(QStringLiteral("INSERT INTO ledger_entries (id, customer_id, reference_sale_id, entry_type, "
                                    "amount_cents, balance_after_cents, description, created_at) VALUES (?, ?, ?, ?, ?, 0, '', 1)"),
                     {rowId, QString::fromLatin1(row.customer), saleId.isEmpty() ? SqliteValue{} : SqliteValue{saleId},
                      QString::fromLatin1(row.type), row.amount});
    }
    // The fallback makes a missing customer fail the comparison instead of passing for a zero
    // balance.
    std::int64_t cached(const char* id) {
        return db().queryInt64(QStringLiteral("SELECT balance_cents FROM customers WHERE id = ?"), {QString::fromLatin1(id)})
            .value_or(-999999);
    }

    std::shared_ptr<CoreAppDatabase> database_;
    int rowCount_ = 0;
};

TEST_F(LedgerBalanceRuleTest, SignedSumByEntryTypeInAnyCaseOrSpelling) {
    struct Case {
        std::vector<const char*> types;
        std::int64_t expected;  // each row is 100 kuruş
    };
    // Seven debts of 100 give -700 and seven credits give 700. Paid sales, cash or card refunds
    // and unknown types add nothing. The mixed case is -100 - 100 + 100 = -100.
    const Case cases[] = {
        {{"DEBIT", "debit_sale", "DebitSale", "DEBT", "manual_debt", "SALE", "debit_adjustment"}, -700},
        {{"COLLECTION", "payment", "credit_collection", "CreditAdjustment", "CANCELLATION", "refund", "creditRefund"}, 700},
        {{"SALE_PAID", "REFUND_CASH", "REFUND_CARD", "something_else"}, 0},
        {{"DEBIT", "DEBIT", "PAYMENT"}, -100},
        {{}, 0},
    };
    for (const Case& c : cases) {
        // The cases share one database and one customer, so rows left from the case before would
        // be added to this sum.
        db().exec(QStringLiteral("DELETE FROM ledger_entries"));
        std::string trace;
        for (const char* type : c.types) {
            addRow({"c1", type, 100});
            trace += std::string(type) + " ";
        }
        SCOPED_TRACE(trace);
        // The padded id must still find c1, so surrounding spaces may not take part in the lookup.
        EXPECT_EQ(LedgerBalanceRule::computeLedgerBalanceCents(db(), QStringLiteral(" c1 ")), c.expected);
    }
}

TEST_F(LedgerBalanceRuleTest, WalkInCustomerAndEmptyIdAreZeroAndNeverWritten) {
    addRow({"walkin-customer", "DEBIT", 500});
    EXPECT_EQ(LedgerBalanceRule::computeLedgerBalanceCents(db(), QStringLiteral("walkin-customer")), 0);
    // The 500 debit would make -500 for an ordinary customer. 42 is the update stamp, so the count
    // below shows that neither call touched a row.
    EXPECT_EQ(LedgerBalanceRule::recomputeAndPersistCustomerBalance(db(), QStringLiteral("walkin-customer"), 42), 0);
    EXPECT_EQ(LedgerBalanceRule::recomputeAndPersistCustomerBalance(db(), QStringLiteral("  "), 42), 0);
    EXPECT_EQ(db().queryInt64(QStringLiteral("SELECT COUNT(*) FROM customers WHERE updated_at = 42")), 0);
    LedgerBalanceRule::reconcileAllCustomerBalancesFromLedger(db(), 43);
    EXPECT_EQ(cached("walkin-customer"), 0);
}

TEST_F(LedgerBalanceRuleTest, PersistWritesEvenWhenUnchanged) {
    EXPECT_EQ(LedgerBalanceRule::recomputeAndPersistCustomerBalance(db(), QStringLiteral("c1"), 77), 0);
    EXPECT_EQ(db().queryInt64(QStringLiteral("SELECT updated_at FROM customers WHERE id = 'c1'")), 77);
    // The stored balance was already 0 in the call above, yet its stamp had to move to 77. Here
    // the debit changes the value too.
    addRow({"c1", "DEBIT", 2500});
    EXPECT_EQ(LedgerBalanceRule::recomputeAndPersistCustomerBalance(db(), QStringLiteral("c1"), 78), -2500);
    EXPECT_EQ(cached("c1"), -2500);
}

TEST_F(LedgerBalanceRuleTest, ReconcileRepairsOnlyWrongCaches) {
    addRow({"c1", "DEBIT", 1000});
    addRow({"c1", "payment", 300});
    addRow({"c2", "REFUND", 50});
    db().exec(QStringLiteral("UPDATE customers SET balance_cents = 50, updated_at = 5 WHERE id = 'c2'"));
    db().exec(QStringLiteral("UPDATE customers SET balance_cents = 999 WHERE id = 'c3'"));  // no rows: 0

    // c1 is -1000 + 300 = -700 against a cached 0, and c3 is 0 against 999, so two are repaired.
    // c2 already holds its 50 and keeps stamp 5.
    EXPECT_EQ(LedgerBalanceRule::reconcileAllCustomerBalancesFromLedger(db(), 100), 2);
    EXPECT_EQ(cached("c1"), -700);
    EXPECT_EQ(cached("c2"), 50);
    EXPECT_EQ(cached("c3"), 0);
    EXPECT_EQ(db().queryInt64(QStringLiteral("SELECT updated_at FROM customers WHERE id = 'c2'")), 5);
    EXPECT_EQ(LedgerBalanceRule::reconcileAllCustomerBalancesFromLedger(db(), 101), 0);
}

// c3 above was reset to 0 because the ledger held rows of other customers. With no ledger rows at
// all, the cached -400 must survive.
TEST_F(LedgerBalanceRuleTest, ReconcileOnAnEmptyLedgerChangesNothing) {
    db().exec(QStringLiteral("UPDATE customers SET balance_cents = -400 WHERE id = 'c1'"));
    EXPECT_EQ(LedgerBalanceRule::reconcileAllCustomerBalancesFromLedger(db(), 100), 0);
    EXPECT_EQ(cached("c1"), -400);
}

TEST_F(LedgerBalanceRuleTest, ReconcileRemovesArtefactRows) {
    addRow({"c1", "DEBIT", 1000}, QStringLiteral("sale-debit"), QStringLiteral("s1"));
    addRow({"c1", "debitSale", 1000}, QStringLiteral("dup"), QStringLiteral("s1"));      // counted twice: removed
    addRow({"c1", "debitSale", 200}, QStringLiteral("lone"), QStringLiteral("s2"));      // alone: stays
    addRow({"c2", "debitSale", 300}, QStringLiteral("other-customer"), QStringLiteral("s1"));  // other customer: stays
    addRow({"c1", "COLLECTION", 5}, QStringLiteral("adj-zero-credit-1"));
    addRow({"c1", "DEBIT", 5}, QStringLiteral("adj-del-zero-1"));

    // The two adj rows, +5 and -5, cancel out, so only the id list can show that they went. c1
    // keeps -1000 - 200 = -1200; with the duplicate it would be -2200.
    LedgerBalanceRule::reconcileAllCustomerBalancesFromLedger(db(), 100);
    QStringList ids;
    for (const SqliteRow& row : db().query(QStringLiteral("SELECT id FROM ledger_entries ORDER BY id"))) {
        ids << row.textOr(QStringLiteral("id"));
    }
    EXPECT_EQ(ids, (QStringList{"lone", "other-customer", "sale-debit"}));
    EXPECT_EQ(cached("c1"), -1200);
    EXPECT_EQ(cached("c2"), -300);
}

}  // namespace
}  // namespace korvala
