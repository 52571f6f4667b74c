#pragma once

#include <cstdint>
#include <vector>

namespace korvala {

// Lira amounts held as doubles, made exact by going through whole kuruş. Every operation
// converts its arguments with toCents first; NaN and infinities count as 0 kuruş.
class SafeMoney {
public:
    SafeMoney() = delete;

    // amount × 100 as the double holds it, rounded half away from zero (1.005 → 100).
    static std::int64_t toCents(double amount);
    static double fromCents(std::int64_t cents) { return static_cast<double>(cents) / 100.0; }
    static double add(double a, double b);
    static double subtract(double a, double b);
    static bool isZero(double amount);
    static bool isPositive(double amount);
    static bool isGreaterOrEqual(double a, double b);
    // `count` amounts in whole lira where possible; the last one takes the remainder, so
    // they add up to the total exactly in kuruş. A count below 1 gives an empty list.
    static std::vector<double> splitInstallments(double total, int count);
};

}  // namespace korvala
