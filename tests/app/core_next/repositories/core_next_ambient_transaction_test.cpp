/*
 * Checks that core repositories called inside a transaction opened by someone else join it.
 * CoreNextTxContext::runInTransaction opens the transaction on db(), and the repositories reach
 * the same connection through context_. One test writes and reads within the callback and looks
 * again after the commit; the other throws from the callback and checks that nothing remains.
 */
#include <gtest/gtest.h>

#include "core_next/infrastructure/database/core_next_tx_context.h"
#include "core_next/infrastructure/repositories/core_next_dashboard_repository.h"
#include "core_next/infrastructure/repositories/core_next_installment_repository.h"
#include "core_next/infrastructure/repositories/core_next_order_repository.h"
#include "core_next/infrastructure/repositories/core_next_settings_repository.h"
#include "core_next/infrastructure/repositories/core_next_user_repository.h"
#include "core_repository_fixture.h"

namespace korvala::testing {
namespace {

class CoreAmbientTransactionTest : public CoreRepositoryTest {
protected:
    OrderEntity order(const QString& id) {
        OrderEntity entity;
        entity.id = id;
        entity.orderDate = clock_.now();
        entity.items = {Json{{"product_id", "p1"}, {"product_name", "Çay"}, {"quantity", 2}, {"unit_price", 10.0}}};
        return entity;
    }
};

// Reads that other code sends to the connection while a transaction is open run inside it:
// they see its rows and never wait on it.
TEST_F(CoreAmbientTransactionTest, ReadsInsideAnOpenTransactionSeeItsRows) {
    CoreNextTxContext::runInTransaction(db(), [&](SqliteConnection&) {
        CoreNextOrderRepository(context_).create(order(QStringLiteral("o1")));
        // The customer c1 is not inserted beforehand; creating the plan is enough.
        InstallmentPlanRequest request;
        request.customerId = QStringLiteral("c1");
        request.firstDueDate = clock_.now();
        request.installmentCount = 2;
        request.totalAmount = 100.0;
        const auto plan = CoreNextInstallmentRepository(context_).createPlan(request);
        EXPECT_EQ(CoreNextInstallmentRepository(context_).getInstallmentsForPlan(plan.id).size(), 2u);
        EXPECT_EQ(CoreNextDashboardRepository(context_).getRecentOrders(5).size(), 1u);
        // The plan's 100.0 appears as 10000 cents before the commit, and the order adds nothing to
        // it.
        EXPECT_EQ(CoreNextDashboardRepository(context_).getTodaySummary().receivables, MoneyCents(10000));
        // On an empty store this read also writes the default record, so it covers a write started
        // by a read inside the transaction.
        CoreNextSettingsRepository(context_).getSettings();
        EXPECT_EQ(CoreNextUserRepository(context_).count(), 0);
    });
    EXPECT_TRUE(CoreNextOrderRepository(context_).exists(QStringLiteral("o1")));
}

TEST_F(CoreAmbientTransactionTest, ARolledBackCallerLeavesNoRowAndNoOutbox) {
    EXPECT_THROW(CoreNextTxContext::runInTransaction(db(), [&](SqliteConnection&) {
                     CoreNextOrderRepository(context_).create(order(QStringLiteral("o1")));
                     // Thrown after the order is written, so the rollback has real rows to undo;
                     // the error must also reach the caller unchanged in type.
                     throw StateError(QStringLiteral("vazgeçildi"));
                 }),
                 StateError);
    EXPECT_FALSE(CoreNextOrderRepository(context_).exists(QStringLiteral("o1")));
    EXPECT_EQ(outboxCount(), 0);
    // The order number is drawn in the same transaction, so rolling back gives the number back
    // too.
    EXPECT_EQ(db().queryInt64(QStringLiteral("SELECT COUNT(*) FROM order_number_sequence")), 0);
}

}  // namespace
}  // namespace korvala::testing
