#include "core_next/domain/services/mixed_payment_calculator.h"

#include <algorithm>
#include <cmath>

#include "domain/utils/math_engine.h"

namespace korvala {

namespace {

double roundTL(double value) { return MathEngine::roundTL(value); }

bool usable(double value) { return std::isfinite(value) && value >= 0.0; }

}  // namespace

double MixedPaymentResult::paidAmount() const { return roundTL(cashApplied + card); }

double MixedPaymentResult::allocatedTotal() const { return roundTL(cashApplied + card + debt); }

MixedPaymentResult MixedPaymentCalculator::calculate(double card, double cashReceived, double total, double debt) {
    if (!usable(card) || !usable(cashReceived) || !usable(total) || !usable(debt) || total <= 0.0) {
        MixedPaymentResult invalid;
        invalid.cashReceived = cashReceived;
        invalid.card = card;
        invalid.debt = debt;
        invalid.remaining = total > 0.0 ? total : 0.0;
        return invalid;
    }
    const double roundedTotal = roundTL(total);
    const double roundedCard = roundTL(card);
    const double roundedDebt = roundTL(debt);
    const double roundedCash = roundTL(cashReceived);
    const double nonCash = roundTL(roundedCard + roundedDebt);
    const double roomForCash = std::max(0.0, roundTL(roundedTotal - nonCash));
    MixedPaymentResult result;
    result.cashReceived = roundedCash;
    result.card = roundedCard;
    result.debt = roundedDebt;
    result.cashApplied = std::min(roundedCash, roomForCash);
    result.change = std::max(0.0, roundTL(roundedCash - result.cashApplied));
    const double allocated = roundTL(result.cashApplied + roundedCard + roundedDebt);
    result.remaining = std::max(0.0, roundTL(roundedTotal - allocated));
    result.isValid = nonCash <= roundedTotal + 0.009 && allocated == roundedTotal;
    return result;
}

}  // namespace korvala
