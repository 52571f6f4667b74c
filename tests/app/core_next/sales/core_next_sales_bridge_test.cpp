/*
 * Checks the layer between screen-style requests and the CoreNext sales and refund use cases. The
 * fixture wires a checkout use case, notifier and adapter into sell_, and a refund use case into
 * refund_; both executors take their user from the shared session_. Requests carry lira, kilograms
 * and payment words, which must arrive in the database as cents, grams and payment types. Two
 * tests skip the executors and call the bridge's static split builders directly.
 */
#include <functional>

#include "core_next/infrastructure/sales/core_next_sales_bridge.h"
#include "sales_test_support.h"

namespace korvala::testing {
namespace {

// The signed-in user as the session would report it; none until someone signs in.
class SessionActors final : public ActorContextSource {
public:
    std::optional<ActorContext> currentActor() const override { return actor; }
    std::optional<ActorContext> actor;
};

// Signs in a cashier by default, who may sell and sell on credit but may neither discount nor
// refund. Tests that need other rights change session_->actor after the executors are built.
class CoreNextSalesBridgeTest : public CoreSalesTest {
protected:
    void SetUp() override {
        CoreSalesTest::SetUp();
        addProduct({QStringLiteral("TEA"), QStringLiteral("Çay"), 2500, 20, 10.0});
        addProduct({QStringLiteral("NUT"), QStringLiteral("Fındık"), 12000, 1, 20.0, QStringLiteral("weighed"), QStringLiteral("kg")});
        // The last 1 marks the product as deleted, while the 1 before it keeps stock tracking on.
        addProduct({QStringLiteral("OLD"), QStringLiteral("Eski Çay"), 1000, 20, 5.0, QStringLiteral("piece"), QStringLiteral("piece"), 1, 1});
        addCustomer(QStringLiteral("C1"), QStringLiteral("Mehmet Yılmaz"));
        session_->actor = ActorContext{QStringLiteral("user-7"), AppRole::cashier, QStringLiteral("Ayşe")};
        auto checkout = std::make_shared<CoreCheckoutUseCase>(database_, uuids_, clock_);
        adapter_ = std::make_shared<SalesEngineAdapter>(std::make_shared<CoreSalesFlowNotifier>(checkout));
        // The executors get the session object and not a copy of the actor, so a later change to
        // session_->actor applies to their next call.
        sell_ = CoreNextSalesBridge::createSaleExecutor(adapter_, database_, session_, clock_);
        refund_ = CoreNextSalesBridge::createRefundExecutor(
            database_, std::make_shared<CoreRefundUseCase>(database_, uuids_, clock_), session_);
    }

    SaleExecutorRequest saleOf(std::vector<SaleItemInput> items, const QString& method = QStringLiteral("cash")) {
        SaleExecutorRequest request;
        request.items = std::move(items);
        request.paymentMethod = method;
        request.userRole = QStringLiteral("owner");  // what a screen might claim; never trusted
        return request;
    }
    // Quantity and price are in the screen's units: kilograms for weighed products and lira, so
    // 25.0 stands for 2500 cents.
    static SaleItemInput item(const QString& productId, double quantity, double price) {
        SaleItemInput input;
        input.productId = productId;
        input.saleQuantity = quantity;
        input.unitPrice = price;
        return input;
    }
    // An empty result means no AppError was thrown, so comparing it with an expected message also
    // catches a missing refusal.
    QString errorOf(const std::function<void()>& action) {
        try {
            action();
        } catch (const AppError& error) {
            return error.message();
        }
        return {};
    }

