/*
 * Checks the calculator that turns the weights of a hazelnut sample into ratios, a gross and a net
 * yield, prices and delivery estimates, and the Turkish text made from them. Each test starts from
 * openingSample(), changes a few fields, calls calculate() and compares the result, so a change to
 * that sample shifts expected numbers throughout. The tables pin the rules on both sides of their
 * limits: tolerances, rounding, clamping and input that is not a usable number. The share text is
 * built from a calculated result alone, without the input.
 */
#include <gtest/gtest.h>

#include <limits>

#include "domain/services/rendiment_calculator_service.h"

namespace korvala {
namespace {

// The rendiment tab's opening sample.
RendimentInput openingSample() {
    // The kernel weight here includes the wrinkled and rotten parts: 135 - 10 - 5 leaves 120 g of
    // sound kernel. The moisture sits exactly on its threshold, so nothing is deducted, and
    // neither a price nor a delivery is set; tests that need them add them.
    RendimentInput input;
    input.sampleGrams = 250;
    input.kernelGrams = 135;
    input.wrinkledGrams = 10;
    input.rottenGrams = 5;
    input.wasteGrams = 2;
    input.wrinkledFactor = 0.5;
    input.moisturePercent = 6;
    input.moistureThresholdPercent = 6;
    return input;
}

// In this mode kernelGrams is the sound part alone, so 120 + 10 + 5 gives back the 135 g of the
// opening sample and both inputs must lead to the same result.
RendimentInput separateSample() {
    RendimentInput input = openingSample();
    input.inputMode = RendimentInputMode::separateSoundKernel;
    input.kernelGrams = 120;
    return input;
}

TEST(RendimentCalculatorTest, BothInputModesGiveTheSameFigures) {
    for (const RendimentInput& input : {openingSample(), separateSample()}) {
        // The mode's number in the trace tells which of the two samples failed.
        SCOPED_TRACE(static_cast<int>(input.inputMode));
        const RendimentResult r = RendimentCalculatorService::calculate(input);
        EXPECT_FALSE(r.hasError);
        EXPECT_EQ(r.errorMessage, std::nullopt);
        EXPECT_DOUBLE_EQ(r.sampleGrams, 250);
        EXPECT_DOUBLE_EQ(r.soundKernelGrams, 120);
        // The shell is what remains of the sample: 250 - 135 - 2.
        EXPECT_DOUBLE_EQ(r.shellGrams, 113);
        EXPECT_DOUBLE_EQ(r.wrinkledContributionGrams, 5);
        // Wrinkled kernel counts at its factor and rotten kernel not at all: 120 + 10 × 0.5.
        EXPECT_DOUBLE_EQ(r.effectiveKernelGrams, 125);
        // This ratio takes the whole kernel, 135 / 250, while soundKernelPercent takes 120 / 250.
        EXPECT_DOUBLE_EQ(r.kernelRatioPercent, 54);
        EXPECT_DOUBLE_EQ(r.shellRatioPercent, 45.2);
        EXPECT_DOUBLE_EQ(r.soundKernelPercent, 48);
        EXPECT_DOUBLE_EQ(r.wrinkledPercent, 4);
        EXPECT_DOUBLE_EQ(r.rottenPercent, 2);
        EXPECT_DOUBLE_EQ(r.wastePercent, 0.8);
        // The gross figure is the effective kernel's share of the sample, 125 / 250. With no
        // excess moisture the net equals it.
        EXPECT_DOUBLE_EQ(r.grossRendiment, 50);
        EXPECT_DOUBLE_EQ(r.netRendiment, 50);
        EXPECT_EQ(r.moistureStatus, MoistureStatus::optimal);
        EXPECT_EQ(r.rottenStatus, RottenStatus::normal);
        // Without a price the money fields are absent rather than zero, while the delivery weight
        // is a plain 0.
        EXPECT_EQ(r.effectivePricePerKg, std::nullopt);
        EXPECT_EQ(r.pricePerRendimentPoint, std::nullopt);
        EXPECT_EQ(r.estimatedDeliveryAmount, std::nullopt);
        EXPECT_DOUBLE_EQ(r.netDeliveryKg, 0);
    }
}

// Two checks run in order: wrinkled plus rotten against the kernel, then kernel plus waste against
// the sample. A failed check does not stop the calculation, so the other figures are still filled
// in. With 5.02 g rotten the sound kernel falls to 0, yet the shell stays 250 - 15 - 2 = 233.
TEST(RendimentCalculatorTest, ChecksFailWithTheFirstMessageAndZeroTheirFigure) {
    const QString kernelMessage = QStringLiteral("Buruşuk ve çürük toplamı, çıkan iç ağırlığından büyük olamaz.");
    const QString sampleMessage = QStringLiteral("Çıkan iç ve fire toplamı, numune ağırlığını (250 g) aşıyor.");
    const struct {
        const char* name;
        double sample, kernel, wrinkled, rotten, waste;
        std::optional<QString> message;
        // An overshoot of 0.005 or 0.006 g passes and one of 0.02 g fails, but the difference is
        // held at 0 either way. Weights come back rounded to two decimals: 248.006 - 15 = 233.006
        // is reported as 233.01.
        double soundKernel, shell;
    } cases[] = {
        {"wrinkled and rotten within the tolerance", 250, 15, 10, 5.005, 2, std::nullopt, 0, 233},
        {"wrinkled and rotten past the tolerance", 250, 15, 10, 5.02, 2, kernelMessage, 0, 233},
        {"kernel and waste within the tolerance", 250, 248.006, 10, 5, 2, std::nullopt, 233.01, 0},
        {"kernel and waste past the tolerance", 250, 248.02, 10, 5, 2, sampleMessage, 233.02, 0},
        {"both fail: the first message wins", 250, 249, 200, 100, 2, kernelMessage, 0, 0},
        {"no sample: the second check is skipped", 0, 135, 10, 5, 2, std::nullopt, 120, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RendimentInput input = openingSample();
        input.sampleGrams = c.sample;
        input.kernelGrams = c.kernel;
        input.wrinkledGrams = c.wrinkled;
        input.rottenGrams = c.rotten;
        input.wasteGrams = c.waste;
        const RendimentResult r = RendimentCalculatorService::calculate(input);
        EXPECT_EQ(r.hasError, c.message.has_value());
        // Comparing the optionals covers both directions: a missing message and an unexpected one
        // fail alike.
        EXPECT_EQ(r.errorMessage, c.message);
        EXPECT_DOUBLE_EQ(r.soundKernelGrams, c.soundKernel);
        EXPECT_DOUBLE_EQ(r.shellGrams, c.shell);
    }
}

TEST(RendimentCalculatorTest, SampleInTheMessageIsWrittenTheTurkishWay) {
    RendimentInput input = openingSample();
    // 1300 + 2 g exceeds this sample. The weight is chosen to need both separators, a dot for
    // thousands and a comma for decimals.
    input.sampleGrams = 1250.5;
    input.kernelGrams = 1300;
    EXPECT_EQ(RendimentCalculatorService::calculate(input).errorMessage,
              QStringLiteral("Çıkan iç ve fire toplamı, numune ağırlığını (1.250,5 g) aşıyor."));
}

TEST(RendimentCalculatorTest, EmptySampleGivesNoPercentages) {
    RendimentInput input = openingSample();
    input.sampleGrams = 0;
    const RendimentResult r = RendimentCalculatorService::calculate(input);
    // A division by the zero sample would give infinity or NaN, and neither compares equal to 0.
    for (const double percent : {r.kernelRatioPercent, r.shellRatioPercent, r.soundKernelPercent, r.wrinkledPercent,
                                 r.rottenPercent, r.wastePercent, r.grossRendiment, r.netRendiment}) {
        EXPECT_EQ(percent, 0);
    }
}

// At a gross of 50 the deduction is half the excess: 8 % against a threshold of 6 % is 2 over,
// which takes 1 off and leaves 49. The excess is rounded to two decimals before the status is
// chosen, so 6.001 still counts as optimal while 6.01 is elevated. An excess of 2 is still
// elevated; 2.5 is critical.
TEST(RendimentCalculatorTest, MoistureAboveTheThresholdDeductsProportionally) {
    const struct {
        double moisture;
        double excess, deduction, net;
        MoistureStatus status;
    } cases[] = {
        {6, 0, 0, 50, MoistureStatus::optimal},
        {5, 0, 0, 50, MoistureStatus::optimal},
        {6.001, 0, 0, 50, MoistureStatus::optimal},
        {6.01, 0.01, 0.01, 49.99, MoistureStatus::elevated},
        {8, 2, 1, 49, MoistureStatus::elevated},
        {8.5, 2.5, 1.25, 48.75, MoistureStatus::critical},
        {400, 394, 197, 0, MoistureStatus::critical},  // the net never drops below 0
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.moisture);
        RendimentInput input = openingSample();
        input.moisturePercent = c.moisture;
        const RendimentResult r = RendimentCalculatorService::calculate(input);
        EXPECT_DOUBLE_EQ(r.excessMoisturePercent, c.excess);
        EXPECT_DOUBLE_EQ(r.moistureDeduction, c.deduction);
        EXPECT_DOUBLE_EQ(r.netRendiment, c.net);
        EXPECT_EQ(r.moistureStatus, c.status);
    }
}

// The share is taken of the whole sample, 7.5 / 250 = 3 %, and both limits belong to the milder
// status.
TEST(RendimentCalculatorTest, RottenShareSetsTheRottenStatus) {
    const struct {
        double rottenGrams;
        RottenStatus status;
    } cases[] = {
        {7.5, RottenStatus::normal},     // 3 %
        {7.525, RottenStatus::warning},  // 3.01 %
        {12.5, RottenStatus::warning},   // 5 %
        {12.525, RottenStatus::high},    // 5.01 %
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rottenGrams);
        RendimentInput input = openingSample();
        // A kernel of 150 g leaves room for the largest rotten weight, 10 + 12.525, so neither
        // weight check fails.
        input.kernelGrams = 150;
        input.rottenGrams = c.rottenGrams;
        EXPECT_EQ(RendimentCalculatorService::calculate(input).rottenStatus, c.status);
    }
}

// Finite factors are held between 0 and 1, so 1.7 counts all 10 g and -1 counts none. Infinity is
// not clamped to 1: like NaN it falls back to 0.5 and gives 5 g.
TEST(RendimentCalculatorTest, WrinkledFactorIsClampedAndNaNCountsAsHalf) {
    const struct {
        double factor;
        double contribution;
    } cases[] = {
        {1.7, 10},
        {1, 10},
        {-1, 0},
        {0.25, 2.5},
        {std::numeric_limits<double>::quiet_NaN(), 5},
        {std::numeric_limits<double>::infinity(), 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.factor);
        RendimentInput input = openingSample();
        input.wrinkledFactor = c.factor;
        const RendimentResult r = RendimentCalculatorService::calculate(input);
        EXPECT_DOUBLE_EQ(r.wrinkledContributionGrams, c.contribution);
        EXPECT_DOUBLE_EQ(r.effectiveKernelGrams, 120 + c.contribution);
    }
}

// Negative, NaN and infinite weights are replaced by 0 before the checks, so they raise no error.
// The whole 135 g then counts as sound kernel and the shell becomes 250 - 135 = 115.
TEST(RendimentCalculatorTest, UnusableWeightsCountAsZero) {
    RendimentInput input = openingSample();
    input.wrinkledGrams = -10;
    input.rottenGrams = std::numeric_limits<double>::quiet_NaN();
    input.wasteGrams = -std::numeric_limits<double>::infinity();
    input.deliveryKg = -5;
    const RendimentResult r = RendimentCalculatorService::calculate(input);
    EXPECT_FALSE(r.hasError);
    EXPECT_DOUBLE_EQ(r.soundKernelGrams, 135);
    EXPECT_DOUBLE_EQ(r.wrinkledGrams, 0);
    EXPECT_DOUBLE_EQ(r.rottenGrams, 0);
    EXPECT_DOUBLE_EQ(r.wasteGrams, 0);
    EXPECT_DOUBLE_EQ(r.shellGrams, 115);
    EXPECT_DOUBLE_EQ(r.netDeliveryKg, 0);
}

// The base price is for a yield of 50, in hundredths of a lira. The effective price scales it by
// the net, 10000 × 49 / 50 = 9800, and the point price is base / 50, independent of the net: at
// net 0 it is still 200 while the effective price is a present zero, not an absent value. 125 / 50
// = 2.5 rounds to 3, and 1 / 50 rounds to 0.
TEST(RendimentCalculatorTest, PriceLinesNeedABasePriceOfAKurusAtLeast) {
    const struct {
        const char* name;
        std::optional<MoneyCents> base;
        double moisture;
        std::optional<MoneyCents> effective, point;
    } cases[] = {
        {"none", std::nullopt, 8, std::nullopt, std::nullopt},
        {"zero", MoneyCents(0), 8, std::nullopt, std::nullopt},
        {"one kuruş", MoneyCents(1), 6, MoneyCents(1), MoneyCents(0)},
        {"100 lira at net 49", MoneyCents(10000), 8, MoneyCents(9800), MoneyCents(200)},
        {"net 0", MoneyCents(10000), 400, MoneyCents::zero, MoneyCents(200)},
        {"point price rounds half up", MoneyCents(125), 6, MoneyCents(125), MoneyCents(3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RendimentInput input = openingSample();
        input.basePrice50 = c.base;
        input.moisturePercent = c.moisture;
        const RendimentResult r = RendimentCalculatorService::calculate(input);
        EXPECT_EQ(r.effectivePricePerKg, c.effective);
        EXPECT_EQ(r.pricePerRendimentPoint, c.point);
        EXPECT_EQ(r.estimatedDeliveryAmount, std::nullopt);
    }
}

TEST(RendimentCalculatorTest, DeliveryFiguresFollowTheNetRendiment) {
    RendimentInput input = openingSample();
    input.moisturePercent = 8;
    input.basePrice50 = MoneyCents(10000);
    input.deliveryKg = 1000;
    const RendimentResult r = RendimentCalculatorService::calculate(input);
    // The amount is the full 1000 kg at the effective 98.00 lira. The price already carries the
    // moisture deduction, so using the 980 kg here would deduct it twice.
    EXPECT_EQ(r.estimatedDeliveryAmount, MoneyCents(9'800'000));
    EXPECT_DOUBLE_EQ(r.estimatedNetKernelKg, 490);
    EXPECT_DOUBLE_EQ(r.moistureLossKg, 20);
    EXPECT_DOUBLE_EQ(r.netDeliveryKg, 980);
    // The shell estimate is 45.2 % of the delivered 1000 kg, not of the 980 kg left after the
    // moisture loss.
    EXPECT_DOUBLE_EQ(r.estimatedShellKg, 452);

    // The weights do not depend on a price; only the amount goes away.
    input.basePrice50.reset();
    const RendimentResult withoutPrice = RendimentCalculatorService::calculate(input);
    EXPECT_EQ(withoutPrice.estimatedDeliveryAmount, std::nullopt);
    EXPECT_DOUBLE_EQ(withoutPrice.netDeliveryKg, 980);
}

TEST(RendimentCalculatorTest, AbsurdDeliveryLeavesTheAmountOutInsteadOfThrowing) {
    RendimentInput input = openingSample();
    input.basePrice50 = MoneyCents(10000);
    input.deliveryKg = 1e30;
    // Declared outside the macro because the assignment happens in a block of its own. The
    // assertion is fatal, as the checks below need a calculated result.
    RendimentResult r;
    ASSERT_NO_THROW(r = RendimentCalculatorService::calculate(input));
    EXPECT_EQ(r.effectivePricePerKg, MoneyCents(10000));
    // 1e30 kg at 100 lira is far more than a 64-bit count of hundredths can hold, so the amount is
    // left empty while the price per kg stays.
    EXPECT_EQ(r.estimatedDeliveryAmount, std::nullopt);
    EXPECT_NO_THROW(RendimentCalculatorService::buildShareSummary(r));
}

TEST(RendimentCalculatorTest, ShareSummaryTexts) {
    RendimentInput moist = openingSample();
    moist.moisturePercent = 8;
    RendimentInput priced = moist;
    priced.basePrice50 = MoneyCents(10000);
    priced.deliveryKg = 1000;
    // 1250.5 kg exercises rounding in the text: less 2 % it is 1,225.49 kg, and 49 % of it is
    // 612.745, written as 612,75.
    RendimentInput deliveryOnly = moist;
    deliveryOnly.deliveryKg = 1250.5;
    const QString opening = QStringLiteral(
        "Fındık Randıman Analizi\n"
        "Net Randıman: 50 (Ham: 50)\n"
        "Numune: 250 g · İç Oranı: %54 · Kabuk Oranı: %45,2\n"
        "---\n"
        "• Sağlam İç: 120 g (%48)\n"
        "• Buruşuk: 10 g (Katkı: 5 g)\n"
        "• Çürük: 5 g (%2)\n"
        "• Fire / Yabancı: 2 g (%0,8)\n"
        "• Kabuk: 113 g (%45,2)");
    const QString moistHead = QStringLiteral(
        "Fındık Randıman Analizi\n"
        "Net Randıman: 49 (Ham: 50)\n"
        "Numune: 250 g · İç Oranı: %54 · Kabuk Oranı: %45,2\n"
        "---\n"
        "• Sağlam İç: 120 g (%48)\n"
        "• Buruşuk: 10 g (Katkı: 5 g)\n"
        "• Çürük: 5 g (%2)\n"
        "• Fire / Yabancı: 2 g (%0,8)\n"
        "• Kabuk: 113 g (%45,2)\n"
        "• Fazla Nem Kesintisi: -1 randıman (%2 fazla nem)");
    // The moisture line appears once there is a deduction, and the block after the second rule
    // once there is a delivery. Without a price that block keeps its weights and drops the two
    // money lines.
    const struct {
        const char* name;
        RendimentInput input;
        QString expected;
    } cases[] = {
        {"opening sample", openingSample(), opening},
        {"moist", moist, moistHead},
        {"priced delivery", priced,
         moistHead + QStringLiteral("\n---\n"
                                    "Efektif Alım Fiyatı: ₺98,00/kg\n"
                                    "Nem Düşülmüş Net Teslimat: 980 kg · Tahmini Net İç: 490 kg · Kabuk: 452 kg\n"
                                    "Tahmini Teslimat Tutarı: ₺98.000,00")},
        {"delivery without a price", deliveryOnly,
         moistHead + QStringLiteral("\n---\n"
                                    "Nem Düşülmüş Net Teslimat: 1.225,49 kg · Tahmini Net İç: 612,75 kg · Kabuk: 565,23 kg")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RendimentCalculatorService::buildShareSummary(RendimentCalculatorService::calculate(c.input)),
                  c.expected);
    }
}

}  // namespace
}  // namespace korvala
