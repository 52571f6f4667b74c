/*
 * Runs CoreCheckoutUseCase against a test database and checks both the returned sale and the rows
 * it leaves behind. Each test builds a CheckoutRequest with request(), hands it to a fresh
 * useCase(), and then reads the tables through db(), product(), customer() or count(). Tests of
 * refusals, replays and failures take a dumpAll() before the call and compare it afterwards, so a
 * partial write shows up as a difference. Amounts are integer cents, prices include VAT, and
 * weighed quantities are passed in grams.
 */
#include <functional>

#include "core_next/domain/auth/authorization_exception.h"
#include "platform/json.h"
#include "core_next/domain/use_cases/core_checkout_use_case.h"
#include "sales_test_support.h"

namespace korvala::testing {
namespace {

class CoreCheckoutTest : public CoreSalesTest {
protected:
    void SetUp() override {
        CoreSalesTest::SetUp();
        // The three numbers are price in cents, VAT percent and opening stock. Later expectations
        // depend on them: P1 starts with 10 pieces, so selling 2 must leave 8.
        addProduct({QStringLiteral("P1"), QStringLiteral("Çay"), 1250, 20, 10.0});
        addProduct({QStringLiteral("P2"), QStringLiteral("Kahve"), 10000, 20, 5.0});
        // A weighed product is priced per kilogram and stocked in kilograms, while its cart lines
        // count grams.
        addProduct({QStringLiteral("NUT"), QStringLiteral("Fındık"), 12000, 1, 20.0, QStringLiteral("weighed"),
                    QStringLiteral("kg")});
        // The trailing 0 turns stock tracking off, so SVC can be sold with a stock of 0.0.
        addProduct({QStringLiteral("SVC"), QStringLiteral("Hizmet"), 5000, 20, 0.0, QStringLiteral("piece"),
                    QStringLiteral("piece"), 0});
        addCustomer(QStringLiteral("C1"), QStringLiteral("Mehmet Yılmaz"));
    }

    // Builds a new object per call over the same database, so a replayed key can only be
    // recognised from stored rows, not from state kept in an earlier use case.
    CoreCheckoutUseCase useCase() { return CoreCheckoutUseCase(database_, uuids_, clock_); }

    // The manager default may give discounts and sell on credit, which keeps permissions out of
    // tests about something else. Receipt number and key are fixed, so two requests from here
    // share both unless the test changes one.
    CheckoutRequest request(std::vector<CoreCartItem> items, std::vector<PaymentSplitEntity> splits,
                            AppRole role = AppRole::manager) {
        CheckoutRequest result;
        result.cart.items = std::move(items);
        result.cart.paymentSplits = std::move(splits);
        result.receiptNo = QStringLiteral("RCP-1");
        result.idempotencyKey = QStringLiteral("key-1");
        result.actor = actorWith(role);
        return result;
    }

