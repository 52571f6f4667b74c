/*
 * Checks the two providers behind an order's detail screen: one gives the order itself, the other
 * what was paid on it, its sale row and its customer's balance. The order is taken from the loaded
 * list when it has its lines there, and from the repository otherwise. The payment part is worked
 * out by walking the ledger rows from newest to oldest. The remaining tests cover reads that fail,
 * members that end with their last listener and the refresh after a sync pass.
 */
#include <gtest/gtest.h>

#include <QSet>

#include "domain/repositories/i_customer_repository.h"
#include "domain/repositories/i_financial_transaction_repository.h"
#include "infrastructure/sync_v4/invalidate_synced_providers.h"
#include "orders_fixture.h"
#include "providers/customer_repository_providers.h"
#include "providers/ledger_repository_providers.h"
#include "providers/order_detail_providers.h"
#include "providers/order_repository_providers.h"
#include "support/run_task.h"

namespace korvala::testing {
namespace {

class OrderDetailProvidersTest : public OrdersListTest {
protected:
    struct Row {
        const char* type;
        double paid;
        // False points the row at another reference, so it must not count for the order under
        // test.
        bool ofThisOrder = true;
    };
    // Rows written oldest first, with ids "<order>-1"…; both ledgers list them newest first.
    void writeLedger(const QString& orderId, const std::vector<Row>& rows, const QString& customerId) {
        const auto ledger = container().read(financialTransactionRepositoryProvider);
        // Serves as both the id suffix and the second of the timestamp, so later rows are newer
        // and the listing order is fixed. It allows for fewer than 60 rows.
        int second = 0;
        for (const Row& row : rows) {
            FinancialTransactionEntity entry;
            entry.id = orderId + QStringLiteral("-%1").arg(++second);
            entry.type = QString::fromLatin1(row.type);
            entry.customerId = customerId;
            entry.amount = row.paid;
            entry.paidAmount = row.paid;
            entry.referenceId = row.ofThisOrder ? orderId : QStringLiteral("elsewhere");
            entry.createdAt = Timestamp::fromLocal(2025, 4, 2, 9, 0, second);
            ledger->create(entry);
        }
    }
    // Returns a copy, so the result stays usable after the provider's value is gone.
    OrderPaymentInfo paymentInfo(const QString& id) { return *container().read(orderPaymentInfoProvider.of(id)); }
};

TEST_P(OrderDetailProvidersTest, AnOrderComesFromTheLoadedListOnlyWithItsLines) {
    const auto repository = container().read(orderRepositoryProvider);
    // Without lines this order is on the loaded page but not complete enough to be used from
    // there.
    OrderEntity bare = order(QStringLiteral("bare"), 40, QStringLiteral("created"), QStringLiteral("eski"));
    bare.items.clear();
    repository->create(bare);
    repository->create(order(QStringLiteral("lined"), 41, QStringLiteral("created"), QStringLiteral("eski")));
    seedOrders(25);  // "o-0000" falls off the first page
    // Changed before the list loads, but it is not on the first page, so the new note can only
    // come from the repository.
    repository->update(order(QStringLiteral("o-0000"), 0, QStringLiteral("created"), QStringLiteral("yeni")));
    const auto list = controller();
    // Loads the list before the next updates; its copies of bare and lined keep the old note.
    ASSERT_EQ(shown(*list), 25u);
    // Stored meanwhile: only a read of the repository sees it.
    for (const char* id : {"bare", "lined"}) {
        OrderEntity changed = order(QString::fromLatin1(id), 41, QStringLiteral("created"), QStringLiteral("yeni"));
        if (QLatin1String(id) == QLatin1String("bare")) changed.items.clear();
        repository->update(changed);
    }
    struct Case {
        const char* id;
        std::optional<QString> notes;
    };
    // lined shows the old note because the list's copy is used. bare is in the list without lines
    // and o-0000 is not on the page, so both are read from the store and show the new one. An
    // unknown id gives an empty result, not an error.
    for (const Case& c : {Case{"lined", QStringLiteral("eski")}, Case{"bare", QStringLiteral("yeni")},
                          Case{"o-0000", QStringLiteral("yeni")}, Case{"none", std::nullopt}}) {
        SCOPED_TRACE(c.id);
        const std::optional<OrderEntity> found = *container().read(orderDetailProvider.of(QString::fromLatin1(c.id)));
        EXPECT_EQ(found ? found->notes : std::nullopt, c.notes);
    }
    // A new list is read again.
    runTask(list->refresh(true));
    // The same id now gives the new note: the refreshed list makes the member work out its value
    // again.
    EXPECT_EQ((*container().read(orderDetailProvider.of(QStringLiteral("lined"))))->notes, QStringLiteral("yeni"));
}

TEST_P(OrderDetailProvidersTest, WhatWasPaidFollowsTheLedgerInItsOrder) {
    container().read(customerRepositoryProvider)->create(customer(QStringLiteral("k1"), QStringLiteral("Ayşe")));
    const auto repository = container().read(orderRepositoryProvider);
    struct Case {
        const char* name;
        bool hasCustomer;
        std::vector<Row> oldestFirst;
        std::int64_t paidCents;
        // The row's number as written, starting at 1, which is also its id suffix; empty when no
        // sale is expected.
        std::optional<int> saleRow;
    };
    // Rows are walked newest first and the sum is not allowed below zero. With the refund newest
    // it goes 0 - 30, raised to 0, then + 50 + 100 = 150. With the refund in the middle it goes 50
    // - 30 + 100 = 120. A cancellation subtracts too: 20 - 5 = 15.
    const std::vector<Case> cases{
        {"refund walked first is raised to zero", true, {{"sale", 100.0}, {"payment", 50.0}, {"refund", 30.0}}, 15000, 1},
        {"refund walked second subtracts", true, {{"sale", 100.0}, {"refund", 30.0}, {"payment", 50.0}}, 12000, 1},
        {"another order's rows count nothing", true,
         {{"sale", 100.0}, {"payment", 70.0, false}, {"collection", 5.25}}, 10525, 1},
        {"two sales add up and the older is the sale", true, {{"sale", 40.0}, {"sale", 10.0}}, 5000, 1},
        {"no sale: the customer comes from the order", true, {{"cancellation", 5.0}, {"payment", 20.0}}, 1500,
         std::nullopt},
        {"no customer anywhere", false, {{"payment", 20.0}}, 2000, std::nullopt},
        {"no rows", false, {}, 0, std::nullopt},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString orderId = QStringLiteral("o%1").arg(++number);
        const QString customerId = c.hasCustomer ? QStringLiteral("k1") : QString();
        repository->create(order(orderId, number, QStringLiteral("created"), {}, customerId));
        // Sales carry the customer; payments of an order need not.
        writeLedger(orderId, c.oldestFirst, c.saleRow ? customerId : QString());
        const OrderPaymentInfo info = paymentInfo(orderId);
        EXPECT_EQ(info.totalPaid, MoneyCents(c.paidCents));
        EXPECT_EQ(info.saleTx ? std::optional<QString>(info.saleTx->id) : std::nullopt,
                  c.saleRow ? std::optional<QString>(orderId + QStringLiteral("-%1").arg(*c.saleRow)) : std::nullopt);
        EXPECT_EQ(info.customerId, customerId);
        if (customerId.isEmpty()) {
            EXPECT_FALSE(info.customerBalance.has_value());
        } else {
            // Compared with the stored balance and not with a fixed number, since the ledger rows
            // written above may have moved it.
            const double balance = container().read(customerRepositoryProvider)->findById(customerId)->balance;
            EXPECT_EQ(info.customerBalance, MoneyCents::fromLira(balance));
        }
    }
}

TEST_P(OrderDetailProvidersTest, FailedReadsAreTheMembersErrorExceptTheCustomersPart) {
    container().read(customerRepositoryProvider)->create(customer(QStringLiteral("k1"), QStringLiteral("Ayşe")));
    container().read(orderRepositoryProvider)->create(order(QStringLiteral("o1"), 1, QStringLiteral("created"), {}, QStringLiteral("k1")));
    writeLedger(QStringLiteral("o1"), {{"sale", 20.0}}, QStringLiteral("k1"));
    // The tables are broken in the file the chosen backend reads from.
    SqliteConnection& file = isCore() ? *core_->targetDb() : db();
    // The customer cannot be read: the payment part still comes, without a balance.
    file.exec(QStringLiteral("ALTER TABLE customers RENAME TO customers_gone"));
    const OrderPaymentInfo info = paymentInfo(QStringLiteral("o1"));
    EXPECT_EQ(info.totalPaid, MoneyCents(2000));
    EXPECT_EQ(info.customerId, QStringLiteral("k1"));
    EXPECT_FALSE(info.customerBalance.has_value());
    file.exec(QStringLiteral("ALTER TABLE customers_gone RENAME TO customers"));
    // The ledger or the order cannot be read: the reader gets the failure.
    file.exec(isCore() ? QStringLiteral("ALTER TABLE ledger_entries RENAME TO ledger_gone")
                       : QStringLiteral("ALTER TABLE financial_transactions RENAME TO ledger_gone"));
    // o2 was not read before in this test, so no earlier result can stand in for the ledger.
    EXPECT_ANY_THROW(container().read(orderPaymentInfoProvider.of(QStringLiteral("o2"))));
    file.exec(QStringLiteral("ALTER TABLE orders RENAME TO orders_gone"));
    EXPECT_ANY_THROW(container().read(orderDetailProvider.of(QStringLiteral("o1"))));
}

TEST_P(OrderDetailProvidersTest, AMemberGoesWithItsLastScreenAndASyncPassRefreshesTheRest) {
    container().read(orderRepositoryProvider)->create(order(QStringLiteral("o1"), 1, QStringLiteral("created"), QStringLiteral("eski")));
    const Provider<std::optional<OrderEntity>>& member = orderDetailProvider.of(QStringLiteral("o1"));
    // Declared before the subscription, whose callback holds a reference to it, so it is destroyed
    // after it.
    std::vector<std::optional<QString>> heard;
    ListenerSubscription details = orderDetailProvider.listen(
        container(), QStringLiteral("o1"),
        [&](const std::shared_ptr<std::optional<OrderEntity>>& value) { heard.push_back((*value)->notes); });
    // The callback does nothing; the subscription is there to keep the payment member alive.
    ListenerSubscription payments = orderPaymentInfoProvider.listen(container(), QStringLiteral("o1"), [](const auto&) {});
    EXPECT_TRUE(container().exists(member));

    // A pulled change: the list is refreshed, then the details are read again.
    container().read(orderRepositoryProvider)->update(order(QStringLiteral("o1"), 1, QStringLiteral("created"), QStringLiteral("yeni")));
    invalidateSyncedProviders(container(), [] { return true; }, QSet<QString>{QStringLiteral("order")});
    // Listeners hear of the new value once the queued work has run, so this must come before the
    // checks.
    flushQueued();
    ASSERT_FALSE(heard.empty());
    // Only the last value is compared, so the number of notifications on the way is left open.
    EXPECT_EQ(heard.back(), QStringLiteral("yeni"));

    // Cancelling the one listener removes this member at once, while the payment member for the
    // same order stays until its own listener goes.
    details.cancel();
    EXPECT_FALSE(container().exists(member));
    EXPECT_TRUE(container().exists(orderPaymentInfoProvider.of(QStringLiteral("o1"))));
    payments.cancel();
    EXPECT_FALSE(container().exists(orderPaymentInfoProvider.of(QStringLiteral("o1"))));
    // The list itself stays for the run.
    EXPECT_TRUE(container().exists(ordersControllerProvider.notifier));
}

// The ledger and the customer are read from a different file per backend, so the sums and failures
// are checked on both.
INSTANTIATE_TEST_SUITE_P(Databases, OrderDetailProvidersTest, ::testing::Values(ListBackend::legacy, ListBackend::core),
                         listBackendName);

}  // namespace
}  // namespace korvala::testing
