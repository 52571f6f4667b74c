/*
 * Runs orders through creation, revision, cancellation and refund, and checks stock, ledger rows,
 * customer balance and order status after each step. The lifecycle service creates and revises
 * orders, and the cancellation service undoes them; both share the repositories and gateway of the
 * base fixture, so one sees what the other stored. Most amounts build on the same start: 20 units
 * of each product and a customer with a zero balance. Debt shows as a negative balance and credit
 * as a positive one. Refusals are checked by error type, and often by the exact message too.
 */
#include <gtest/gtest.h>

#include "legacy_service_fixture.h"
#include "domain/events/order_events.h"
#include "domain/services/order_cancellation_service.h"
#include "domain/services/order_lifecycle_service.h"
#include "domain/services/service_exceptions.h"

namespace korvala {
namespace {

class OrderServicesTest : public testing::LegacyServiceTest {
protected:
    void SetUp() override {
        LegacyServiceTest::SetUp();
        lifecycle_ = std::make_unique<OrderLifecycleService>(
            OrderLifecycleService::Dependencies{gateway(), *orders_, *inventory_, *payments_, events_, *telemetry_});
        cancellation_ = std::make_unique<OrderCancellationService>(OrderCancellationService::Dependencies{
            *orders_, *inventory_, *payments_, *ledger_, gateway(),
            [this](const QString& customerId) { ledgerChecks_.push_back(customerId); }});
        // Each product starts with 20 units, the figure that the stock checks below count from.
        // The customer has balance 0 and no credit limit, so a sale on credit is not stopped by
        // one.
        for (const char* id : {"p1", "p2", "p3"}) addProduct(id, QStringLiteral("Ürün %1").arg(id), 50, 20);
        addCustomerWith(QStringLiteral("c1"), QStringLiteral("Ayşe"), 0, std::nullopt);
    }
    // Both services hold references into the base fixture, so they have to be gone before it tears
    // down.
    void TearDown() override {
        cancellation_.reset();
        lifecycle_.reset();
        LegacyServiceTest::TearDown();
    }

    static Json item(const char* product, double quantity, double price) {
        return Json{{"product_id", product}, {"product_name", product}, {"quantity", quantity}, {"unit_price", price}};
    }
    // Only builds the entity in memory; storing it is up to the caller.
    OrderEntity order(const QString& id, std::vector<Json> items, QString customer = QStringLiteral("c1")) {
        OrderEntity o;
        o.id = id;
        o.customerId = std::move(customer);
        o.orderDate = clock_.now();
        o.items = std::move(items);
        return o;
    }
    // Stores an order through the lifecycle service and returns the stored version, which carries
    // the order number. A payment method is passed only when something is paid; with paid at 0 it
    // is a null string.
    OrderEntity created(const QString& id, std::vector<Json> items, double paid, QString customer = QStringLiteral("c1")) {
        const OrderEntity o = order(id, std::move(items), std::move(customer));
        return lifecycle_->createOrder({}, o, std::nullopt, paid > 0 ? QStringLiteral("karma") : QString(), paid,
                                       o.totalAmount());
    }
    // The order must exist, since the lookup result is dereferenced unchecked.
    QString statusOf(const QString& id) { return orders_->findById(id)->status; }
    // One reference can hold rows of several types, so the sale and the cancellation of an order
    // are told apart by type here.
    std::vector<FinancialTransactionEntity> rows(const QString& reference, const char* type) {
        std::vector<FinancialTransactionEntity> found;
        for (const auto& row : ledger_->getByReferenceId(reference)) {
            if (row.type == type) found.push_back(row);
        }
        return found;
    }

