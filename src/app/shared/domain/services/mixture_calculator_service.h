#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "domain/models/money_cents.h"

namespace korvala {

// How the size of a batch is given.
enum class MixtureCalculationMode {
    byBatchWeight,       // a target batch weight; each row gets its ratio of it
    byIngredientWeight,  // the weight on hand of one reference row; the others scale from it
};
// The unit weights are typed in on screen; the service works in grams.
enum class WeightUnit { gram, kg };

struct MixtureIngredientInput {
    QString id;
    QString name;
    double ratioPercent = 0;
    // None when costs are off or the typed price is not above zero.
    std::optional<MoneyCents> costPerKg;

    bool operator==(const MixtureIngredientInput&) const = default;
};

struct MixtureIngredientResult {
    QString id;
    // Trimmed; "Malzeme <position>" when blank.
    QString name;
    double ratioPercent = 0;
    // The row's share of the ratio sum, %.
    double sharePercent = 0;
    double grams = 0;
    double kg = 0;
    // None when no row has a price; zero for an unpriced row beside priced ones.
    std::optional<MoneyCents> cost;

    bool operator==(const MixtureIngredientResult&) const = default;
};

struct MixtureCalculationResult {
    std::vector<MixtureIngredientResult> items;
    double ratioSum = 0;
    double totalGrams = 0;
    double totalKg = 0;
    double missingPercent = 0;
    double excessPercent = 0;
    bool isBalanced = false;
    bool hasCost = false;
    MoneyCents totalCost;
    MoneyCents costPerKg;
    std::optional<double> packSizeGrams;
    int packCount = 0;
    double leftoverGrams = 0;
    std::optional<MoneyCents> costPerPack;

    bool operator==(const MixtureCalculationResult&) const = default;
};

// The arithmetic of a mixture recipe. Pure and static; never throws.
class MixtureCalculatorService {
public:
    MixtureCalculatorService() = delete;

    // Grams, costs and packs of one batch. Only the weight the mode names is used; negative,
    // NaN and infinite numbers count as 0. Grams follow the ratios as typed, so rows adding up
    // to 80 fill 80 % of the batch. Costs past the kuruş range leave every cost out (hasCost
    // false) rather than show a wrong sum.
    static MixtureCalculationResult calculate(const std::vector<MixtureIngredientInput>& ingredients,
                                              MixtureCalculationMode mode, std::optional<double> packSizeGrams,
                                              const std::optional<QString>& referenceIngredientId,
                                              double referenceWeightGrams, double batchWeightGrams);
    // The ratios rescaled to two decimals that add up to exactly 100; the rounding remainder goes
    // to the first largest entry (to the first entry when every value is 0 or unusable).
    static std::vector<double> normalizeToHundred(const std::vector<double>& values);
    // The recipe as the plain Turkish text the clipboard gets.
    static QString buildShareSummary(const MixtureCalculationResult& result);
};

}  // namespace korvala
