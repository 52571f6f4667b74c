/*
 * Checks the receipts the instalment notifier puts on the print queue, once for each list backend.
 * Both tests start the fixture, seed a debtor, store a plan and read the customer back, since the
 * receipt calls take the customer and the plan as arguments. The first test then reads each
 * receipt as JSON right after its call, before the next one is queued. The second starts without
 * printing and expects the call to throw.
 */
#include <gtest/gtest.h>

#include "collection_page_fixture.h"
#include "providers/customer_repository_providers.h"

namespace korvala::testing {
namespace {

using InstallmentReceipts = CollectionPageTest;

// A plan's receipt lists its instalments as stored; a payment's receipt carries the kuruş it
// was handed, as lira. Neither changes the notifier's state.
TEST_P(InstallmentReceipts, PlanAndPaymentReceiptsGoOnTheQueue) {
    startPrinting(false);
    seedDebtor(0);
    const QString id = QString::fromLatin1(kCustomer);
    // 100000 less 10000 kuruş down leaves 90000, so each of the three instalments is 30000 kuruş,
    // or 300.0 lira. The first falls due on 15.01.2026 and the third two months later, on
    // 15.03.2026.
    const CustomerInstallmentPlanEntity plan =
        runTask(installments().createPlan(id, QStringLiteral("Buzdolabı"), QStringLiteral("cash"),
                                          Timestamp::fromLocal(2026, 1, 15, 12, 0, 0), 3, MoneyCents(10000), MoneyCents(100000)));
    const CustomerEntity customer = container().read(customerRepositoryProvider)->findById(id).value();

    runTask(installments().printPlanReceiptForPlanId(customer, plan));
    const Json planReceipt = lastReceipt();
    EXPECT_EQ(planReceipt.value("kind", ""), "installment_plan");
    // An ASSERT, because the lines below index the array and must not reach past a shorter one.
    ASSERT_EQ(planReceipt["installments"].size(), 3u);
    EXPECT_DOUBLE_EQ(planReceipt["installments"][0].value("amount", 0.0), 300.0);
    EXPECT_EQ(planReceipt["installments"][2].value("date", ""), "15.03.2026");
    EXPECT_DOUBLE_EQ(planReceipt.value("downPayment", 0.0), 100.0);

    const std::vector<CustomerInstallmentEntity> rows = installments().getInstallmentsForPlan(plan.id);
    const Settings settings = container().read(settingsNotifierProvider.notifier)->state().value().value_or(Settings{});
    // No instalment has been paid at this point: the 300.0 paid, the 600.0 owed and the count of 2
    // come from these arguments, not from the ledger.
    runTask(installments().queueInstallmentPaymentReceipt(customer, rows[0], rows[1].dueDate, QStringLiteral("cash"), 2,
                                                          MoneyCents(30000), MoneyCents(60000), settings));
    const Json paymentReceipt = lastReceipt();
    EXPECT_EQ(paymentReceipt.value("kind", ""), "installment_collection");
    EXPECT_DOUBLE_EQ(paymentReceipt.value("paid", 0.0), 300.0);
    EXPECT_DOUBLE_EQ(paymentReceipt.value("remainingDebt", 0.0), 600.0);
    EXPECT_EQ(paymentReceipt.value("remainingCount", 0), 2);
    EXPECT_EQ(printJobs(), 2);
    EXPECT_FALSE(installments().state().isLoading());
    EXPECT_FALSE(installments().state().hasError());
}

// Without a print queue the receipt fails to the caller; the plan stays as stored.
TEST_P(InstallmentReceipts, AReceiptWithoutAQueueFailsAloneAndLeavesThePlan) {
    start(false);
    seedDebtor(0);
    const QString id = QString::fromLatin1(kCustomer);
    const CustomerInstallmentPlanEntity plan =
        runTask(installments().createPlan(id, QStringLiteral("Buzdolabı"), QStringLiteral("cash"),
                                          Timestamp::fromLocal(2026, 1, 15, 12, 0, 0), 2, MoneyCents::zero, MoneyCents(50000)));
    const CustomerEntity customer = container().read(customerRepositoryProvider)->findById(id).value();
    // The failure must come out through runTask, while the notifier's own state stays free of it.
    EXPECT_THROW(runTask(installments().printPlanReceiptForPlanId(customer, plan)), StateError);
    EXPECT_FALSE(installments().state().hasError());
    EXPECT_EQ(installments().getInstallmentsForPlan(plan.id).size(), 2u);
    // Nothing was paid down, so all 50000 kuruş are owed; a debt shows as a negative balance, in
    // lira.
    EXPECT_DOUBLE_EQ(balance(), -500.0);
}

INSTANTIATE_TEST_SUITE_P(Engines, InstallmentReceipts, ::testing::Values(ListBackend::legacy, ListBackend::core),
                         listBackendName);

}  // namespace
}  // namespace korvala::testing
