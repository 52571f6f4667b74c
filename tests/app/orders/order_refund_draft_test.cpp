/*
 * Checks how a refund is drafted and then carried out. The plain tests work on OrderRefundDraft
 * alone: it opens with every line returned in full, and its quantities, discount, reason and
 * method decide the amount, the items handed over and whether it may be confirmed. The backend
 * tests pass confirm() a callback into OrdersControllerBulkOps, then look at the stored status,
 * stock, audit rows, refreshed providers and telemetry.
 */
#include <gtest/gtest.h>

#include "domain/services/order_cancellation_service.h"
#include "order_writes_fixture.h"
#include "presentation/controllers/order_refund_draft.h"
#include "presentation/controllers/orders_controller_bulk_ops.h"
#include "support/run_task.h"

namespace korvala::testing {
namespace {

// `discount` is a sum taken off the whole order, not off a line. An empty or blank customerId
// makes a walk-in order.
OrderEntity draftOrder(std::vector<Json> items, double discount, const QString& customerId) {
    OrderEntity order;
    order.id = QStringLiteral("o1");
    order.customerId = customerId;
    order.items = std::move(items);
    order.discountAmount = discount;
    return order;
}

// Uses the product_id and unit_price spelling; the steps test also feeds an item with productId
// and price, which the draft must read too.
Json line(const char* product, double quantity, double price) {
    return Json{{"product_id", product}, {"quantity", quantity}, {"unit_price", price}};
}

TEST(OrderRefundDraftTest, EachItemIsWorthItsShareOfTheDiscountedTotal) {
    struct Case {
        double discount;
        double ratio;
        std::int64_t refund;  // kuruş, everything back
    };
    // The line is worth 2 × 50 = 100. A discount of 20 leaves 80, a ratio of 0.8, and 150 stops at
    // zero instead of turning the refund negative.
    for (const Case& c : {Case{0, 1, 10000}, Case{20, 0.8, 8000}, Case{100, 0, 0}, Case{150, 0, 0}}) {
        SCOPED_TRACE(c.discount);
        OrderRefundDraft draft(draftOrder({line("p1", 2, 50)}, c.discount, {}), {});
        EXPECT_DOUBLE_EQ(draft.discountRatio(), c.ratio);
        EXPECT_EQ(draft.refundAmount(), MoneyCents(c.refund));
        draft.setReason(QStringLiteral("Kusurlu"));
        // A reason alone is not enough: with nothing to pay back, the draft cannot be confirmed.
        EXPECT_EQ(draft.canConfirm(), c.refund > 0);
    }
    // Unit prices of the items handed over carry the same share.
    OrderRefundDraft discounted(draftOrder({line("p1", 2, 50)}, 20, {}), {});
    // 50 × 0.8 = 40, so the refund is recorded at the price the customer really paid.
    EXPECT_DOUBLE_EQ(discounted.refundItems().front().unitPrice, 40);
}

TEST(OrderRefundDraftTest, StepsFollowTheLineSizeAndStayInsideIt) {
    // The third item has no quantity and counts as one. Only p1 has an entry in the name map, so
    // p2 shows its id as its name.
    OrderRefundDraft draft(draftOrder({line("p1", 1, 30), line("p2", 3, 10), Json{{"productId", "p3"}, {"price", 5}}}, 0, {}),
                           {{QStringLiteral("p1"), QStringLiteral("Fındık İçi")}});
    EXPECT_EQ(draft.lines()[0].name, QStringLiteral("Fındık İçi"));
    EXPECT_EQ(draft.lines()[1].name, QStringLiteral("p2"));
    EXPECT_EQ(draft.lines()[2].productId, QStringLiteral("p3"));
    EXPECT_DOUBLE_EQ(draft.lines()[2].maxQty, 1);
    EXPECT_EQ(draft.lines()[2].unitPrice, MoneyCents(500));
    // A line of 1 moves in tenths, a line of 3 in whole units.
    EXPECT_DOUBLE_EQ(draft.step(0), 0.1);
    EXPECT_DOUBLE_EQ(draft.step(1), 1);
    // The line opens fully returned, so there is nothing left to add.
    EXPECT_FALSE(draft.canIncrease(0));
    // At the maximum a further increase is ignored, and the line stays at 3.
    draft.increase(1);
    EXPECT_DOUBLE_EQ(draft.lines()[1].returnQty, 3);
    // Seven steps of 0.1 bring 1 down to 0.3. The text gives the fraction two decimals but leaves
    // the whole maximum as plain 1.
    for (int i = 0; i < 7; ++i) draft.decrease(0);
    EXPECT_DOUBLE_EQ(draft.lines()[0].returnQty, 0.3);
    EXPECT_EQ(draft.quantityText(0), QStringLiteral("0,30 / 1"));
    // Two steps more than the line holds; the quantity must stop at 0 and not go below it.
    for (int i = 0; i < 5; ++i) draft.decrease(1);
    EXPECT_DOUBLE_EQ(draft.lines()[1].returnQty, 0);
    EXPECT_FALSE(draft.canDecrease(1));
    EXPECT_EQ(draft.quantityText(1), QStringLiteral("0 / 3"));
    // 0.3 × 30 + 1 × 5
    EXPECT_EQ(draft.refundAmount(), MoneyCents(1400));
    // p2 now returns nothing and is left out, so p3 moves up to second place.
    const auto items = draft.refundItems();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].quantity, 1);
    EXPECT_DOUBLE_EQ(items[0].saleQuantity, 0.3);
    EXPECT_EQ(items[1].productId, QStringLiteral("p3"));
}

