/*
 * Sells goods through the sales service, returns some or all of them, and checks the refund, the
 * sale's state, the stock, the ledger and the outbox. The amount of a refund follows what the
 * customer was really charged, so discounts are spread over the lines and rounding is settled at
 * the end. How it is paid back depends on the sale: cash is capped by what was paid, and the rest
 * reduces the customer's debt. Returns refer to lines by an id built from the sale, the product
 * and the line's place in the sale. A refused return must leave no trace in the refunds, outbox or
 * stock.
 */
#include <gtest/gtest.h>

#include "legacy_service_fixture.h"

namespace korvala {
namespace {

class SaleReturnsTest : public testing::LegacyServiceTest {
protected:
    // The products start with a stock of 10 each, the figure that a complete return has to
    // restore.
    void SetUp() override {
        LegacyServiceTest::SetUp();
        addProduct(QStringLiteral("a"), QStringLiteral("Kazak"), 50, 10);
        addProduct(QStringLiteral("b"), QStringLiteral("Atkı"), 50, 10);
        addProduct(QStringLiteral("c"), QStringLiteral("Bere"), 10, 10);
        addCustomerWith(QStringLiteral("c1"), QStringLiteral("Ayşe"), 0, std::nullopt);
    }

    // No idempotency key is set, so two equal sales in one test stay separate. An empty customer
    // means a walk-in sale.
    SaleEntity sell(std::vector<SaleItemInput> items, QString method, double paid, double discount = 0,
                    QString customer = {}) {
        SalesService::CreateSaleRequest r;
        r.customerId = std::move(customer);
        r.items = std::move(items);
        r.paymentMethod = std::move(method);
        r.paidAmount = paid;
        r.discountAmount = discount;
        return salesService_->createSale(r);
    }
    // Builds a return line for a piece of an earlier sale. The position counts from 1 in the order
    // the lines were sold: the second line of a sale needs position 2, or the id matches no line.
    static SaleItemInput back(const SaleEntity& sale, const QString& product, double quantity, int position = 1) {
        SaleItemInput item;
        item.saleItemId = QStringLiteral("item-%1-%2-%3").arg(sale.id, product).arg(position);
        item.saleQuantity = quantity;
        return item;
    }
    // Reads the stored row and not the entity that sell() returned, which was taken before the
    // return changed anything. The sale has to exist, as the result is dereferenced directly.
    SqliteRow saleRow(const QString& id) {
        return *db().queryOne(QStringLiteral("SELECT refunded_amount, fsm_state, status FROM sales WHERE id = ?"), {id});
    }
    double lastRefundAmount() {
        // The highest rowid is the refund inserted last. Ids would not give that order.
        return db().queryOne(QStringLiteral("SELECT amount FROM refunds ORDER BY rowid DESC LIMIT 1"))->realOr("amount", 0);
    }
};

TEST_F(SaleReturnsTest, DiscountIsSharedOverTheLines) {
    const SaleEntity sale = sell({line("a", 1, 50), line("b", 1, 50)}, "cash", 90, 10);
    salesService_->returnItems({back(sale, "a", 1)}, "Beden olmadı", "cash", sale.id);
    // Half of the 10 discount belongs to each line: 50 - 5 = 45.
    EXPECT_DOUBLE_EQ(lastRefundAmount(), 45.00);
    EXPECT_EQ(saleRow(sale.id).textOr("fsm_state"), "partially_refunded");
    salesService_->returnItems({back(sale, "b", 1, 2)}, "Beden olmadı", "cash", sale.id);
    EXPECT_DOUBLE_EQ(saleRow(sale.id).realOr("refunded_amount", 0), 90.00);
    EXPECT_EQ(saleRow(sale.id).textOr("fsm_state"), "refunded");
    // The return is tracked in fsm_state and refunded_amount; the sale's own status stays as it
    // was.
    EXPECT_EQ(saleRow(sale.id).textOr("status"), "completed");
    EXPECT_DOUBLE_EQ(stockOf("a"), 10);
    // With everything returned the sale itself is closed to returns, so this fails on its state
    // before any question of quantity.
    try {
        salesService_->returnItems({back(sale, "a", 1)}, "tekrar", "cash", sale.id);
        ADD_FAILURE() << "accepted";
    } catch (const StateError& error) {
        EXPECT_EQ(error.message(), "Satış iade edilemez.");
    }
}

TEST_F(SaleReturnsTest, WholeDiscountedSaleAtOnceRefundsTheTotal) {
    const SaleEntity sale = sell({line("a", 1, 50), line("b", 1, 50)}, "cash", 90, 10);
    salesService_->returnItems({back(sale, "a", 1), back(sale, "b", 1, 2)}, "İade", "cash", sale.id);
    // One refund of 90 for both lines, the same sum as the two separate returns of 45 in the test
    // above.
    EXPECT_DOUBLE_EQ(lastRefundAmount(), 90.00);
    EXPECT_EQ(saleRow(sale.id).textOr("fsm_state"), "refunded");
}

TEST_F(SaleReturnsTest, RoundingOfThirds) {
    // Three pieces for 100 (40 each, 20 off): one at a time gives 33.33, 33.33 and, as the last
    // takes all that is left, 33.34, so the whole total comes back. A line is charged at whole
    // kuruş, so the thirds come from the discount.
    const SaleEntity thirds = sell({line("a", 3, 40)}, "cash", 100, 20);
    for (int i = 0; i < 3; ++i) salesService_->returnItems({back(thirds, "a", 1)}, "İade", "cash", thirds.id);
    EXPECT_DOUBLE_EQ(saleRow(thirds.id).realOr("refunded_amount", 0), 100.00);
    // The odd kuruş falls on the last piece: 100 - 33.33 - 33.33 = 33.34.
    EXPECT_DOUBLE_EQ(lastRefundAmount(), 33.34);
    EXPECT_EQ(saleRow(thirds.id).textOr("fsm_state"), "refunded");

    // Three lines of 10 sold for 20: 6.67 each adds up to 20.01 and is absorbed to 20.00.
    const SaleEntity lines = sell({line("c", 1, 10), line("a", 1, 10), line("b", 1, 10)}, "cash", 20, 10);
    // Products a and b are listed at 50 but were sold at 10, so the refund has to follow the price
    // on the line.
    salesService_->returnItems({back(lines, "c", 1), back(lines, "a", 1, 2), back(lines, "b", 1, 3)}, "İade", "cash",
                               lines.id);
    EXPECT_DOUBLE_EQ(lastRefundAmount(), 20.00);
}

TEST_F(SaleReturnsTest, CashBackOnASaleLeftOnAccountIsLimitedToWhatWasPaid) {
    const SaleEntity sale = sell({line("a", 1, 50), line("b", 1, 50)}, "karma", 30, 0, "c1");
    EXPECT_NEAR(balanceOf("c1"), -70, 1e-9);
    salesService_->returnItems({back(sale, "a", 1)}, "Vazgeçti", "cash", sale.id);
    salesService_->returnItems({back(sale, "b", 1, 2)}, "Vazgeçti", "cash", sale.id);
    // Summed over both returns, because how the cash is split between them is not fixed here, only
    // its total.
    double cashOut = 0;
    for (const SqliteRow& row :
         db().query(QStringLiteral("SELECT paid_amount FROM financial_transactions WHERE type = 'refund'"))) {
        cashOut += row.realOr("paid_amount", 0);
    }
    // Goods worth 100 came back. Of that, 30 had been paid and may leave the till; the other 70
    // only cancels the debt.
    EXPECT_DOUBLE_EQ(cashOut, 30);
    // Everything returned: the customer owes nothing and got back only the 30 paid.
    EXPECT_NEAR(balanceOf("c1"), 0, 1e-9);
}

TEST_F(SaleReturnsTest, BalanceRefundOfADebtSale) {
    const SaleEntity sale = sell({line("a", 2, 50)}, "debt", 0, 0, "c1");
    salesService_->returnItems({back(sale, "a", 1)}, "Kusurlu", "balance", sale.id);
    const auto row = db().queryOne(QStringLiteral("SELECT * FROM financial_transactions WHERE type = 'refund'"));
    ASSERT_TRUE(row);
    // The fallback of -1 differs from the expected 0, so a value that could not be read does not
    // pass as a refund without cash.
    EXPECT_EQ(row->realOr("paid_amount", -1), 0);
    // The sale put 100 on account and one of its two pieces came back, which leaves 50 owed.
    EXPECT_NEAR(balanceOf("c1"), -50, 1e-9);
}

TEST_F(SaleReturnsTest, LedgerRowAndRefundAreQueuedForSync) {
    // Paid in full but tied to a customer, which is what gives the return a ledger row to queue.
    const SaleEntity sale = sell({line("a", 1, 50)}, "karma", 50, 0, "c1");
    salesService_->returnItems({back(sale, "a", 1)}, "  Renk  ", "cash", sale.id);
    const QString refundId = db().queryText(QStringLiteral("SELECT id FROM refunds"))->trimmed();
    const auto refund = outbox("refund", refundId);
    ASSERT_EQ(refund.size(), 1u);
    EXPECT_EQ(refund[0].payload.at("amount"), 50.0);
    // The reason is trimmed before it is stored and sent.
    EXPECT_EQ(refund[0].payload.at("reason"), "Renk");
    EXPECT_EQ(refund[0].payload.at("items"),
              Json::array({Json{{"sale_item_id", toStd(QStringLiteral("item-%1-a-1").arg(sale.id))}, {"quantity", 1.0}}}));
    // The ledger row's id is derived from the refund's id, so the two can be matched without a
    // lookup.
    const QString ledgerId = QStringLiteral("refund-") + refundId;
    const auto posting = outbox("financial_transaction", ledgerId);
    ASSERT_EQ(posting.size(), 1u);
    EXPECT_EQ(posting[0].payload.at("amount"), 50.0);
    EXPECT_EQ(countOf(QStringLiteral("SELECT is_synced FROM financial_transactions WHERE id = ?"), {ledgerId}), 0);
}

TEST_F(SaleReturnsTest, WalkInReturnHasNoLedgerRow) {
    const SaleEntity sale = sell({line("a", 1, 50)}, "cash", 50);
    salesService_->returnItems({back(sale, "a", 1)}, "İade", "cash", sale.id);
    // With no customer there is no account to post to, but the refund lines and the stock are
    // still written.
    EXPECT_EQ(countOf(QStringLiteral("SELECT COUNT(*) FROM financial_transactions WHERE type = 'refund'")), 0);
    EXPECT_EQ(countOf(QStringLiteral("SELECT COUNT(*) FROM refund_items")), 1);
    EXPECT_DOUBLE_EQ(stockOf("a"), 10);
}

TEST_F(SaleReturnsTest, RefusedReturnsWriteNothing) {
    const SaleEntity sale = sell({line("a", 3, 10)}, "cash", 30);
    // A valid return first: of three pieces, one is left to return. That makes "more than sold" a
    // case of 2 + 2 against 3, so earlier returns have to be counted in.
    salesService_->returnItems({back(sale, "a", 2)}, "İade", "cash", sale.id);
    struct Case {
        const char* name;
        std::vector<SaleItemInput> lines;
        const char* reason;
        const char* method;
        const char* error;
    };
    // Has a quantity but no sale line id, so the id is the only thing wrong with it.
    SaleItemInput noId;
    noId.saleQuantity = 1;
    // Each row breaks one rule. The method is compared with its exact case, and the reason is
    // measured after trimming, so " ab " counts as two letters.
    const Case cases[] = {
        {"no line id", {noId}, "İade", "cash", "İade kalemi satış kalemi kimliği içermelidir."},
        {"no lines", {}, "İade", "cash", "İade kalemi zorunludur."},
        {"method in capitals", {back(sale, "a", 1)}, "İade", "Cash", "Geçersiz iade yöntemi."},
        {"two-letter reason", {back(sale, "a", 1)}, " ab ", "cash", "İade gerekçesi zorunludur."},
        {"card", {back(sale, "a", 1)}, "İade", "card", "Kart iadesi işlem referansı zorunludur."},
        {"more than sold", {back(sale, "a", 2)}, "İade", "cash", "Satılandan fazla ürün iade edilemez."},
        {"unknown line", {back(sale, "zz", 1)}, "İade", "cash", "Geçersiz iade kalemi."},
    };
    // Taken after the valid return above, so these counts are not zero and have to stay exactly as
    // they are.
    const auto refundsBefore = countOf(QStringLiteral("SELECT COUNT(*) FROM refunds"));
    const auto outboxBefore = outboxCount();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            salesService_->returnItems(c.lines, QString::fromUtf8(c.reason), c.method, sale.id);
            ADD_FAILURE() << "accepted";
        } catch (const AppError& error) {
            EXPECT_EQ(error.message(), QString::fromUtf8(c.error));
        }
    }
    EXPECT_EQ(countOf(QStringLiteral("SELECT COUNT(*) FROM refunds")), refundsBefore);
    EXPECT_EQ(outboxCount(), outboxBefore);
    // 10 - 3 sold + 2 returned = 9, unchanged by the refused attempts.
    EXPECT_DOUBLE_EQ(stockOf("a"), 9);

    // A product removed meanwhile fails the whole return.
    db().exec(QStringLiteral("PRAGMA foreign_keys = OFF"));
    db().execute(QStringLiteral("DELETE FROM products WHERE id = 'a'"));
    db().exec(QStringLiteral("PRAGMA foreign_keys = ON"));
    // One piece is still open for return, so the quantity limit is not what stops this call.
    EXPECT_ANY_THROW(salesService_->returnItems({back(sale, "a", 1)}, "İade", "cash", sale.id));
    EXPECT_EQ(countOf(QStringLiteral("SELECT COUNT(*) FROM refunds")), refundsBefore);
}

}  // namespace
}  // namespace korvala
