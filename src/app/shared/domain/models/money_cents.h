#pragma once

#include <QString>
#include <compare>
#include <cstdint>

namespace korvala {

// An amount of Turkish lira held as a whole number of kuruş. Immutable; negative values are
// valid (refund totals, a balance in debt). Lira as a double appear only at the edges, and
// every conversion from a double rounds the same way: halves away from zero.
class MoneyCents {
public:
    constexpr MoneyCents() = default;
    constexpr explicit MoneyCents(std::int64_t value) : value_(value) {}

    static const MoneyCents zero;

    // lira × 100, rounded half away from zero. Throws ArgumentError for NaN, infinity or a
    // value outside the 64-bit range.
    static MoneyCents fromLira(double lira);

    constexpr std::int64_t value() const { return value_; }
    double toLira() const { return static_cast<double>(value_) / 100.0; }
    constexpr bool isNegative() const { return value_ < 0; }

    // Sums, differences and products beyond the 64-bit range throw ArgumentError
    // ("money_overflow"; "money_not_finite" for a product), never wrap.
    MoneyCents operator+(MoneyCents other) const;
    MoneyCents operator-(MoneyCents other) const;
    MoneyCents operator-() const;
    // The product is formed in double precision and rounded like fromLira.
    MoneyCents operator*(double factor) const;

    constexpr int compareTo(MoneyCents other) const { return value_ < other.value_ ? -1 : (value_ > other.value_ ? 1 : 0); }
    constexpr auto operator<=>(const MoneyCents&) const = default;

    // VAT contained in this VAT-inclusive amount at `ratePercent`; zero for amounts below
    // one kuruş and rates below 1.
    MoneyCents extractIncludedVat(int ratePercent) const;

    // "1234,56 ₺", "-0,05 ₺": no thousands separator, always two kuruş digits.
    QString formatTL() const;
    // "123456c (1234,56 ₺)".
    QString toString() const;

    // The one rounding step of the type: nearest integer, halves away from zero.
    static std::int64_t roundHalfAwayFromZero(double value);

private:
    std::int64_t value_ = 0;
};

inline constexpr MoneyCents MoneyCents::zero{0};

}  // namespace korvala
