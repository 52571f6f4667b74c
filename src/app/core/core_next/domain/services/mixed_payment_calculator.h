#pragma once

namespace korvala {

// Outcome of splitting one total over card, debt and cash handed over. Lira.
struct MixedPaymentResult {
    double cashReceived = 0.0;
    double cashApplied = 0.0;
    double card = 0.0;
    double debt = 0.0;
    double change = 0.0;
    double remaining = 0.0;
    bool isValid = false;

    // What is collected now.
    double paidAmount() const;
    // What the split covers.
    double allocatedTotal() const;

    bool operator==(const MixedPaymentResult&) const = default;
};

// The one rule for a mixed ("karma") payment; every figure is taken to whole kuruş.
class MixedPaymentCalculator {
public:
    // Never throws: a negative, non-finite or zero-total input gives an invalid result.
    static MixedPaymentResult calculate(double card, double cashReceived, double total, double debt);
};

}  // namespace korvala
