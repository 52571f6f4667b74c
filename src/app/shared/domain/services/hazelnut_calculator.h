#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "domain/repositories/hazelnut_entities.h"

namespace korvala {

// What a producer receipt deducts from a purchase (lira, rates in percent).
struct MustahsilCalculation {
    double grossAmount = 0.0;
    double stopajRate = 0.0;
    double stopajAmount = 0.0;
    double borsaRate = 0.0;
    double borsaAmount = 0.0;
    double netAmount = 0.0;

    bool operator==(const MustahsilCalculation&) const = default;
};

// The part of a delivery that pays off one open advance.
struct AdvanceSettlementAllocation {
    HazelnutAdvanceSummary advance;
    double kg = 0.0;
    double amount = 0.0;
    double pricePerKg50 = 0.0;
    double unitPrice = 0.0;

    bool operator==(const AdvanceSettlementAllocation&) const = default;
};

struct AdvanceSettlementSimulation {
    std::vector<AdvanceSettlementAllocation> allocations;
    double totalOffsetKg = 0.0;
    double totalOffsetAmount = 0.0;
    double netKgForEscrow = 0.0;
    bool hasMarketPricedAdvances = false;
    double maxDiscountPerKg = 0.0;

    bool operator==(const AdvanceSettlementSimulation&) const = default;
};

// The purchase arithmetic of the hazelnut trade, in lira doubles rounded by dec2.
// The previews and the writers call the same operations, so what the wizard shows is what is
// stored. NaN and infinities never count as positive.
class HazelnutCalculator {
public:
    HazelnutCalculator() = delete;

    // Two decimals of the double's exact binary value, an exact half away from zero: 0.125 →
    // 0.13, but 2.675 (stored just below the half) → 2.67. Not SafeMoney::round2, which rounds
    // the product × 100 and so gives 2.68; the trade's stored figures follow this rule.
    // Values of 10^21 and more, and NaN and infinities, come back unchanged.
    static double dec2(double value);

    static double calculateNetKg(double grossKg, double tareKg);
    // Prices are quoted for yield 50.
    static double calculateEffectiveUnitPrice(double basePrice50, double rendiment);
    static double calculateTotalAmount(double kg, double unitPrice);
    // Withholding clamps to 0…50 %, the exchange fee to 0…20 %.
    static MustahsilCalculation calculateMustahsilDeductions(double grossAmount, double stopajRate, double borsaRate);
    // Offsets a delivery against the advances strictly in the given order.
    static AdvanceSettlementSimulation simulateAdvanceSettlement(const std::vector<HazelnutAdvanceSummary>& advances,
                                                                 std::optional<double> marketBasePrice50, double netKg,
                                                                 double rendiment);
    static double calculateFixedAdvanceKg(double amount, double fixedPricePerKg);
    static double calculateFixedAdvanceProfitScenario(double kg, double fixedPricePerKg, double marketPricePerKg);
    static double calculateWeightedAverageRendiment(double currentAverage, double currentStockKg, double addedKg,
                                                    double addedRendiment);
    // "12,5" for 12.5: two decimals, trailing zeros dropped, a decimal comma, no grouping.
    static QString formatEditableKg(double kg);
};

}  // namespace korvala
