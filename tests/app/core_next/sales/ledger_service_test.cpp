/*
 * Posts sale debts to customer accounts and checks the credit limit, the resulting balance and
 * what a failed posting leaves behind. Each posting runs in its own transaction and reports an
 * AppError as text. A negative balance is money the customer owes, and postings to the same
 * customer build on one another.
 */
#include <functional>

#include "core_next/domain/services/ledger_service.h"
#include "sales_test_support.h"

namespace korvala::testing {
namespace {

class LedgerServiceTest : public CoreSalesTest {
protected:
    // The catch sits outside the transaction call, so the exception has already left the
    // transaction when it becomes text. The default entry id is the same for each call, which lets
    // a test provoke a duplicate.
    QString post(const QString& customerId, std::int64_t debt, const QString& entryId = QStringLiteral("tx-fin-S1")) {
        try {
            database_->transaction([&](SqliteConnection& tx) {
                LedgerService(SqliteLedgerRepository(tx, clock_))
                    .postDebitSale(customerId, MoneyCents(debt), entryId, QStringLiteral("R1"), QStringLiteral("S1"), clock_.now());
            });
        } catch (const AppError& error) {
            return error.message();
        }
        return {};
    }
};

TEST_F(LedgerServiceTest, CreditLimitCountsEarlierDebtAndCredit) {
    addCustomer(QStringLiteral("OWES"), QStringLiteral("Borçlu"), -30000, 50000);
    addCustomer(QStringLiteral("CREDIT"), QStringLiteral("Alacaklı"), 10000, 5000);
    addCustomer(QStringLiteral("NOLIMIT"), QStringLiteral("Limitsiz"), -900000, 0);
    addCustomer(QStringLiteral("GONE"), QStringLiteral("Silinmiş"), 0, 0, 1);
    struct Case {
        const char* name;
        QString customer;
        std::int64_t debt;
        QString error;
        std::int64_t balanceAfter;
    };
    // The order matters because the OWES cases continue from one another: -30000 less 15000 is
    // -45000, a further 10001 would reach 55001 against a limit of 50000, and 5000 lands exactly
    // on the limit and is allowed. The credit of 10000 is used up before the limit of 5000 counts,
    // and a limit of 0 means none.
    const std::vector<Case> cases = {
        {"within limit", QStringLiteral("OWES"), 15000, {}, -45000},
        {"over limit", QStringLiteral("OWES"), 10001, QStringLiteral("Müşteri kredi limiti aşıldı! Limit: 500,00 ₺, İstenen Borç: 550,01 ₺"), -45000},
        {"exactly the limit", QStringLiteral("OWES"), 5000, {}, -50000},
        {"credit first", QStringLiteral("CREDIT"), 15000, {}, -5000},
        {"no limit", QStringLiteral("NOLIMIT"), 100000, {}, -1000000},
        {"deleted customer", QStringLiteral("GONE"), 100, QStringLiteral("Müşteri bulunamadı: ID GONE"), 0},
        {"zero debt", QStringLiteral("OWES"), 0, QStringLiteral("debtAmount (0): Vadeli borç tutarı pozitif olmalıdır."), -50000},
    };
    int entry = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The number rises for refused cases too, so each attempt has an id of its own and "tx-1"
        // is the first case.
        EXPECT_EQ(post(c.customer, c.debt, QStringLiteral("tx-%1").arg(++entry)), c.error);
        EXPECT_EQ(customer(c.customer).balance, MoneyCents(c.balanceAfter));
    }
    EXPECT_EQ(*db().queryInt64(QStringLiteral("SELECT balance_after_cents FROM ledger_entries WHERE id = 'tx-1'")), -45000);
}

TEST_F(LedgerServiceTest, ASecondEntryWithTheSameIdFailsTheTransaction) {
    addCustomer(QStringLiteral("C1"), QStringLiteral("Ali"));
    EXPECT_EQ(post(QStringLiteral("C1"), 100), QString());
    // Both calls use the default entry id. Had the second debt been kept, the balance would be
    // -200.
    EXPECT_TRUE(post(QStringLiteral("C1"), 100).contains(u"UNIQUE constraint failed"));
    EXPECT_EQ(customer(QStringLiteral("C1")).balance, MoneyCents(-100)) << "the failed entry moved no balance";
}

}  // namespace
}  // namespace korvala::testing
