/*
 * Converts, adds, scales and prints kuruş amounts kept as a 64-bit integer. Values that come from
 * a double pass through one rounding function, while sums and differences stay in integers and go
 * through one overflow check; both throw ArgumentError when the result does not fit.
 */
#include "domain/models/money_cents.h"

#include <cmath>

#include "platform/errors.h"

namespace korvala {

std::int64_t MoneyCents::roundHalfAwayFromZero(double value) {
    // std::round already rounds halves away from zero; the range check keeps the cast defined.
    const double rounded = std::round(value);
    // The upper bound is excluded because 2^63 exists as a double but is one above the largest
    // int64, while -2^63 fits exactly.
    if (!std::isfinite(rounded) || rounded < -9223372036854775808.0 || rounded >= 9223372036854775808.0) {
        throw ArgumentError(QStringLiteral("money_not_finite"));
    }
    return static_cast<std::int64_t>(rounded);
}

MoneyCents MoneyCents::fromLira(double lira) { return MoneyCents(roundHalfAwayFromZero(lira * 100.0)); }

static void refuseOverflow(bool overflowed) {
    if (overflowed) throw ArgumentError(QStringLiteral("money_overflow"));
}

MoneyCents MoneyCents::operator+(MoneyCents other) const {
    std::int64_t sum = 0;
    refuseOverflow(__builtin_add_overflow(value_, other.value_, &sum));
    return MoneyCents(sum);
}

MoneyCents MoneyCents::operator-(MoneyCents other) const {
    std::int64_t difference = 0;
    refuseOverflow(__builtin_sub_overflow(value_, other.value_, &difference));
    return MoneyCents(difference);
}

// Going through the checked subtraction makes negating the smallest int64 throw, as its positive
// counterpart does not fit.
MoneyCents MoneyCents::operator-() const { return MoneyCents(0) - *this; }

MoneyCents MoneyCents::operator*(double factor) const {
    return MoneyCents(roundHalfAwayFromZero(static_cast<double>(value_) * factor));
}

MoneyCents MoneyCents::extractIncludedVat(int ratePercent) const {
    if (value_ < 1 || ratePercent < 1) return zero;
    // 12000 kuruş at 20 percent: 20 * 12000 / 120 = 2000 kuruş of VAT.
    const double vat = static_cast<double>(static_cast<std::int64_t>(ratePercent) * value_) /
                       static_cast<double>(ratePercent + 100);
    return MoneyCents(roundHalfAwayFromZero(vat));
}

QString MoneyCents::formatTL() const {
    // Unsigned magnitude so the smallest int64 still prints.
    const std::uint64_t magnitude = value_ < 0 ? 0 - static_cast<std::uint64_t>(value_) : static_cast<std::uint64_t>(value_);
    // The sign is written separately because the lira part alone can lose it: -5 has magnitude 5,
    // giving 0 lira and "05", so "-0,05".
    return (value_ < 0 ? QStringLiteral("-") : QString()) + QString::number(magnitude / 100) + QLatin1Char(',') +
           QStringLiteral("%1").arg(magnitude % 100, 2, 10, QLatin1Char('0')) + QStringLiteral(" \u20BA");
}

QString MoneyCents::toString() const {
    return QString::number(value_) + QStringLiteral("c (") + formatTL() + QLatin1Char(')');
}

}  // namespace korvala