TEST(OrderRefundDraftTest, WholeAndExactQuantitiesHandedOver) {
    struct Case {
        double returned;
        std::int64_t whole;
    };
    // The whole quantity is rounded, a half going up, but is never below 1: 2.5 gives 3, 1.4 gives
    // 1 and 0.3 gives 1 instead of 0. The exact figure travels beside it in saleQuantity.
    for (const Case& c : {Case{0.3, 1}, Case{2.5, 3}, Case{1.4, 1}, Case{1, 1}}) {
        SCOPED_TRACE(c.returned);
        // The draft opens with the full line returned, so the quantity under test goes in as the
        // line's size.
        OrderRefundDraft draft(draftOrder({line("p1", c.returned, 10)}, 0, {}), {});
        const auto items = draft.refundItems();
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0].quantity, c.whole);
        EXPECT_DOUBLE_EQ(items[0].saleQuantity, c.returned);
    }
}

TEST(OrderRefundDraftTest, TheCustomersAccountOnlyWithACustomerAndAReasonOfBlanksIsNone) {
    // An id of blanks counts as no customer, which leaves cash as the single method.
    OrderRefundDraft walkIn(draftOrder({line("p1", 1, 10)}, 0, QStringLiteral("  ")), {});
    EXPECT_FALSE(walkIn.hasCustomer());
    EXPECT_EQ(walkIn.methods().size(), 1u);
    // A method not on offer is not taken over: the draft stays on cash and shows no warning.
    walkIn.setMethod(QStringLiteral("balance"));
    EXPECT_EQ(walkIn.method(), QStringLiteral("cash"));
    EXPECT_FALSE(walkIn.showsBalanceWarning());
    // The line is worth 10, so the blank reason is all that blocks confirming.
    walkIn.setReason(QStringLiteral("   "));
    EXPECT_FALSE(walkIn.canConfirm());

    OrderRefundDraft known(draftOrder({line("p1", 1, 10)}, 0, QStringLiteral("c1")), {});
    ASSERT_EQ(known.methods().size(), 2u);
    known.setMethod(QStringLiteral("balance"));
    EXPECT_TRUE(known.showsBalanceWarning());
    EXPECT_EQ(known.methodHint(), QStringLiteral("Müşteriye para verilmedi, cari hesabına artı/alacak yazılır"));
    // Clearing the method returns to cash even when the customer's account is available.
    known.setMethod(QString());
    EXPECT_EQ(known.method(), QStringLiteral("cash"));
    // The reason is kept without the blanks around it, so the audit note carries only the words.
    known.setReason(QStringLiteral(" Müşteri vazgeçti "));
    EXPECT_EQ(known.reason(), QStringLiteral("Müşteri vazgeçti"));
    EXPECT_TRUE(known.canConfirm());
}

// Runs a draft against the real stores of each backend.
class OrderRefundTest : public OrderWritesTest {
protected:
    void SetUp() override {
        OrderWritesTest::SetUp();
        seedCustomer();
    }
    // Adapts the draft's callback to the bulk operations. The captured shared pointer keeps the
    // list controller alive for as long as the callback exists.
    OrderRefundDraft::Refund refundThrough(std::shared_ptr<OrdersController> list) {
        return [list](std::vector<SaleItemInput> items, QString orderId, QString reason, QString method) {
            return OrdersControllerBulkOps(list).refundOrder(std::move(items), std::move(orderId), std::move(reason),
                                                             std::move(method));
        };
    }
};

