/*
 * Checks the hazelnut arithmetic: weights, prices, receipt deductions, offsetting advances against
 * a delivery, the warehouse average and the text of an editable weight. The calculator is called
 * through static functions on plain values, so no database or clock takes part. Apart from the
 * flags test, the tests loop over local tables that hold the inputs beside the expected result,
 * and a failure prints the inputs or the case's label. Both simulation tests build their input
 * with advanceOf and hand it over in the order in which the advances are to be paid off.
 */
#include <gtest/gtest.h>

#include <limits>

#include "domain/services/hazelnut_calculator.h"

namespace korvala::testing {
namespace {

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The price and the discount default to zero, so a case spells out only what its advance type
// uses. The default id "a" is the one the expected allocations look for when there is a single
// advance.
HazelnutAdvanceSummary advanceOf(HazelnutAdvanceType type, double remaining, double fixedPrice = 0.0,
                                 double discount = 0.0, const QString& id = QStringLiteral("a")) {
    HazelnutAdvanceSummary a;
    a.id = id;
    a.type = type;
    a.remainingAmount = remaining;
    a.fixedPricePerKg = fixedPrice;
    a.discountPerKg = discount;
    return a;
}

TEST(HazelnutCalculatorTest, WeightsPricesAndAmounts) {
    struct Net {
        double gross, tare, expected;
    };
    // A negative tare counts as zero, so 100 with -5 stays 100 and does not become 105, and a tare
    // above the gross gives 0. Values that are not finite count as zero too. Results have two
    // decimals: 0.125 is exact in binary and rounds up to 0.13, while 1.005 is stored just below
    // the half and gives 1.0.
    for (const Net& c : std::vector<Net>{{1000, 24.5, 975.5}, {10, 12, 0}, {0, -3, 0}, {100, -5, 100},
                                         {1.005, 0, 1.0}, {0.125, 0, 0.13}, {kNan, 0, 0}, {kInf, 0, 0}, {100, kNan, 100}}) {
        EXPECT_DOUBLE_EQ(HazelnutCalculator::calculateNetKg(c.gross, c.tare), c.expected) << c.gross << " " << c.tare;
    }
    struct Unit {
        double base, rendiment, expected;
    };
    // The base price is meant for a rendiment of 50 and scales with it: 200 * 52.5 / 50 = 210. A
    // zero, negative or non-finite input in these rows makes the price 0.
    for (const Unit& c : std::vector<Unit>{{200, 50, 200}, {200, 52.5, 210}, {0, 50, 0}, {200, 0, 0},
                                           {kNan, 50, 0}, {200, kInf, 0}, {-200, 50, 0}}) {
        EXPECT_DOUBLE_EQ(HazelnutCalculator::calculateEffectiveUnitPrice(c.base, c.rendiment), c.expected)
            << c.base << " " << c.rendiment;
    }
    struct Total {
        double kg, price, expected;
    };
    // The product is rounded to two decimals with the half going up: 0.5 * 0.25 = 0.125 becomes
    // 0.13.
    for (const Total& c : std::vector<Total>{{0.5, 0.25, 0.13}, {975.5, 210, 204855}, {0, 10, 0}, {10, kNan, 0},
                                             {kInf, 10, 0}}) {
        EXPECT_DOUBLE_EQ(HazelnutCalculator::calculateTotalAmount(c.kg, c.price), c.expected) << c.kg << " " << c.price;
    }
}

TEST(HazelnutCalculatorTest, ProducerReceiptDeductionsClampTheirRates) {
    struct Case {
        double gross, stopaj, borsa;
        MustahsilCalculation expected;
    };
    // The expected values run gross, first rate, its amount, second rate, its amount, net. On
    // 10000 the rates 2 and 0.2 percent take 200 and 20 and leave 9780. The first rate is held
    // within 0 to 50 and the second is capped at 20, so 60 is charged as 50 and 25 as 20. A
    // negative or NaN gross becomes 0 while the rates are still reported.
    for (const Case& c : std::vector<Case>{
             {10000, 2, 0.2, {10000, 2, 200, 0.2, 20, 9780}},
             {10000, 60, 0, {10000, 50, 5000, 0, 0, 5000}},
             {10000, -1, 25, {10000, 0, 0, 20, 2000, 8000}},
             {-5, 2, 0.2, {0, 2, 0, 0.2, 0, 0}},
             {100, 50, 20, {100, 50, 50, 20, 20, 30}},
             {1.005, 0, 0, {1.0, 0, 0, 0, 0, 1.0}},
             {kNan, 2, 0.2, {0, 2, 0, 0.2, 0, 0}},
         }) {
        EXPECT_EQ(HazelnutCalculator::calculateMustahsilDeductions(c.gross, c.stopaj, c.borsa), c.expected)
            << c.gross << " " << c.stopaj << " " << c.borsa;
    }
}

TEST(HazelnutCalculatorTest, OffsetSimulationTakesAdvancesInOrder) {
    using T = HazelnutAdvanceType;
    // price50 is the price at a rendiment of 50, before any discount; unit is what a kilo really
    // pays off, after rendiment and discount.
    struct Expected {
        QString id;
        double kg, amount, price50, unit;
    };
    struct Case {
        const char* label;
        std::vector<HazelnutAdvanceSummary> advances;
        // Without a market price only fixed-price advances can be offset; the others are passed
        // over and the delivery stays whole for them.
        std::optional<double> market;
        double netKg, rendiment;
        std::vector<Expected> allocations;
        // For a delivery that is not negative, totalKg and left add up to netKg; a negative one
        // leaves 0.
        double totalKg, totalAmount, left;
    };
    // An advance takes its remaining amount divided by the unit price in kilos: 30000 at 100 takes
    // 300 of 1000 kg and leaves 700. In the row with the skipped advance the fixed price 50 at
    // rendiment 52.5 is 52.5 a kilo, so 1000 takes 19.05 kg of 30 and leaves 10.95. When the
    // delivery runs out, the amount is the kilos times the price, not the whole debt.
    const std::vector<Case> cases{
        {"one free advance paid in full", {advanceOf(T::freeTl, 30000)}, 100.0, 1000, 50, {{"a", 300, 30000, 100, 100}},
         300, 30000, 700},
        {"delivery runs out", {advanceOf(T::freeTl, 150000)}, 100.0, 1000, 50, {{"a", 1000, 100000, 100, 100}}, 1000,
         100000, 0},
        {"fixed price needs no market", {advanceOf(T::fixedKg, 8000, 80)}, std::nullopt, 1000, 50,
         {{"a", 100, 8000, 80, 80}}, 100, 8000, 900},
        {"free advance without market skipped", {advanceOf(T::freeTl, 5000)}, std::nullopt, 1000, 50, {}, 0, 0, 1000},
        {"discount at or above the unit price skipped", {advanceOf(T::discounted, 5000, 0, 120)}, 100.0, 1000, 50, {}, 0,
         0, 1000},
        {"discount off the unit price", {advanceOf(T::discounted, 4500, 0, 10)}, 100.0, 1000, 50,
         {{"a", 50, 4500, 100, 90}}, 50, 4500, 950},
        {"second only after the first is paid off",
         {advanceOf(T::freeTl, 60000, 0, 0, "a1"), advanceOf(T::freeTl, 60000, 0, 0, "a2")}, 100.0, 1000, 50,
         {{"a1", 600, 60000, 100, 100}, {"a2", 400, 40000, 100, 100}}, 1000, 100000, 0},
        {"skipped advance does not stop the next",
         {advanceOf(T::freeTl, 0.005, 0, 0, "tiny"), advanceOf(T::fixedKg, 1000, 50, 0, "f")}, 100.0, 30, 52.5,
         {{"f", 19.05, 1000, 50, 52.5}}, 19.05, 1000, 10.95},
        // 1000.00009 kg needed is within 0.0001 of the delivery: the whole rest is offset.
        {"need within the tolerance pays off", {advanceOf(T::freeTl, 100000.009)}, 100.0, 1000, 50,
         {{"a", 1000, 100000.01, 100, 100}}, 1000, 100000.01, 0},
        {"need past the tolerance runs out", {advanceOf(T::freeTl, 100009)}, 100.0, 1000, 50,
         {{"a", 1000, 100000, 100, 100}}, 1000, 100000, 0},
        {"tiny delivery", {advanceOf(T::freeTl, 100)}, 100.0, 0.001, 50, {}, 0, 0, 0.001},
        {"no advances", {}, 100.0, 500, 50, {}, 0, 0, 500},
        {"negative delivery", {advanceOf(T::freeTl, 100)}, 100.0, -4, 50, {}, 0, 0, 0},
        {"rendiment not positive", {advanceOf(T::freeTl, 100)}, 100.0, 100, kNan, {}, 0, 0, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const AdvanceSettlementSimulation s =
            HazelnutCalculator::simulateAdvanceSettlement(c.advances, c.market, c.netKg, c.rendiment);
        // This has to stop the test on a mismatch, because the loop below indexes the result by
        // the expected count.
        ASSERT_EQ(s.allocations.size(), c.allocations.size());
        for (std::size_t i = 0; i < c.allocations.size(); ++i) {
            EXPECT_EQ(s.allocations[i].advance.id, c.allocations[i].id);
            EXPECT_DOUBLE_EQ(s.allocations[i].kg, c.allocations[i].kg);
            EXPECT_DOUBLE_EQ(s.allocations[i].amount, c.allocations[i].amount);
            EXPECT_DOUBLE_EQ(s.allocations[i].pricePerKg50, c.allocations[i].price50);
            EXPECT_DOUBLE_EQ(s.allocations[i].unitPrice, c.allocations[i].unit);
        }
        EXPECT_DOUBLE_EQ(s.totalOffsetKg, c.totalKg);
        EXPECT_DOUBLE_EQ(s.totalOffsetAmount, c.totalAmount);
        EXPECT_DOUBLE_EQ(s.netKgForEscrow, c.left);
    }
}

TEST(HazelnutCalculatorTest, OffsetSimulationFlagsCountEveryAdvance) {
    using T = HazelnutAdvanceType;
    // The delivery is used up by the first advance; the others still set the flags.
    const std::vector<HazelnutAdvanceSummary> advances{advanceOf(T::fixedKg, 1e9, 80), advanceOf(T::discounted, 10, 0, 7),
                                                       advanceOf(T::discounted, 10, 0, 12)};
    // Ten kilos at 80 pay off only 800 of the first advance, so nothing is left for the discounted
    // ones. The largest discount is still 12, taken over the whole list.
    const AdvanceSettlementSimulation s = HazelnutCalculator::simulateAdvanceSettlement(advances, 100.0, 10, 50);
    EXPECT_EQ(s.allocations.size(), 1u);
    EXPECT_TRUE(s.hasMarketPricedAdvances);
    EXPECT_DOUBLE_EQ(s.maxDiscountPerKg, 12.0);
    // Even with no delivery and no market price, a list of fixed-price advances alone must not ask
    // for one.
    const AdvanceSettlementSimulation fixedOnly =
        HazelnutCalculator::simulateAdvanceSettlement({advanceOf(T::fixedKg, 100, 80)}, std::nullopt, 0, 50);
    EXPECT_FALSE(fixedOnly.hasMarketPricedAdvances);
    EXPECT_DOUBLE_EQ(fixedOnly.maxDiscountPerKg, 0.0);
}

TEST(HazelnutCalculatorTest, FixedAdvancesAndTheWarehouseAverage) {
    struct Kg {
        double amount, price, expected;
    };
    // 1000 / 30 is rounded to 33.33, and a price of 0 answers 0 where a division would have no
    // finite result.
    for (const Kg& c : std::vector<Kg>{{1000, 40, 25}, {1000, 30, 33.33}, {0, 40, 0}, {1000, 0, 0}, {kInf, 40, 0}}) {
        EXPECT_DOUBLE_EQ(HazelnutCalculator::calculateFixedAdvanceKg(c.amount, c.price), c.expected);
    }
    struct Profit {
        double kg, fixed, market, expected;
    };
    // The result is kilos times market less fixed price, so (64 - 80) * 100 is a loss of -1600. A
    // market price of 0 counts as unknown and gives 0, not a loss of 8000.
    for (const Profit& c : std::vector<Profit>{{100, 80, 96, 1600}, {100, 80, 64, -1600}, {100, 80, 0, 0},
                                               {0, 80, 96, 0}, {100, kNan, 96, 0}}) {
        EXPECT_DOUBLE_EQ(HazelnutCalculator::calculateFixedAdvanceProfitScenario(c.kg, c.fixed, c.market), c.expected);
    }
    struct Average {
        double average, stock, added, addedRendiment, expected;
    };
    // The mean is weighted by kilos: (50 * 3 + 51 * 1) / 4 = 50.25. When nothing valid is added,
    // the old average comes back unrounded, as 51.234 shows; with no stock the added rendiment
    // alone counts.
    for (const Average& c : std::vector<Average>{{50, 1000, 1000, 54, 52},
                                                 {51.234, 1000, 0, 60, 51.234},
                                                 {51.234, 1000, kNan, 60, 51.234},
                                                 // 52.345 is stored just below the half
                                                 {50, 0, 300, 52.345, 52.34},
                                                 {50, 3, 1, 51, 50.25},
                                                 {50, 2, 1, 51, 50.33}}) {
        EXPECT_DOUBLE_EQ(
            HazelnutCalculator::calculateWeightedAverageRendiment(c.average, c.stock, c.added, c.addedRendiment),
            c.expected);
    }
}

TEST(HazelnutCalculatorTest, EditableKgText) {
    struct Case {
        double kg;
        const char* expected;
    };
    // The text uses a decimal comma, drops trailing zeros and has no thousands separator. -0.001
    // rounds to zero and must lose its minus sign as well.
    for (const Case& c : std::vector<Case>{{12.5, "12,5"}, {12, "12"}, {0.256, "0,26"}, {1234.5, "1234,5"},
                                           {100, "100"}, {-3.5, "-3,5"}, {0.125, "0,13"}, {-0.001, "0"}, {0, "0"}}) {
        EXPECT_EQ(HazelnutCalculator::formatEditableKg(c.kg), QString::fromLatin1(c.expected)) << c.kg;
    }
}

}  // namespace
}  // namespace korvala::testing
