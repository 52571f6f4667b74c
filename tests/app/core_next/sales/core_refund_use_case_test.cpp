/*
 * Runs refunds against sales written by the real checkout and checks the rows they leave: receipt
 * numbers, amounts, payment channel, stock, customer balance and outbox. A test sells first,
 * builds a refund request from the returned sale id, changes the fields it is about and runs it.
 * Refusals are compared by their message text, and some tests also dump the database before and
 * after to show that nothing was written. Sale and refund work on the same database and clock, so
 * the order of calls within a test matters.
 */
#include <functional>

#include "core_next/domain/use_cases/core_checkout_use_case.h"
#include "core_next/domain/use_cases/core_refund_use_case.h"
#include "platform/json.h"
#include "sales_test_support.h"

namespace korvala::testing {
namespace {

class CoreRefundTest : public CoreSalesTest {
protected:
    void SetUp() override {
        CoreSalesTest::SetUp();
        // A, B and C share one price, so a difference between refunded lines can come only from
        // how a discount is spread, not from the products.
        addProduct({QStringLiteral("A"), QStringLiteral("Ürün A"), 100, 20, 10.0});
        addProduct({QStringLiteral("B"), QStringLiteral("Ürün B"), 100, 20, 10.0});
        addProduct({QStringLiteral("C"), QStringLiteral("Ürün C"), 100, 20, 10.0});
        // NUT is priced per kilogram but sold in grams: 200 g at 5000 comes to 1000.
        addProduct({QStringLiteral("NUT"), QStringLiteral("Fındık"), 5000, 1, 20.0, QStringLiteral("weighed"),
                    QStringLiteral("kg")});
        addCustomer(QStringLiteral("C1"), QStringLiteral("Mehmet Yılmaz"));
    }

    // Sells through the checkout, so the refund reads rows exactly as a real sale leaves them.
    QString sell(const QString& receipt, std::vector<CoreCartItem> items, std::vector<PaymentSplitEntity> splits,
                 MoneyCents discount = MoneyCents::zero, const QString& customerId = {}) {
        CheckoutRequest request;
        request.cart.items = std::move(items);
        request.cart.paymentSplits = std::move(splits);
        request.cart.generalDiscount = discount;
        if (!customerId.isEmpty()) request.cart.selectedCustomer = customer(customerId);
        request.receiptNo = receipt;
        // The role matters for sales with a general discount, which the checkout refuses to a
        // cashier.
        request.actor = actorWith(AppRole::manager);
        return CoreCheckoutUseCase(database_, uuids_, clock_).execute(request).id;
    }

    // An empty item list asks for the whole sale back. The manager role satisfies the refund
    // permission, so a test about permissions has to replace the actor afterwards.
    RefundRequest refund(const QString& saleId, std::vector<RefundItemRequest> items = {}) {
        RefundRequest request;
        request.saleId = saleId;
        request.items = std::move(items);
        request.reason = QStringLiteral("Bozuk");
        request.actor = actorWith(AppRole::manager);
        return request;
    }

    // Builds a new use case for each call, so whatever one refund must know about an earlier one,
    // such as a used key or the quantity already returned, has to be found in the database.
    RefundResultEntity run(const RefundRequest& request) {
        return CoreRefundUseCase(database_, uuids_, clock_).execute(request);
    }

    // An empty result means the action raised nothing. Exceptions that are not an AppError pass
    // through and fail the test instead of being compared as text.
    QString errorOf(const std::function<void()>& action) {
        try {
            action();
        } catch (const AppError& error) {
            return error.message();
        }
        return {};
    }

