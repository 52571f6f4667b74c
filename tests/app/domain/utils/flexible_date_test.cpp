/*
 * Checks how loosely typed JSON values become timestamps, and which bad values give nothing, the
 * current time or an error.
 */
#include <gtest/gtest.h>

#include <limits>

#include "domain/utils/flexible_date.h"
#include "platform/errors.h"

namespace korvala {
namespace {

TEST(FlexibleDateTest, ReadsEpochMillisIsoTextAndFallsBack) {
    // A fixed clock makes the fallback time exact, so it can be compared for equality.
    const ManualClock clock(Timestamp::fromLocal(2025, 6, 1, 12));
    // Text of digits only is judged by its length: eight digits are a calendar date, thirteen are
    // epoch milliseconds, and seven give nothing. Text without a zone is local time, a trailing Z
    // means UTC. Fractions of a millisecond are cut, so 1234.9 becomes 1234.
    const struct {
        Json value;
        std::optional<Timestamp> expected;
    } cases[] = {
        {Json(nullptr), std::nullopt},
        {Json(1'700'000'000), Timestamp::fromMilliseconds(1'700'000'000)},  // never seconds
        {Json(1.5e12), Timestamp::fromMilliseconds(1'500'000'000'000)},
        {Json(1234.9), Timestamp::fromMilliseconds(1234)},
        {Json("1700000000000"), Timestamp::fromMilliseconds(1'700'000'000'000)},
        {Json(" 2025-03-01T14:05:09.123 "), Timestamp::fromLocal(2025, 3, 1, 14, 5, 9, 123000)},
        {Json("2025-03-01 14:05"), Timestamp::fromLocal(2025, 3, 1, 14, 5)},
        {Json("2025-03-01T11:05:09Z"), Timestamp::fromUtc(2025, 3, 1, 11, 5, 9)},
        {Json("20250301"), Timestamp::fromLocal(2025, 3, 1)},
        {Json(" 20250301 "), Timestamp::fromLocal(2025, 3, 1)},
        {Json("2025030"), std::nullopt},
        {Json("gibberish"), std::nullopt},
        {Json("   "), std::nullopt},
        {Json::array(), std::nullopt},
        {Json(true), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.dump());
        EXPECT_EQ(parseFlexibleNullableDateTime(c.value), c.expected);
        EXPECT_EQ(parseFlexibleDateTime(c.value, clock), c.expected.value_or(clock.now()));
        // The text version must agree with the JSON one, but get<std::string> throws on other JSON
        // types.
        if (c.value.is_string()) {
            EXPECT_EQ(parseFlexibleDateTimeText(QString::fromStdString(c.value.get<std::string>()), clock),
                      c.expected.value_or(clock.now()));
        }
    }
}

// Bad text falls back quietly, but a number out of range throws, even from the nullable version.
// The limit is 8.64e15 ms, or 100,000,000 days from the epoch, and is itself accepted.
TEST(FlexibleDateTest, OutOfRangeAndNonFiniteNumbersAreErrors) {
    EXPECT_THROW(parseFlexibleDateTime(Json(8'640'000'000'000'001)), ArgumentError);
    EXPECT_THROW(parseFlexibleNullableDateTime(Json(std::numeric_limits<double>::infinity())), ArgumentError);
    EXPECT_NO_THROW(parseFlexibleDateTime(Json(8'640'000'000'000'000)));
}

}  // namespace
}  // namespace korvala