    std::shared_ptr<SessionActors> session_ = std::make_shared<SessionActors>();
    std::shared_ptr<SalesEngineAdapter> adapter_;
    SaleExecutor sell_;
    RefundExecutor refund_;
};

TEST_F(CoreNextSalesBridgeTest, CardPartOfAKnownCustomerLeavesTheRestOnAccount) {
    auto request = saleOf({item(QStringLiteral("TEA"), 2, 25.0)}, QStringLiteral("kart"));
    request.customerId = QStringLiteral("C1");
    request.paidAmount = 30.0;
    // The cashier name in the request must not decide who made the sale; created_by is expected to
    // be the session's user-7 on both the sale and the stock movement.
    request.cashierName = QStringLiteral("Başka Biri");
    const SaleEntity sale = sell_(request);
    EXPECT_DOUBLE_EQ(sale.totalAmount, 50.0);
    EXPECT_DOUBLE_EQ(sale.paidAmount, 30.0);
    EXPECT_EQ(sale.paymentMethod, QStringLiteral("kart"));
    EXPECT_EQ(sale.createdBy, QStringLiteral("user-7"));
    // No key was set in the request, so the bridge has to supply one, recognisable by its RCP-
    // start.
    EXPECT_TRUE(sale.idempotencyKey->startsWith(u"RCP-"));
    // Sorting by amount fixes the row order: 3000 on the card comes before the 2000 left on
    // account, whose note is the customer's name.
    const auto parts = db().query(QStringLiteral("SELECT payment_type, amount_cents, reference_note FROM sale_payments ORDER BY amount_cents DESC"));
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].textOr(QStringLiteral("payment_type")), QStringLiteral("creditCard"));
    EXPECT_EQ(parts[1].textOr(QStringLiteral("reference_note")), QStringLiteral("Mehmet Yılmaz"));
    EXPECT_EQ(db().queryText(QStringLiteral("SELECT created_by FROM stock_movements")), QStringLiteral("user-7"));
}

