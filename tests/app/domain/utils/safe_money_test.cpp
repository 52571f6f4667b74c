/*
 * Pins down the money arithmetic: lira amounts held as doubles are rounded to whole kuruş,
 * compared within margins, charged per line and split into instalments. Results are checked with
 * exact equality, not a tolerance, so a value that is off in its last bit fails. MathEngine
 * follows, with its own rounding and its totals over carts and stored JSON items. The tests share
 * no state and need no order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "domain/repositories/product_entity.h"
#include "domain/utils/math_engine.h"
#include "domain/utils/safe_money.h"
#include "platform/errors.h"

namespace korvala {
namespace {

// The double product × 100 is what gets rounded: 0.125 × 100 is exactly 12.5 and gives 13, while
// 0.145 × 100 comes out just under 14.5 and gives 14. NaN and infinity have no kuruş value and
// yield 0.
TEST(SafeMoneyTest, ToCentsRoundsTheDoubleProductHalfAwayFromZero) {
    const struct {
        double lira;
        std::int64_t cents;
    } cases[] = {
        {1.005, 100}, {0.145, 14}, {0.125, 13}, {-0.125, -13}, {2.675, 268}, {10.005, 1001},
        {0.0, 0},     {1250.5, 125050},
        {std::numeric_limits<double>::quiet_NaN(), 0}, {std::numeric_limits<double>::infinity(), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lira);
        EXPECT_EQ(SafeMoney::toCents(c.lira), c.cents);
    }
}

TEST(SafeMoneyTest, Round2GoesThroughKurusAndLeavesWhatCannotBeKurus) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double infinity = std::numeric_limits<double>::infinity();
    const struct {
        double value;
        double rounded;
    } cases[] = {
        // The product × 100 as the double holds it decides, as it does for toCents: 1.005 × 100
        // falls just below the half, 2.675 × 100 lands on it (the stored 2.675 itself lies below).
        {0.125, 0.13}, {-0.125, -0.13}, {1.005, 1.00}, {2.675, 2.68}, {-2.675, -2.68}, {0.1 + 0.2, 0.3}, {-0.004, 0.0},
        {19.999, 20.0}, {0.0, 0.0},
        {infinity, infinity}, {-infinity, -infinity}, {1e21, 1e21}, {-1e21, -1e21},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(SafeMoney::round2(c.value), c.rounded);
    }
    // NaN never equals itself, so it cannot be a row of the table compared with EXPECT_EQ.
    EXPECT_TRUE(std::isnan(SafeMoney::round2(nan)));
    // Just inside the clamp still rounds; just past it is left alone.
    EXPECT_EQ(SafeMoney::round2(8.9e16 + 0.25), SafeMoney::fromCents(SafeMoney::toCents(8.9e16 + 0.25)));
    EXPECT_EQ(SafeMoney::round2(9.1e16), 9.1e16);
}

TEST(SafeMoneyTest, ComparisonsAndSumsWorkInWholeKurus) {
    EXPECT_TRUE(SafeMoney::isZero(0.004));
    EXPECT_FALSE(SafeMoney::isZero(0.005));
    // 19.995 × 100 reaches 1999.5 and rounds to 2000 kuruş, while 9.995 × 100 in the next check
    // falls just below 999.5 and stays at 999.
    EXPECT_TRUE(SafeMoney::isGreaterOrEqual(19.995, 20));
    EXPECT_FALSE(SafeMoney::isGreaterOrEqual(9.995, 10));
    EXPECT_TRUE(SafeMoney::isGreaterOrEqual(10.004, 10));
    EXPECT_EQ(SafeMoney::add(0.1, 0.2), 0.3);
    EXPECT_EQ(SafeMoney::subtract(0.3, 0.1), 0.2);
    EXPECT_TRUE(SafeMoney::isPositive(0.005));
    EXPECT_FALSE(SafeMoney::isPositive(-0.01));
}

TEST(SafeMoneyTest, CompareHoldsEachRuleToItsMarginInKurus) {
    using Margin = SafeMoney::Margin;
    const struct {
        const char* name;
        double a;
        double b;
        Margin margin;
        int expected;
    } cases[] = {
        {"paid to the kuruş is settled", 99.991, 100, Margin::settled, 0},
        {"a refund one kuruş short reaches the total", 99.99, 100, Margin::overpayment, 0},
        {"a kuruş short is open", 99.99, 100, Margin::settled, -1},
        {"half a kuruş paid is nothing", 0.005, 0, Margin::settled, 0},
        {"one kuruş paid is something", 0.01, 0, Margin::settled, 1},
        {"a debt of one kuruş is open", -0.01, 0, Margin::settled, -1},
        {"cash paid within a tenth of a kuruş", 99.9995, 100, Margin::paidInFull, 0},
        {"cash short by a fifth of a kuruş", 99.998, 100, Margin::paidInFull, -1},
        {"one kuruş over what is owed is let through", 50.01, 50, Margin::overpayment, 0},
        {"two kuruş over is refused", 50.02, 50, Margin::overpayment, 1},
        {"two kuruş under is below", 49.98, 50, Margin::overpayment, -1},
        {"large amounts keep the margin", 1e9 + 0.02, 1e9, Margin::overpayment, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SafeMoney::compare(c.a, c.b, c.margin), c.expected);
        // Swapping the amounts must flip the sign, so no margin favours one side.
        EXPECT_EQ(SafeMoney::compare(c.b, c.a, c.margin), -c.expected);
    }
}

// A line charges its price times its quantity to the kuruş, halves away from zero, whether the
// line comes as grams of a kuruş price or as lira and kilograms.
TEST(SafeMoneyTest, ALineChargesWholeKurusWithHalvesAwayFromZero) {
    struct Case {
        const char* name;
        double quantity;
        double unitPrice;
        std::int64_t cents;
    };
    const Case cases[] = {
        {"a half kuruş goes up", 0.375, 12.34, 463},       {"below a half goes down", 0.333, 12.50, 416},
        {"above a half goes up", 0.333, 9.99, 333},        {"pieces are exact", 3, 87.40, 26220},
        {"a return's half goes down", -0.375, 12.34, -463}, {"nothing is nothing", 0.5, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SafeMoney::lineCents(c.quantity, c.unitPrice), c.cents);
        // The integer overload takes kuruş and thousandths: 12.34 and 0.375 become 1234 and 375,
        // and 1234 × 375 / 1000 = 462.75 is charged as 463.
        EXPECT_EQ(SafeMoney::lineCents(SafeMoney::toCents(c.unitPrice), std::llround(c.quantity * 1000)), c.cents);
    }
    // A tenth of the largest std::int64_t times 1000 cannot fit, and the integer overload reports
    // that with nullopt instead of a wrapped amount.
    const std::int64_t huge = std::numeric_limits<std::int64_t>::max() / 10;
    EXPECT_EQ(SafeMoney::lineCents(huge, 1000), std::nullopt);
    EXPECT_EQ(SafeMoney::lineCents(std::numeric_limits<double>::quiet_NaN(), 12.34), 0);
}

// Every instalment but the last is the share cut down to whole lira, or to whole kuruş when the
// share is under one lira; the last takes the rest. 100.50 over 4 gives 25 three times and then
// 25.50. A negative total gives zeros, a count of 0 an empty list.
TEST(SafeMoneyTest, SplitInstallmentsAddsUpExactly) {
    const struct {
        double total;
        int count;
        std::vector<double> expected;
    } cases[] = {
        {1000, 3, {333, 333, 334}},
        {100.50, 4, {25, 25, 25, 25.50}},
        {250, 12, {20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 30}},
        {1199.99, 12, {99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 110.99}},
        {1, 3, {0.33, 0.33, 0.34}},
        {0.02, 3, {0, 0, 0.02}},
        {-50, 2, {0, 0}},
        {5, 0, {}},
        {99.99, 1, {99.99}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.total << " / " << c.count);
        const std::vector<double> parts = SafeMoney::splitInstallments(c.total, c.count);
        EXPECT_EQ(parts, c.expected);
        // The parts of a negative total are zeros and do not add up to it, so the sum is checked
        // for positive input alone.
        if (c.total > 0 && c.count > 0) {
            std::int64_t sum = 0;
            for (double part : parts) sum += SafeMoney::toCents(part);
            EXPECT_EQ(sum, SafeMoney::toCents(c.total));
        }
    }
}

// 0.285 × 100 falls just under 28.5 and gives 0.28. Unlike round2, which hands NaN and infinity
// back, roundTL throws on them.
TEST(MathEngineTest, RoundTlKeepsTheDoubleEffectsAndRefusesNonNumbers) {
    EXPECT_EQ(MathEngine::roundTL(0.285), 0.28);
    EXPECT_EQ(MathEngine::roundTL(-0.125), -0.13);
    EXPECT_EQ(MathEngine::roundTL(12.344), 12.34);
    EXPECT_THROW(MathEngine::roundTL(std::numeric_limits<double>::quiet_NaN()), ArgumentError);
    EXPECT_THROW(MathEngine::roundTL(std::numeric_limits<double>::infinity()), ArgumentError);
}

TEST(MathEngineTest, TotalsOfCartsAndStoredItems) {
    ProductEntity tea;
    tea.id = QStringLiteral("1");
    tea.price = 12.5;
    ProductEntity sugar;
    sugar.id = QStringLiteral("2");
    sugar.price = 0.333;
    EXPECT_EQ(MathEngine::calculateCartTotal({}), 0.0);
    EXPECT_EQ(MathEngine::calculateCartTotal({{tea, 2}, {sugar, 3}}), 26.0);

    // unit_price is taken before price, a null unit_price gives way to unitPrice, and an item
    // without a quantity adds nothing: 20 + 6 + 3.333 + 0 rounds to 29.33.
    const std::vector<Json> items = {
        {{"quantity", 2}, {"unit_price", 10.0}, {"price", 99}},
        {{"quantity", 1.5}, {"unit_price", nullptr}, {"unitPrice", 4}},
        {{"quantity", 3}, {"price", 1.111}},
        {{"unit_price", 50}},
    };
    EXPECT_EQ(MathEngine::calculateMappedItemsTotal(items), 29.33);
    EXPECT_THROW(MathEngine::calculateMappedItemsTotal({{{"quantity", "2"}, {"price", 1}}}), ArgumentError);
}

}  // namespace
}  // namespace korvala
