/*
 * Pins down the rules of role permissions, cart arithmetic and split payments, mostly with tables
 * of inputs and expected results. The permission tests read the role table directly, then go
 * through an actor whose refusal arrives as an exception carrying text, permission and role. The
 * cart and payment tests work in integer kuruş, so every expectation is exact and rounding shows
 * up as a difference of one. The tests share no state; each builds its own values, and the table
 * loops open a trace scope so that a failure names its row.
 */
#include <gtest/gtest.h>

#include "core_next/domain/auth/actor_context.h"
#include "core_next/domain/auth/authorization_exception.h"
#include "core_next/domain/auth/rbac_policy.h"
#include "core_next/domain/models/core_checkout_cart.h"
#include "core_next/domain/services/mixed_payment_calculator.h"

namespace korvala {
namespace {

TEST(RbacPolicyTest, EachRoleHoldsExactlyItsPermissions) {
    // The rows of `table` are matched to this list by index alone. Inserting or reordering a
    // permission here means changing the same column in all six rows, or the expectations silently
    // move to another permission.
    const std::vector<AppPermission> all = {AppPermission::createSale,      AppPermission::applyDiscount,
                                            AppPermission::cancelSale,      AppPermission::refund,
                                            AppPermission::creditSale,      AppPermission::collectDebt,
                                            AppPermission::stockAdjustment, AppPermission::userAndDeviceSettings};
    // Columns in the order of `all`.
    const std::vector<std::pair<AppRole, std::vector<bool>>> table = {
        {AppRole::sysadmin, {1, 1, 1, 1, 1, 1, 1, 1}}, {AppRole::admin, {1, 1, 1, 1, 1, 1, 1, 1}},
        {AppRole::owner, {1, 1, 1, 1, 1, 1, 1, 1}},    {AppRole::manager, {1, 1, 1, 1, 1, 1, 1, 0}},
        {AppRole::cashier, {1, 0, 0, 0, 1, 1, 0, 0}},  {AppRole::staff, {1, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto& [role, row] : table) {
        for (size_t i = 0; i < all.size(); ++i) {
            SCOPED_TRACE((appRoleName(role) + QLatin1Char('/') + appPermissionName(all[i])).toStdString());
            EXPECT_EQ(RbacPolicy::hasPermission(role, all[i]), row[i]);
        }
    }
}

TEST(ActorContextTest, RefusalNamesActionPermissionAndRole) {
    // The second argument of requirePermission is the Turkish action label. It has no part in the
    // decision expected here and comes back word for word in the refusal message.
    const ActorContext cashier{QStringLiteral("u1"), AppRole::cashier, QStringLiteral("Ayşe")};
    EXPECT_NO_THROW(cashier.requirePermission(AppPermission::creditSale, QStringLiteral("Veresiye satış yapma")));
    try {
        cashier.requirePermission(AppPermission::applyDiscount, QStringLiteral("İskonto uygulama"));
        // FAIL() returns from the test body, so a permitted discount is reported here and does not
        // reach the catch block.
        FAIL() << "discount allowed for a cashier";
    } catch (const AuthorizationException& error) {
        EXPECT_EQ(error.message(),
                  QStringLiteral("Yetkisiz işlem: İskonto uygulama. Gerekli izin: applyDiscount, Kullanıcı rolü: cashier"));
        EXPECT_EQ(error.toString(), QStringLiteral("AuthorizationException: ") + error.message());
        EXPECT_EQ(error.permission(), AppPermission::applyDiscount);
        EXPECT_EQ(error.role(), AppRole::cashier);
    }
}

TEST(ActorContextTest, RoleWordsMapOneToOne) {
    for (const char* word : {"owner", "admin", "sysadmin", "manager", "cashier", "staff"}) {
        SCOPED_TRACE(word);
        const auto role = appRoleFromName(QString::fromLatin1(word));
        ASSERT_TRUE(role);
        EXPECT_EQ(appRoleName(*role), QString::fromLatin1(word));
    }
    // Matching is exact: a capital letter, an empty word or a Turkish role word gives an empty
    // optional instead of a default role.
    for (const char* word : {"patron", "Owner", "", "yonetici"}) {
        SCOPED_TRACE(word);
        EXPECT_FALSE(appRoleFromName(QString::fromLatin1(word)));
    }
}

// `quantity` counts grams when `weighed` is set and pieces otherwise; the unit price is then per
// kilogram or per piece. The line discount stays zero.
CoreCartItem cartLine(std::int64_t quantity, std::int64_t unitPrice, bool weighed) {
    return {core_next::ProductEntity{}, quantity, MoneyCents(unitPrice), MoneyCents::zero, weighed};
}

TEST(CoreCartTest, LineTotalsRoundGramsToWholeKurus) {
    struct Case {
        std::int64_t quantity, unitPrice;
        bool weighed;
        std::int64_t total;
    };
    // 1250 g at 1999 is 2498.75 and rounds to 2499. At a price of 1, 500 g is exactly half a kuruş
    // and rounds up, while 499 g gives 0. Negative quantities total zero, not a negative amount.
    for (const Case& c : {Case{1250, 1999, true, 2499}, Case{500, 1, true, 1}, Case{499, 1, true, 0},
                          Case{3, 1250, false, 3750}, Case{0, 1250, false, 0}, Case{-2, 1250, false, 0},
                          Case{-1500, 1000, true, 0}}) {
        SCOPED_TRACE(QStringLiteral("%1 × %2").arg(c.quantity).arg(c.unitPrice).toStdString());
        EXPECT_EQ(cartLine(c.quantity, c.unitPrice, c.weighed).lineTotal(), MoneyCents(c.total));
    }
}

TEST(CoreCartTest, DerivedAmountsFloorAtZeroAndLeaveDebtOutOfPaid) {
    CoreCheckoutCart cart;
    cart.items = {cartLine(2, 1000, false)};
    cart.paymentSplits = {{PaymentType::cash, MoneyCents(500), {}}, {PaymentType::onAccount, MoneyCents(1500), {}}};
    EXPECT_EQ(cart.paidTotal(), MoneyCents(500));
    EXPECT_EQ(cart.debtTotal(), MoneyCents(1500));
    // The two pieces come to 2000, so a discount of 3000 would leave -1000. Both the total and the
    // debt must stop at zero.
    const CoreCheckoutCart overDiscounted = cart.withGeneralDiscount(MoneyCents(3000));
    EXPECT_EQ(overDiscounted.total(), MoneyCents::zero);
    EXPECT_EQ(overDiscounted.debtTotal(), MoneyCents::zero);
}

TEST(MixedPaymentCalculatorTest, SplitsCashCardAndDebt) {
    // Kuruş throughout.
    struct Case {
        const char* name;
        std::int64_t card, cash, total, debt;
        std::int64_t applied, change, remaining;
        bool valid;
    };
    // In "change due" the cash needed is 10000 - 3000 - 2000 = 5000, so 6000 handed over leaves
    // 1000 change. A card amount above the total is invalid even though nothing remains, and a
    // zero total is invalid too. Negative input applies nothing and leaves the whole total
    // remaining.
    const std::vector<Case> cases = {
        {"change due", 3000, 6000, 10000, 2000, 5000, 1000, 0, true},
        {"short", 3000, 5000, 10000, 0, 5000, 0, 2000, false},
        {"card over total", 12000, 1000, 10000, 0, 0, 1000, 0, false},
        {"all on account", 0, 0, 10000, 10000, 0, 0, 0, true},
        {"odd kurus total", 5000, 5001, 9999, 0, 4999, 2, 0, true},
        {"one kurus short", 0, 1000, 1001, 0, 1000, 0, 1, false},
        {"zero total", 0, 0, 0, 0, 0, 0, 0, false},
        {"negative card", -1, 0, 10000, 0, 0, 0, 10000, false},
        {"negative cash", 0, -100, 10000, 0, 0, 0, 10000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MixedPaymentResult result = MixedPaymentCalculator::calculate(MoneyCents(c.card), MoneyCents(c.cash),
                                                                            MoneyCents(c.total), MoneyCents(c.debt));
        EXPECT_EQ(result.cashApplied, MoneyCents(c.applied));
        EXPECT_EQ(result.change, MoneyCents(c.change));
        EXPECT_EQ(result.remaining, MoneyCents(c.remaining));
        EXPECT_EQ(result.isValid, c.valid);
        // Invalid rows need not add up: "short" allocates less than its total.
        if (c.valid) {
            EXPECT_EQ(result.allocatedTotal(), MoneyCents(c.total));
        }
    }
    const MixedPaymentResult first =
        MixedPaymentCalculator::calculate(MoneyCents(3000), MoneyCents(6000), MoneyCents(10000), MoneyCents(2000));
    // Paid is card 3000 plus applied cash 5000. The 1000 change is not counted, and the debt of
    // 2000 enters only the allocated total.
    EXPECT_EQ(first.paidAmount(), MoneyCents(8000));
    EXPECT_EQ(first.allocatedTotal(), MoneyCents(10000));
}

}  // namespace
}  // namespace korvala