TEST_F(CoreNextSalesBridgeTest, LinesTheEngineCannotTakeAreRefusedBeforeTheCart) {
    struct Case {
        const char* name;
        SaleItemInput line;
        QString message;
    };
    // These messages arrive without the engine-error prefix seen in the discount test, because the
    // bridge refuses the lines itself. 0.0004 kg is 0.4 g and rounds to zero grams, hence the
    // first refusal.
    const std::vector<Case> cases = {
        {"below a gram", item(QStringLiteral("NUT"), 0.0004, 120.0), QStringLiteral("Ürün miktarı desteklenen hassasiyetin altında.")},
        {"half a piece", item(QStringLiteral("TEA"), 1.5, 25.0), QStringLiteral("Adetli ürün miktarı tam sayı olmalıdır.")},
        {"negative price", item(QStringLiteral("TEA"), 1, -1.0), QStringLiteral("Ürün miktarı pozitif ve fiyatı geçerli olmalıdır.")},
        {"deleted product", item(QStringLiteral("OLD"), 1, 10.0), QStringLiteral("Silinmiş ürün satılamaz: Eski Çay")},
        {"unknown product", item(QStringLiteral("NONE"), 1, 10.0), QStringLiteral("Satılabilir ürün bulunamadı: NONE")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(errorOf([&] { sell_(saleOf({c.line})); }), c.message);
    }
    // Count before the next sale, which succeeds and would add a row.
    EXPECT_EQ(count(QStringLiteral("sales")), 0);
    EXPECT_NO_THROW(sell_(saleOf({item(QStringLiteral("NUT"), 0.0005, 120.0)}, QStringLiteral("cash"))))
        << "half a gram rounds up to one gram";
}

TEST_F(CoreNextSalesBridgeTest, TheActorIsTheSignedInUserNeverTheCallersRoleWord) {
    auto discounted = saleOf({item(QStringLiteral("TEA"), 1, 25.0)});
    discounted.discountAmount = 5.0;
    // The request claims the owner role, yet the message names cashier. The long prefix shows that
    // the refusal came from the engine and was wrapped on its way back.
    EXPECT_EQ(errorOf([&] { sell_(discounted); }),
              QStringLiteral("CoreNext satış motoru hatası: Satış başarısız. Sebep: AuthorizationException: Yetkisiz "
                             "işlem: İskonto uygulama. Gerekli izin: applyDiscount, Kullanıcı rolü: cashier"));

    session_->actor->role = AppRole::staff;
    auto onCredit = saleOf({item(QStringLiteral("TEA"), 1, 25.0)}, QStringLiteral("veresiye"));
    onCredit.customerId = QStringLiteral("C1");
    // Only the end is compared, since the engine refusal arrives with wrapping text in front.
    EXPECT_TRUE(errorOf([&] { sell_(onCredit); }).endsWith(u"Gerekli izin: creditSale, Kullanıcı rolü: staff"));

    // With nobody signed in there is no actor to fall back on, and the claimed role must not stand
    // in for one.
    session_->actor.reset();
    EXPECT_EQ(errorOf([&] { sell_(saleOf({item(QStringLiteral("TEA"), 1, 25.0)})); }),
              QStringLiteral("Oturum açmış kullanıcı bulunamadı; işlem yapılamaz."));
    EXPECT_EQ(count(QStringLiteral("sales")), 0);
}

TEST_F(CoreNextSalesBridgeTest, RefundThroughAnotherChannelNeedsAUserWhoMayRefund) {
    auto byCard = saleOf({item(QStringLiteral("TEA"), 2, 25.0)}, QStringLiteral("card"));
    const SaleEntity sale = sell_(byCard);
    RefundExecutorRequest request;
    request.saleId = sale.id;
    // Spaces and capitals around the method must not matter; the refund is expected to be booked
    // as cash although the sale was paid by card.
    request.refundMethod = QStringLiteral(" Cash ");
    request.userRole = QStringLiteral("owner");
    EXPECT_EQ(errorOf([&] { refund_(request); }),
              QStringLiteral("Yetkisiz işlem: Satış iadesi yapma. Gerekli izin: refund, Kullanıcı rolü: cashier"));

    session_->actor->role = AppRole::manager;
    // No items are listed, so the refund covers the sale. No reason is given either, and the stock
    // movement shows the default text behind the "İade: " prefix.
    refund_(request);
    EXPECT_EQ(db().queryText(QStringLiteral("SELECT payment_type FROM sale_payments WHERE amount_cents < 0")), QStringLiteral("cash"));
    EXPECT_EQ(db().queryText(QStringLiteral("SELECT reason FROM stock_movements WHERE reference_type = 'REFUND'")),
              QStringLiteral("İade: Müşteri İadesi"));
}

TEST_F(CoreNextSalesBridgeTest, SalePaymentSplitsFollowTheWordAndTheMetadata) {
    // The local variable has the same name as the fixture's customer() helper, so this-> is needed
    // to reach the method.
    const auto customer = std::optional<core_next::CustomerEntity>(this->customer(QStringLiteral("C1")));
    using Splits = std::vector<PaymentSplitEntity>;
    struct Case {
        const char* name;
        QString word;
        std::optional<double> paid;
        Json metadata;
        Splits expected;
        QString error;
    };
    // Every case splits a total of 5000 cents. Overpaid cash is capped at the total: 80 lira
    // handed over is still booked as 5000. A breakdown must add up exactly, so 20 + 25 + 0 = 45 is
    // refused, and it must contain the debt key even when it is zero. The word eft means a bank
    // transfer as payment method but cash inside a split list.
    const std::vector<Case> cases = {
        {"cash overpaid", QStringLiteral("cash"), 80.0, Json::object(), {{PaymentType::cash, MoneyCents(5000), {}}}, {}},
        {"eft word", QStringLiteral("eft"), std::nullopt, Json::object(), {{PaymentType::bankTransfer, MoneyCents(5000), {}}}, {}},
        {"karma without breakdown", QStringLiteral("karma"), std::nullopt, Json::object(), {},
         QStringLiteral("Karma ödeme için ödeme dağılımı zorunludur.")},
        {"breakdown", QStringLiteral("karma"), std::nullopt,
         Json{{"payment_breakdown", {{"cash_applied", 20}, {"card", 30}, {"debt", 0}}}},
         {{PaymentType::cash, MoneyCents(2000), {}}, {PaymentType::creditCard, MoneyCents(3000), {}}}, {}},
        {"breakdown short", QStringLiteral("karma"), std::nullopt,
         Json{{"payment_breakdown", {{"cash_applied", 20}, {"card", 25}, {"debt", 0}}}}, {},
         QStringLiteral("Karma ödeme dağılımı satış tutarıyla uyuşmuyor.")},
        {"breakdown key missing", QStringLiteral("karma"), std::nullopt,
         Json{{"payment_breakdown", {{"cash_applied", 20}, {"card", 30}}}}, {}, QStringLiteral("Geçersiz karma ödeme tutarı: debt")},
        {"eft in a split list is cash", QStringLiteral("karma"), std::nullopt,
         Json{{"splits", Json::array({{{"type", "eft"}, {"amount", 50}}})}}, {{PaymentType::cash, MoneyCents(5000), {}}}, {}},
        {"card paid in part", QStringLiteral("kart"), 30.0, Json::object(),
         {{PaymentType::creditCard, MoneyCents(3000), {}}, {PaymentType::onAccount, MoneyCents(2000), QStringLiteral("Mehmet Yılmaz")}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The items stay empty because the builder gets the sale total as its own argument.
        SaleExecutorRequest request = saleOf({}, c.word);
        request.paidAmount = c.paid;
        request.terminalMetadata = c.metadata;
        // An empty error text marks a case that should succeed, so a case expecting a refusal must
        // fill it in.
        if (c.error.isEmpty()) {
            EXPECT_EQ(CoreNextSalesBridge::buildSalePaymentSplits(request, MoneyCents(5000), customer), c.expected);
        } else {
            EXPECT_EQ(errorOf([&] { CoreNextSalesBridge::buildSalePaymentSplits(request, MoneyCents(5000), customer); }), c.error);
        }
    }
}

TEST_F(CoreNextSalesBridgeTest, RefundDistributionWalksTheChannelsInTheMethodsOrder) {
    session_->actor->role = AppRole::manager;
    // 2 × 25 plus 0.25 kg × 120 makes 80 lira. The 50 paid leaves 30 on the customer's account.
    auto mixed = saleOf({item(QStringLiteral("TEA"), 2, 25.0), item(QStringLiteral("NUT"), 0.25, 120.0)}, QStringLiteral("cash"));
    mixed.customerId = QStringLiteral("C1");
    mixed.paidAmount = 50.0;
    const SaleEntity sale = sell_(mixed);  // 50 cash, 30 on account
    RefundExecutorRequest first;
    first.saleId = sale.id;
    first.refundMethod = QStringLiteral("cash");
    first.itemsToReturn = {item(QStringLiteral("TEA"), 1, 25.0)};
    refund_(first);  // 25 back in cash
    // One tea and 250 g of nuts are worth 25 + 30 = 55 lira. Earlier refunds count: of the 50 paid
    // in cash only 25 is left, so cash gives 2500 and the other 3000 goes to the account.
    // Quantities are in engine units here, 250 grams where item() took 0.25.
    const auto splits = CoreNextSalesBridge::buildRefundPaymentDistributions(
        db(), QStringLiteral("cash"), {{QStringLiteral("TEA"), 1, std::nullopt}, {QStringLiteral("NUT"), 250, std::nullopt}}, sale.id);
    ASSERT_TRUE(splits);
    // The extra parentheses keep the commas inside the braces from being read as macro arguments.
    EXPECT_EQ(*splits, (std::vector<RefundPaymentSplit>{{PaymentType::cash, MoneyCents(2500)}, {PaymentType::onAccount, MoneyCents(3000)}}));
}

}  // namespace
}  // namespace korvala::testing
