/*
 * Does money arithmetic on doubles by converting each amount to whole kuruş, working on integers
 * and dividing back by 100. toCents is the gate for nearly all of it, so its treatment of NaN and
 * huge values carries over to sums, tests and splits. compare stays outside that path, because its
 * margins are finer than one kuruş.
 */
#include "domain/utils/safe_money.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace korvala {

std::int64_t SafeMoney::toCents(double amount) {
    if (!std::isfinite(amount)) return 0;
    const double scaled = std::round(amount * 100.0);
    // Far beyond any shop's money; clamp rather than overflow the conversion.
    constexpr double limit = 9.0e18;
    if (scaled >= limit) return static_cast<std::int64_t>(limit);
    if (scaled <= -limit) return -static_cast<std::int64_t>(limit);
    return static_cast<std::int64_t>(scaled);
}

double SafeMoney::cashRefundShare(double paidIn, double paidOutBefore, double amount) {
    return fromCents(cashRefundShareCents(toCents(paidIn), toCents(paidOutBefore), toCents(amount)));
}

std::int64_t SafeMoney::cashRefundShareCents(std::int64_t paidIn, std::int64_t paidOutBefore, std::int64_t amount) {
    // With 10000 paid in, 7000 already out and 5000 asked for, 3000 is left to pay. Raising a
    // negative amount to 0 keeps the upper bound from falling below the lower one, which
    // std::clamp requires.
    return std::clamp<std::int64_t>(paidIn - paidOutBefore, 0, std::max<std::int64_t>(amount, 0));
}

double SafeMoney::round2(double value) {
    constexpr double limit = 9.0e18;
    // The limit is tested on the rounded kuruş, as in toCents, so a value that would be clamped
    // there is returned here before it gets that far.
    if (!std::isfinite(value) || std::abs(std::round(value * 100.0)) >= limit) return value;
    return fromCents(toCents(value));
}

int SafeMoney::compare(double a, double b, Margin margin) {
    // 99.99 against 100 differs by -1 kuruş: -1 under settled and paidInFull, 0 under overpayment.
    double kurus = 0;
    switch (margin) {
        case Margin::settled: kurus = 0.9; break;
        case Margin::paidInFull: kurus = 0.1; break;
        case Margin::overpayment: kurus = 1.0; break;
    }
    // In kuruş to six decimals: the noise of a double subtraction (99.99 - 100 is not quite
    // one kuruş) must not move an amount across an inclusive margin.
    const double difference = std::round((a - b) * 1e8) / 1e6;
    if (difference > kurus) return 1;
    if (difference < -kurus) return -1;
    return 0;
}

std::optional<std::int64_t> SafeMoney::lineCents(std::int64_t unitPriceCents, std::int64_t milliUnits) {
    std::int64_t product = 0;
    if (__builtin_mul_overflow(unitPriceCents, milliUnits, &product)) return std::nullopt;
    // Half of the divisor, with the product's sign, makes the truncating division round away from
    // zero: 333 kuruş times 1500 thousandths is 499500, plus 500 is 500000, which gives 500.
    const std::int64_t half = product < 0 ? -500 : 500;
    std::int64_t shifted = 0;
    if (__builtin_add_overflow(product, half, &shifted)) return std::nullopt;
    return shifted / 1000;
}

std::int64_t SafeMoney::lineCents(double quantity, double unitPrice) {
    if (!std::isfinite(quantity) || !std::isfinite(unitPrice)) return 0;
    constexpr double limit = 9.0e18;
    const double milli = std::round(quantity * 1000.0);
    // Clamped before the cast, since converting a double outside the int64 range is undefined.
    const std::int64_t units = static_cast<std::int64_t>(std::clamp(milli, -limit, limit));
    if (const auto cents = lineCents(toCents(unitPrice), units)) return *cents;
    // Far beyond any shop's money, as toCents clamps.
    return toCents(quantity * unitPrice);
}

// 0.1 + 0.2 becomes 10 + 20 kuruş and so exactly the double for 0.3.
double SafeMoney::add(double a, double b) { return fromCents(toCents(a) + toCents(b)); }

double SafeMoney::subtract(double a, double b) { return fromCents(toCents(a) - toCents(b)); }

bool SafeMoney::isZero(double amount) { return toCents(amount) == 0; }

bool SafeMoney::isPositive(double amount) { return toCents(amount) > 0; }

bool SafeMoney::isGreaterOrEqual(double a, double b) { return toCents(a) >= toCents(b); }

std::vector<double> SafeMoney::splitInstallments(double total, int count) {
    if (count < 1) return {};
    const std::int64_t cents = toCents(total);
    if (count == 1) return {fromCents(cents)};
    if (cents <= 0) return std::vector<double>(static_cast<size_t>(count), 0.0);
    std::int64_t share = cents / count;
    // 100 lira in 3 parts: 3333 kuruş drops to 3300, giving 33, 33 and 34. For 2 lira in 3 the
    // whole-lira share would be 0, so 66 kuruş stays and the parts are 0.66, 0.66 and 0.68.
    const std::int64_t wholeLira = share - (share % 100);
    if (wholeLira > 0) share = wholeLira;
    std::vector<double> parts(static_cast<size_t>(count - 1), fromCents(share));
    parts.push_back(fromCents(cents - static_cast<std::int64_t>(count - 1) * share));
    return parts;
}

}  // namespace korvala
