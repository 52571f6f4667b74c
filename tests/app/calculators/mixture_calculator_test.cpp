/*
 * Checks the mixture calculator with fixed recipes: grams from a batch or from one weighed
 * ingredient, costs, packs, ratio normalisation and the text summary for sharing. Small builders
 * make the input rows, one call into the static service gives a result, and the expectations read
 * its fields. Tests with many variants loop over a local table and name the failing case through
 * SCOPED_TRACE. No state is kept between tests, so they can run in any order. Prices are in kuruş
 * per kilogram and weights in grams.
 */
#include <gtest/gtest.h>

#include <limits>

#include "domain/services/mixture_calculator_service.h"

namespace korvala {
namespace {

// Decodes both texts as UTF-8, since the names hold Turkish letters. Leaving out the price gives
// an empty optional, which is how a row without a price is expressed here.
MixtureIngredientInput row(const char* id, const char* name, double ratio, std::optional<MoneyCents> price = {}) {
    return MixtureIngredientInput{QString::fromUtf8(id), QString::fromUtf8(name), ratio, price};
}

// The ratios add up to exactly 100, so a batch of 10000 g splits into 8500 g and 1500 g. Most cost
// and pack figures below are built on these two weights.
std::vector<MixtureIngredientInput> pasteRows(std::optional<MoneyCents> nutPrice = {},
                                              std::optional<MoneyCents> sugarPrice = {}) {
    return {row("ing_1", "Fındık", 85, nutPrice), row("ing_2", "Şeker", 15, sugarPrice)};
}

// Passes no reference id and a reference weight of 0, so the grams in the result can come only
// from the batch weight.
MixtureCalculationResult byBatch(const std::vector<MixtureIngredientInput>& rows, double batch,
                                 std::optional<double> pack = {}) {
    return MixtureCalculatorService::calculate(rows, MixtureCalculationMode::byBatchWeight, pack, std::nullopt, 0, batch);
}

// Keeps the row order. Callers compare the vectors with EXPECT_EQ, which means exact doubles
// without a tolerance, so expected grams must be values the calculation hits exactly.
std::vector<double> gramsOf(const MixtureCalculationResult& result) {
    std::vector<double> grams;
    for (const MixtureIngredientResult& item : result.items) grams.push_back(item.grams);
    return grams;
}

// The second call works backwards: 8500 g at 85 % is 100 g per percent, so the whole batch is
// 10000 g. Its batch argument of 123 is a decoy that must not influence the result in this mode.
TEST(MixtureCalculatorTest, BothModesGiveTheSameGrams) {
    const MixtureCalculationResult batch = byBatch(pasteRows(), 10000);
    const MixtureCalculationResult reference = MixtureCalculatorService::calculate(
        pasteRows(), MixtureCalculationMode::byIngredientWeight, std::nullopt, QStringLiteral("ing_1"), 8500, 123);
    // Iterates over pointers so that the two results are not copied into the initializer list.
    for (const MixtureCalculationResult* r : {&batch, &reference}) {
        EXPECT_EQ(gramsOf(*r), (std::vector<double>{8500, 1500}));
        EXPECT_DOUBLE_EQ(r->totalGrams, 10000);
        EXPECT_DOUBLE_EQ(r->totalKg, 10);
        EXPECT_DOUBLE_EQ(r->items[0].sharePercent, 85);
        EXPECT_DOUBLE_EQ(r->items[1].sharePercent, 15);
        EXPECT_DOUBLE_EQ(r->items[0].kg, 8.5);
        EXPECT_TRUE(r->isBalanced);
        EXPECT_FALSE(r->hasCost);
        EXPECT_EQ(r->items[0].cost, std::nullopt);
    }
}

// The reference row sets the grams per percent: 600 g at ratio 60 gives 10 g, so the row at 40
// gets 400 g. With a missing or unknown id the first row above 0 takes over, here "b", and 400 g
// at 40 gives the same scale. A known id at ratio 0 does not fall back to another row; it yields
// zeros.
TEST(MixtureCalculatorTest, ReferenceRowChoice) {
    const std::vector<MixtureIngredientInput> rows{row("a", "Kakao", 0), row("b", "Fındık", 40), row("c", "Şeker", 60)};
    const struct {
        const char* name;
        std::vector<MixtureIngredientInput> rows;
        std::optional<QString> id;
        double weight;
        std::vector<double> grams;
    } cases[] = {
        {"named row", rows, QStringLiteral("c"), 600, {0, 400, 600}},
        {"unknown id: first positive row", rows, QStringLiteral("zz"), 400, {0, 400, 600}},
        {"no id: first positive row", rows, std::nullopt, 400, {0, 400, 600}},
        {"named row at ratio 0", rows, QStringLiteral("a"), 400, {0, 0, 0}},
        {"no weight on hand", rows, QStringLiteral("b"), 0, {0, 0, 0}},
        {"negative weight", rows, QStringLiteral("b"), -400, {0, 0, 0}},
        {"no positive row", {row("a", "x", 0), row("b", "y", -3)}, std::nullopt, 400, {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Passes a pack of 300 g and a batch of 10000 g on purpose. If the batch weight leaked
        // into this mode, the zero cases would report 33 packs and 100 g left instead of nothing.
        const MixtureCalculationResult r = MixtureCalculatorService::calculate(
            c.rows, MixtureCalculationMode::byIngredientWeight, 300, c.id, c.weight, 10000);
        EXPECT_EQ(gramsOf(r), c.grams);
        if (r.totalGrams == 0) {
            EXPECT_EQ(r.packCount, 0);
            EXPECT_EQ(r.leftoverGrams, 0);
        }
    }
}

// Traces one priced recipe: 8.5 kg at 25000 is 212500 and 1.5 kg at 4000 is 6000, together 218500.
// Over 10 kg that is 21850 per kilogram, and 0.3 kg of it costs 6555 per pack. 33 full packs take
// 9900 g, which leaves 100 g.
TEST(MixtureCalculatorTest, PricesPacksAndLeftovers) {
    const MixtureCalculationResult r = byBatch(pasteRows(MoneyCents(25000), MoneyCents(4000)), 10000, 300);
    EXPECT_TRUE(r.hasCost);
    EXPECT_EQ(r.items[0].cost, MoneyCents(212500));
    EXPECT_EQ(r.items[1].cost, MoneyCents(6000));
    EXPECT_EQ(r.totalCost, MoneyCents(218500));
    EXPECT_EQ(r.costPerKg, MoneyCents(21850));
    EXPECT_EQ(r.packSizeGrams, 300);
    EXPECT_EQ(r.packCount, 33);
    EXPECT_DOUBLE_EQ(r.leftoverGrams, 100);
    EXPECT_EQ(r.costPerPack, MoneyCents(6555));

    // The pack is rounded to two decimals before it is judged, so 0.001 becomes 0 and counts as no
    // pack, just like zero, negative and NaN sizes. A usable pack keeps its size in the result
    // even when not one can be filled: 200 g in 300 g packs gives 0 packs and 200 g left.
    const struct {
        const char* name;
        double batch;
        std::optional<double> pack;
        std::optional<double> packSize;
        int count;
        double leftover;
    } cases[] = {
        {"exact multiple", 9900, 300, 300, 33, 0},
        {"no pack", 10000, std::nullopt, std::nullopt, 0, 0},
        {"zero pack", 10000, 0, std::nullopt, 0, 0},
        {"negative pack", 10000, -300, std::nullopt, 0, 0},
        {"NaN pack", 10000, std::numeric_limits<double>::quiet_NaN(), std::nullopt, 0, 0},
        {"pack below a hundredth", 10000, 0.001, std::nullopt, 0, 0},
        {"pack larger than the batch", 200, 300, 300, 0, 200},
        {"empty batch", 0, 300, 300, 0, 0},
        {"pack rounded to two decimals", 1000, 333.333, 333.33, 3, 0.01},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const MixtureCalculationResult packed = byBatch(pasteRows(), c.batch, c.pack);
        EXPECT_EQ(packed.packSizeGrams, c.packSize);
        EXPECT_EQ(packed.packCount, c.count);
        // In the 333.333 case three packs of 333.33 g take 999.99 g. The bare subtraction from
        // 1000 carries a floating-point error larger than this comparison accepts, so the leftover
        // has to be rounded to match 0.01.
        EXPECT_DOUBLE_EQ(packed.leftoverGrams, c.leftover);
        EXPECT_EQ(packed.costPerPack, std::nullopt);  // no price, no pack cost
    }
}

// As soon as one row has a price, the unpriced ones get a cost of zero rather than an empty one.
// The cost is still spread over the full 10 kg: 212500 / 10 = 21250 per kilogram, and 6375 for 300
// g.
TEST(MixtureCalculatorTest, UnpricedRowsCountWithTheirWeightOnly) {
    const MixtureCalculationResult some = byBatch(pasteRows(MoneyCents(25000), std::nullopt), 10000, 300);
    EXPECT_TRUE(some.hasCost);
    EXPECT_EQ(some.items[1].cost, MoneyCents::zero);
    EXPECT_EQ(some.totalCost, MoneyCents(212500));
    EXPECT_EQ(some.costPerKg, MoneyCents(21250));  // the sugar's weight lowers it
    EXPECT_EQ(some.costPerPack, MoneyCents(6375));

    // A price below one kuruş is no price.
    const MixtureCalculationResult none = byBatch(pasteRows(MoneyCents(0), MoneyCents(-5)), 10000, 300);
    EXPECT_FALSE(none.hasCost);
    EXPECT_EQ(none.items[0].cost, std::nullopt);
    EXPECT_EQ(none.totalCost, MoneyCents::zero);
    EXPECT_EQ(none.costPerKg, MoneyCents::zero);
    EXPECT_EQ(none.costPerPack, std::nullopt);

    // There is a price but no weight, so the cost per kilogram must come out as zero without a
    // division by 0 kg. hasCost follows the price and not the amount, and the pack cost is
    // therefore zero instead of empty.
    const MixtureCalculationResult weightless = byBatch(pasteRows(MoneyCents(25000)), 0, 300);
    EXPECT_TRUE(weightless.hasCost);
    EXPECT_EQ(weightless.costPerKg, MoneyCents::zero);
    EXPECT_EQ(weightless.costPerPack, MoneyCents::zero);
}

// 1e12 g is 1e9 kg, and 85 % of it at about 4.6e18 kuruş per kilogram goes far beyond a 64-bit
// integer. The sugar alone would fit, at 1.5e8 kg times 4000 = 6e11, but its cost is dropped as
// well: one overflowing row removes the costs of the entire result instead of leaving a partial
// total.
TEST(MixtureCalculatorTest, CostsPastTheKurusRangeAreLeftOutInsteadOfThrowing) {
    MixtureCalculationResult r;
    ASSERT_NO_THROW(r = byBatch(pasteRows(MoneyCents(std::numeric_limits<std::int64_t>::max() / 2), MoneyCents(4000)),
                                1e12, 300));
    EXPECT_FALSE(r.hasCost);
    EXPECT_EQ(r.items[0].cost, std::nullopt);
    EXPECT_EQ(r.items[1].cost, std::nullopt);
    EXPECT_EQ(r.totalCost, MoneyCents::zero);
    EXPECT_EQ(r.costPerPack, std::nullopt);
    // The summary has to cope with a result whose costs were dropped.
    EXPECT_NO_THROW(MixtureCalculatorService::buildShareSummary(r));
}

// Ratios are taken as entered and not scaled to 100; the gap is reported as missing or excess
// instead. Negative ratios count as 0, so 0 and -4 sum to 0 with 100 missing. A difference of one
// hundredth is already enough to be unbalanced.
TEST(MixtureCalculatorTest, RatiosThatDoNotAddUpAndBlankNames) {
    const struct {
        const char* name;
        std::vector<MixtureIngredientInput> rows;
        double ratioSum, missing, excess;
        bool isBalanced;
    } cases[] = {
        {"sum 80", {row("a", "  ", 60), row("b", " Şeker ", 20)}, 80, 20, 0, false},
        {"sum 99.99", {row("a", "x", 89.99), row("b", "y", 10)}, 99.99, 0.01, 0, false},
        {"sum 100.01", {row("a", "x", 90.01), row("b", "y", 10)}, 100.01, 0, 0.01, false},
        {"sum 100", {row("a", "x", 90), row("b", "y", 10)}, 100, 0, 0, true},
        {"all zero", {row("a", "x", 0), row("b", "y", -4)}, 0, 100, 0, false},
        {"no rows", {}, 0, 100, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const MixtureCalculationResult r = byBatch(c.rows, 2000);
        EXPECT_DOUBLE_EQ(r.ratioSum, c.ratioSum);
        EXPECT_DOUBLE_EQ(r.missingPercent, c.missing);
        EXPECT_DOUBLE_EQ(r.excessPercent, c.excess);
        EXPECT_EQ(r.isBalanced, c.isBalanced);
        EXPECT_EQ(r.items.size(), c.rows.size());
    }
    // Picks the table rows by index, here "sum 80" and further down "all zero", so inserting or
    // reordering cases above means adjusting these numbers. 60 % and 20 % of 2000 g are 1200 g and
    // 400 g; the shares refer to the 1600 g actually used, hence 75 and 25.
    const MixtureCalculationResult eighty = byBatch(cases[0].rows, 2000);
    EXPECT_EQ(gramsOf(eighty), (std::vector<double>{1200, 400}));
    EXPECT_DOUBLE_EQ(eighty.totalGrams, 1600);
    EXPECT_DOUBLE_EQ(eighty.items[0].sharePercent, 75);
    EXPECT_DOUBLE_EQ(eighty.items[1].sharePercent, 25);
    // A blank name is replaced by "Malzeme" with the row's position counted from 1, and other
    // names are trimmed.
    EXPECT_EQ(eighty.items[0].name, QStringLiteral("Malzeme 1"));
    EXPECT_EQ(eighty.items[1].name, QStringLiteral("Şeker"));
    const MixtureCalculationResult zero = byBatch(cases[4].rows, 2000);
    EXPECT_EQ(gramsOf(zero), (std::vector<double>{0, 0}));
    EXPECT_EQ(zero.items[1].sharePercent, 0);
    EXPECT_EQ(zero.items[1].ratioPercent, 0);
}

// Values are rounded to two decimals and the first largest one absorbs the difference, upwards or
// downwards. Six equal values round to 16.67 each, 100.02 in total, so the first drops to 16.65.
// In {1, 3, 3} the correction lands on the second value, which becomes 42.85. If nothing is
// positive the hundred is split evenly, while negative and NaN entries count as 0.
TEST(MixtureCalculatorTest, NormalizeToHundredGivesTheRemainderToTheFirstLargest) {
    const struct {
        std::vector<double> values;
        std::vector<double> expected;
    } cases[] = {
        {{}, {}},
        {{0, 0, 0}, {33.34, 33.33, 33.33}},
        {{1, 1, 1}, {33.34, 33.33, 33.33}},
        {{0, 0, 0, 0, 0, 0}, {16.65, 16.67, 16.67, 16.67, 16.67, 16.67}},
        {{5, 5, 5, 5, 5, 5, 5}, {14.26, 14.29, 14.29, 14.29, 14.29, 14.29, 14.29}},
        {{3, 3, 1}, {42.85, 42.86, 14.29}},
        {{1, 3, 3}, {14.29, 42.85, 42.86}},
        {{-5, 10}, {0, 100}},
        {{2, 1}, {66.67, 33.33}},
        {{std::numeric_limits<double>::quiet_NaN(), 1}, {0, 100}},
        {{85, 15}, {85, 15}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.values));
        const std::vector<double> result = MixtureCalculatorService::normalizeToHundred(c.values);
        ASSERT_EQ(result.size(), c.expected.size());
        double sum = 0;
        for (std::size_t i = 0; i < result.size(); ++i) {
            EXPECT_DOUBLE_EQ(result[i], c.expected[i]) << i;
            sum += result[i];
        }
        // An empty input gives an empty output, whose sum is 0 and not 100.
        if (!result.empty()) {
            EXPECT_NEAR(sum, 100, 1e-9);
        }
    }
}

// Compares whole texts, so separators, spacing and line breaks are part of the contract. Numbers
// use the Turkish form, with a dot for thousands and a comma for decimals. Pack and cost lines
// appear only when the result has them, and the text ends without a line break. In the small batch
// 4840 kuruş over 0.644 kg is 7515.5, rounded to ₺75,16.
TEST(MixtureCalculatorTest, ShareSummaryTexts) {
    const QString head = QStringLiteral(
        "Karışım Reçete Özeti\n"
        "Toplam Parti: 10 kg (10.000 g) · Oran Toplamı: %100\n"
        "---\n");
    const struct {
        const char* name;
        MixtureCalculationResult result;
        QString expected;
    } cases[] = {
        {"priced with packs", byBatch(pasteRows(MoneyCents(25000), MoneyCents(4000)), 10000, 300),
         head + QStringLiteral("• Fındık: %85 -> 8,5 kg (₺2.125,00)\n"
                               "• Şeker: %15 -> 1,5 kg (₺60,00)\n"
                               "---\n"
                               "Paket/Kavanoz (300 g): 33 adet · Artan: 100 g\n"
                               "1 Paket Maliyeti: ₺65,55\n"
                               "---\n"
                               "1 kg Maliyeti: ₺218,50\n"
                               "Toplam Maliyet: ₺2.185,00")},
        {"no price, exact packs", byBatch(pasteRows(), 9900, 300),
         QStringLiteral("Karışım Reçete Özeti\n"
                        "Toplam Parti: 9,9 kg (9.900 g) · Oran Toplamı: %100\n"
                        "---\n"
                        "• Fındık: %85 -> 8,415 kg\n"
                        "• Şeker: %15 -> 1,485 kg\n"
                        "---\n"
                        "Paket/Kavanoz (300 g): 33 adet")},
        {"small batch in grams, an unpriced row", byBatch({row("a", "", 60.5, MoneyCents(10000)), row("b", "Kakao", 20)}, 800),
         QStringLiteral("Karışım Reçete Özeti\n"
                        "Toplam Parti: 0,644 kg (644 g) · Oran Toplamı: %80,5\n"
                        "---\n"
                        "• Malzeme 1: %60,5 -> 484 g (₺48,40)\n"
                        "• Kakao: %20 -> 160 g (₺0,00)\n"
                        "---\n"
                        "1 kg Maliyeti: ₺75,16\n"
                        "Toplam Maliyet: ₺48,40")},
        {"no rows", byBatch({}, 1000),
         QStringLiteral("Karışım Reçete Özeti\n"
                        "Toplam Parti: 0 kg (0 g) · Oran Toplamı: %0\n"
                        "---")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MixtureCalculatorService::buildShareSummary(c.result), c.expected);
    }
}

// The result keeps the leftover, but the text ends after the pack count. The limit itself counts
// as too small to mention, so a change from "more than" to "at least" a tenth would fail here.
TEST(MixtureCalculatorTest, LeftoverOfATenthOrLessIsNotWritten) {
    // 1000.1 g in 500 g packs: 0.1 g left.
    const MixtureCalculationResult r = byBatch({row("a", "Fındık", 100)}, 1000.1, 500);
    EXPECT_DOUBLE_EQ(r.leftoverGrams, 0.1);
    EXPECT_TRUE(MixtureCalculatorService::buildShareSummary(r).endsWith(QStringLiteral("Paket/Kavanoz (500 g): 2 adet")));
}

}  // namespace
}  // namespace korvala