    // Sorted by time first, so tests that advance the clock between refunds get the receipts back
    // in the order they were made.
    QStringList refundReceipts() {
        QStringList receipts;
        for (const auto& row : db().query(QStringLiteral("SELECT receipt_no FROM sales WHERE status = 'REFUND' ORDER BY created_at, receipt_no")))
            receipts << row.textOr(QStringLiteral("receipt_no"));
        return receipts;
    }
};

TEST_F(CoreRefundTest, ReceiptNumbersCountEarlierRefundsOfTheSameReceiptOnly) {
    // "R_1" is a LIKE pattern that would also match "RX1": its refunds must not count.
    const QString other = sell(QStringLiteral("RX1"), {line(QStringLiteral("A"), 3)}, {{PaymentType::cash, MoneyCents(300), {}}});
    const QString sale = sell(QStringLiteral("R_1"), {line(QStringLiteral("B"), 3)}, {{PaymentType::cash, MoneyCents(300), {}}});
    // RX1 is refunded first, so its two refunds already exist when R_1 gets its first number. If
    // they were counted, R_1 would start at the third number instead of the plain "REF-R_1".
    for (int i = 0; i < 2; ++i) {
        run(refund(other, {{QStringLiteral("A"), 1, std::nullopt}}));
        clock_.advanceMilliseconds(1000);
    }
    // Three single pieces use up the whole sale of three, which sets up the refusal of a further
    // refund below.
    for (int i = 0; i < 3; ++i) {
        run(refund(sale, {{QStringLiteral("B"), 1, std::nullopt}}));
        clock_.advanceMilliseconds(1000);
    }
    EXPECT_EQ(refundReceipts(), (QStringList{QStringLiteral("REF-RX1"), QStringLiteral("REF-RX1-2"), QStringLiteral("REF-R_1"),
                                             QStringLiteral("REF-R_1-2"), QStringLiteral("REF-R_1-3")}));
    EXPECT_EQ(errorOf([&] { run(refund(sale)); }), QStringLiteral("Bu satışın tüm kalemleri daha önce tamamen iade edilmiş."));
    // The two sales wrote one row each and the five refunds one each. The refused sixth refund
    // added none.
    EXPECT_EQ(count(QStringLiteral("sync_events")), 2 + 5) << "one outbox row per refund";
}

// Three lines of 100 less a discount of 1 were paid with 299. Refunding each line at its full
// price would pay back 300, one more than was taken, so the last line comes back as 99 and the
// total matches the payment.
TEST_F(CoreRefundTest, WholeRefundAbsorbsTheRoundingOfADiscount) {
    const QString sale = sell(QStringLiteral("P"),
                              {line(QStringLiteral("A"), 1), line(QStringLiteral("B"), 1), line(QStringLiteral("C"), 1)},
                              {{PaymentType::cash, MoneyCents(299), {}}}, MoneyCents(1));
    run(refund(sale));
    const auto refundRow = db().queryOne(QStringLiteral("SELECT * FROM sales WHERE status = 'REFUND'"));
    EXPECT_EQ(refundRow->int64Or(QStringLiteral("total_cents"), 0), -299);
    // The rowid order is the order of insertion, which makes index 2 the last line written.
    const auto lines = db().query(QStringLiteral("SELECT total_cents FROM sale_items WHERE sale_id = ? ORDER BY rowid"),
                                  {refundRow->textOr(QStringLiteral("id"))});
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2].int64Or(QStringLiteral("total_cents"), 0), 99);
    const auto cash = db().queryOne(QStringLiteral("SELECT * FROM cash_transactions WHERE type = 'OUTFLOW'"));
    EXPECT_EQ(cash->int64Or(QStringLiteral("amount_cents"), 0), 299);
    EXPECT_EQ(cash->textOr(QStringLiteral("description")), QStringLiteral("Satış İadesi (REF-P)"));
    // One piece was sold from a stock of 10 and one returned, so the count is back where it began.
    EXPECT_DOUBLE_EQ(product(QStringLiteral("C")).stockQuantity.value(), 10.0);
}

TEST_F(CoreRefundTest, CardOnlySaleNeedsApprovalForAManualPayOut) {
    const QString sale = sell(QStringLiteral("K1"), {line(QStringLiteral("A"), 2)}, {{PaymentType::creditCard, MoneyCents(200), {}}});
    // Taken after the sale and before the refusal, so that any row the refused refund left behind
    // would show up as a difference.
    const QStringList before = dumpAll();
    EXPECT_EQ(errorOf([&] { run(refund(sale)); }),
              QStringLiteral("Kredi kartı/banka ile tahsil edilmiş satışlar için harici POS/kart terminali iade "
                             "entegrasyonu bulunmamaktadır. Otomatik kart iadesi yapılamaz."));
    EXPECT_EQ(dumpAll(), before);

    auto approved = refund(sale);
    // With the approval set, the money goes out as cash although it came in by card, and no ledger
    // entry is made because no customer account is involved.
    approved.manualRefundApproved = true;
    run(approved);
    EXPECT_EQ(db().queryText(QStringLiteral("SELECT payment_type FROM sale_payments WHERE amount_cents < 0")), QStringLiteral("cash"));
    EXPECT_EQ(count(QStringLiteral("ledger_entries")), 0);
}

