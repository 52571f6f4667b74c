/*
 * Splits a total by letting card and debt count first and cash fill what is left; cash beyond that
 * becomes change.
 */
#include "core_next/domain/services/mixed_payment_calculator.h"

#include <algorithm>

namespace korvala {

namespace {

// Each part is at most the 64-bit range over four, so no sum below overflows.
constexpr std::int64_t kLargestPart = INT64_MAX / 4;

bool usable(MoneyCents value) { return value.value() >= 0 && value.value() <= kLargestPart; }

}  // namespace

MixedPaymentResult MixedPaymentCalculator::calculate(MoneyCents card, MoneyCents cashReceived, MoneyCents total,
                                                     MoneyCents debt) {
    // The range check comes before any addition, because the overflow guarantee holds only for
    // parts that passed it. A rejected input is echoed back with `isValid` still false and the
    // full total, or zero, as remaining.
    if (!usable(card) || !usable(cashReceived) || !usable(total) || !usable(debt) || total <= MoneyCents::zero) {
        MixedPaymentResult invalid;
        invalid.cashReceived = cashReceived;
        invalid.card = card;
        invalid.debt = debt;
        invalid.remaining = total > MoneyCents::zero ? total : MoneyCents::zero;
        return invalid;
    }
    const MoneyCents nonCash = card + debt;
    // For a total of 10000 with card 3000, debt 2000 and cash 6000, the room is 5000: 5000 is
    // applied and 1000 is change. If card and debt exceed the total, the room is zero and all cash
    // is change.
    const MoneyCents roomForCash = std::max(MoneyCents::zero, total - nonCash);
    MixedPaymentResult result;
    result.cashReceived = cashReceived;
    result.card = card;
    result.debt = debt;
    result.cashApplied = std::min(cashReceived, roomForCash);
    result.change = cashReceived - result.cashApplied;
    const MoneyCents allocated = result.allocatedTotal();
    result.remaining = std::max(MoneyCents::zero, total - allocated);
    // Both too little and too much fail here; a card part above the total leaves nothing remaining
    // yet is still invalid.
    result.isValid = nonCash <= total && allocated == total;
    return result;
}

}  // namespace korvala
