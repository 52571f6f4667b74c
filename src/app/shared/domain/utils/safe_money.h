#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace korvala {

// Lira amounts held as doubles, made exact by going through whole kuruş.
//
// Rounding, the one policy of the legacy amounts: lira × 100 as the double holds it, halves away
// from zero (the step MoneyCents::fromLira takes). Nothing here throws: NaN and infinities count
// as 0 kuruş, and beyond ±9·10^18 kuruş the value clamps; the services refuse such input before
// it reaches a sum.
class SafeMoney {
public:
    SafeMoney() = delete;

    // How far apart two amounts may lie, in kuruş, and still count as equal under a rule.
    enum class Margin {
        settled,      // 0.9 kuruş: a rest, debt or balance below one kuruş is settled
        paidInFull,   // 0.1 kuruş: a cash or card sale is paid to the total
        overpayment,  // 1 kuruş: a later payment or a refund may pass what is owed by one kuruş
    };
    // -1, 0 or 1 as `a` lies below `b`, within the margin of it (inclusive), or above it.
    // Compares the difference in kuruş, so sub-kuruş margins keep their meaning.
    static int compare(double a, double b, Margin margin);

    // amount × 100 as the double holds it, rounded half away from zero (1.005 → 100).
    static std::int64_t toCents(double amount);
    static double fromCents(std::int64_t cents) { return static_cast<double>(cents) / 100.0; }
    // Two decimals by the rule above: fromCents(toCents(value)). NaN, infinities and values past
    // the kuruş clamp come back unchanged rather than as 0 or the clamp.
    static double round2(double value);
    // What a line charges: a price per unit times a quantity in thousandths of that unit (grams
    // of a kilogram price), to the kuruş with halves away from zero. None when it overflows.
    static std::optional<std::int64_t> lineCents(std::int64_t unitPriceCents, std::int64_t milliUnits);
    // The same for a line held in lira and selling units (pieces, or kilograms to the gram), so a
    // sale records each line at what the counter showed and charged for it.
    static std::int64_t lineCents(double quantity, double unitPrice);
    static double lineAmount(double quantity, double unitPrice) { return fromCents(lineCents(quantity, unitPrice)); }
    static double add(double a, double b);
    static double subtract(double a, double b);
    static bool isZero(double amount);
    static bool isPositive(double amount);
    static bool isGreaterOrEqual(double a, double b);
    // `count` amounts in whole lira where possible; the last one takes the remainder, so
    // they add up to the total exactly in kuruş. A count below 1 gives an empty list.
    static std::vector<double> splitInstallments(double total, int count);
    // The cash a refund of `amount` may pay out when `paidIn` was received and `paidOutBefore`
    // already went back: never below 0, never above the amount; worked in kuruş.
    static double cashRefundShare(double paidIn, double paidOutBefore, double amount);
    static std::int64_t cashRefundShareCents(std::int64_t paidIn, std::int64_t paidOutBefore, std::int64_t amount);
};

}  // namespace korvala
