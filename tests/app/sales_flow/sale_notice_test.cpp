/*
 * Runs sales, a rolled-back sale and a return through the sales flow on both engines, and checks
 * who is told of them and when. Sales go in through the fixture; notices come out through the
 * event publisher, either to the listener that fills heard_ or to cached provider results that
 * must be replaced. Delivery waits for settle(), so a test acts, checks that nothing has moved yet
 * where that matters, settles, and then compares. A test that reads heard_ has to call listen()
 * before its first sale.
 */
#include <gtest/gtest.h>

#include "domain/events/sale_events.h"
#include "domain/repositories/i_db_transaction_runner.h"
#include "infrastructure/database/db_gateway.h"
#include "providers/core_next_providers.h"
#include "providers/customer_providers.h"
#include "sales_flow_fixture.h"
#include "support/lira.h"
#include "support/list_container_fixture.h"

namespace korvala::testing {
namespace {

// What a listener of committed sales heard, and whether the sale was readable when it did.
struct HeardSale {
    QString saleId;
    QString customerId;
    QStringList productIds;
    // Measured inside the listener, so it tells the state at delivery and not at the end of the
    // test.
    bool wasStored = false;
};

// The parameter picks the engine; engineDb() and engineTransactions() follow it, so one test body
// serves both.
class SaleNoticeTest : public SalesFlowTest, public ::testing::WithParamInterface<ListBackend> {
protected:
    void SetUp() override {
        SalesFlowTest::SetUp();
        // Set before either engine is used by a test.
        user_->role = UserRole::manager;  // returns need the refund right on the core engine
        addProduct(QStringLiteral("TEA"), QStringLiteral("Çay"), 12.5, 100);
        addCustomer(QStringLiteral("C1"), QStringLiteral("Şule Çelik"));
        if (isCore()) {
            useCoreEngine();
            // The same price as above in hundredths: 12.5 there is 1250 here.
            addCoreProduct(QStringLiteral("TEA"), QStringLiteral("Çay"), 1250, 100);
            addCoreCustomer(QStringLiteral("C1"), QStringLiteral("Şule Çelik"));
        }
    }

    bool isCore() const { return GetParam() == ListBackend::core; }
    SqliteConnection& engineDb() { return isCore() ? coreDb() : db(); }
    std::int64_t storedSales(const QString& id) {
        // The count is 1 for a stored sale and 0 for an unknown id.
        return engineDb().queryInt64(QStringLiteral("SELECT COUNT(*) FROM sales WHERE id = ?"), {id}).value_or(0);
    }
    std::int64_t allSales() { return engineDb().queryInt64(QStringLiteral("SELECT COUNT(*) FROM sales")).value_or(0); }
    // The transaction runner of the engine the sale is recorded on.
    IDbTransactionRunner& engineTransactions() {
        if (isCore()) return *container().read(coreNextTransactionRunnerProvider);
        return *gateway_;
    }

    void listen() {
        const auto publisher = container().read(eventPublisherProvider);
        // The handler queries the engine's database while it is being notified; a notice sent
        // ahead of the commit's visibility would leave wasStored false. It captures this, so
        // heard_ must outlive delivery.
        publisher->subscribe<SaleCreatedEvent>([this](const SaleCreatedEvent& sale) {
            heard_.push_back({sale.saleId, sale.customerId, sale.productIds, storedSales(sale.saleId) == 1});
        });
    }

    // Two pieces at 12.5 make 25.0, paid in full in cash. Each sale in a test needs its own key,
    // since a repeated key stands for the same sale.
    static TestSale teaFor(const QString& key, const QString& customerId = {}) {
        TestSale input;
        input.idempotencyKey = key;
        input.customerId = customerId;
        input.items = {cartLine(QStringLiteral("TEA"), 2, 12.5)};
        input.paymentMethod = QStringLiteral("cash");
        input.paidAmount = tl(25.0);
        return input;
    }