TEST_F(CoreRefundTest, SameKeyReplaysWithoutWritingOrRefusesOtherContent) {
    const QString sale = sell(QStringLiteral("S1"), {line(QStringLiteral("A"), 5)}, {{PaymentType::cash, MoneyCents(500), {}}});
    const QString otherSale = sell(QStringLiteral("S2"), {line(QStringLiteral("A"), 1)}, {{PaymentType::cash, MoneyCents(100), {}}});
    auto first = refund(sale, {{QStringLiteral("A"), 2, std::nullopt}});
    first.idempotencyKey = QStringLiteral("ref-key");
    const RefundResultEntity stored = run(first);
    const QStringList before = dumpAll();

    // Moving the clock shows that the replay returns the stored time: a refund carried out anew
    // would be stamped 5000 ms later.
    clock_.advanceMilliseconds(5000);
    EXPECT_EQ(run(first).refundedAt.epochMilliseconds(), stored.refundedAt.epochMilliseconds());
    EXPECT_EQ(dumpAll(), before);

    auto otherQuantity = first;
    // Five were sold and two returned, so three more would be a valid quantity. The refusal
    // therefore comes from the reused key and not from the amount left.
    otherQuantity.items[0].quantity = 3;
    EXPECT_EQ(errorOf([&] { run(otherQuantity); }),
              QStringLiteral("İdempotency Çakışması: \"ref-key\" anahtarı daha önce farklı kalem, miktar, tutar veya "
                             "ödeme dağılımı içeren bir iade ile kullanılmıştır."));
    auto otherSource = first;
    otherSource.saleId = otherSale;
    // S2 sold a single piece, so the quantity is lowered to fit it and the other sale is the
    // reason for the refusal. The message names the sale that first used the key.
    otherSource.items[0].quantity = 1;
    EXPECT_EQ(errorOf([&] { run(otherSource); }),
              QStringLiteral("İdempotency Çakışması: \"ref-key\" anahtarı daha önce farklı bir satış (ID: %1) için "
                             "kullanılmıştır.")
                  .arg(sale));
    EXPECT_EQ(dumpAll(), before);
}

TEST_F(CoreRefundTest, MixedSaleSplitsCashAndAccount) {
    // 200 g at 5000 per kilogram is 1000, half paid in cash and half put on the account of C1,
    // whose balance becomes -500.
    const QString sale = sell(QStringLiteral("M1"), {line(QStringLiteral("NUT"), 200)},
                              {{PaymentType::cash, MoneyCents(500), {}}, {PaymentType::onAccount, MoneyCents(500), {}}},
                              MoneyCents::zero, QStringLiteral("C1"));
    EXPECT_EQ(errorOf([&] { run(refund(sale)); }),
              QStringLiteral("Karma ödemeli satışlarda iade tutarının hangi ödeme kanalından yapılacağı "
                             "(paymentDistributions) açıkça belirtilmelidir. Otomatik tahmin yapılamaz."));
    auto split = refund(sale, {{QStringLiteral("NUT"), 100, std::nullopt}});
    // The parts must add up to the refunded 500, the price of 100 g. The 300 on account lifts the
    // balance from -500 to -200, and stock goes from 20 to 19.8 and back to 19.9.
    split.paymentDistributions = std::vector<RefundPaymentSplit>{{PaymentType::cash, MoneyCents(200)},
                                                                 {PaymentType::onAccount, MoneyCents(300)}};
    run(split);
    EXPECT_EQ(customer(QStringLiteral("C1")).balance, MoneyCents(-200));
    EXPECT_DOUBLE_EQ(product(QStringLiteral("NUT")).stockQuantity.value(), 19.9);
    const auto outbox = db().queryOne(QStringLiteral("SELECT * FROM sync_events WHERE event_id LIKE 'mut-ref-fin-%'"));
    const Json payload = parseJson(outbox->textOr(QStringLiteral("payload_json")));
    EXPECT_EQ(payload["payment_method"], "mixed");
    EXPECT_EQ(payload["items"][0]["quantity_unit"], "gram");
    // The keys are compared as a sequence, so a reordered payload fails here even when its content
    // is the same.
    std::vector<std::string> keys;
    for (auto it = payload.begin(); it != payload.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "type", "customer_id", "amount", "paid_amount", "debt_amount",
                                              "reference_id", "payment_method", "date", "description", "reason",
                                              "items", "payment_distributions"}));
}

TEST_F(CoreRefundTest, CashierMayNotRefund) {
    const QString sale = sell(QStringLiteral("Z1"), {line(QStringLiteral("A"), 1)}, {{PaymentType::cash, MoneyCents(100), {}}});
    auto byCashier = refund(sale);
    // The sale itself was made by a manager, so the refusal can only concern the refund.
    byCashier.actor = actorWith(AppRole::cashier);
    EXPECT_EQ(errorOf([&] { run(byCashier); }),
              QStringLiteral("Yetkisiz işlem: Satış iadesi yapma. Gerekli izin: refund, Kullanıcı rolü: cashier"));
}

}  // namespace
}  // namespace korvala::testing
