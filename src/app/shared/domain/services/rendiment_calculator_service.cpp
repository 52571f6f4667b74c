/*
 * Works out the kernel yield of a weighed hazelnut sample, and from it a price and delivery
 * estimate. calculate cleans the inputs, splits the sample into kernel, shell and waste, turns the
 * weights into shares of the sample and takes off excess moisture; the price and delivery steps
 * read those results, so they must run last. A failed weighing check does not stop the run: it
 * sets the error and leaves the affected weight at 0. buildShareSummary only formats a finished
 * result as Turkish text.
 */
#include "domain/services/rendiment_calculator_service.h"

#include <algorithm>
#include <cmath>

#include "config/number_formatting.h"
#include "domain/utils/calculator_numbers.h"

namespace korvala {

namespace {

using calculator::cleanNonNegative;
using calculator::round2;

// Weighing noise the checks forgive, in grams.
constexpr double kWeighingTolerance = 0.01;

// Without a sample weight the share is 0 instead of a division by zero; 120 g of 250 g gives 48.
double shareOfSample(double part, double sample) { return sample > 0 ? round2(part / sample * 100) : 0; }

MoistureStatus moistureStatusOf(double excess) {
    // An excess of up to 0.001 counts as none. Exactly 2 is still elevated; only more than that is
    // critical.
    if (excess <= 0.001) return MoistureStatus::optimal;
    return excess > 2 ? MoistureStatus::critical : MoistureStatus::elevated;
}

RottenStatus rottenStatusOf(double rottenPercent) {
    // Both bounds belong to the milder status: 3 is normal and 5 is still a warning.
    if (rottenPercent <= 3) return RottenStatus::normal;
    return rottenPercent > 5 ? RottenStatus::high : RottenStatus::warning;
}

void setErrorOnce(RendimentResult& result, const QString& message) {
    result.hasError = true;
    // Both checks can fail in one run, and the first message is the one shown.
    if (!result.errorMessage) result.errorMessage = message;
}

// The two weighing checks: the sound kernel and the shell, each 0 when its check fails (the
// first failed check's message is kept). Answers the total kernel.
double splitKernel(RendimentInputMode mode, double sample, double kernel, double wrinkled, double rotten, double waste,
                   RendimentResult& result) {
    double totalKernel = 0;
    switch (mode) {
        case RendimentInputMode::fromGrossKernel:
            // Here the kernel weight includes the wrinkled and rotten parts: 130 g with 10 g and 5
            // g leaves 115 g sound.
            totalKernel = kernel;
            if (wrinkled + rotten > kernel + kWeighingTolerance) {
                setErrorOnce(result, QStringLiteral("Buruşuk ve çürük toplamı, çıkan iç ağırlığından büyük olamaz."));
            } else {
                // The tolerance lets the parts exceed the kernel slightly, so the difference is
                // held at zero or above.
                result.soundKernelGrams = round2(std::max(0.0, kernel - wrinkled - rotten));
            }
            break;
        case RendimentInputMode::separateSoundKernel:
            // Here the kernel weight is the sound part alone, so the others are added: 115 g, 10 g
            // and 5 g make 130 g.
            result.soundKernelGrams = kernel;
            totalKernel = round2(kernel + wrinkled + rotten);
            break;
    }
    // With no sample weight there is nothing to compare against, so no error is raised and the
    // shell comes out as 0.
    if (sample > 0 && totalKernel + waste > sample + kWeighingTolerance) {
        setErrorOnce(result, QStringLiteral("Çıkan iç ve fire toplamı, numune ağırlığını (") +
                                 NumberFormatting::toTurkishQuantity(sample, 1) + QStringLiteral(" g) aşıyor."));
    } else {
        result.shellGrams = round2(std::max(0.0, sample - totalKernel - waste));
    }
    return totalKernel;
}

void priceLines(const RendimentInput& input, double deliveryKg, RendimentResult& result) {
    // Without a usable base price the price fields keep their initial values.
    if (!input.basePrice50 || input.basePrice50->value() < 1) return;
    const MoneyCents base = *input.basePrice50;
    // The base price applies to a yield of 50 and scales in proportion: 10000 at a yield of 48
    // gives 9600. A yield of zero gives a price of zero, not a missing one.
    result.effectivePricePerKg =
        result.netRendiment > 0 ? calculator::timesOrNone(base, result.netRendiment / 50) : MoneyCents::zero;
    // Half a unit rounds up for a positive price: 10025 / 50 is 200.5 and becomes 201.
    result.pricePerRendimentPoint =
        MoneyCents(MoneyCents::roundHalfAwayFromZero(static_cast<double>(base.value()) / 50));
    // The multiplication above may yield no price, and then there is no delivery amount either.
    if (deliveryKg > 0 && result.effectivePricePerKg) {
        result.estimatedDeliveryAmount = calculator::timesOrNone(*result.effectivePricePerKg, deliveryKg);
    }
}

void deliveryLines(double deliveryKg, RendimentResult& result) {
    if (deliveryKg <= 0) return;
    result.estimatedNetKernelKg = round2(result.netRendiment / 100 * deliveryKg);
    result.moistureLossKg = round2(result.excessMoisturePercent / 100 * deliveryKg);
    // Moisture has no upper bound here, so an excess above 100 percent would otherwise make the
    // net weight negative.
    result.netDeliveryKg = round2(std::max(0.0, deliveryKg - result.moistureLossKg));
    // Taken from the full delivered weight, not from the weight after moisture loss.
    result.estimatedShellKg = round2(deliveryKg * result.shellRatioPercent / 100);
}

}  // namespace

RendimentResult RendimentCalculatorService::calculate(const RendimentInput& input) {
    const double sample = cleanNonNegative(input.sampleGrams);
    const double kernel = cleanNonNegative(input.kernelGrams);
    const double wrinkled = cleanNonNegative(input.wrinkledGrams);
    const double rotten = cleanNonNegative(input.rottenGrams);
    const double waste = cleanNonNegative(input.wasteGrams);
    const double moisture = cleanNonNegative(input.moisturePercent);
    const double threshold = cleanNonNegative(input.moistureThresholdPercent);
    const double deliveryKg = cleanNonNegative(input.deliveryKg);
    // The finite test is needed because std::clamp passes NaN through; such a factor falls back to
    // 0.5.
    const double factor = std::isfinite(input.wrinkledFactor) ? std::clamp(input.wrinkledFactor, 0.0, 1.0) : 0.5;

    RendimentResult result;
    // Must run before the shares below, which read the sound kernel and shell weights it stores in
    // result.
    const double totalKernel = splitKernel(input.inputMode, sample, kernel, wrinkled, rotten, waste, result);
    // With a factor of 0.5, 10 g of wrinkled kernel adds 5 g, so 115 g sound becomes 120 g
    // effective, a gross yield of 48 on a 250 g sample.
    result.wrinkledContributionGrams = round2(factor * wrinkled);
    result.effectiveKernelGrams = round2(result.soundKernelGrams + result.wrinkledContributionGrams);

    result.kernelRatioPercent = shareOfSample(totalKernel, sample);
    result.shellRatioPercent = shareOfSample(result.shellGrams, sample);
    result.soundKernelPercent = shareOfSample(result.soundKernelGrams, sample);
    result.wrinkledPercent = shareOfSample(wrinkled, sample);
    result.rottenPercent = shareOfSample(rotten, sample);
    result.wastePercent = shareOfSample(waste, sample);
    result.grossRendiment = shareOfSample(result.effectiveKernelGrams, sample);

    result.excessMoisturePercent = round2(std::max(0.0, moisture - threshold));
    // The deduction is a percentage of the gross yield, not points taken off it: 48 with an excess
    // of 2 loses 0.96 and leaves 47.04.
    result.moistureDeduction = round2(result.grossRendiment * result.excessMoisturePercent / 100);
    result.netRendiment = round2(std::max(0.0, result.grossRendiment - result.moistureDeduction));
    result.moistureStatus = moistureStatusOf(result.excessMoisturePercent);
    result.rottenStatus = rottenStatusOf(result.rottenPercent);

    // Needs netRendiment, just as deliveryLines also needs the excess moisture and the shell
    // share.
    priceLines(input, deliveryKg, result);
    deliveryLines(deliveryKg, result);

    // Rounded copies for display; the calculations above used the unrounded weights.
    result.sampleGrams = round2(sample);
    result.wrinkledGrams = round2(wrinkled);
    result.rottenGrams = round2(rotten);
    result.wasteGrams = round2(waste);
    return result;
}

QString RendimentCalculatorService::buildShareSummary(const RendimentResult& result) {
    const auto q = [](double value, int digits) { return NumberFormatting::toTurkishQuantity(value, digits); };
    const auto money = [](MoneyCents amount) { return NumberFormatting::kurusToTurkishCurrency(amount.value()); };
    const QString dot = QStringLiteral(" \u00B7 ");
    const QString bullet = QStringLiteral("\u2022 ");
    QString text;
    const auto line = [&text](const QString& content) { text += content + QLatin1Char('\n'); };

    line(QStringLiteral("Fındık Randıman Analizi"));
    line(QStringLiteral("Net Randıman: ") + q(result.netRendiment, 2) + QStringLiteral(" (Ham: ") +
         q(result.grossRendiment, 2) + QStringLiteral(")"));
    line(QStringLiteral("Numune: ") + q(result.sampleGrams, 1) + QStringLiteral(" g") + dot + QStringLiteral("İç Oranı: %") +
         q(result.kernelRatioPercent, 1) + dot + QStringLiteral("Kabuk Oranı: %") + q(result.shellRatioPercent, 1));
    line(QStringLiteral("---"));
    line(bullet + QStringLiteral("Sağlam İç: ") + q(result.soundKernelGrams, 1) + QStringLiteral(" g (%") +
         q(result.soundKernelPercent, 1) + QStringLiteral(")"));
    line(bullet + QStringLiteral("Buruşuk: ") + q(result.wrinkledGrams, 1) + QStringLiteral(" g (Katkı: ") +
         q(result.wrinkledContributionGrams, 1) + QStringLiteral(" g)"));
    line(bullet + QStringLiteral("Çürük: ") + q(result.rottenGrams, 1) + QStringLiteral(" g (%") +
         q(result.rottenPercent, 1) + QStringLiteral(")"));
    line(bullet + QStringLiteral("Fire / Yabancı: ") + q(result.wasteGrams, 1) + QStringLiteral(" g (%") +
         q(result.wastePercent, 1) + QStringLiteral(")"));
    line(bullet + QStringLiteral("Kabuk: ") + q(result.shellGrams, 1) + QStringLiteral(" g (%") +
         q(result.shellRatioPercent, 1) + QStringLiteral(")"));
    // The moisture line appears only when something was deducted for it.
    if (result.excessMoisturePercent > 0) {
        line(bullet + QStringLiteral("Fazla Nem Kesintisi: -") + q(result.moistureDeduction, 2) +
             QStringLiteral(" randıman (%") + q(result.excessMoisturePercent, 1) + QStringLiteral(" fazla nem)"));
    }
    // The separator is written only if a price or delivery line follows it. The delivery amount
    // needs no test here, since priceLines sets it only when there is a price.
    if (result.effectivePricePerKg || result.netDeliveryKg > 0) {
        line(QStringLiteral("---"));
        if (result.effectivePricePerKg) {
            line(QStringLiteral("Efektif Alım Fiyatı: ") + money(*result.effectivePricePerKg) + QStringLiteral("/kg"));
        }
        if (result.netDeliveryKg > 0) {
            line(QStringLiteral("Nem Düşülmüş Net Teslimat: ") + q(result.netDeliveryKg, 2) + QStringLiteral(" kg") + dot +
                 QStringLiteral("Tahmini Net İç: ") + q(result.estimatedNetKernelKg, 2) + QStringLiteral(" kg") + dot +
                 QStringLiteral("Kabuk: ") + q(result.estimatedShellKg, 2) + QStringLiteral(" kg"));
        }
        if (result.estimatedDeliveryAmount) {
            line(QStringLiteral("Tahmini Teslimat Tutarı: ") + money(*result.estimatedDeliveryAmount));
        }
    }
    // Drops the line break that the last call of line() leaves at the end.
    return text.trimmed();
}

}  // namespace korvala
