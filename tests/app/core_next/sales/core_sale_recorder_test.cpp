/*
 * Drives the sale recorder the way a sales screen would, with a cart, one payment and a claimed
 * actor, and checks what reaches the checkout, the refund and the database. The user comes from a
 * session object that the tests change between calls, while the actor passed in claims to be an
 * owner. Amounts go in as whole kuruş and weighed quantities as grams, but the returned sale shows
 * lira and kilograms as doubles. The static functions that split payments and refunds are also
 * called directly, with expected splits worked out by hand.
 */
#include <functional>

#include "core_next/domain/auth/authorization_exception.h"
#include "core_next/infrastructure/sales/core_sale_recorder.h"
#include "sales_test_support.h"

namespace korvala::testing {
namespace {

// The signed-in user as the session would report it; none until someone signs in.
class SessionActors final : public ActorContextSource {
public:
    std::optional<ActorContext> currentActor() const override { return actor; }
    // Public so that a test can change the role or sign the user out midway. The recorder holds
    // the same object and sees the change on its next call.
    std::optional<ActorContext> actor;
};

// The default user is a cashier, who may sell but neither discount nor refund. Tests that need a
// refund raise the role first.
class CoreSaleRecorderTest : public CoreSalesTest {
protected:
    void SetUp() override {
        CoreSalesTest::SetUp();
        addProduct({QStringLiteral("TEA"), QStringLiteral("Çay"), 2500, 20, 10.0});
        addProduct({QStringLiteral("NUT"), QStringLiteral("Fındık"), 12000, 1, 20.0, QStringLiteral("weighed"), QStringLiteral("kg")});
        // OLD is stored as a deleted product, for the case in which a cart still refers to one.
        addProduct({QStringLiteral("OLD"), QStringLiteral("Eski Çay"), 1000, 20, 5.0, QStringLiteral("piece"), QStringLiteral("piece"), 1, 1});
        addCustomer(QStringLiteral("C1"), QStringLiteral("Mehmet Yılmaz"));
        session_->actor = ActorContext{QStringLiteral("user-7"), AppRole::cashier, QStringLiteral("Ayşe")};
        recorder_ = std::make_shared<CoreSaleRecorder>(database_, std::make_shared<CoreCheckoutUseCase>(database_, uuids_, clock_),
                                                       std::make_shared<CoreRefundUseCase>(database_, uuids_, clock_),
                                                       session_, clock_);
    }

    // Pieces, or grams when weighed; kuruş.
    static SaleCartLine line(const QString& productId, std::int64_t quantity, std::int64_t priceCents, bool weighed = false) {
        // The second field stays empty. The refusal of a deleted product still names "Eski Çay",
        // so that name is read from the stored product and not from the cart.
        return {productId, QString(), quantity, MoneyCents(priceCents), weighed};
    }
    // Key and discount keep their defaults; a test that needs them sets them on the returned cart.
    static SaleCart cartOf(std::vector<SaleCartLine> lines, const QString& customerId = QString()) {
        SaleCart cart;
        cart.customerId = customerId;
        cart.lines = std::move(lines);
        return cart;
    }
    static SalePayment paid(const QString& method, std::int64_t cents, Json metadata = Json::object()) {
        return {method, MoneyCents(cents), metadata};
    }
    // The quantity is a double in the unit of sale, unlike the whole pieces or grams that a cart
    // line carries.
    static SaleItemInput returned(const QString& productId, double quantity) {
        SaleItemInput input;
        input.productId = productId;
        input.saleQuantity = quantity;
        return input;
    }
    RecordedSale sell(const SaleCart& cart, const SalePayment& payment) {
        // What a screen might claim; never trusted.
        return recorder_->record(cart, payment, {QStringLiteral("someone"), QStringLiteral("Başka Biri"), QStringLiteral("owner")});
    }
    // Returns the message of an AppError, or an empty string when the action succeeds. Tests that
    // care about the exception's type catch it themselves.
    QString errorOf(const std::function<void()>& action) {
        try {
            action();
        } catch (const AppError& error) {
            return error.message();
        }
        return {};
    }

