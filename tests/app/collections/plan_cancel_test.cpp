/*
 * Checks what cancelling an instalment plan does to the customer's balance, the ledger, the cash
 * drawer and the plan's instalments, on both list backends. One test cancels after some money has
 * come in, the other before any has. Both go through the notifier for the writes, then read the
 * ledger and the repository directly, so the checks rest on stored rows and not on the notifier's
 * state.
 */
#include <gtest/gtest.h>

#include <QDate>

#include "collections_fixture.h"
#include "domain/repositories/i_installment_repository.h"
#include "providers/ledger_repository_providers.h"

namespace korvala::testing {
namespace {

using PlanCancel = CollectionsTest;

// Noon on the same day next month. Qt falls back to the month's last day when that day doesn't
// exist, so 31 January gives the end of February. No instalment of these plans is due yet when the
// plan is cancelled.
Timestamp nextMonth() {
    const QDate date = QDate::currentDate().addMonths(1);
    return Timestamp::fromLocal(date.year(), date.month(), date.day(), 12, 0, 0);
}

// Money taken on a cancelled plan stays on the ledger and in the drawer.
TEST_P(PlanCancel, CollectedMoneyStaysWhenAPlanIsCancelled) {
    start(false);
    seedDebtor(0);
    const QString id = QString::fromLatin1(kCustomer);
    const auto drawerCents = [this] {
        // With the core backend the cash rows are read from the core's target database, otherwise
        // from the app's own. An empty table sums to 0.
        SqliteConnection& file = isCore() ? *core_->targetDb() : db();
        return file.queryInt64(QStringLiteral("SELECT COALESCE(SUM(amount_cents), 0) FROM cash_transactions")).value_or(0);
    };
    const CustomerInstallmentPlanEntity plan = runTask(installments().createPlan(
        id, QStringLiteral("Koltuk"), QStringLiteral("cash"), nextMonth(), 3, MoneyCents(10000), MoneyCents(100000)));
    const std::vector<CustomerInstallmentEntity> rows = installments().getInstallmentsForPlan(plan.id);
    ASSERT_EQ(rows.size(), 3u);
    runTask(installments().payInstallment(id, rows[0].id, QString(), QStringLiteral("cash"), MoneyCents(30000)));
    runTask(installments().payInstallment(id, rows[1].id, QString(), QStringLiteral("cash"), MoneyCents(12000)));
    // 1000 less 100 down leaves 900, in three instalments of 300. One is paid in full and 120 goes
    // to the second, so 900 - 420 = 480 is still owed.
    EXPECT_DOUBLE_EQ(balance(), -480.0);
    const std::int64_t drawer = drawerCents();

    runTask(installments().cancelPlan(id, plan.id));

    EXPECT_DOUBLE_EQ(balance(), 0.0);
    EXPECT_EQ(drawerCents(), drawer);
    std::vector<double> collections;
    for (const FinancialTransactionEntity& row : ledger(QStringLiteral("collection"))) collections.push_back(row.amount);
    std::sort(collections.begin(), collections.end());
    EXPECT_EQ(collections, (std::vector<double>{100.0, 120.0, 300.0}));
    double debt = 0.0;
    for (const FinancialTransactionEntity& row : ledger(QStringLiteral("manual_debt"))) debt += row.debtAmount;
    for (const FinancialTransactionEntity& row : ledger(QStringLiteral("sale"))) debt += row.debtAmount;
    // The debt left equals the money kept, 100 + 120 + 300 = 520, which is why the balance is 0.
    // Cancelling took off only the 480 still open.
    EXPECT_DOUBLE_EQ(debt, 520.0);

    QStringList states;
    // Each row becomes its status and paid amount, so an untouched instalment reads "pending 0".
    for (const CustomerInstallmentEntity& row :
         container().read(installmentRepositoryProvider)->getInstallmentsForCustomer(id)) {
        states << row.status + QLatin1Char(' ') + QString::number(row.paidAmount);
    }
    states.sort();
    // The pending one is gone; the paid and part-paid ones keep what they hold.
    EXPECT_TRUE(!states.contains(QStringLiteral("pending 0"))) << states.join(QStringLiteral(", ")).toStdString();
    // 400 days reach well past the third due date, so an empty list means that the part-paid
    // instalment no longer counts as open either.
    EXPECT_TRUE(container().read(installmentRepositoryProvider)->getDueOrOverdueInstallments(400).empty());
}

// With no money taken, the debt rows are removed rather than balanced by an opposite entry, and
// the instalments go too.
TEST_P(PlanCancel, APlanWithNothingCollectedLeavesNoTrace) {
    start(false);
    seedDebtor(0);
    const QString id = QString::fromLatin1(kCustomer);
    const CustomerInstallmentPlanEntity plan = runTask(installments().createPlan(
        id, QString(), QStringLiteral("cash"), nextMonth(), 2, MoneyCents(0), MoneyCents(50000)));
    EXPECT_DOUBLE_EQ(balance(), -500.0);
    runTask(installments().cancelPlan(id, plan.id));
    EXPECT_DOUBLE_EQ(balance(), 0.0);
    EXPECT_TRUE(ledger(QStringLiteral("manual_debt")).empty());
    EXPECT_TRUE(ledger(QStringLiteral("sale")).empty());
    EXPECT_TRUE(container().read(installmentRepositoryProvider)->getInstallmentsForCustomer(id).empty());
}

INSTANTIATE_TEST_SUITE_P(Engines, PlanCancel, ::testing::Values(ListBackend::legacy, ListBackend::core),
                         listBackendName);

}  // namespace
}  // namespace korvala::testing
