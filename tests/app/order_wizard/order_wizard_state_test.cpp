/*
 * Exercises OrderWizardState on its own, without widgets or a database, from cart arithmetic to
 * listeners. Many cases are tables in which each row builds a fresh state, and SCOPED_TRACE names
 * the row that fails. A state constructed with an order is a revision and one without is a new
 * order; stock, unsaved changes and mixed payment follow different rules for the two. Tests that
 * look at the discount or the payment split call syncCartMutationState() after their changes and
 * before they check.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "domain/models/settings.h"
#include "domain/printing/printer_route.h"
#include "domain/repositories/product_entity.h"
#include "presentation/controllers/order_wizard_state.h"

namespace korvala::testing {
namespace {

// Passing false for tracksStock gives a product without an upper limit, whatever its stock says.
ProductEntity goods(const QString& id, double price, double stock = 10.0, bool tracksStock = true) {
    ProductEntity product;
    product.id = id;
    product.name = id.toUpper();
    product.price = price;
    product.quantity = stock;
    product.trackStock = tracksStock;
    return product;
}

// An order with an id but no lines. Handing it to the constructor is what makes a state a
// revision; without an argument the order has no customer.
OrderEntity revisedOrder(const QString& customerId = {}) {
    OrderEntity order;
    order.id = QStringLiteral("o-1");
    order.customerId = customerId;
    return order;
}

TEST(OrderWizardStateTest, OneLinePerProductIdInTheOrderFirstAdded) {
    OrderWizardState state;
    state.setQuantity(goods("a", 10.0), 1.0);
    state.setQuantity(goods("b", 5.0), 2.0);
    // A copy of "a" with another price replaces the line in place.
    state.setQuantity(goods("a", 12.0), 3.0);
    ASSERT_EQ(state.cart().size(), 2u);
    EXPECT_EQ(state.cart()[0].first.id, "a");
    EXPECT_EQ(state.cart()[0].first.price, 12.0);
    EXPECT_EQ(state.cart()[0].second, 3.0);
    // The replaced line counts with its new price and quantity: 3 × 12 plus 2 × 5 gives 46.
    EXPECT_EQ(state.subtotalAmount(), 46.0);

    // The old cart is dropped and repeated ids are merged. The quantities of b add up to 1 + 2.5 =
    // 3.5, but the price of its first copy stays, whereas setQuantity() takes over the newer copy
    // and its quantity.
    state.replaceCart({{goods("b", 5.0), 1.0}, {goods("c", 1.0), 1.0}, {goods("b", 7.0), 2.5}});
    ASSERT_EQ(state.cart().size(), 2u);
    EXPECT_EQ(state.cart()[0].first.id, "b");
    EXPECT_EQ(state.cart()[0].first.price, 5.0);
    EXPECT_EQ(state.cart()[0].second, 3.5);
    EXPECT_EQ(state.cartQuantitySum(), 4.5);
}

TEST(OrderWizardStateTest, TheDiscountStaysWithinTheCartAfterEachChange) {
    struct Case {
        const char* name;
        double discount;
        std::vector<QString> removed;
        double discountAfter;
        double totalAfter;
    };
    // Cart: a 2 × 10.00 and b 1 × 5.55 = 25.55.
    for (const Case& c : std::vector<Case>{
             {"kept while within", 5.0, {}, 5.0, 20.55},
             {"cut to a fallen subtotal", 20.0, {"a"}, 5.55, 0.0},
             {"zero once the cart is empty", 3.0, {"a", "b"}, 0.0, 0.0},
             {"never below zero", -4.0, {}, 0.0, 25.55},
         }) {
        SCOPED_TRACE(c.name);
        OrderWizardState state;
        state.setQuantity(goods("a", 10.0), 2.0);
        state.setQuantity(goods("b", 5.55), 1.0);
        state.discountAmount = c.discount;
        for (const QString& id : c.removed) state.removeProduct(id);
        // The sync holds the discount between zero and the subtotal. With a removed, 5.55 is left,
        // so a discount of 20 falls to 5.55 and the total to 0.
        state.syncCartMutationState();
        EXPECT_DOUBLE_EQ(state.discountAmount, c.discountAfter);
        EXPECT_DOUBLE_EQ(state.totalAmount(), c.totalAfter);
    }
}

TEST(OrderWizardStateTest, EffectiveStockCountsWhatTheRevisedOrderHolds) {
    OrderWizardState fresh;
    OrderWizardState revision(revisedOrder());
    // What the revised order already holds can be ordered again while it is edited: 2 in stock
    // plus 3 held makes 5 available.
    revision.orderedQuantities[QStringLiteral("a")] = 3.0;
    const ProductEntity a = goods("a", 1.0, 2.0);
    EXPECT_EQ(fresh.effectiveOrderStock(a), 2.0);
    EXPECT_EQ(revision.effectiveOrderStock(a), 5.0);
    EXPECT_FALSE(revision.exceedsStock(a, 5.0));
    // A small tolerance absorbs rounding: 0.00005 above the limit still passes, while 0.001 above
    // it does not.
    EXPECT_FALSE(revision.exceedsStock(a, 5.00005));
    EXPECT_TRUE(revision.exceedsStock(a, 5.001));
    EXPECT_TRUE(fresh.exceedsStock(a, 3.0));
    // Another product's held quantity lends nothing.
    EXPECT_EQ(revision.effectiveOrderStock(goods("b", 1.0, 2.0)), 2.0);
    // With tracking off the stock of 0 is ignored and the limit is infinite.
    const ProductEntity untracked = goods("u", 1.0, 0.0, false);
    EXPECT_EQ(fresh.effectiveOrderStock(untracked), std::numeric_limits<double>::infinity());
    EXPECT_FALSE(fresh.exceedsStock(untracked, 1e9));
}

TEST(OrderWizardStateTest, QuantitiesAreWrittenShortWithAPoint) {
    struct Case {
        double value;
        const char* text;
    };
    // The text has at most three decimals, no trailing zeros, a decimal comma and points between
    // thousands. Rounding can carry into the whole part, so 2.9999999 becomes 3, and 0.0004 leaves
    // just 0.
    for (const Case& c : std::vector<Case>{{2.0, "2"},
                                           {0.25, "0,25"},
                                           {0.1 + 0.2, "0,3"},
                                           {1.25 + 0.5 + 1.0, "2,75"},
                                           {1250.0 / 1000.0, "1,25"},
                                           {2.9999999, "3"},
                                           {0.0004, "0"},
                                           {12345678.0, "12.345.678"},
                                           {1.2346, "1,235"}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(OrderWizardState::formatQuantity(c.value), QString::fromLatin1(c.text));
    }
}

TEST(OrderWizardStateTest, WhichMarksATapReaches) {
    struct Case {
        const char* name;
        bool hasCustomer;
        bool hasGoods;
        int current;
        std::array<bool, 4> reachable;
    };
    // Step 0 is open in every row, step 1 needs a customer, and steps 2 and 3 need goods. Steps up
    // to the current one stay open even when those are missing, which is why everything is
    // reachable from payment with an empty state.
    for (const Case& c : std::vector<Case>{
             {"untouched", false, false, 0, {true, false, false, false}},
             {"customer only", true, false, 0, {true, true, false, false}},
             // A revision without a customer: goods but no customer.
             {"goods without customer", false, true, 0, {true, false, true, true}},
             {"back from payment", false, false, 3, {true, true, true, true}},
             {"both", true, true, 1, {true, true, true, true}},
         }) {
        SCOPED_TRACE(c.name);
        OrderWizardState state;
        // An empty customer is enough, since the rule asks whether one is chosen and not what it
        // contains.
        if (c.hasCustomer) state.selectedCustomer = CustomerEntity{};
        if (c.hasGoods) state.setQuantity(goods("a", 1.0), 1.0);
        state.currentStep = c.current;
        for (int step = 0; step < 4; ++step) EXPECT_EQ(state.canReachStep(step), c.reachable[std::size_t(step)]) << step;
        // Steps outside 0 to 3 are refused.
        EXPECT_FALSE(state.canReachStep(4));
        EXPECT_FALSE(state.canReachStep(-1));
    }
}

TEST(OrderWizardStateTest, TheDirtyRule) {
    struct Case {
        const char* name;
        bool isRevision;
        bool hasCustomer;
        bool hasGoods;
        const char* note;
        bool isSubmitting;
        bool isDirty;
    };
    // Goods or a note that is more than blanks make either kind of order dirty. A customer does so
    // only for a new order, as a revision can bring its own. While saving, nothing counts as
    // dirty.
    for (const Case& c : std::vector<Case>{
             {"untouched new", false, false, false, "", false, false},
             {"new with a customer", false, true, false, "", false, true},
             {"new with a note of blanks", false, false, false, " \t ", false, false},
             {"new with a note", false, false, false, "kapıda", false, true},
             {"revision with its customer", true, true, false, "", false, false},
             {"revision with goods", true, true, true, "", false, true},
             {"revision with a note", true, false, false, "x", false, true},
             {"saving", false, true, true, "x", true, false},
         }) {
        SCOPED_TRACE(c.name);
        OrderWizardState state(c.isRevision ? std::optional(revisedOrder()) : std::nullopt);
        if (c.hasCustomer) state.selectedCustomer = CustomerEntity{};
        if (c.hasGoods) state.setQuantity(goods("a", 1.0), 1.0);
        state.noteText = QString::fromUtf8(c.note);
        state.isSubmitting = c.isSubmitting;
        EXPECT_EQ(state.isDirty(), c.isDirty);
    }
}

TEST(OrderWizardStateTest, MixedPartsReadCommaOrPointAndOnlyARevisionFollowsTheTotal) {
    OrderWizardState fresh;
    fresh.karmaCashText = QStringLiteral("12,5");
    fresh.karmaCardText = QStringLiteral("kart");
    EXPECT_EQ(fresh.karmaCash(), 12.5);
    EXPECT_EQ(fresh.karmaCard(), 0.0);
    // A NaN let through here would spread into every sum built on it, so it reads as 0. Text with
    // both a thousands point and a decimal comma is not taken as a number either.
    EXPECT_EQ(OrderWizardState::readTypedAmount(QStringLiteral("nan")), 0.0);
    EXPECT_EQ(OrderWizardState::readTypedAmount(QStringLiteral("1.234,5")), 0.0);

    const auto withSplit = [](OrderWizardState& state) {
        state.selectedCustomer = CustomerEntity{};
        state.paymentMethod = QStringLiteral("karma");
        state.karmaCashText = QStringLiteral("50");
        state.karmaCardText = QStringLiteral("20");
        state.karmaDebtText = QStringLiteral("0.00");
        // The cart comes to 2 × 60 = 120. After 50 in cash and 20 by card, 50 is left, which a
        // revision writes into the debt part as 50,00; a new order keeps the typed 0.00.
        state.setQuantity(goods("a", 60.0), 2.0);
        state.syncCartMutationState();
    };
    withSplit(fresh);
    EXPECT_EQ(fresh.karmaDebtText, "0.00");
    OrderWizardState revision(revisedOrder(QStringLiteral("k1")));
    withSplit(revision);
    EXPECT_EQ(revision.karmaDebtText, "50,00");
    // The debt part follows the total only under mixed payment. The cart now comes to 180, which
    // would leave 110, but the text stays as it was.
    revision.paymentMethod = QStringLiteral("cash");
    revision.setQuantity(goods("a", 60.0), 3.0);
    revision.syncCartMutationState();
    EXPECT_EQ(revision.karmaDebtText, "50,00");
}

TEST(OrderWizardStateTest, PrintDefaultsFollowTheLabelRouteThenTheSettings) {
    Settings settings;
    // Label printing is off in the settings, so a true result with them can only come from the
    // routed device.
    settings.labelPrinterEnabled = false;
    settings.labelPrinterCopies = 3;
    PrinterRoute withDevice;
    withDevice.kind = PrintDocumentKind::orderLabel;
    withDevice.deviceId = QStringLiteral("etiket-1");
    PrinterRoute withoutDevice = withDevice;
    withoutDevice.deviceId.clear();
    struct Case {
        const char* name;
        std::optional<PrinterRoute> route;
        const Settings* settings;
        bool printLabel;
        int copies;
    };
    // The number of copies comes from the settings whatever the route is. Without settings or a
    // route, the state falls back to printing one label.
    for (const Case& c : std::vector<Case>{
             {"a routed device", withDevice, &settings, true, 3},
             {"a route without device", withoutDevice, &settings, false, 3},
             {"no route", std::nullopt, &settings, false, 3},
             {"no settings loaded", std::nullopt, nullptr, true, 1},
         }) {
        SCOPED_TRACE(c.name);
        OrderWizardState state;
        state.applyPrintDefaults(c.route, c.settings);
        EXPECT_EQ(state.printLabel, c.printLabel);
        EXPECT_EQ(state.labelCopies, c.copies);
    }
}

TEST(OrderWizardStateTest, AListenerThatLeavesDuringAnUpdateIsNotCalledAgain) {
    OrderWizardState state;
    int first = 0;
    int second = 0;
    // Declared ahead of the first listener so that its lambda can refer to it, and filled in
    // before the first update runs.
    ListenerSubscription later;
    ListenerSubscription leaving = state.addListener([&] {
        ++first;
        // Cancels the second listener while a round of calls is under way and before its turn has
        // come. The second update repeats the cancel on a subscription that has already ended.
        later.cancel();
    });
    later = state.addListener([&] { ++second; });
    state.update([&] { state.currentStep = 1; });
    state.update([&] { state.currentStep = 2; });
    EXPECT_EQ(first, 2);
    EXPECT_EQ(second, 0);
}

}  // namespace
}  // namespace korvala::testing
