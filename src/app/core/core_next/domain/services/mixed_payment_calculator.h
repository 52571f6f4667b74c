#pragma once

#include "domain/models/money_cents.h"

namespace korvala {

// Outcome of splitting one total over card, debt and cash handed over.
struct MixedPaymentResult {
    MoneyCents cashReceived;
    MoneyCents cashApplied;
    MoneyCents card;
    MoneyCents debt;
    MoneyCents change;
    MoneyCents remaining;
    bool isValid = false;

    // What is collected now.
    MoneyCents paidAmount() const { return cashApplied + card; }
    // What the split covers.
    MoneyCents allocatedTotal() const { return cashApplied + card + debt; }

    bool operator==(const MixedPaymentResult&) const = default;
};

// The one rule for a mixed ("karma") payment.
class MixedPaymentCalculator {
public:
    // Never throws: a negative input or a zero total gives an invalid result.
    static MixedPaymentResult calculate(MoneyCents card, MoneyCents cashReceived, MoneyCents total, MoneyCents debt);
};

}  // namespace korvala
