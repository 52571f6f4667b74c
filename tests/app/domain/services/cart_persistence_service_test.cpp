/*
 * Saves a cart to a preferences file, reads it back and checks both the loaded snapshot and the
 * raw keys underneath it. The tests share one sample cart paid partly in cash, partly by card and
 * partly on debt, and open the same file path through the service. One test covers the full round
 * trip and clearing; the others cover an empty store, keys that must go when the cart changes, and
 * damaged values. The key names and units are checked as well as the snapshot, because other
 * readers of the file rely on them.
 */
#include <gtest/gtest.h>

#include "domain/services/cart_persistence_service.h"
#include "domain/repositories/product_entity.h"
#include "platform/shared_preferences.h"
#include "support/temp_dir.h"

namespace korvala {
namespace {

class CartPersistenceServiceTest : public testing::TempDirTest {
protected:
    QString file() const { return path() + QStringLiteral("/shared_preferences.json"); }

    // The amounts fit together: 200.00 tendered less 60.25 applied gives the 139.75 change, and
    // 60.25 cash plus 40.00 card gives the 100.25 paid. The 27.50 debt stands outside the paid
    // amount. Keep these sums intact when changing a figure.
    static CartSnapshot karmaCart() {
        CartSnapshot cart;
        ProductEntity tea;
        tea.id = QStringLiteral("8690000000011");
        tea.name = QStringLiteral("Çay");
        tea.price = 42.5;
        // The second barcode has a quantity but no product entry, so after loading there are two
        // quantities and one product.
        cart.cartQuantities = {{tea.id, 3}, {QStringLiteral("8690000000028"), 1250}};
        cart.cartProducts = {{tea.id, tea}};
        CustomerEntity customer;
        customer.id = QStringLiteral("c1");
        customer.name = QStringLiteral("Ayşe Yılmaz");
        cart.selectedCustomer = customer;
        cart.paymentMethod = QStringLiteral("karma");
        cart.paidAmount = MoneyCents(10025);
        cart.discountAmount = MoneyCents(500);
        cart.karmaCashTendered = MoneyCents(20000);
        cart.karmaCashApplied = MoneyCents(6025);
        cart.karmaCard = MoneyCents(4000);
        cart.karmaDebt = MoneyCents(2750);
        cart.karmaChange = MoneyCents(13975);
        cart.fsmStatus = QStringLiteral("paymentPending");
        cart.idempotencyKey = QStringLiteral("sale-key-1");
        return cart;
    }
};

TEST_F(CartPersistenceServiceTest, CartSurvivesARestartWithEveryKey) {
    const CartSnapshot saved = karmaCart();
    {
        // The inner scope ends this object before the file is opened again, so the second one can
        // know only what reached the file.
        SharedPreferences preferences(file());
        CartPersistenceService(preferences).saveCart(saved);
    }
    SharedPreferences reopened(file());
    QStringList keys = reopened.keys();
    keys.sort();
    // Paid and discount amounts each have a second key in cents, while the mixed payment parts
    // have one key each. The list is compared whole, so an added or renamed key fails here.
    EXPECT_EQ(keys, (QStringList{"korvala_cart_customer", "korvala_cart_discount_amount",
                                 "korvala_cart_discount_amount_cents", "korvala_cart_fsm_status",
                                 "korvala_cart_idempotency_key", "korvala_cart_karma_card",
                                 "korvala_cart_karma_cash_applied", "korvala_cart_karma_cash_tendered",
                                 "korvala_cart_karma_change", "korvala_cart_karma_debt", "korvala_cart_paid_amount",
                                 "korvala_cart_paid_amount_cents", "korvala_cart_payment_method",
                                 "korvala_cart_products", "korvala_cart_quantities"}));
    const CartSnapshot loaded = CartPersistenceService(reopened).loadCart();
    EXPECT_EQ(loaded.cartQuantities, saved.cartQuantities);
    ASSERT_EQ(loaded.cartProducts.size(), 1u);
    EXPECT_EQ(loaded.cartProducts[0].second.name, "Çay");
    EXPECT_DOUBLE_EQ(loaded.cartProducts[0].second.price, 42.5);
    ASSERT_TRUE(loaded.selectedCustomer);
    EXPECT_EQ(loaded.selectedCustomer->name, "Ayşe Yılmaz");
    EXPECT_EQ(loaded.paymentMethod, "karma");
    EXPECT_EQ(loaded.paidAmount, MoneyCents(10025));
    // This part is stored only as 27.5 lira, so loading has to turn it back into exactly 2750
    // cents.
    EXPECT_EQ(loaded.karmaDebt, MoneyCents(2750));
    EXPECT_EQ(loaded.karmaChange, MoneyCents(13975));
    // Older readers of the file still find lira under the lira keys.
    EXPECT_EQ(reopened.getDouble(QStringLiteral("korvala_cart_karma_debt")), 27.5);
    EXPECT_EQ(reopened.getDouble(QStringLiteral("korvala_cart_paid_amount")), 100.25);
    EXPECT_EQ(loaded.fsmStatus, "paymentPending");
    EXPECT_EQ(loaded.idempotencyKey, "sale-key-1");

    // A newly opened object checks the file itself, not just the values held in memory by the one
    // that cleared it.
    CartPersistenceService(reopened).clearCart();
    EXPECT_TRUE(SharedPreferences(file()).keys().isEmpty());
}

TEST_F(CartPersistenceServiceTest, NothingStoredLoadsAnEmptyCashCart) {
    SharedPreferences preferences(file());
    const CartSnapshot loaded = CartPersistenceService(preferences).loadCart();
    EXPECT_TRUE(loaded.cartQuantities.empty());
    EXPECT_TRUE(loaded.cartProducts.empty());
    EXPECT_FALSE(loaded.selectedCustomer);
    // An absent payment method reads as cash and an absent status as idle, so a first start needs
    // no stored defaults.
    EXPECT_EQ(loaded.paymentMethod, "cash");
    EXPECT_EQ(loaded.paidAmount, MoneyCents::zero);
    EXPECT_EQ(loaded.fsmStatus, "idle");
    EXPECT_EQ(loaded.idempotencyKey, "");
}

TEST_F(CartPersistenceServiceTest, AnotherMethodDropsTheMixedPartsAndNoCustomerDropsItsKey) {
    SharedPreferences preferences(file());
    CartPersistenceService service(preferences);
    service.saveCart(karmaCart());
    // The mixed amounts are left in this snapshot on purpose: the payment method, not zero
    // amounts, must make the save drop their keys. Saving over the first cart shows that old keys
    // are removed, not merely left unwritten.
    CartSnapshot card = karmaCart();
    card.paymentMethod = QStringLiteral("card");
    card.selectedCustomer.reset();
    service.saveCart(card);
    EXPECT_FALSE(preferences.contains(QStringLiteral("korvala_cart_karma_card")));
    EXPECT_FALSE(preferences.contains(QStringLiteral("korvala_cart_customer")));
    const CartSnapshot loaded = service.loadCart();
    EXPECT_EQ(loaded.karmaCashTendered, MoneyCents::zero);
    EXPECT_FALSE(loaded.selectedCustomer);
}

TEST_F(CartPersistenceServiceTest, DamagedValuesFallBack) {
    SharedPreferences preferences(file());
    preferences.setString(QStringLiteral("korvala_cart_quantities"),
                          QStringLiteral(R"({"a":0,"b":-1,"c":2.7,"d":"3","e":"abc","f":null})"));
    preferences.setString(QStringLiteral("korvala_cart_products"),
                          QStringLiteral(R"({"x":5,"y":{"id":"y","name":"Kalem","price":3}})"));
    preferences.setString(QStringLiteral("korvala_cart_customer"), QStringLiteral("not json"));
    // With no cents key present the lira value is used, and 12.345 rounds to 1235 cents instead of
    // being cut to 1234.
    preferences.setDouble(QStringLiteral("korvala_cart_paid_amount"), 12.345);
    const CartSnapshot loaded = CartPersistenceService(preferences).loadCart();
    // Zero, negative, non-numeric and null quantities are dropped one by one without losing the
    // rest; 2.7 is cut to 2 and the text "3" is read as 3. Among the products, the bare number
    // under x is skipped and y survives.
    EXPECT_EQ(loaded.cartQuantities,
              (std::vector<std::pair<QString, std::int64_t>>{{QStringLiteral("c"), 2}, {QStringLiteral("d"), 3}}));
    ASSERT_EQ(loaded.cartProducts.size(), 1u);
    EXPECT_EQ(loaded.cartProducts[0].first, "y");
    EXPECT_FALSE(loaded.selectedCustomer);
    EXPECT_EQ(loaded.paidAmount, MoneyCents(1235));
}

}  // namespace
}  // namespace korvala
