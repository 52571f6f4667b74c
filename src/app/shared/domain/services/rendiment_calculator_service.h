#pragma once

#include <QString>
#include <optional>

#include "domain/models/money_cents.h"

namespace korvala {

// How the kernel weight of a sample was taken.
enum class RendimentInputMode {
    fromGrossKernel,      // all kernel out of the sample, wrinkled and rotten included
    separateSoundKernel,  // the sound kernel alone; wrinkled and rotten weighed apart
};
enum class MoistureStatus { optimal, elevated, critical };
enum class RottenStatus { normal, warning, high };

// One cracked sample as weighed, grams unless named otherwise.
struct RendimentInput {
    double sampleGrams = 0;
    RendimentInputMode inputMode = RendimentInputMode::fromGrossKernel;
    double kernelGrams = 0;
    double wrinkledGrams = 0;
    double rottenGrams = 0;
    double wasteGrams = 0;
    // Share of the wrinkled weight that counts as kernel, 0..1.
    double wrinkledFactor = 0.5;
    double moisturePercent = 0;
    double moistureThresholdPercent = 0;
    // Price per kg of in-shell nuts at rendiment 50.
    std::optional<MoneyCents> basePrice50;
    double deliveryKg = 0;

    bool operator==(const RendimentInput&) const = default;
};

// Percentages are shares of the sample weight (0..100) to two decimals; rendiment figures are
// percentage points.
struct RendimentResult {
    double sampleGrams = 0;
    double soundKernelGrams = 0;
    double wrinkledGrams = 0;
    double wrinkledContributionGrams = 0;
    double rottenGrams = 0;
    double wasteGrams = 0;
    double shellGrams = 0;
    double effectiveKernelGrams = 0;
    double kernelRatioPercent = 0;
    double shellRatioPercent = 0;
    double soundKernelPercent = 0;
    double wrinkledPercent = 0;
    double rottenPercent = 0;
    double wastePercent = 0;
    double grossRendiment = 0;
    double excessMoisturePercent = 0;
    double moistureDeduction = 0;
    double netRendiment = 0;
    MoistureStatus moistureStatus = MoistureStatus::optimal;
    RottenStatus rottenStatus = RottenStatus::normal;
    bool hasError = false;
    std::optional<QString> errorMessage;
    std::optional<MoneyCents> effectivePricePerKg;
    std::optional<MoneyCents> pricePerRendimentPoint;
    std::optional<MoneyCents> estimatedDeliveryAmount;
    double estimatedNetKernelKg = 0;
    double moistureLossKg = 0;
    double netDeliveryKg = 0;
    double estimatedShellKg = 0;

    bool operator==(const RendimentResult&) const = default;
};

// The yield of a hazelnut sample and its price at that yield. Pure and static.
class RendimentCalculatorService {
public:
    RendimentCalculatorService() = delete;

    // Never throws: unusable numbers count as 0 (a broken wrinkled factor as 0.5), a failed
    // check comes back in hasError/errorMessage with every figure still filled in, and a money
    // figure past the kuruş range is left out.
    static RendimentResult calculate(const RendimentInput& input);
    // The result as the plain Turkish text the clipboard gets.
    static QString buildShareSummary(const RendimentResult& result);
};

}  // namespace korvala