    // Created with the fixture, because SetUp signs a user in through it before the recorder is
    // built.
    std::shared_ptr<SessionActors> session_ = std::make_shared<SessionActors>();
    std::shared_ptr<CoreSaleRecorder> recorder_;
};

// Two pieces at 2500 make 5000. The card covers 3000, and the remaining 2000 becomes a second
// payment part on the customer's account, with the customer's name as its note.
TEST_F(CoreSaleRecorderTest, CardPartOfAKnownCustomerLeavesTheRestOnAccount) {
    const RecordedSale recorded = sell(cartOf({line(QStringLiteral("TEA"), 2, 2500)}, QStringLiteral("C1")),
                                       paid(QStringLiteral("kart"), 3000));
    EXPECT_EQ(recorded.total, MoneyCents(5000));
    EXPECT_EQ(recorded.paid, MoneyCents(3000));
    EXPECT_TRUE(recorded.receiptNumber.startsWith(u"RCP-"));
    EXPECT_DOUBLE_EQ(recorded.sale.totalAmount, 50.0);
    EXPECT_DOUBLE_EQ(recorded.sale.paidAmount, 30.0);
    EXPECT_EQ(recorded.sale.paymentMethod, QStringLiteral("kart"));
    // The call claimed to come from "someone", but both the sale and the stock movement carry the
    // id of the session's user.
    EXPECT_EQ(recorded.sale.createdBy, QStringLiteral("user-7"));
    EXPECT_EQ(recorded.sale.idempotencyKey, recorded.receiptNumber) << "no key: the receipt number stands for it";
    // Sorting by amount puts the card part of 3000 before the account part of 2000, so the indexes
    // below are fixed.
    const auto parts = db().query(QStringLiteral("SELECT payment_type, amount_cents, reference_note FROM sale_payments ORDER BY amount_cents DESC"));
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].textOr(QStringLiteral("payment_type")), QStringLiteral("creditCard"));
    EXPECT_EQ(parts[1].textOr(QStringLiteral("reference_note")), QStringLiteral("Mehmet Yılmaz"));
    EXPECT_EQ(db().queryText(QStringLiteral("SELECT created_by FROM stock_movements")), QStringLiteral("user-7"));
}

TEST_F(CoreSaleRecorderTest, AWeighedLineReadsBackAsTheLegacyScreensReadIt) {
    // 750 g at 12000 per kilogram is 9000. On reading back, the same line shows a quantity of 0.75
    // kg and a total of 90.0.
    SaleCart cart = cartOf({line(QStringLiteral("NUT"), 750, 12000, true)});
    cart.idempotencyKey = QStringLiteral("key-9");
    const RecordedSale recorded = sell(cart, paid(QStringLiteral("cash"), 9000));
    EXPECT_EQ(recorded.total, MoneyCents(9000));
    EXPECT_EQ(recorded.sale.idempotencyKey, QStringLiteral("key-9"));
    // The map is built from an order without items, since this call is there for the key order and
    // the date format. The item values are checked on the recorded sale further down.
    const Json map = CoreSaleRecorder::legacySaleMap(
        SaleOrderEntity{recorded.sale.id, recorded.receiptNumber, std::nullopt, {}, {}, {}, recorded.total, recorded.paid, {},
                        {}, {}, clock_.now()},
        QStringLiteral("user-1"), QStringLiteral("cash"), QStringLiteral("key-9"));
    std::vector<std::string> keys;
    for (auto it = map.begin(); it != map.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "customer_id", "total_amount", "paid_amount", "discount_amount",
                                              "payment_method", "status", "created_at", "items", "idempotency_key",
                                              "is_synced", "created_by"}));
    EXPECT_EQ(map["created_at"], toStd(clock_.now().toLocalIso()));
    ASSERT_EQ(recorded.sale.items.size(), 1u);
    EXPECT_DOUBLE_EQ(recorded.sale.items[0]["quantity"].get<double>(), 0.75);
    EXPECT_EQ(recorded.sale.items[0]["unit"], "kg");
    EXPECT_EQ(recorded.sale.items[0]["sale_type"], "weighed");
    EXPECT_DOUBLE_EQ(recorded.sale.items[0]["total"].get<double>(), 90.0);
}

