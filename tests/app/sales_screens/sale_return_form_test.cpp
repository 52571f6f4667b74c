/*
 * Returns goods of a sale through a form: quantities step between 0 and what is left, the refund
 * follows from them and from the sale's discount, and confirming needs a reason and an amount
 * above 0. The plain tests build sales in memory with line(), saleOf() and formOf(). The fixture
 * test sells on the core engine, confirms returns and reads the sale back. One form keeps one
 * idempotency key across a failed and a repeated confirmation, while a further return takes a new
 * form with a new key.
 */
#include <gtest/gtest.h>

#include "support/lira.h"
#include "domain/utils/safe_money.h"

#include "app/sales_flow/sales_flow_fixture.h"
#include "presentation/controllers/sale_details_view.h"
#include "presentation/controllers/sale_return_form.h"
#include "providers/core_next_providers.h"

namespace korvala::testing {
namespace {

// Builds a sale item as stored JSON. Keys in extra are written last and win over the defaults, and
// the product id is "P-" plus the line id: line("a", 3, 10) sells three of P-a at 10.
Json line(const char* id, double sold, double unitPrice, Json extra = Json::object()) {
    Json item = {{"id", id}, {"product_id", std::string("P-") + id}, {"quantity", sold}, {"unit_price", unitPrice}};
    for (const auto& [key, value] : extra.items()) item[key] = value;
    return item;
}

SaleEntity saleOf(std::vector<Json> items, QString method = QStringLiteral("cash"), QString customerId = {},
                  double discount = 0.0) {
    SaleEntity sale;
    sale.id = QStringLiteral("S-1");
    sale.items = std::move(items);
    sale.paymentMethod = std::move(method);
    sale.customerId = std::move(customerId);
    sale.discountAmount = discount;
    return sale;
}

// The catalogue names just P-a, so a line with another id shows how the form labels a product it
// cannot look up.
SaleReturnForm formOf(SaleEntity sale) {
    return SaleReturnForm(std::move(sale), {{QStringLiteral("P-a"), QStringLiteral("Çay Ğ")}}, QStringLiteral("ref-k"));
}

// Presses increase until it is disabled; the quantity texts on the way.
QStringList increaseToTheEnd(SaleReturnForm& form, std::size_t index) {
    QStringList shown;
    // The guard ends the loop after 100 presses, so a form whose increase stays enabled fails on
    // the press count and does not hang the test.
    for (int guard = 0; form.canIncrease(index) && guard < 100; ++guard) {
        form.increase(index);
        shown.append(form.quantityText(index));
    }
    return shown;
}

TEST(SaleReturnFormTest, QuantitiesStayWithinWhatIsLeftToReturn) {
    struct Case {
        const char* name;
        Json item;
        QString firstText;
        QString lastText;
        int presses;
    };
    // The maximum is what was sold less what was returned, and no lower than 0: 3 - 1 leaves 2, 2
    // - 5 leaves 0. Weighed lines move in steps of 0,10 and the last step is cut to fit: 1,25
    // takes twelve steps to 1,20 and a thirteenth to 1,25. A line with a fractional quantity steps
    // this way even without a sale_type.
    const std::vector<Case> cases = {
        {"already returned lowers the maximum", line("a", 3, 10, {{"refunded_quantity", 1}}), "1 / 2", "2 / 2", 2},
        {"the camel-case returned key", line("a", 3, 10, {{"refundedQuantity", 2.0}}), "1 / 1", "1 / 1", 1},
        {"weighed steps end at the maximum", line("a", 1.25, 10, {{"sale_type", "weighed"}}), "0,10 / 1,25",
         "1,25 / 1,25", 13},
        {"a fractional quantity is weighed", line("a", 0.5, 10), "0,10 / 0,50", "0,50 / 0,50", 5},
        {"returned in full", line("a", 2, 10, {{"refunded_quantity", 2}}), "", "", 0},
        {"more returned than sold", line("a", 2, 10, {{"refunded_quantity", 5}}), "", "", 0},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        SaleReturnForm form = formOf(saleOf({item.item}));
        EXPECT_FALSE(form.canDecrease(0));
        const QStringList shown = increaseToTheEnd(form, 0);
        ASSERT_EQ(shown.size(), item.presses);
        if (item.presses == 0) {
            EXPECT_EQ(form.quantityText(0), form.lines()[0].isWeighed ? "0,00 / 0,00" : "0 / 0");
            EXPECT_FALSE(form.canConfirm());
            continue;
        }
        EXPECT_EQ(shown.front(), item.firstText);
        EXPECT_EQ(shown.back(), item.lastText);
        EXPECT_LE(form.lines()[0].returnQty, form.lines()[0].maxQty);
        form.increase(0);  // disabled: nothing moves
        EXPECT_EQ(form.quantityText(0), item.lastText);
        EXPECT_TRUE(form.canDecrease(0));
    }
}

TEST(SaleReturnFormTest, TheAmountFollowsTheSalesDiscount) {
    struct Case {
        const char* name;
        std::vector<Json> items;
        double discount;
        int returned;
        double amount;
        QString successText;
    };
    // The discount is spread over the sale in proportion to the gross. In the first case the gross
    // is 5 × 40 + 100 = 300, a discount of 30 takes a tenth, and two pieces at 40 give back 80 - 8
    // = 72. In the last, 10 off 30 leaves two thirds, so one piece at 10 gives 6,666 and rounds to
    // 6,67. A discount at or above the gross gives 0, not a negative refund.
    const std::vector<Case> cases = {
        {"gross 300 less 30, two at 40", {line("a", 5, 40), line("b", 1, 100)}, 30, 2, 72.00,
         "İade tamamlandı. 72,00 TL iade edildi."},
        {"gross 200 less 20, one at 50", {line("a", 4, 50)}, 20, 1, 45.00, "İade tamamlandı. 45,00 TL iade edildi."},
        // A stored total above 0 is the line's gross; one of 0 counts price × quantity. A piece
        // gives back its share of what its line charged (90 / 2), as the engines refund it.
        {"stored totals make the gross", {line("a", 2, 50, {{"total", 90}}), line("b", 1, 10, {{"total", 0}})}, 10, 1,
         40.50, "İade tamamlandı. 40,50 TL iade edildi."},
        {"no discount", {line("a", 3, 12.5)}, 0, 3, 37.50, "İade tamamlandı. 37,50 TL iade edildi."},
        {"discount at the gross", {line("a", 2, 50)}, 100, 2, 0.0, "İade tamamlandı. 0,00 TL iade edildi."},
        {"discount above the gross", {line("a", 2, 50)}, 150, 1, 0.0, "İade tamamlandı. 0,00 TL iade edildi."},
        {"a third to the kuruş", {line("a", 3, 10)}, 10, 1, 6.67, "İade tamamlandı. 6,67 TL iade edildi."},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        SaleReturnForm form = formOf(saleOf(item.items, QStringLiteral("cash"), {}, item.discount));
        for (int press = 0; press < item.returned; ++press) form.increase(0);
        // With a valid reason set, canConfirm() depends on the amount alone.
        form.setReason(QStringLiteral("bozuk"));
        EXPECT_EQ(form.refundAmount(), MoneyCents(SafeMoney::toCents(item.amount)));
        EXPECT_EQ(form.successText(), item.successText);
        EXPECT_EQ(form.canConfirm(), item.amount > 0);
    }
}

TEST(SaleReturnFormTest, DefaultAndOfferedMethodsFollowTheStoredMethodAndCustomer) {
    struct Case {
        const char* method;
        const char* customerId;
        const char* defaultMethod;
        QStringList offered;
    };
    const QString cash = QStringLiteral("Nakit İade");
    const QString card = QStringLiteral("Kart / Banka İadesi");
    const QString balance = QStringLiteral("Müşteri Bakiyesine Ekle");
    // Balance is offered exactly when the sale has a customer, and it is the default for the debt
    // sales that have one. Card is offered for KART, bank_transfer and both mixed names, but is
    // the default just for the first two. The other cases start at cash, which is in each list.
    const std::vector<Case> cases = {
        {"debt", "C1", "balance", {cash, balance}},
        {"debt", "", "cash", {cash}},
        {"Vadeli", "C1", "balance", {cash, balance}},
        {"karma", "", "cash", {cash, card}},
        {"mixed", "C1", "cash", {cash, card, balance}},
        {"KART", "", "card", {cash, card}},
        {"bank_transfer", "", "card", {cash, card}},
        {"havale", "C1", "cash", {cash, balance}},
        {"transfer", "", "cash", {cash}},
        {"veresiye", "", "cash", {cash}},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(std::string(item.method) + " / " + item.customerId);
        SaleReturnForm form =
            formOf(saleOf({line("a", 1, 10)}, QString::fromLatin1(item.method), QString::fromLatin1(item.customerId)));
        EXPECT_EQ(form.refundMethod(), QString::fromLatin1(item.defaultMethod));
        QStringList offered;
        for (const RefundMethodChoice& choice : form.offeredMethods()) offered.append(choice.label);
        EXPECT_EQ(offered, item.offered);
        // An unknown method is not ignored: it moves the choice to cash even where the default was
        // card or balance.
        form.setRefundMethod(QStringLiteral("gift"));  // not offered
        EXPECT_EQ(form.refundMethod(), QStringLiteral("cash"));
    }
}

TEST(SaleReturnFormTest, ConfirmationNeedsAReasonOfThreeAndAnAmount) {
    SaleReturnForm form = formOf(saleOf({line("a", 2, 10), line("b", 1.5, 4, {{"sale_type", "weighed"}})}));
    EXPECT_EQ(form.productLabel(0), QStringLiteral("Çay Ğ"));
    EXPECT_EQ(form.productLabel(1), QStringLiteral("P-b"));  // not in the catalogue, no stored name
    // Without the catalogue at hand a line is named as it was sold, never by its id.
    const SaleReturnForm bare(saleOf({line("a", 1, 10, {{"product_name", "Antep Fıstığı"}}), line("b", 1, 4, {{"name", "Şeker"}}),
                                      line("c", 1, 4)}),
                              {}, QStringLiteral("ref-k"));
    EXPECT_EQ(bare.productLabel(0), QStringLiteral("Antep Fıstığı"));
    EXPECT_EQ(bare.productLabel(1), QStringLiteral("Şeker"));
    EXPECT_EQ(bare.productLabel(2), QStringLiteral("P-c"));
    // The spaces are trimmed before the length is checked, so six characters with two letters are
    // too short although an amount is chosen.
    form.setReason(QStringLiteral("  ab  "));
    form.increase(0);
    EXPECT_EQ(form.reason(), QStringLiteral("ab"));
    EXPECT_FALSE(form.canConfirm());
    form.setReason(QStringLiteral(" abc "));
    EXPECT_TRUE(form.canConfirm());
    form.decrease(0);
    EXPECT_FALSE(form.canConfirm());  // nothing to return

    form.increase(0);
    form.increase(1);
    form.increase(1);
    const ReturnItemsInput input = form.returnInput();
    ASSERT_EQ(input.items.size(), 2u);
    EXPECT_EQ(input.idempotencyKey, QStringLiteral("ref-k"));
    EXPECT_EQ(input.items[0].saleItemId, QStringLiteral("a"));
    EXPECT_EQ(input.items[0].quantity, 1);
    // Two presses on the weighed line make 0,2, which goes into saleQuantity while the
    // whole-number quantity stays 0; the piece line carries its count in quantity.
    EXPECT_DOUBLE_EQ(input.items[1].saleQuantity, 0.2);
    EXPECT_EQ(input.items[1].quantity, 0);
    EXPECT_EQ(input.reason, QStringLiteral("abc"));
    EXPECT_EQ(input.saleId, QStringLiteral("S-1"));
    EXPECT_TRUE(SaleReturnForm::makeIdempotencyKey(QStringLiteral("S-9")).startsWith(QStringLiteral("ref-S-9-")));
}

// The return on the real core engine: a refused try keeps every entry and the key, and a
// second confirmation with that key is the same refund, not another one.
class CoreSaleReturnFormTest : public SalesFlowTest {
protected:
    void SetUp() override {
        SalesFlowTest::SetUp();
        user_->role = UserRole::manager;
        useCoreEngine();
        // The price is in cents: 1250 is the 12,50 that the cart line charges. The product is
        // added after useCoreEngine(), so that the engine that will sell it has it.
        addCoreProduct(QStringLiteral("TEA"), QStringLiteral("Çay"), 1250);
    }
};

TEST_F(CoreSaleReturnFormTest, AFailedConfirmationKeepsItsEntriesAndReplaysItsKey) {
    TestSale input;
    input.idempotencyKey = QStringLiteral("core-sale");
    input.items = {cartLine(QStringLiteral("TEA"), 3, 12.5)};
    input.paymentMethod = QStringLiteral("cash");
    input.paidAmount = tl(37.5);
    const SaleEntity created = sell(input);
    // The form is built from the stored sale, so its items carry what the engine wrote. With an
    // empty catalogue the product name must come from the sale too.
    SaleReturnForm form(*sales().findSaleById(created.id), {}, SaleReturnForm::makeIdempotencyKey(created.id));
    form.increase(0);
    form.increase(0);
    form.setReason(QStringLiteral("bozuk paket"));
    const QString key = form.idempotencyKey();

    // The held lock makes the refund fail inside confirm(), which then returns the error text; an
    // empty optional means success.
    holdMaintenanceLock();
    const std::optional<QString> failure = form.confirm(sales(), container());
    ASSERT_TRUE(failure);
    EXPECT_TRUE(failure->startsWith(QStringLiteral("İade işlemi tamamlanamadı: "))) << failure->toStdString();
    EXPECT_FALSE(form.isBusy());
    EXPECT_EQ(form.quantityText(0), QStringLiteral("2 / 3"));
    EXPECT_EQ(form.reason(), QStringLiteral("bozuk paket"));
    EXPECT_EQ(form.idempotencyKey(), key);
    EXPECT_TRUE(form.canConfirm());
    EXPECT_EQ(sales().findSaleById(created.id)->items.front().value("refunded_quantity", 0.0), 0.0);

    releaseMaintenanceLock();
    EXPECT_EQ(form.confirm(sales(), container()), std::nullopt);
    // Repeats the confirmation with the same key. The return stays at 2 of 3 pieces and 2 × 12,50
    // = 25 lira, where another refund would show in these numbers.
    EXPECT_EQ(form.confirm(sales(), container()), std::nullopt);
    const SaleEntity after = *sales().findSaleById(created.id);
    EXPECT_EQ(after.items.front().value("refunded_quantity", 0.0), 2.0);
    EXPECT_EQ(form.productLabel(0), QStringLiteral("Çay"));

    // The partly returned sale reads so on its row and page, with what went back.
    EXPECT_DOUBLE_EQ(after.refundedAmount, 25.0);
    EXPECT_EQ(saleStatusPill(saleShownStatus(after)), (SaleStatusPill{QStringLiteral("Kısmi İade"), SaleTone::warning}));
    const std::vector<SalePaymentRow> rows = salePaymentRows(after);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.back().label, QStringLiteral("İade Edilen"));
    EXPECT_EQ(rows.back().amount, tl(-25.0));
    EXPECT_TRUE(isSaleActionBarShown(after));

    // The rest needs a new form: it starts from the updated sale, where one piece is left, and
    // takes a new key so that this return is not read as a replay of the first. 25 + 12,50 then
    // reaches the full 37,50, and the action bar goes away.
    SaleReturnForm rest(after, {}, SaleReturnForm::makeIdempotencyKey(created.id));
    rest.increase(0);
    rest.setReason(QStringLiteral("bozuk paket"));
    ASSERT_EQ(rest.confirm(sales(), container()), std::nullopt);
    const SaleEntity whole = *sales().findSaleById(created.id);
    EXPECT_DOUBLE_EQ(whole.refundedAmount, 37.5);
    EXPECT_EQ(saleStatusPill(saleShownStatus(whole)).label, QStringLiteral("İade Edildi"));
    EXPECT_FALSE(isSaleActionBarShown(whole));
}

}  // namespace
}  // namespace korvala::testing