    // Returns the message of an AppError, or an empty string when the action succeeds. An expected
    // refusal that does not happen therefore fails the comparison, and an exception of another
    // type escapes and fails the test.
    QString errorOf(const std::function<void()>& action) {
        try {
            action();
        } catch (const AppError& error) {
            return error.message();
        }
        return {};
    }
};

TEST_F(CoreCheckoutTest, CashSaleWritesSaleLinesStockDrawerAndOneOutboxRow) {
    const SaleOrderEntity sale =
        useCase().execute(request({line(QStringLiteral("P1"), 2)}, {{PaymentType::cash, MoneyCents(2500), {}}}));

    EXPECT_EQ(sale.total, MoneyCents(2500));
    // The VAT is taken out of the gross total: 2500 × 20 / 120 = 416.67, rounded to 417.
    EXPECT_EQ(sale.vatTotal, MoneyCents(417));
    ASSERT_EQ(sale.payments.size(), 1u);
    EXPECT_EQ(sale.payments[0].type, PaymentType::cash);
    const auto saleRow = db().queryOne(QStringLiteral("SELECT * FROM sales"));
    EXPECT_EQ(saleRow->int64Or(QStringLiteral("vat_total_cents"), 0), 417);
    EXPECT_EQ(saleRow->textOr(QStringLiteral("status")), QStringLiteral("COMPLETED"));
    const auto cash = db().queryOne(QStringLiteral("SELECT * FROM cash_transactions"));
    ASSERT_TRUE(cash);
    EXPECT_EQ(cash->textOr(QStringLiteral("type")), QStringLiteral("INFLOW"));
    EXPECT_EQ(cash->textOr(QStringLiteral("category")), QStringLiteral("SALE"));
    EXPECT_EQ(cash->textOr(QStringLiteral("description")), QStringLiteral("Fiş No: RCP-1"));
    EXPECT_EQ(cash->int64Or(QStringLiteral("amount_cents"), 0), 2500);
    EXPECT_DOUBLE_EQ(product(QStringLiteral("P1")).stockQuantity.value(), 8.0);
    const auto movement = db().queryOne(QStringLiteral("SELECT * FROM stock_movements"));
    EXPECT_DOUBLE_EQ(movement->realOr(QStringLiteral("quantity_delta"), 0), -2.0);
    EXPECT_EQ(movement->textOr(QStringLiteral("created_by")), QStringLiteral("user-1"));
    EXPECT_EQ(movement->textOr(QStringLiteral("reason")), QStringLiteral("Perakende Satış: RCP-1"));
    // A fully paid sale queues a single event and no ledger entry; a sale with debt queues a
    // second event, as the card test below expects.
    EXPECT_EQ(count(QStringLiteral("sync_events")), 1);
    EXPECT_EQ(count(QStringLiteral("ledger_entries")), 0);
    const auto outbox = db().queryOne(QStringLiteral("SELECT payload_json FROM sync_events"));
    EXPECT_EQ(parseJson(outbox->textOr(QStringLiteral("payload_json")))["payment_method"], "cash");
}

TEST_F(CoreCheckoutTest, DiscountScalesTheVatOfTheLines) {
    auto discounted = request({line(QStringLiteral("P2"), 1)}, {{PaymentType::cash, MoneyCents(9500), {}}});
    discounted.cart.generalDiscount = MoneyCents(500);
    const SaleOrderEntity sale = useCase().execute(discounted);
    EXPECT_EQ(sale.subtotal, MoneyCents(10000));
    EXPECT_EQ(sale.total, MoneyCents(9500));
    // The line VAT is rounded before it is scaled: 10000 × 20 / 120 gives 1667, and 1667 × 9500 /
    // 10000 = 1583.65 becomes 1584. Scaling the unrounded VAT would give 1583.33 and so 1583.
    EXPECT_EQ(sale.vatTotal, MoneyCents(1584));
}

TEST_F(CoreCheckoutTest, CardPartWithCustomerLeavesTheRestOnAccount) {
    // Only 3000 of the 5000 is covered. The request names no on-account part; the use case must
    // add the missing 2000 itself as a second payment.
    auto partly = request({line(QStringLiteral("SVC"), 1)}, {{PaymentType::creditCard, MoneyCents(3000), {}}});
    partly.cart.selectedCustomer = customer(QStringLiteral("C1"));
    const SaleOrderEntity sale = useCase().execute(partly);

    EXPECT_EQ(sale.debt, MoneyCents(2000));
    ASSERT_EQ(sale.payments.size(), 2u);
    EXPECT_EQ(sale.payments[1].type, PaymentType::onAccount);
    EXPECT_EQ(sale.payments[1].referenceNote, QStringLiteral("Mehmet Yılmaz"));
    const auto entry = db().queryOne(QStringLiteral("SELECT * FROM ledger_entries"));
    EXPECT_EQ(entry->textOr(QStringLiteral("id")), QStringLiteral("tx-fin-") + sale.id);
    EXPECT_EQ(entry->int64Or(QStringLiteral("amount_cents"), 0), 2000);
    // Debt is a negative balance, so owing 2000 moves the customer from 0 to -2000.
    EXPECT_EQ(customer(QStringLiteral("C1")).balance, MoneyCents(-2000));
    EXPECT_EQ(count(QStringLiteral("cash_transactions")), 0);
    EXPECT_EQ(count(QStringLiteral("stock_movements")), 0) << "a product without stock tracking moves no stock";

    // Sorting by causal_sequence puts the sale event before the debt event. Both carry the sale id
    // as their group, and the debt event's id is derived from the sale id as well.
    const auto rows = db().query(QStringLiteral("SELECT * FROM sync_events ORDER BY causal_sequence"));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].int64Or(QStringLiteral("causal_sequence"), 0), 1);
    EXPECT_EQ(rows[1].int64Or(QStringLiteral("causal_sequence"), 0), 2);
    EXPECT_EQ(rows[1].textOr(QStringLiteral("event_id")), QStringLiteral("ev-fin-") + sale.id);
    for (const auto& row : rows) {
        EXPECT_EQ(row.textOr(QStringLiteral("group_id")), sale.id);
        EXPECT_EQ(parseJson(row.textOr(QStringLiteral("payload_json")))["payment_method"], "mixed");
    }
}

