/*
 * Pins down the arithmetic of MoneyCents, which holds an amount as a 64-bit number of kuruş.
 * Conversions from double and multiplication share one rounding rule, and results that do not fit
 * are refused with ArgumentError. The remaining tests cover included VAT, the Turkish text form,
 * and comparison.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <optional>

#include <cmath>
#include <limits>

#include "domain/models/money_cents.h"
#include "platform/errors.h"

namespace korvala {
namespace {

// The value is multiplied by 100 in double precision and then rounded. 1.005 lands just below
// 100.5 and gives 100, while 2.675 lands on 267.5 and gives 268.
TEST(MoneyCentsTest, FromLiraRoundsTheDoubleAsComputedHalvesAwayFromZero) {
    const std::pair<double, std::int64_t> cases[] = {
        {1.005, 100}, {2.675, 268}, {0.005, 1}, {-0.015, -2}, {-0.005, -1}, {19.99, 1999}, {0.0, 0}, {-12.345, -1235},
    };
    for (const auto& [lira, cents] : cases) {
        SCOPED_TRACE(lira);
        EXPECT_EQ(MoneyCents::fromLira(lira).value(), cents);
    }
}

TEST(MoneyCentsTest, MultiplicationRoundsLikeFromLira) {
    EXPECT_EQ((MoneyCents(250) * 0.5).value(), 125);
    // 5 * 0.5 is 2.5, which becomes 3; the negative case mirrors it with -3.
    EXPECT_EQ((MoneyCents(5) * 0.5).value(), 3);
    EXPECT_EQ((MoneyCents(-5) * 0.5).value(), -3);
}

TEST(MoneyCentsTest, NonFiniteOrOutOfRangeValuesProduceNoMoney) {
    // 1e300 is finite but far beyond 64 bits, so a check for finite values would not be enough.
    for (const double bad : {std::nan(""), std::numeric_limits<double>::infinity(), 1e300}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(MoneyCents::fromLira(bad), ArgumentError);
        EXPECT_THROW(MoneyCents(1) * bad, ArgumentError);
    }
}

// The tax contained in a gross amount is gross * rate / (100 + rate): 1000 at 20 gives 20000 / 120
// = 166.67, rounded to 167, and 3 at 20 gives exactly 0.5, rounded to 1. A gross or rate of zero
// or less yields 0.
TEST(MoneyCentsTest, ExtractIncludedVat) {
    struct Case {
        std::int64_t gross;
        int rate;
        std::int64_t vat;
    };
    const Case cases[] = {{11800, 18, 1800}, {1000, 20, 167}, {3, 20, 1}, {9, 20, 2}, {1, 1, 0},
                          {0, 20, 0},        {-500, 20, 0},   {1000, 0, 0}, {1000, -5, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.gross << " at " << c.rate);
        EXPECT_EQ(MoneyCents(c.gross).extractIncludedVat(c.rate).value(), c.vat);
    }
}

// The minus sign must survive when the lira part is 0, as in -5, and thousands are not grouped.
// The smallest 64-bit value has no positive counterpart, so formatting cannot simply negate it.
TEST(MoneyCentsTest, FormatsKurusWithCommaAndLiraSign) {
    const std::pair<std::int64_t, const char*> cases[] = {
        {123456, "1234,56 ₺"}, {5, "0,05 ₺"},  {-5, "-0,05 ₺"},        {0, "0,00 ₺"},
        {-1, "-0,01 ₺"},       {99, "0,99 ₺"}, {100000000, "1000000,00 ₺"},
        {std::numeric_limits<std::int64_t>::min(), "-92233720368547758,08 ₺"},
    };
    for (const auto& [cents, text] : cases) {
        SCOPED_TRACE(cents);
        EXPECT_EQ(MoneyCents(cents).formatTL(), QString::fromUtf8(text));
    }
    EXPECT_EQ(MoneyCents(123456).toString(), QString::fromUtf8("123456c (1234,56 ₺)"));
}

TEST(MoneyCentsTest, ArithmeticAndOrder) {
    const MoneyCents a(1999);
    EXPECT_DOUBLE_EQ(a.toLira(), 19.99);
    EXPECT_EQ((a + MoneyCents(1)).value(), 2000);
    EXPECT_EQ((a - MoneyCents(2000)).value(), -1);
    EXPECT_TRUE((-a).isNegative());
    // compareTo is held to exactly -1, 0 and 1, not just to the sign.
    EXPECT_EQ(a.compareTo(MoneyCents(2000)), -1);
    EXPECT_EQ(a.compareTo(MoneyCents(1999)), 0);
    EXPECT_EQ(a.compareTo(MoneyCents::zero), 1);
    EXPECT_EQ(a, MoneyCents(1999));
}

TEST(MoneyCentsTest, ArithmeticPastTheRangeIsRefusedNotWrapped) {
    constexpr std::int64_t top = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t bottom = std::numeric_limits<std::int64_t>::min();
    struct Case {
        const char* name;
        // Wrapped in a function so that the calculation, and any exception, happens inside the
        // checking macro and not while the table is built.
        std::function<MoneyCents()> operation;
        std::optional<std::int64_t> result;  // none: refused
    };
    // top / 2 + 1 is 2^62, so doubling it gives 2^63, one more than top. Negating bottom fails for
    // the same reason, whereas -top still fits. Results that land exactly on top or bottom are
    // accepted.
    const Case cases[] = {
        {"sum at the top", [] { return MoneyCents(top - 1) + MoneyCents(1); }, top},
        {"sum past the top", [] { return MoneyCents(top) + MoneyCents(1); }, std::nullopt},
        {"sum past the bottom", [] { return MoneyCents(bottom) + MoneyCents(-1); }, std::nullopt},
        {"difference at the bottom", [] { return MoneyCents(bottom + 1) - MoneyCents(1); }, bottom},
        {"difference past the bottom", [] { return MoneyCents(bottom) - MoneyCents(1); }, std::nullopt},
        {"difference past the top", [] { return MoneyCents(top) - MoneyCents(-1); }, std::nullopt},
        {"negation of the bottom", [] { return -MoneyCents(bottom); }, std::nullopt},
        {"negation of the top", [] { return -MoneyCents(top); }, -top},
        {"product past the top", [] { return MoneyCents(top / 2 + 1) * 2.0; }, std::nullopt},
        {"product past the bottom", [] { return MoneyCents(top / 2 + 1) * -2.5; }, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.result) {
            EXPECT_EQ(c.operation().value(), *c.result);
        } else {
            EXPECT_THROW(c.operation(), ArgumentError);
        }
    }
}

}  // namespace
}  // namespace korvala
