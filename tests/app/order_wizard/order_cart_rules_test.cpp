/*
 * Checks the quantity, stock, discount and split payment rules of OrderWizardState without a
 * window, database or event loop. Products are built in memory, lines are placed with setQuantity,
 * and the change under test then runs inside state.update, after which cart, notice and derived
 * amounts are read back. The rules share the cart and, for a revised order, orderedQuantities,
 * which raises the stock that a line may take.
 */
#include <gtest/gtest.h>

#include <QStringList>
#include <optional>

#include "domain/repositories/order_entity.h"
#include "domain/repositories/product_entity.h"
#include "presentation/controllers/order_wizard_state.h"

namespace korvala::testing {
namespace {

// The stock goes into the quantity field. A weighed product gets both its sale type and its unit
// here, while a piece product keeps the defaults of ProductEntity.
ProductEntity cartGoods(const QString& id, const QString& name, double price, double stock, bool isWeighed = false,
                    bool tracks = true) {
    ProductEntity product;
    product.id = id;
    product.name = name;
    product.price = price;
    product.quantity = stock;
    product.trackStock = tracks;
    if (isWeighed) {
        product.saleType = QStringLiteral("weighed");
        product.unit = QStringLiteral("kg");
    }
    return product;
}

// One change to a line that starts at `start`; `expected` none means the line is gone.
struct RuleCase {
    const char* name;
    ProductEntity product;
    double start;
    enum class Change { plus, minus, typed } change;
    // Read for Change::typed alone; the plus and minus rows fill it with 0 and take their step
    // from cartStepOf.
    double typed;
    std::optional<double> expected;
    QString notice;
};

TEST(OrderCartRules, PlusMinusAndTypedQuantitiesKeepToStockAndThreeDecimals) {
    const ProductEntity hazelnut = cartGoods("b", "Fındık B", 300.0, 25.0, true);
    const ProductEntity tea = cartGoods("a", "Paket Çay A", 42.5, 3.0);
    const ProductEntity bag = cartGoods("c", "Poşet", 1.0, 0.0, false, false);
    // The quotes and the line break in this name must come through the notice unchanged, neither
    // escaped nor trimmed.
    const ProductEntity quoted = cartGoods("q", "Kaju \"Jumbo\"\n500 g", 90.0, 5.0);
    using Change = RuleCase::Change;
    const std::vector<RuleCase> cases = {
        {"weighed plus a tenth", hazelnut, 0.2, Change::plus, 0, 0.3, {}},
        {"weighed minus the last tenth", hazelnut, 0.1, Change::minus, 0, std::nullopt, {}},
        {"weighed minus to a fraction", hazelnut, 0.25, Change::minus, 0, 0.15, {}},
        {"piece minus the last one", tea, 1.0, Change::minus, 0, std::nullopt, {}},
        {"piece plus at the stock", tea, 3.0, Change::plus, 0, 3.0, "\"Paket Çay A\" için stok sınırına ulaşıldı (Stok: 3)."},
        {"untracked plus past zero stock", bag, 5.0, Change::plus, 0, 6.0, {}},
        {"typed beyond the stock is cut", tea, 1.0, Change::typed, 7.0, 3.0, "\"Paket Çay A\" için maksimum stok (3) uygulandı."},
        {"typed weighed beyond the stock", hazelnut, 1.0, Change::typed, 25.5, 25.0,
         "\"Fındık B\" için maksimum stok (25) uygulandı."},
        {"typed fraction", hazelnut, 1.0, Change::typed, 1.5, 1.5, {}},
        {"typed tiny removes", tea, 2.0, Change::typed, 0.00001, std::nullopt, {}},
        {"typed zero removes", tea, 2.0, Change::typed, 0.0, std::nullopt, {}},
        {"a name is shown as written", quoted, 5.0, Change::plus, 0, 5.0,
         "\"Kaju \"Jumbo\"\n500 g\" için stok sınırına ulaşıldı (Stok: 5)."},
    };
    for (const RuleCase& item : cases) {
        SCOPED_TRACE(item.name);
        OrderWizardState state;
        state.setQuantity(item.product, item.start);
        std::optional<OrderWizardNotice> notice;
        // Step and typed changes return a notice when the stock stops or cuts them. The minus
        // branch assigns none, so a minus row has to expect an empty text.
        state.update([&] {
            switch (item.change) {
            case Change::plus: notice = state.stepUp(item.product, OrderWizardState::cartStepOf(item.product)); break;
            case Change::minus: state.stepDown(item.product, OrderWizardState::cartStepOf(item.product)); break;
            case Change::typed: notice = state.commitTypedQuantity(item.product, item.typed); break;
            }
        });
        if (item.expected) {
            ASSERT_EQ(state.cart().size(), 1u);
            // The comparison is exact, so the state must round its result: 0.2 + 0.1 in binary
            // floating point is slightly more than 0.3 and would fail here unrounded.
            EXPECT_EQ(state.quantityOf(item.product.id), *item.expected);
        } else {
            EXPECT_TRUE(state.isCartEmpty());
        }
        // No notice and an empty text compare as equal, which lets a row leave its notice blank
        // when none is expected.
        EXPECT_EQ(notice ? notice->text : QString(), item.notice);
        if (notice) {
            EXPECT_TRUE(notice->isError);
        }
    }
}

// The order holds 2 and the shelf 3, so 5 may be sold. A typed 9 is cut to 5 and its notice names
// 5, the quantity applied; a step up from there is stopped and its notice names 3, the shelf
// stock.
TEST(OrderCartRules, ARevisionCountsWhatTheOrderHoldsAsAvailable) {
    OrderEntity stored;
    stored.id = QStringLiteral("o-1");
    OrderWizardState state(stored);
    const ProductEntity tea = cartGoods("a", "Paket Çay A", 42.5, 3.0);
    state.orderedQuantities[tea.id] = 2.0;
    state.setQuantity(tea, 2.0);
    std::optional<OrderWizardNotice> notice;
    state.update([&] { notice = state.commitTypedQuantity(tea, 9.0); });
    EXPECT_EQ(state.quantityOf(tea.id), 5.0);
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->text, "\"Paket Çay A\" için maksimum stok (5) uygulandı.");
    state.update([&] { notice = state.stepUp(tea, 1.0); });
    EXPECT_EQ(state.quantityOf(tea.id), 5.0);
    EXPECT_EQ(notice->text, "\"Paket Çay A\" için stok sınırına ulaşıldı (Stok: 3).");
}

// A weight replaces the line instead of adding to it, so 1.0 becomes 1.75 and not 2.75. Unlike a
// typed quantity, a weight beyond the stock is not cut: 2.5 against a stock of 2 is refused and
// the line stays at 1.75.
TEST(OrderCartRules, TheWeightAnswerReplacesTheLineOrIsRefused) {
    OrderWizardState state;
    const ProductEntity hazelnut = cartGoods("b", "Fındık B", 300.0, 2.0, true);
    state.setQuantity(hazelnut, 1.0);
    EXPECT_FALSE(state.applyWeight(hazelnut, 1.75));
    EXPECT_EQ(state.quantityOf(hazelnut.id), 1.75);
    const std::optional<OrderWizardNotice> refused = state.applyWeight(hazelnut, 2.5);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->text, "\"Fındık B\" için stok yetersiz (Stok: 2).");
    EXPECT_EQ(state.quantityOf(hazelnut.id), 1.75);
}