TEST_F(CoreCheckoutTest, WeighedLineMovesKilogramsAndStoresGrams) {
    const SaleOrderEntity sale =
        useCase().execute(request({line(QStringLiteral("NUT"), 1500)}, {{PaymentType::cash, MoneyCents(18000), {}}}));
    EXPECT_EQ(sale.total, MoneyCents(18000));
    EXPECT_DOUBLE_EQ(product(QStringLiteral("NUT")).stockQuantity.value(), 18.5);
    EXPECT_DOUBLE_EQ(db().queryOne(QStringLiteral("SELECT quantity FROM sale_items"))->realOr(QStringLiteral("quantity"), 0),
                     1500.0);
}

// The first sale totals 1250 + 5000 = 6250. Repeating it under the same key must return the stored
// sale, while a request that differs in content, or reuses the receipt under a new key, must be
// refused.
TEST_F(CoreCheckoutTest, SameKeyReplaysOrRefuses) {
    auto first = request({line(QStringLiteral("P1"), 1), line(QStringLiteral("SVC"), 1)},
                         {{PaymentType::cash, MoneyCents(1250), {}}, {PaymentType::creditCard, MoneyCents(5000), {}}});
    const SaleOrderEntity stored = useCase().execute(first);
    const QStringList before = dumpAll();

    auto reordered = first;
    // The order of the payment parts does not count as a difference, so this is still the same
    // request.
    std::swap(reordered.cart.paymentSplits[0], reordered.cart.paymentSplits[1]);
    // Moving the clock on makes a newly created sale distinguishable: the replay must report the
    // stored creation time.
    clock_.advanceMilliseconds(60'000);
    const SaleOrderEntity replayed = useCase().execute(reordered);
    EXPECT_EQ(replayed.id, stored.id);
    EXPECT_EQ(replayed.createdAt.epochMilliseconds(), stored.createdAt.epochMilliseconds());
    EXPECT_EQ(dumpAll(), before);

    auto onePieceMore = first;
    onePieceMore.cart.items[0] = onePieceMore.cart.items[0].copyWith(2);
    // The cash part grows with the quantity, so the request balances at 7500 and only the clash
    // with the stored sale can refuse it.
    onePieceMore.cart.paymentSplits[0].amount = MoneyCents(2500);
    // The total stays 6250 here, so comparing totals alone would let this request through as a
    // replay.
    auto otherCustomer = first;
    otherCustomer.cart.selectedCustomer = customer(QStringLiteral("C1"));
    auto sameReceiptNewKey = first;
    sameReceiptNewKey.idempotencyKey = QStringLiteral("key-2");
    struct Case {
        const char* name;
        CheckoutRequest request;
        QString key;
    };
    for (const Case& c : {Case{"one more piece", onePieceMore, QStringLiteral("key-1")},
                          Case{"other customer", otherCustomer, QStringLiteral("key-1")},
                          Case{"same receipt, new key", sameReceiptNewKey, QStringLiteral("key-2")}}) {
        SCOPED_TRACE(c.name);
        // The 6250 in the message is the stored sale's total, not that of the new request, and the
        // quoted key is the one just sent.
        EXPECT_EQ(errorOf([&] { useCase().execute(c.request); }),
                  QStringLiteral("İdempotency çakışması: \"%1\" anahtarı daha önce farklı tutar (6250 kuruş) ile "
                                 "kaydedilmiştir. İkinci işlem reddedildi.")
                      .arg(c.key));
        EXPECT_EQ(dumpAll(), before);
    }
}

TEST_F(CoreCheckoutTest, WithoutKeyTheReceiptNumberIsTheKey) {
    auto keyless = request({line(QStringLiteral("P1"), 1)}, {{PaymentType::cash, MoneyCents(1250), {}}});
    // An absent key falls back to the receipt number, so the stored key becomes RCP-1.
    keyless.idempotencyKey.reset();
    useCase().execute(keyless);
    EXPECT_EQ(db().queryText(QStringLiteral("SELECT idempotency_key FROM sales")), QStringLiteral("RCP-1"));
}

TEST_F(CoreCheckoutTest, RefusalsWriteNothing) {
    // C2 already owes 30000 of a 50000 limit. Another 25000 makes 55000, the 550,00 quoted in the
    // credit-limit message.
    addCustomer(QStringLiteral("C2"), QStringLiteral("Limitli"), -30000, 50000);
    // Sells five SVC for 25000 and leaves whatever cash does not cover as debt. Zero cash adds no
    // payment part, and an empty id leaves the customer unset.
    const auto withDebt = [&](AppRole role, const QString& customerId, std::int64_t cash) {
        std::vector<PaymentSplitEntity> splits;
        if (cash > 0) splits.push_back({PaymentType::cash, MoneyCents(cash), {}});
        auto r = request({line(QStringLiteral("SVC"), 5)}, splits, role);
        if (!customerId.isEmpty()) r.cart.selectedCustomer = customer(customerId);
        return r;
    };
    // Paying 9999 for a 1250 product is wrong too; expecting the permission message pins that
    // check ahead of the one on totals.
    auto cashierDiscount = request({line(QStringLiteral("P1"), 1)}, {{PaymentType::cash, MoneyCents(9999), {}}},
                                   AppRole::cashier);
    cashierDiscount.cart.generalDiscount = MoneyCents(100);
    auto emptyCart = request({}, {});
    // The P2 line alone accounts for the 10000 paid, so the totals agree and the zero quantity is
    // what gets refused.
    auto zeroQuantity = request({line(QStringLiteral("P1"), 0), line(QStringLiteral("P2"), 1)},
                                {{PaymentType::cash, MoneyCents(10000), {}}});
    struct Case {
        const char* name;
        CheckoutRequest request;
        QString message;
    };
    const std::vector<Case> cases = {
        {"empty cart", emptyCart, QStringLiteral("Sepet boş; satış yapılamaz.")},
        {"cashier discount, totals also wrong", cashierDiscount,
         QStringLiteral("Yetkisiz işlem: İskonto uygulama. Gerekli izin: applyDiscount, Kullanıcı rolü: cashier")},
        {"staff on credit", withDebt(AppRole::staff, QStringLiteral("C1"), 5000),
         QStringLiteral("Yetkisiz işlem: Veresiye satış yapma. Gerekli izin: creditSale, Kullanıcı rolü: staff")},
        {"debt without customer", withDebt(AppRole::cashier, {}, 5000),
         QStringLiteral("Kalan 200,00 ₺ tutarındaki veresiye borç için müşteri seçilmelidir.")},
        {"credit limit", withDebt(AppRole::cashier, QStringLiteral("C2"), 0),
         QStringLiteral("Müşteri kredi limiti aşıldı! Limit: 500,00 ₺, İstenen Borç: 550,00 ₺")},
        {"quantity 0 fails in the outbox payload", zeroQuantity,
         QStringLiteral("Satış kalemi miktarı pozitif olmalıdır (invalid_sale_item).")},
    };
    // 5 × 5000 = 25000; all of it on account for the credit-limit case.
    const QStringList before = dumpAll();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(errorOf([&] { useCase().execute(c.request); }), c.message);
        EXPECT_EQ(dumpAll(), before);
    }
}

TEST_F(CoreCheckoutTest, FailureAtTheLastInsertLeavesTheDatabaseAsBefore) {
    // Sequence 2 is the debt event, so the trigger lets the sale event in and fails the next
    // insert. RAISE(ABORT) undoes only its own statement; restoring the earlier rows is left to
    // the use case's transaction.
    db().exec(QStringLiteral("CREATE TRIGGER fail_debt_outbox BEFORE INSERT ON sync_events WHEN NEW.causal_sequence = 2 "
                             "BEGIN SELECT RAISE(ABORT, 'injected failure'); END;"));
    // Of 2500 only 1000 is paid by card; the remaining 1500 is what makes the second event
    // necessary.
    auto partly = request({line(QStringLiteral("P1"), 2)}, {{PaymentType::creditCard, MoneyCents(1000), {}}});
    partly.cart.selectedCustomer = customer(QStringLiteral("C1"));
    const QStringList before = dumpAll();
    EXPECT_THROW(useCase().execute(partly), SqliteError);
    EXPECT_EQ(dumpAll(), before);
}

}  // namespace
}  // namespace korvala::testing
