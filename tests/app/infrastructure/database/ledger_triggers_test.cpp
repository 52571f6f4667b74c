/*
 * Checks the ledger triggers through plain SQL: a row inserted into financial_transactions moves
 * the customer's balance, leaves an audit row and can afterwards be neither rewritten nor removed.
 * The fixture starts from a fresh database with customer C, and the tests post through one helper
 * and compare balances. The later tests drop triggers or tables, then reopen the manager or call
 * createTriggers directly to see what is put back.
 */
#include <gtest/gtest.h>

#include "infrastructure/database/schema/database_triggers.h"
#include "legacy_db_fixture.h"

namespace korvala::testing {
namespace {

class LedgerTriggersTest : public LegacyDbTest {
protected:
    void SetUp() override {
        LegacyDbTest::SetUp();
        db().exec(QStringLiteral("INSERT INTO customers (id, name, created_at, updated_at) VALUES ('C', 'C', 't', 't')"));
    }

    // Passing std::monostate as the customer binds NULL, which gives a posting that belongs to
    // nobody. The default method is one under which the unpaid part of a sale counts as debt.
    void post(const QString& id, const QString& type, double amount, double paid, double debt,
              const QString& method = QStringLiteral("veresiye"), const SqliteValue& customer = QStringLiteral("C")) {
        db().execute(QStringLiteral("INSERT INTO financial_transactions (id, type, customer_id, amount, paid_amount, "
                                    "debt_amount, payment_method, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, 't')"),
                     {id, type, customer, amount, paid, debt, method});
    }
    // A negative balance means the customer owes. Dereferencing needs row C to exist; a NULL
    // balance reads as 0.
    double balance() { return db().queryOne(QStringLiteral("SELECT balance FROM customers WHERE id = 'C'"))->realOr(QStringLiteral("balance"), 0); }
};

// Expected effects follow from the row. A sale takes its debt column, or amount minus paid when
// that is 0, so 100 and 40 give -60 either way. A payment counts the paid sum if there is one
// (30), else the amount (50). A refund gives back its debt part (20), or else amount minus paid
// (100 - 30 = 70). Cash and card sales leave the balance alone, but a manual debt counts even with
// method cash.
TEST_F(LedgerTriggersTest, EachPostingMovesTheBalanceByItsEffect) {
    struct Case {
        const char* name;
        const char* type;
        double amount, paid, debt;
        const char* method;
        double expected;
    };
    // Method names match whatever their ASCII case, but İ lies outside ASCII, so NAKİT is not
    // recognised as cash and the whole 100 counts as debt.
    const Case cases[] = {
        {"sale with debt", "sale", 100, 40, 60, "veresiye", -60},
        {"sale without debt column", "sale", 100, 40, 0, "veresiye", -60},
        {"cash sale Nakit", "sale", 100, 0, 0, "Nakit", 0},
        {"card sale KART", "sale", 100, 0, 0, "KART", 0},
        {"dotted capital is not folded", "sale", 100, 0, 0, "NAKİT", -100},
        {"manual debt paid by cash", "manual_debt", 200, 0, 0, "cash", -200},
        {"payment without paid", "payment", 50, 0, 0, "cash", 50},
        {"payment with paid", "payment", 50, 30, 0, "cash", 30},
        {"collection", "collection", 25, 0, 0, "cash", 25},
        {"refund with paid", "refund", 100, 30, 0, "cash", 70},
        {"refund nothing paid", "refund", 100, 0, 0, "cash", 100},
        {"refund with debt", "refund", 100, 0, 20, "cash", 20},
        {"cancellation of card sale", "cancellation", 100, 0, 0, "card", 0},
        {"cancellation of debt sale", "cancellation", 100, 40, 60, "veresiye", 60},
        {"other kind", "overpayment", 100, 0, 0, "cash", 0},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The balance carries over from case to case, so only the change is compared.
        const double before = balance();
        const QString id = QStringLiteral("t%1").arg(++index);
        post(id, QString::fromLatin1(c.type), c.amount, c.paid, c.debt, QString::fromUtf8(c.method));
        EXPECT_DOUBLE_EQ(balance() - before, c.expected);
        const auto audit = db().queryOne(QStringLiteral("SELECT * FROM trigger_audit_logs WHERE transaction_id = ?"), {id});
        ASSERT_TRUE(audit);
        // The fallback 1e9 is far from any balance reached here, so a missing value cannot pass as
        // a match.
        EXPECT_DOUBLE_EQ(audit->realOr(QStringLiteral("before_balance"), 1e9), before);
        EXPECT_DOUBLE_EQ(audit->realOr(QStringLiteral("after_balance"), 1e9), before + c.expected);
        EXPECT_EQ(audit->textOr(QStringLiteral("trigger_name")), QStringLiteral("trg_ft_insert"));
    }
}

TEST_F(LedgerTriggersTest, SoftDeletionAndCustomerlessPostings) {
    post(QStringLiteral("s"), QStringLiteral("sale"), 100, 40, 60);
    ASSERT_DOUBLE_EQ(balance(), -60);
    db().exec(QStringLiteral("UPDATE financial_transactions SET is_deleted = 1 WHERE id = 's'"));
    EXPECT_DOUBLE_EQ(balance(), 0);

    post(QStringLiteral("s2"), QStringLiteral("sale"), 100, 40, 60);
    // Setting deleted_at alone leaves is_deleted untouched, so the trigger does not give the 60
    // back, while the views already treat the row as gone.
    db().exec(QStringLiteral("UPDATE financial_transactions SET deleted_at = 'x' WHERE id = 's2'"));
    EXPECT_DOUBLE_EQ(balance(), -60);  // only the next open's reconciliation catches this
    // The fallback 1 keeps a NULL effect from passing as 0.
    EXPECT_EQ(db().queryOne(QStringLiteral("SELECT balance_effect FROM v_customer_ledger_effect WHERE id = 's2'"))
                  ->realOr(QStringLiteral("balance_effect"), 1),
              0.0);
    EXPECT_EQ(db().queryInt64(QStringLiteral("SELECT COUNT(*) FROM v_financial_ledger WHERE id IN ('s', 's2')")), 0);

    post(QStringLiteral("n"), QStringLiteral("sale"), 100, 0, 100, QStringLiteral("veresiye"), std::monostate{});
    EXPECT_EQ(db().queryInt64(QStringLiteral("SELECT COUNT(*) FROM trigger_audit_logs WHERE transaction_id = 'n'")), 0);
}

TEST_F(LedgerTriggersTest, PostingsAreImmutable) {
    post(QStringLiteral("s"), QStringLiteral("sale"), 100, 40, 60);
    const QString changeMessage = QStringLiteral("Kritik Hata: Finansal defter kayıtları değiştirilemez (Ledger Immutability).");
    const char* const refused[] = {
        "UPDATE financial_transactions SET amount = 5 WHERE id = 's'",
        "UPDATE financial_transactions SET type = 'payment' WHERE id = 's'",
        "UPDATE financial_transactions SET created_at = 'u' WHERE id = 's'",
        "UPDATE financial_transactions SET reference_id = 'r' WHERE id = 's'",
    };
    for (const char* sql : refused) {
        SCOPED_TRACE(sql);
        // Caught by hand instead of with EXPECT_THROW, because the message is checked too.
        try {
            db().exec(QString::fromLatin1(sql));
            ADD_FAILURE() << "update went through";
        } catch (const SqliteError& error) {
            EXPECT_TRUE(error.message().contains(changeMessage)) << error.what();
        }
    }
    try {
        db().exec(QStringLiteral("DELETE FROM financial_transactions WHERE id = 's'"));
        ADD_FAILURE() << "delete went through";
    } catch (const SqliteError& error) {
        EXPECT_TRUE(error.message().contains(
            QStringLiteral("Kritik Hata: Finansal defter kayıtları silinemez (Ledger Immutability).")));
    }
    // Description and sync flag stay writable after posting, and changing them must not move the
    // balance.
    EXPECT_NO_THROW(db().exec(QStringLiteral("UPDATE financial_transactions SET description = 'd', is_synced = 0")));
    EXPECT_DOUBLE_EQ(balance(), -60);
}

TEST_F(LedgerTriggersTest, OpenRepairsMissingBlockTriggerButNotAMissingUpdateTrigger) {
    // Losing the delete block makes the reopen restore all five triggers, the update trigger with
    // them. When the update trigger alone is missing, the reopen leaves it missing.
    db().exec(QStringLiteral("DROP TRIGGER trg_ft_block_delete; DROP TRIGGER trg_ft_update;"));
    manager_->close();
    db();
    EXPECT_EQ(db().queryInt64(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name LIKE 'trg_ft_%'")), 5);
    db().exec(QStringLiteral("DROP TRIGGER trg_ft_update"));
    manager_->close();
    EXPECT_EQ(db().queryInt64(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = 'trg_ft_update'")), 0);
}

TEST_F(LedgerTriggersTest, TriggersCreatedWithoutAuditTableStillAcceptPostings) {
    // As on a file that reached the current version by upgrade: no audit table beforehand.
    db().exec(QStringLiteral("DROP TABLE trigger_audit_logs; DROP TABLE ledger_bypass_flag;"));
    DatabaseTriggers::createTriggers(db());
    // SQLite looks up the tables a trigger names only when a statement would fire it, so a trigger
    // writing to an absent table would show up as a failure of this insert.
    EXPECT_NO_THROW(post(QStringLiteral("s"), QStringLiteral("sale"), 100, 40, 60));
    EXPECT_DOUBLE_EQ(balance(), -60);
    EXPECT_EQ(db().queryInt64(QStringLiteral("SELECT COUNT(*) FROM ledger_bypass_flag")), 1);
}

TEST_F(LedgerTriggersTest, CreateTriggersLeavesAFileWithoutCustomersAlone) {
    SqliteConnection bare(file(QStringLiteral("bare.db")));
    // The stub body SELECT 1 is a marker: if createTriggers replaced the trigger, the stored SQL
    // would change.
    bare.exec(QStringLiteral("CREATE TABLE financial_transactions (id TEXT); "
                             "CREATE TRIGGER trg_ft_insert AFTER INSERT ON financial_transactions BEGIN SELECT 1; END;"));
    DatabaseTriggers::createTriggers(bare);
    EXPECT_EQ(bare.queryText(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'trg_ft_insert'"))->contains(
                  QStringLiteral("SELECT 1")),
              true);
}

}  // namespace
}  // namespace korvala::testing