    std::unique_ptr<OrderLifecycleService> lifecycle_;
    std::unique_ptr<OrderCancellationService> cancellation_;
};

TEST_F(OrderServicesTest, StockLinesFromItemMaps) {
    // Five maps go in and three lines come out: the one with quantity 0 and the one without a
    // product are dropped. The id may be spelled product_id or productId, and the price may come
    // as price or unitPrice.
    const auto lines = OrderLifecycleService::toSaleItemInputs(
        {Json{{"product_id", "a"}, {"quantity", 0.25}, {"price", 4}}, Json{{"productId", "b"}, {"quantity", 2.5}},
         Json{{"product_id", "c"}, {"quantity", 2.4}, {"unitPrice", 3}}, Json{{"product_id", "d"}, {"quantity", 0}},
         Json{{"name", "no product"}, {"quantity", 1}}});
    ASSERT_EQ(lines.size(), 3u);
    // The whole-number quantity is rounded but stays at least 1: 0.25 would round to 0 and becomes
    // 1, 2.5 becomes 3 and 2.4 becomes 2. The exact figure survives in saleQuantity.
    EXPECT_EQ(lines[0].quantity, 1);
    EXPECT_EQ(lines[0].saleQuantity, 0.25);
    EXPECT_EQ(lines[0].unitPrice, 4);
    EXPECT_EQ(lines[1].productId, "b");
    EXPECT_EQ(lines[1].quantity, 3);
    EXPECT_EQ(lines[2].quantity, 2);
    // A quantity that is text is an error, not a line to drop like the zero above.
    EXPECT_THROW(OrderLifecycleService::toSaleItemInputs({Json{{"product_id", "a"}, {"quantity", "iki"}}}),
                 ArgumentError);
}

TEST_F(OrderServicesTest, PaymentStatusLabel) {
    // The total is 100 in each case. 99.995 already counts as fully paid, so a rounding remainder
    // of half a hundredth does not leave an order marked as part paid.
    const std::pair<double, const char*> cases[] = {{100, "Ödendi"}, {40, "Kısmi Ödeme"}, {0, "Vadeli"}, {99.995, "Ödendi"}};
    for (const auto& [paid, label] : cases) {
        SCOPED_TRACE(paid);
        EXPECT_EQ(OrderLifecycleService::paymentStatusLabel(paid, 100), QString::fromUtf8(label));
    }
}

TEST_F(OrderServicesTest, CreateTakesStockNumbersAndAnnouncesAfterCommit) {
    // Two units at 50 make 100, of which 40 is paid at once.
    const OrderEntity stored = created("o1", {item("p1", 2, 50)}, 40);
    EXPECT_FALSE(stored.orderNumber.isEmpty());
    EXPECT_DOUBLE_EQ(stockOf("p1"), 18);
    ASSERT_EQ(rows("o1", "sale").size(), 1u);
    EXPECT_EQ(rows("o1", "sale")[0].metadata->at("reference_type"), "order");
    // From 0 the sale takes 100 and the payment returns 40, leaving a debt of 60.
    EXPECT_NEAR(balanceOf("c1"), -60, 1e-9);
    const auto events = deliveredEvents();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), "OrderCreatedEvent");
    // The downcast relies on the last event having the type whose name was checked just above.
    const auto& event = static_cast<const OrderCreatedEvent&>(*events_.recentEvents().back());
    EXPECT_EQ(event.paymentStatus, "Kısmi Ödeme");
    EXPECT_EQ(event.orderNumber, stored.orderNumber);
}

TEST_F(OrderServicesTest, ShortStockStoresNothing) {
    // One unit more than the 20 in stock. The checks below show that the failure leaves no order,
    // ledger row, outbox entry or event behind.
    EXPECT_THROW(created("o1", {item("p1", 21, 50)}, 0), InsufficientStockException);
    EXPECT_FALSE(orders_->findById("o1"));
    EXPECT_EQ(countOf(QStringLiteral("SELECT COUNT(*) FROM financial_transactions")), 0);
    EXPECT_EQ(outboxCount(), 0);
    EXPECT_TRUE(deliveredEvents().empty());
}

TEST_F(OrderServicesTest, RevisionMovesOnlyTheStockDifference) {
    created("o1", {item("p1", 2, 50), item("p2", 3, 50)}, 0);
    // p1 goes from 2 to 5 units, so 3 more are taken and 15 remain. p2 is no longer on the order,
    // so its 3 units return and it is back at 20.
    OrderEntity edited = order("o1", {item("p1", 5, 50)});
    lifecycle_->reviseOrder(edited, std::nullopt, QString(), 0, edited.totalAmount());
    EXPECT_DOUBLE_EQ(stockOf("p1"), 15);
    EXPECT_DOUBLE_EQ(stockOf("p2"), 20);
    // The revision leaves one sale row with the new total of 250, not a second row beside the old
    // one, and the balance follows that total.
    ASSERT_EQ(rows("o1", "sale").size(), 1u);
    EXPECT_DOUBLE_EQ(rows("o1", "sale")[0].amount, 250);
    EXPECT_NEAR(balanceOf("c1"), -250, 1e-9);

    // Status is set by SQL to reach the state directly. The upper-case spelling is refused as
    // well, so a revision must not depend on lower-case values.
    db().execute(QStringLiteral("UPDATE orders SET status = 'REFUNDED' WHERE id = 'o1'"));
    EXPECT_THROW(lifecycle_->reviseOrder(edited, std::nullopt, QString(), 0, 250), StateError);
    // A partly refunded order may still be revised, unlike a fully refunded one.
    db().execute(QStringLiteral("UPDATE orders SET status = 'partially_refunded' WHERE id = 'o1'"));
    // The clock does not move by itself; without this step the next revision would carry the same
    // time as the first.
    clock_.advanceMilliseconds(1);
    try {
        lifecycle_->reviseOrder(edited, std::nullopt, QString(), 0, 250);
    } catch (const std::exception& error) {
        ADD_FAILURE() << error.what();
    }
    try {
        lifecycle_->reviseOrder(order("nope", {}), std::nullopt, QString(), 0, 0);
        ADD_FAILURE() << "accepted";
    } catch (const StateError& error) {
        EXPECT_EQ(error.message(), "Düzenlenecek sipariş bulunamadı: nope");
    }
}