TEST(OrderCartRules, TheDiscountFollowsTheCartDownAndARevisionsKarmaFollowsTheTotal) {
    OrderWizardState state;
    const ProductEntity tea = cartGoods("a", "Paket Çay A", 50.0, 10.0);
    const ProductEntity hazelnut = cartGoods("b", "Fındık B", 300.0, 25.0, true);
    state.setQuantity(tea, 2.0);
    state.setQuantity(hazelnut, 1.0);
    // The cart is worth 2 × 50 + 300 = 400, so a discount of 150 fits. Without the hazelnut 100 is
    // left and the discount comes down to 100, then to 50 with one tea less, and to 0 with an
    // empty cart.
    state.discountAmount = 150.0;
    state.update([&] { state.removeLine(hazelnut.id); });
    EXPECT_EQ(state.discountAmount, 100.0);
    state.update([&] { state.stepDown(tea, 1.0); });
    EXPECT_EQ(state.discountAmount, 50.0);
    state.update([&] { state.clearCart(); });
    EXPECT_EQ(state.discountAmount, 0.0);

    OrderEntity stored;
    stored.id = QStringLiteral("o-1");
    // Building the state from a stored order makes it a revision. The debt share is then worked
    // out anew when the cart changes, while the typed cash and card shares stay as they are.
    OrderWizardState revision(stored);
    revision.selectedCustomer = CustomerEntity();
    revision.selectedCustomer->id = QStringLiteral("k1");
    revision.paymentMethod = QStringLiteral("karma");
    revision.karmaCashText = QStringLiteral("50");
    revision.karmaCardText = QStringLiteral("30");
    revision.setQuantity(tea, 1.0);
    revision.update([&] { revision.stepUp(tea, 1.0); });
    EXPECT_EQ(revision.totalAmount(), 100.0);
    // The second tea brings the total to 100, and 100 - 50 - 30 leaves 20 as debt, written with a
    // decimal comma and two digits.
    EXPECT_EQ(revision.karmaDebtText, QStringLiteral("20,00"));
    EXPECT_EQ(revision.karmaCashText, QStringLiteral("50"));
}

}  // namespace
}  // namespace korvala::testing