TEST_F(CoreSaleRecorderTest, LinesTheEngineCannotTakeAreRefusedBeforeTheCheckout) {
    struct Case {
        const char* name;
        SaleCartLine line;
        QString message;
    };
    // A weighed line for a counted product is converted to kilograms and must give a whole number:
    // 1500 g would be 1.5 pieces and is refused. Zero grams and a negative price share one
    // message.
    const std::vector<Case> cases = {
        {"no grams", line(QStringLiteral("NUT"), 0, 12000, true), QStringLiteral("Ürün miktarı pozitif ve fiyatı geçerli olmalıdır.")},
        {"grams of a counted product", line(QStringLiteral("TEA"), 1500, 2500, true),
         QStringLiteral("Adetli ürün miktarı tam sayı olmalıdır.")},
        {"negative price", line(QStringLiteral("TEA"), 1, -100), QStringLiteral("Ürün miktarı pozitif ve fiyatı geçerli olmalıdır.")},
        {"deleted product", line(QStringLiteral("OLD"), 1, 1000), QStringLiteral("Silinmiş ürün satılamaz: Eski Çay")},
        {"unknown product", line(QStringLiteral("NONE"), 1, 1000), QStringLiteral("Satılabilir ürün bulunamadı: NONE")},
        {"empty cart", {}, QStringLiteral("Sepet boş; satış yapılamaz.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The empty cart case has a line without a product id, which stands for a cart with no
        // lines at all.
        const SaleCart cart = c.line.productId.isEmpty() ? cartOf({}) : cartOf({c.line});
        EXPECT_EQ(errorOf([&] { sell(cart, paid(QStringLiteral("cash"), 0)); }), c.message);
    }
    // Has to come before the next sale, which succeeds and writes a row.
    EXPECT_EQ(count(QStringLiteral("sales")), 0);
    // 2000 g is exactly 2 kg, taken as 2 pieces at 2500, so the total is 5000.
    EXPECT_EQ(sell(cartOf({line(QStringLiteral("TEA"), 2000, 2500, true)}), paid(QStringLiteral("cash"), 5000)).total,
              MoneyCents(5000))
        << "whole kilograms of a product counted here are its pieces";
}

TEST_F(CoreSaleRecorderTest, TheActorIsTheSignedInUserAndTheEnginesErrorArrivesAsRaised) {
    SaleCart discounted = cartOf({line(QStringLiteral("TEA"), 1, 2500)});
    discounted.discount = MoneyCents(500);
    // Caught by hand because the type itself is under test: the refusal must arrive as an
    // AuthorizationException whose toString still starts with that name. ADD_FAILURE keeps the
    // test from passing when nothing is thrown.
    try {
        sell(discounted, paid(QStringLiteral("cash"), 2000));
        ADD_FAILURE() << "a cashier may not discount";
    } catch (const AuthorizationException& denied) {
        EXPECT_EQ(denied.toString(), QStringLiteral("AuthorizationException: Yetkisiz işlem: İskonto uygulama. Gerekli izin: "
                                                    "applyDiscount, Kullanıcı rolü: cashier"));
    }

    // The same recorder now sees a staff user. "veresiye" with nothing paid puts the full 2500 on
    // the customer's account, which needs the creditSale permission.
    session_->actor->role = AppRole::staff;
    EXPECT_TRUE(errorOf([&] { sell(cartOf({line(QStringLiteral("TEA"), 1, 2500)}, QStringLiteral("C1")), paid(QStringLiteral("veresiye"), 0)); })
                    .endsWith(u"Gerekli izin: creditSale, Kullanıcı rolü: staff"));

    // Without a signed-in user the sale is refused, even though the call still passes an actor
    // with the owner role.
    session_->actor.reset();
    EXPECT_EQ(errorOf([&] { sell(cartOf({line(QStringLiteral("TEA"), 1, 2500)}), paid(QStringLiteral("cash"), 2500)); }),
              QStringLiteral("Oturum açmış kullanıcı bulunamadı; işlem yapılamaz."));
    EXPECT_EQ(count(QStringLiteral("sales")), 0);
}

TEST_F(CoreSaleRecorderTest, RefundThroughAnotherChannelNeedsAUserWhoMayRefund) {
    // Sold while the user is still a cashier, who may take a card payment. Only the return
    // afterwards needs the higher role.
    const RecordedSale sale = sell(cartOf({line(QStringLiteral("TEA"), 2, 2500)}), paid(QStringLiteral("card"), 5000));
    SaleReturn request;
    request.saleId = sale.sale.id;
    // The spaces and the capital letter are deliberate: the method is still recognised as cash.
    request.refundMethod = QStringLiteral(" Cash ");
    const SaleActor claimsOwner{QStringLiteral("someone"), QString(), QStringLiteral("owner")};
    EXPECT_EQ(errorOf([&] { recorder_->returnItems(request, claimsOwner); }),
              QStringLiteral("Yetkisiz işlem: Satış iadesi yapma. Gerekli izin: refund, Kullanıcı rolü: cashier"));

    session_->actor->role = AppRole::manager;
    // The claimed owner is the same in both calls, so the session's change from cashier to manager
    // is what lets the return through. No separate approval is set for paying a card sale back in
    // cash; naming cash as the method is enough.
    recorder_->returnItems(request, claimsOwner);
    EXPECT_EQ(db().queryText(QStringLiteral("SELECT payment_type FROM sale_payments WHERE amount_cents < 0")), QStringLiteral("cash"));
    // The request gives no reason, so the text after "İade: " is the default one.
    EXPECT_EQ(db().queryText(QStringLiteral("SELECT reason FROM stock_movements WHERE reference_type = 'REFUND'")),
              QStringLiteral("İade: Müşteri İadesi"));
    // The two answers belong together: a caller that asks first learns that later payments are not
    // taken here, and one that calls anyway gets an UnsupportedError.
    EXPECT_FALSE(recorder_->takesLaterPaymentsOnTheSale());
    EXPECT_THROW(recorder_->recordLaterPayment({QStringLiteral("cash"), sale.sale.id, std::nullopt, MoneyCents(100)}, claimsOwner),
                 UnsupportedError);
}

TEST_F(CoreSaleRecorderTest, SalePaymentSplitsFollowTheWordAndTheMetadata) {
    // The member function is called through this because the local variable of the same name
    // already hides it inside its own initializer.
    const auto customer = std::optional<core_next::CustomerEntity>(this->customer(QStringLiteral("C1")));
    using Splits = std::vector<PaymentSplitEntity>;
    struct Case {
        const char* name;
        QString word;
        std::int64_t paid;
        Json metadata;
        Splits expected;
        QString error;
    };
    // The sale total is 5000 in each case. Cash of 8000 is cut down to 5000, and amounts in the
    // metadata are lira, so 20 becomes 2000. A zero debt adds no part, but leaving the key out is
    // an error even when the rest adds up. The word "eft" means a bank transfer as the payment
    // method, yet counts as cash inside a split list.
    const std::vector<Case> cases = {
        {"cash overpaid", QStringLiteral("cash"), 8000, Json::object(), {{PaymentType::cash, MoneyCents(5000), {}}}, {}},
        {"eft word", QStringLiteral("eft"), 5000, Json::object(), {{PaymentType::bankTransfer, MoneyCents(5000), {}}}, {}},
        {"karma without breakdown", QStringLiteral("karma"), 5000, Json::object(), {},
         QStringLiteral("Karma ödeme için ödeme dağılımı zorunludur.")},
        {"breakdown", QStringLiteral("karma"), 5000,
         Json{{"payment_breakdown", {{"cash_applied", 20}, {"card", 30}, {"debt", 0}}}},
         {{PaymentType::cash, MoneyCents(2000), {}}, {PaymentType::creditCard, MoneyCents(3000), {}}}, {}},
        {"breakdown short", QStringLiteral("karma"), 4500,
         Json{{"payment_breakdown", {{"cash_applied", 20}, {"card", 25}, {"debt", 0}}}}, {},
         QStringLiteral("Karma ödeme dağılımı satış tutarıyla uyuşmuyor.")},
        {"breakdown key missing", QStringLiteral("karma"), 5000,
         Json{{"payment_breakdown", {{"cash_applied", 20}, {"card", 30}}}}, {}, QStringLiteral("Geçersiz karma ödeme tutarı: debt")},
        {"eft in a split list is cash", QStringLiteral("karma"), 5000,
         Json{{"splits", Json::array({{{"type", "eft"}, {"amount", 50}}})}}, {{PaymentType::cash, MoneyCents(5000), {}}}, {}},
        {"card paid in part", QStringLiteral("kart"), 3000, Json::object(),
         {{PaymentType::creditCard, MoneyCents(3000), {}}, {PaymentType::onAccount, MoneyCents(2000), QStringLiteral("Mehmet Yılmaz")}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SalePayment payment = paid(c.word, c.paid, c.metadata);
        // An empty error text marks a case that must succeed. For the others the expected splits
        // are left empty and are not compared.
        if (c.error.isEmpty()) {
            EXPECT_EQ(CoreSaleRecorder::buildSalePaymentSplits(payment, MoneyCents(5000), customer), c.expected);
        } else {
            EXPECT_EQ(errorOf([&] { CoreSaleRecorder::buildSalePaymentSplits(payment, MoneyCents(5000), customer); }), c.error);
        }
    }
}

TEST_F(CoreSaleRecorderTest, RefundDistributionWalksTheChannelsInTheMethodsOrder) {
    session_->actor->role = AppRole::manager;
    // Two teas make 5000 and 250 g of nuts at 12000 per kilogram make 3000, so 8000 is due. Cash
    // covers 5000 and the other 3000 goes on the account of C1.
    const SaleEntity sale = sell(cartOf({line(QStringLiteral("TEA"), 2, 2500), line(QStringLiteral("NUT"), 250, 12000, true)},
                                        QStringLiteral("C1")),
                                 paid(QStringLiteral("cash"), 5000))
                                .sale;  // 50 cash, 30 on account
    SaleReturn first;
    first.saleId = sale.id;
    first.refundMethod = QStringLiteral("cash");
    first.items = {returned(QStringLiteral("TEA"), 1)};
    // An empty actor is enough, since the permission is taken from the session's manager.
    recorder_->returnItems(first, {});  // 25 back in cash
    // Returning the other tea and all the nuts is worth 2500 + 3000 = 5500. Cash comes first for
    // this method, but after the first return only 2500 of the 5000 is left in it, so the
    // remaining 3000 goes to the account.
    const auto splits = CoreSaleRecorder::buildRefundPaymentDistributions(
        db(), QStringLiteral("cash"), {{QStringLiteral("TEA"), 1, std::nullopt}, {QStringLiteral("NUT"), 250, std::nullopt}}, sale.id);
    // Stops the test here if no distribution came back, as the next line dereferences it.
    ASSERT_TRUE(splits);
    EXPECT_EQ(*splits, (std::vector<RefundPaymentSplit>{{PaymentType::cash, MoneyCents(2500)}, {PaymentType::onAccount, MoneyCents(3000)}}));
}

}  // namespace
}  // namespace korvala::testing
