/*
 * Turns weights, yields, prices and rates into the figures of a hazelnut purchase, with no state
 * between calls. Results pass through `dec2`, so a later step works on figures already rounded to
 * hundredths. Inputs that are zero, negative or not finite mostly give 0 instead of an error, so
 * callers can pass half-filled input. The settlement walks the advances in the given order and
 * lowers the kilos left as it goes, so the order decides which advances are paid.
 */
#include "domain/services/hazelnut_calculator.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>


namespace korvala {

namespace {

bool positive(double value) { return std::isfinite(value) && value > 0.0; }

}  // namespace

double HazelnutCalculator::dec2(double value) {
    if (!std::isfinite(value) || std::fabs(value) >= 1e21) return value;
    // Whole numbers from 2^53 on have no hundredths to round.
    if (std::fabs(value) >= 9007199254740992.0) return value;
    const double magnitude = std::fabs(value);
    if (magnitude < 4503599627370496.0 / 100.0) {
        // Below 2^52 hundredths the product with 100 and its rounding error (the fused
        // multiply-add) hold the exact value, so the hundredths and the rest after them are
        // read without printing every digit.
        const double hundredths = magnitude * 100.0;
        // For 2.675 the product rounds to 267.5, but `error` is slightly negative, so the half is
        // not reached and 2.67 results. For 0.125 the product 12.5 is exact, `error` is 0 and the
        // value becomes 0.13.
        const double error = std::fma(magnitude, 100.0, -hundredths);
        const double whole = std::floor(hundredths);
        const double rest = hundredths - whole;  // exact
        // Below 2^52 the error is at most 0.25, so a rest under 0.25 cannot reach the half. From
        // 0.25 up, `rest - 0.5` is exact and the comparison decides correctly.
        auto cents = static_cast<std::int64_t>(whole);
        // The exact rest is `rest + error`; a hair under a whole hundredth (no rest, a negative
        // error) rounds up to it, which `whole` already is.
        if (rest >= 0.25 && rest - 0.5 >= -error) ++cents;
        const double rounded = static_cast<double>(cents) / 100.0;
        return value < 0.0 ? -rounded : rounded;
    }
    // glibc prints a double's exact binary value to any precision; 80 places hold every digit
    // that can reach the third decimal of a value this size.
    char text[128];
    // Values here stay below 2^53, so 16 digits, the point, 80 decimals and the terminator fit in
    // 128 bytes, and the hundredths fit in 64 bits.
    std::snprintf(text, sizeof text, "%.80f", std::fabs(value));
    const char* point = std::strchr(text, '.');
    std::int64_t cents = 0;
    for (const char* c = text; c != point; ++c) cents = cents * 10 + (*c - '0');
    cents = cents * 100 + (point[1] - '0') * 10 + (point[2] - '0');
    // An exact half goes away from zero, as does anything above it.
    if (point[3] >= '5') ++cents;
    const double rounded = static_cast<double>(cents) / 100.0;
    return value < 0.0 ? -rounded : rounded;
}

double HazelnutCalculator::calculateNetKg(double grossKg, double tareKg) {
    if (!positive(grossKg)) return 0.0;
    // A tare that is not positive counts as none; one as heavy as the gross or heavier gives 0,
    // not a negative weight.
    const double tare = positive(tareKg) ? tareKg : 0.0;
    const double net = grossKg - tare;
    return net > 0.0 ? dec2(net) : 0.0;
}

double HazelnutCalculator::calculateEffectiveUnitPrice(double basePrice50, double rendiment) {
    if (!positive(basePrice50) || !positive(rendiment)) return 0.0;
    // At a base price of 200 and a yield of 48 the kilo costs 200 × 48 / 50 = 192.
    return dec2(basePrice50 * (rendiment / 50.0));
}

double HazelnutCalculator::calculateTotalAmount(double kg, double unitPrice) {
    if (!positive(kg) || !positive(unitPrice)) return 0.0;
    return dec2(kg * unitPrice);
}

MustahsilCalculation HazelnutCalculator::calculateMustahsilDeductions(double grossAmount, double stopajRate,
                                                                     double borsaRate) {
    MustahsilCalculation result;
    result.grossAmount = positive(grossAmount) ? dec2(grossAmount) : 0.0;
    // A rate that is no number deducts nothing.
    result.stopajRate = std::isnan(stopajRate) ? 0.0 : std::clamp(stopajRate, 0.0, 50.0);
    // The NaN test has to come first, because std::clamp would hand NaN through.
    result.borsaRate = std::isnan(borsaRate) ? 0.0 : std::clamp(borsaRate, 0.0, 20.0);
    result.stopajAmount = dec2(result.stopajRate / 100.0 * result.grossAmount);
    result.borsaAmount = dec2(result.borsaRate / 100.0 * result.grossAmount);
    // Both deductions are rounded before they are subtracted, so the net agrees with the amounts
    // shown: 1000 at 2 % and 0.2 % gives 1000 - 20 - 2 = 978.
    const double net = dec2(result.grossAmount - result.stopajAmount - result.borsaAmount);
    result.netAmount = net < 0.0 ? 0.0 : net;
    return result;
}

AdvanceSettlementSimulation HazelnutCalculator::simulateAdvanceSettlement(
    const std::vector<HazelnutAdvanceSummary>& advances, std::optional<double> marketBasePrice50, double netKg,
    double rendiment) {
    AdvanceSettlementSimulation result;
    // Runs before the early return, so the flag and the largest discount are filled in even when
    // there is no weight to settle.
    for (const HazelnutAdvanceSummary& advance : advances) {
        if (advance.type != HazelnutAdvanceType::fixedKg) result.hasMarketPricedAdvances = true;
        if (advance.type == HazelnutAdvanceType::discounted && advance.discountPerKg > result.maxDiscountPerKg) {
            result.maxDiscountPerKg = advance.discountPerKg;
        }
    }
    const double net = std::isfinite(netKg) ? netKg : 0.0;
    if (net <= 0.001 || advances.empty()) {
        result.netKgForEscrow = net < 0.0 ? 0.0 : net;
        return result;
    }
    const double market = marketBasePrice50.value_or(0.0);
    double remaining = net;
    for (const HazelnutAdvanceSummary& advance : advances) {
        if (remaining <= 0.001) break;
        // A fixed-price advance without a usable price falls back to the market price. With no
        // market price either, it is passed over and later advances still get their turn.
        const double pricePerKg50 = advance.type == HazelnutAdvanceType::fixedKg && positive(advance.fixedPricePerKg)
                                        ? advance.fixedPricePerKg
                                        : market;
        if (!positive(pricePerKg50)) continue;
        double unitPrice = positive(rendiment) ? dec2(rendiment / 50.0 * pricePerKg50) : 0.0;
        // The discount comes off after the yield adjustment: base 200, yield 48 and discount 2
        // give 192 - 2 = 190 per kilo.
        if (advance.type == HazelnutAdvanceType::discounted && positive(advance.discountPerKg)) {
            unitPrice = std::max(0.0, unitPrice - advance.discountPerKg);
        }
        if (!(unitPrice > 0.01)) continue;
        const double kgNeeded = advance.remainingAmount / unitPrice;
        double kg = 0.0;
        double amount = 0.0;
        // An advance of 1000 at 192 needs 5.2083 kg, so 5.21 kg pay it in full. With 5 kg left,
        // the other branch pays 960. `std::min` keeps the rounded kilos from exceeding what is
        // left.
        if (kgNeeded <= remaining + 0.0001) {
            kg = std::min(remaining, dec2(kgNeeded));
            amount = dec2(advance.remainingAmount);
        } else {
            kg = dec2(remaining);
            amount = dec2(kg * unitPrice);
        }
        // Advances with nothing left to pay end here too, without touching `remaining`.
        if (kg > 0.001 && amount > 0.01) {
            result.allocations.push_back({advance, kg, amount, pricePerKg50, unitPrice});
            result.totalOffsetKg = dec2(result.totalOffsetKg + kg);
            result.totalOffsetAmount = dec2(result.totalOffsetAmount + amount);
            remaining = std::max(0.0, dec2(remaining - kg));
        }
    }
    result.netKgForEscrow = remaining > 0.001 ? remaining : 0.0;
    return result;
}

double HazelnutCalculator::calculateFixedAdvanceKg(double amount, double fixedPricePerKg) {
    if (!positive(amount) || !positive(fixedPricePerKg)) return 0.0;
    return dec2(amount / fixedPricePerKg);
}

double HazelnutCalculator::calculateFixedAdvanceProfitScenario(double kg, double fixedPricePerKg,
                                                               double marketPricePerKg) {
    if (!positive(kg) || !positive(fixedPricePerKg) || !positive(marketPricePerKg)) return 0.0;
    return dec2(kg * (marketPricePerKg - fixedPricePerKg));
}

double HazelnutCalculator::calculateWeightedAverageRendiment(double currentAverage, double currentStockKg,
                                                             double addedKg, double addedRendiment) {
    // Adding nothing keeps the average as it is, unrounded. With no stock the old average has no
    // weight and the new yield replaces it; otherwise 100 kg at 48 plus 50 kg at 51 gives 49.
    if (!positive(addedKg)) return currentAverage;
    if (!positive(currentStockKg)) return dec2(addedRendiment);
    return dec2((currentStockKg * currentAverage + addedKg * addedRendiment) / (currentStockKg + addedKg));
}

QString HazelnutCalculator::formatEditableKg(double kg) {
    double rounded = dec2(kg);
    if (rounded == 0.0) rounded = 0.0;  // no "-0"
    if (!std::isfinite(rounded) || std::fabs(rounded) >= 1e21) return QString::number(kg, 'g', 17);
    QString text = QString::number(rounded, 'f', 2);
    if (!text.contains(QLatin1Char('.'))) return text;
    while (text.endsWith(QLatin1Char('0'))) text.chop(1);
    // Zeros are stripped before the point, so "12.00" shrinks to "12." and then "12", while the
    // zeros of "100" stay behind the point's protection.
    if (text.endsWith(QLatin1Char('.'))) text.chop(1);
    text.replace(QLatin1Char('.'), QLatin1Char(','));
    return text;
}

}  // namespace korvala
