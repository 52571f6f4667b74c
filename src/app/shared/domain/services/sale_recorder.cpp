/*
 * Prices cart lines and sums them in whole kuruş with 64-bit checks, passing an overflow up as an
 * empty result instead of a wrapped figure.
 */
#include "domain/services/sale_recorder.h"

#include "domain/utils/safe_money.h"

namespace korvala {

std::optional<MoneyCents> SaleCartLine::charge() const {
    if (isWeighed) {
        const std::optional<std::int64_t> cents = SafeMoney::lineCents(unitPrice.value(), quantity);
        if (!cents) return std::nullopt;
        return MoneyCents(*cents);
    }
    std::int64_t cents = 0;
    // Three pieces at 1250 kuruş make 3750.
    if (__builtin_mul_overflow(unitPrice.value(), quantity, &cents)) return std::nullopt;
    return MoneyCents(cents);
}

double SaleCartLine::sellingQuantity() const {
    // 1250 grams give 1.25.
    return isWeighed ? static_cast<double>(quantity) / 1000.0 : static_cast<double>(quantity);
}

std::optional<MoneyCents> SaleCart::subtotal() const {
    std::int64_t sum = 0;
    for (const SaleCartLine& line : lines) {
        const std::optional<MoneyCents> charge = line.charge();
        // The empty test comes first because charge->value() needs a value.
        if (!charge || __builtin_add_overflow(sum, charge->value(), &sum)) return std::nullopt;
    }
    return MoneyCents(sum);
}

}  // namespace korvala