TEST_F(OrderServicesTest, CancelCreditsWhatWasPaidAndReturnsStock) {
    struct Case {
        const char* name;
        double upfront;
        double later;
        double cancellationPaid;
        double creditBack;  // 0: no credit row
    };
    const Case cases[] = {
        {"30 upfront and 20 later", 30, 20, 50, 50},
        {"nothing paid", 0, 0, 0, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases run on the same database, so each needs its own order id.
        const QString id = QStringLiteral("o-%1").arg(++n);
        created(id, {item("p1", 2, 50)}, c.upfront);
        if (c.later > 0) {
            payments_->recordPartialPayment("c1", "cash", id, std::nullopt, c.later, c.upfront, 100);
        }
        // The balance carries over from one case to the next, so the check below compares the
        // change and not the end value.
        const double before = balanceOf("c1");
        cancellation_->cancel(id);
        EXPECT_EQ(statusOf(id), "cancelled");
        // All units are back, which also gives the next case the full 20 to start from.
        EXPECT_DOUBLE_EQ(stockOf("p1"), 20);
        const auto cancelled = rows(id, "cancellation");
        ASSERT_EQ(cancelled.size(), 1u);
        EXPECT_DOUBLE_EQ(cancelled[0].paidAmount, c.cancellationPaid);
        EXPECT_DOUBLE_EQ(cancelled[0].amount, 100);
        // The credit is booked under a reference of its own, apart from the cancellation row,
        // which sits under the order id.
        const auto credit = rows(QStringLiteral("refund-cancel-") + id, "refund");
        EXPECT_EQ(credit.size(), c.creditBack > 0 ? 1u : 0u);
        if (!credit.empty()) {
            EXPECT_DOUBLE_EQ(credit[0].amount, c.creditBack);
        }
        // The open debt goes away and what was paid becomes credit.
        EXPECT_NEAR(balanceOf("c1") - before, (100 - c.upfront - c.later) + c.creditBack, 1e-9);
        // Cancelling twice is accepted quietly and must not add a second cancellation row.
        cancellation_->cancel(id);
        EXPECT_EQ(rows(id, "cancellation").size(), 1u);
    }
}

TEST_F(OrderServicesTest, CancelWithoutLedgerRowsAndOfADeliveredOrder) {
    OrderEntity plain = order("bare", {item("p2", 1, 50)});
    // Goes straight to the repository, so no stock is taken and no ledger row is written.
    // Cancelling still returns the one unit, which is why p2 ends at 21, and it does not invent
    // ledger rows for an order that had none.
    orders_->create(plain);
    cancellation_->cancel("bare");
    EXPECT_EQ(statusOf("bare"), "cancelled");
    EXPECT_DOUBLE_EQ(stockOf("p2"), 21);
    EXPECT_TRUE(ledger_->getByReferenceId("bare").empty());

    created("done", {item("p1", 1, 50)}, 50);
    orders_->updateStatus("done", "delivered");
    try {
        cancellation_->cancel("done");
        ADD_FAILURE() << "accepted";
    } catch (const StateError& error) {
        EXPECT_EQ(error.message(), "Teslim edilmiş sipariş iptal edilemez; satış iadesi kullanılmalıdır.");
    }
    // 20 less the one unit sold: the refused cancellation has not returned it.
    EXPECT_DOUBLE_EQ(stockOf("p1"), 19);
}

TEST_F(OrderServicesTest, RefundsInParts) {
    // The lines come to 50, 50 and 100, paid in full with 200.
    created("o1", {item("p1", 1, 50), item("p2", 1, 50), item("p3", 2, 50)}, 200);
    EXPECT_DOUBLE_EQ(cancellation_->refund({line("p1", 1, 50)}, "o1", " Kusurlu ", "cash"), 50);
    EXPECT_EQ(statusOf("o1"), "partially_refunded");
    // The reason appears in the note without the spaces around it.
    EXPECT_TRUE(orders_->findById("o1")->notes->endsWith("İade Alındı: ₺50.00 (cash) - Kusurlu"));
    try {
        // 50 and 100 use up the 150 left after the first refund, so the order closes here. The
        // next call is the one expected to throw, as nothing remains to refund.
        cancellation_->refund({line("p2", 1, 50), line("p3", 2, 50)}, "o1", "fazla", "cash");
        cancellation_->refund({line("p2", 1, 50)}, "o1", "fazla", "cash");
        ADD_FAILURE() << "accepted";
    } catch (const StateError& error) {
        EXPECT_EQ(error.message(), "Bu sipariş zaten iptal edilmiş veya iade alınmış (o1).");
    }
    EXPECT_EQ(statusOf("o1"), "cancelled");
    // Several lines refunded together share one ledger row, filed under the first line's product
    // id and holding the sum of 150. Finding it also proves that the first call of the block above
    // went through.
    ASSERT_EQ(rows("refund-order-o1-p2", "refund").size(), 1u);
    EXPECT_DOUBLE_EQ(rows("refund-order-o1-p2", "refund")[0].amount, 150);
    EXPECT_DOUBLE_EQ(stockOf("p3"), 20);
}

TEST_F(OrderServicesTest, OverRefundIsRefusedForLinesAndCappedForTheWholeOrder) {
    created("o1", {item("p1", 2, 50), item("p2", 2, 50)}, 200);
    cancellation_->refund({line("p1", 2, 50)}, "o1", "iade", "balance");
    try {
        // 100 of the 200 is already refunded, and 2 units at 60 ask for 120, which is over the
        // remaining 100. Explicit lines are refused as a whole, not cut down to fit.
        cancellation_->refund({line("p2", 2, 60)}, "o1", "iade", "cash");
        ADD_FAILURE() << "accepted";
    } catch (const StateError& error) {
        EXPECT_EQ(error.message(),
                  "Toplam iade tutarı sipariş tutarını (₺200.00) aşamaz. Kalan iade edilebilir tutar: ₺100.00");
    }
    // An empty line list means the rest of the order, so the refund comes to the 100 still open
    // and closes it.
    EXPECT_DOUBLE_EQ(cancellation_->refund({}, "o1", "iade", "cash"), 100);
    EXPECT_EQ(statusOf("o1"), "cancelled");
}

TEST_F(OrderServicesTest, OneUnitOfEveryLineIsAPartialRefund) {
    created("o1", {item("p1", 2, 50), item("p2", 2, 50)}, 200);
    // Each line is touched but only half of its units are returned, so the order stays open. The
    // second identical refund brings the total to 200 and closes it.
    EXPECT_DOUBLE_EQ(cancellation_->refund({line("p1", 1, 50), line("p2", 1, 50)}, "o1", "iade", "cash"), 100);
    EXPECT_EQ(statusOf("o1"), "partially_refunded");
    EXPECT_DOUBLE_EQ(cancellation_->refund({line("p1", 1, 50), line("p2", 1, 50)}, "o1", "iade", "cash"), 100);
    EXPECT_EQ(statusOf("o1"), "cancelled");
}

TEST_F(OrderServicesTest, RefundRefusals) {
    // No order o1 exists in this test, yet the result is an ArgumentError: the blank reason is
    // rejected before the order is looked up.
    EXPECT_THROW(cancellation_->refund({}, "o1", "   ", "cash"), ArgumentError);
    try {
        cancellation_->refund({}, "missing", "iade", "cash");
        ADD_FAILURE() << "accepted";
    } catch (const StateError& error) {
        EXPECT_EQ(error.message(), "Sipariş bulunamadı: missing");
    }
    // An order at price 0 leaves nothing to pay back, so its refund is refused and the status
    // stays as it was.
    created("free", {item("p1", 1, 0)}, 0);
    try {
        cancellation_->refund({}, "free", "iade", "cash");
        ADD_FAILURE() << "accepted";
    } catch (const StateError& error) {
        EXPECT_EQ(error.message(), "İade tutarı sıfırdan büyük olmalıdır.");
    }
    EXPECT_EQ(statusOf("free"), "created");
}

}  // namespace
}  // namespace korvala