TEST_P(OrderRefundTest, ConfirmingAtOnceRefundsEverythingAtItsDiscountedShare) {
    const OrderEntity delivered = seeded(QStringLiteral("r1"), QStringLiteral("delivered"), 80, QStringLiteral("c1"), 20);
    const auto list = controller();
    runTask(list->refresh(true));
    // The customer and product providers are opened before the refund, because the test later
    // looks for them among the disposed ones.
    openCustomerScreens();
    container().read(salesProductsControllerProvider.notifier);
    container().read(ordersProductsControllerProvider.notifier);
    forget();
    // Taken just before the refund, so that only the refund's own request is counted.
    const int syncsBefore = syncRequests();
    OrderRefundDraft draft(delivered, {});
    draft.setReason(QStringLiteral("Kusurlu ürün"));
    draft.setMethod(QStringLiteral("balance"));

    const OrderRefundDraft::Outcome outcome = runTask(draft.confirm(refundThrough(list)));

    EXPECT_TRUE(outcome.isDone);
    EXPECT_EQ(outcome.notice, QStringLiteral("Sipariş başarıyla iade alındı. ₺80,00 iade edildi."));
    // The store closes an order refunded in full.
    EXPECT_EQ(storedStatus(QStringLiteral("r1")), QStringLiteral("cancelled"));
    // Both units are back in stock. Returning one unit of the same order, as the keyboard test
    // does, ends at 6.
    EXPECT_DOUBLE_EQ(stockOfP1(), 7);
    EXPECT_EQ(status(*list), std::vector<QString>{QStringLiteral("r1=cancelled")});
    // One audit row for the whole refund. Its note carries the method's internal name, balance,
    // not the label shown to the cashier.
    const auto rows = audits(QStringLiteral("items_returned"));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.front().newValue, std::optional<QString>(QStringLiteral("₺80,00")));
    EXPECT_EQ(rows.front().notes, std::optional<QString>(QStringLiteral("Sipariş İadesi Yapıldı (") + delivered.orderNumber +
                                                         QStringLiteral(") - Yöntem: balance, Gerekçe: Kusurlu ürün")));
    // A refund to the account changes both balance and stock, so each screen showing either must
    // load again.
    for (const char* name : {"customerDetailProvider(c1)", "customerTransactionsProvider(c1)",
                             "customerBalanceDetailsProvider(c1)", "customersControllerProvider",
                             "customerBalanceSummaryProvider", "productsControllerProvider",
                             "salesProductsControllerProvider", "ordersProductsControllerProvider"}) {
        EXPECT_TRUE(disposed_->has(QString::fromLatin1(name))) << name;
    }
    EXPECT_EQ(syncRequests(), syncsBefore + 1);
    EXPECT_FALSE(draft.isBusy());
}

TEST_P(OrderRefundTest, ARefusalKeepsWhatWasEntered) {
    // This copy is taken before the cancellation below and still says created. The draft therefore
    // opens normally and the refusal comes only from the store on confirming.
    const OrderEntity gone = seeded(QStringLiteral("r2"), QStringLiteral("created"), 0);
    container().read(orderCancellationServiceProvider)->cancel(QStringLiteral("r2"));
    const auto list = controller();
    runTask(list->refresh(true));
    forget();
    OrderRefundDraft draft(gone, {});
    // Moves the line off its opening quantity of 2, so the later check for 1 proves the entry
    // survived and was not reset.
    draft.decrease(0);
    draft.setReason(QStringLiteral("Vazgeçti"));

    // The store's refusal arrives as an outcome with a notice; confirm() does not throw it at the
    // caller.
    const OrderRefundDraft::Outcome outcome = runTask(draft.confirm(refundThrough(list)));

    EXPECT_FALSE(outcome.isDone);
    EXPECT_EQ(outcome.notice,
              QStringLiteral("İade işlemi başarısız oldu: Bu sipariş zaten iptal edilmiş veya iade alınmış (r2)."));
    EXPECT_FALSE(draft.isBusy());
    EXPECT_DOUBLE_EQ(draft.lines()[0].returnQty, 1);
    EXPECT_EQ(draft.reason(), QStringLiteral("Vazgeçti"));
    // Quantity and reason are still there, so the cashier can try again without entering them
    // anew.
    EXPECT_TRUE(draft.canConfirm());
    // A refused refund leaves no audit row, but the failure itself is reported to telemetry.
    EXPECT_TRUE(audits(QStringLiteral("items_returned")).empty());
    EXPECT_TRUE(telemetryHas("order_refund"));
}

// Applies to OrderRefundTest only; the draft tests touch no store and run once.
INSTANTIATE_TEST_SUITE_P(Backends, OrderRefundTest, ::testing::Values(ListBackend::legacy, ListBackend::core),
                         listBackendName);

}  // namespace
}  // namespace korvala::testing