    std::vector<HeardSale> heard_;
};

TEST_P(SaleNoticeTest, ACommittedSaleReachesItsListenerOnceWithItsIdAfterTheCommit) {
    listen();
    const SaleEntity sale = sell(teaFor(QStringLiteral("notice-1"), QStringLiteral("C1")));
    EXPECT_TRUE(heard_.empty()) << "heard while the writer was still running";
    settle();
    settle();
    ASSERT_EQ(heard_.size(), 1u);
    EXPECT_EQ(heard_[0].saleId, sale.id);
    EXPECT_EQ(heard_[0].customerId, QStringLiteral("C1"));
    EXPECT_EQ(heard_[0].productIds, QStringList{QStringLiteral("TEA")});
    EXPECT_TRUE(heard_[0].wasStored) << "heard before the sale was readable";
}

// A sale that never commits, whether its own write fails or an enclosing transaction is rolled
// back after the sale returned, is announced to nobody.
TEST_P(SaleNoticeTest, ARolledBackSaleReachesNobody) {
    listen();
    // With the table renamed, the sale fails when it reaches its lines. The name is put back
    // before the next sale, which would otherwise fail for the same reason.
    engineDb().execute(QStringLiteral("ALTER TABLE sale_items RENAME TO sale_items_away"));
    EXPECT_ANY_THROW(sell(teaFor(QStringLiteral("broken"))));
    engineDb().execute(QStringLiteral("ALTER TABLE sale_items_away RENAME TO sale_items"));

    // A type of its own, so that an engine error thrown by the sale cannot pass for the intended
    // rollback.
    struct Undo {};
    QString returnedId;
    EXPECT_THROW(engineTransactions().transaction([&] {
        returnedId = sell(teaFor(QStringLiteral("undone"))).id;
        throw Undo{};
    }),
                 Undo);
    settle();
    settle();
    // A filled id proves the inner sale had returned before the enclosing transaction was undone.
    EXPECT_FALSE(returnedId.isEmpty());
    EXPECT_EQ(allSales(), 0);
    EXPECT_TRUE(heard_.empty()) << heard_.size() << " rolled-back sale(s) announced";

    // The publisher still delivers the next sale that does commit.
    const SaleEntity kept = sell(teaFor(QStringLiteral("kept")));
    settle();
    // Exactly one also rules out a late notice from the two sales that were undone.
    ASSERT_EQ(heard_.size(), 1u);
    EXPECT_EQ(heard_[0].saleId, kept.id);
}

// The page of one sale is read again when that sale changes, not when another one does.
TEST_P(SaleNoticeTest, AReturnRefreshesThatSalesDetailsAndItsCustomerOnly) {
    const SaleEntity returned = sell(teaFor(QStringLiteral("returned"), QStringLiteral("C1")));
    const SaleEntity other = sell(teaFor(QStringLiteral("other")));
    // Delivers the notices of both sales first, so that they cannot replace the results read
    // below.
    settle();
    // These four results are the baseline: a later read that equals one was served from the cache,
    // and one that differs was read again. The other sale has no customer and C2 has no sales, so
    // both serve as controls.
    const auto shownReturned = container().read(saleDetailProvider.of(returned.id));
    const auto shownOther = container().read(saleDetailProvider.of(other.id));
    const auto ledgerC1 = container().read(customerTransactionsProvider.of(QStringLiteral("C1")));
    const auto ledgerC2 = container().read(customerTransactionsProvider.of(QStringLiteral("C2")));
    ASSERT_TRUE(shownReturned->value() && *shownReturned->value());

    SaleItemInput line = saleLine(QStringLiteral("TEA"), 1, 12.5);
    // The return names the sold line by its own id, taken from the details just read; one of its
    // two pieces goes back.
    line.saleItemId = jsonString((*shownReturned->value())->items.front(), "id");
    sales().returnItems({QString(), {line}, QStringLiteral("bozuk"), QStringLiteral("cash"), returned.id});
    EXPECT_EQ(container().read(saleDetailProvider.of(returned.id)), shownReturned) << "read again before the commit's notice";
    settle();

    EXPECT_NE(container().read(saleDetailProvider.of(returned.id)), shownReturned);
    EXPECT_EQ(container().read(saleDetailProvider.of(other.id)), shownOther);
    EXPECT_NE(container().read(customerTransactionsProvider.of(QStringLiteral("C1"))), ledgerC1);
    EXPECT_EQ(container().read(customerTransactionsProvider.of(QStringLiteral("C2"))), ledgerC2);
}

// The customers page's debt figures follow an on-account sale without a collection or a sync.
TEST_P(SaleNoticeTest, AnOnAccountSaleMovesTheShopWideDebtSummary) {
    const auto before = container().read(customerBalanceSummaryProvider);
    ASSERT_EQ(before->debtorCount, 0);
    TestSale onAccount = teaFor(QStringLiteral("on-account"), QStringLiteral("C1"));
    onAccount.paymentMethod = QStringLiteral("debt");
    // Nothing is paid, so the whole 2 x 12.5 = 25.0 becomes C1's debt.
    onAccount.paidAmount = tl(0.0);
    sell(onAccount);
    settle();
    settle();

    const auto after = container().read(customerBalanceSummaryProvider);
    EXPECT_EQ(after->debtorCount, 1);
    EXPECT_DOUBLE_EQ(after->totalDebt, 25.0);
}

// Each test above runs once per engine, with the engine's name in the test name.
INSTANTIATE_TEST_SUITE_P(Engines, SaleNoticeTest, ::testing::Values(ListBackend::legacy, ListBackend::core),
                         listBackendName);

}  // namespace
}  // namespace korvala::testing
