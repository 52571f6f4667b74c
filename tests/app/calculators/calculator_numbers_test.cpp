/*
 * Pins down how calculator text becomes numbers and how numbers become text again. Parsing and
 * formatInputNumber() are tested as a pair, because a value written into a field is read back from
 * it. The weight, percent and gram writers are for display and do group thousands. The last test
 * covers the cleaning and rounding helpers, including halves that a double cannot hold exactly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "domain/utils/calculator_numbers.h"

namespace korvala {
namespace {

using namespace korvala::calculator;

// The comma is the decimal mark and may occur once. Text that does not fit, negative numbers and
// exponents read as 0 instead of failing. "0.250" stays a decimal, since no thousands group starts
// with a lone zero, and inner spaces are dropped, so "12 5" is 125.
TEST(CalculatorNumbersTest, ReadsTurkishTextWithTheThousandsPoint) {
    const struct {
        const char* text;
        double expected;
    } cases[] = {
        {"", 0},
        {"   ", 0},
        {"-5", 0},
        {"abc", 0},
        {"1,2,3", 0},
        {"12.5.3", 0},
        {",5", 0.5},
        {"5.", 5},
        {"5,", 5},
        {"135", 135},
        {"12,5", 12.5},
        {"1,25", 1.25},
        {"1,250", 1.25},
        {"2.5", 2.5},
        {"0.250", 0.25},
        // A lone point before three digits groups thousands: nobody at a Turkish counter
        // means 1.25 by "1.250".
        {"1.250", 1250},
        {"1.250,5", 1250.5},
        {"12.500.000", 12500000},
        {"12 5", 125},
        {" 8,5 ", 8.5},
        {"1e5", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_DOUBLE_EQ(parseTurkishNumber(QString::fromUtf8(c.text)), c.expected);
    }
}

// Negative, NaN and infinite values are written as "0". Halves round away from zero and trailing
// zeros are dropped. 2.675 gives "2,67" because the stored double lies just below the half.
TEST(CalculatorNumbersTest, WritesFieldTextThatReadsBackTheSame) {
    const struct {
        double value;
        int digits;
        const char* expected;
    } cases[] = {
        {-3, 2, "0"},
        {0, 2, "0"},
        {std::numeric_limits<double>::quiet_NaN(), 2, "0"},
        {std::numeric_limits<double>::infinity(), 2, "0"},
        {135, 2, "135"},
        {120, 2, "120"},
        {0.125, 2, "0,13"},
        {2.5, 0, "3"},
        {1.005, 2, "1"},  // the stored double lies just below 1.005
        {0.25, 1, "0,3"},
        {1234.5, 2, "1234,5"},
        {1250, 2, "1250"},
        {8.5, 2, "8,5"},
        {2.675, 2, "2,67"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.value << " / " << c.digits);
        const QString text = formatInputNumber(c.value, c.digits);
        EXPECT_EQ(text, QString::fromUtf8(c.expected));
        // What a field gets back reads as what it shows, grouping or not.
        EXPECT_DOUBLE_EQ(parseTurkishNumber(text), QString(text).replace(u',', u'.').toDouble());
    }
}

TEST(CalculatorNumbersTest, FieldTextOfLargeValuesIsNotReadAsDecimals) {
    // Without grouping, a value written back never meets the thousands point.
    for (const double value : {1250.0, 1000.5, 25000.0, 1234567.89}) {
        SCOPED_TRACE(value);
        EXPECT_DOUBLE_EQ(parseTurkishNumber(formatInputNumber(value)), value);
    }
}

TEST(CalculatorNumbersTest, WritesWeightsPercentsAndGrams) {
    // 12345.6789 g is 12.3456789 kg and is cut to three decimals. 999.96 is below 1000 and so
    // stays in grams, although one decimal rounds it up to 1.000.
    const struct {
        QString actual;
        const char* expected;
    } cases[] = {
        {formatWeightSmart(999), "999 g"},
        {formatWeightSmart(1000), "1 kg"},
        {formatWeightSmart(1250), "1,25 kg"},
        {formatWeightSmart(999.96), "1.000 g"},  // rounded after the kg test
        {formatWeightSmart(12345.6789), "12,346 kg"},
        {formatWeightSmart(0), "0 g"},
        {formatPercent(45.2), "%45,2"},
        {formatPercent(54), "%54"},
        {formatPercent(33.335), "%33,34"},
        {formatGrams(0.25), "0,3 g"},
        {formatGrams(1500), "1.500 g"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.actual, QString::fromUtf8(c.expected));
}

TEST(CalculatorNumbersTest, CleansAndRoundsAsTheServicesDo) {
    EXPECT_EQ(cleanNonNegative(-1), 0);
    EXPECT_EQ(cleanNonNegative(0), 0);
    EXPECT_EQ(cleanNonNegative(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(cleanNonNegative(std::numeric_limits<double>::infinity()), 0);
    EXPECT_EQ(cleanNonNegative(2.5), 2.5);
    EXPECT_DOUBLE_EQ(round2(0.125), 0.13);
    // Here 1.005 × 100 falls just short of 100.5 in a double, so it rounds down, unlike 2.675
    // below.
    EXPECT_DOUBLE_EQ(round2(1.005), 1.0);
    // The house rounding of amounts: x × 100 as the double holds it (267.5), then away from zero.
    EXPECT_DOUBLE_EQ(round2(2.675), 2.68);
    EXPECT_DOUBLE_EQ(round2(-0.125), -0.13);
    EXPECT_EQ(timesOrNone(MoneyCents(1000), 2.5), MoneyCents(2500));
    EXPECT_EQ(timesOrNone(MoneyCents(1), 0.5), MoneyCents(1));
    // A product too large for an amount gives no value instead of a wrapped one.
    EXPECT_EQ(timesOrNone(MoneyCents(10000), 1e300), std::nullopt);
}

}  // namespace
}  // namespace korvala
