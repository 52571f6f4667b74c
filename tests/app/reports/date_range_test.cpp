/*
 * Pins the calendar rules of DateRange with a clock set by hand. Each factory is called on days
 * where a boundary is easily missed, and the range is compared as local text with its preset. A
 * custom range keeps its two days as given, even backwards, and two ranges with the same bounds
 * are one key whatever preset made them.
 */
#include <gtest/gtest.h>

#include <QHash>

#include "domain/reports/report_records.h"
#include "platform/timestamp.h"

namespace korvala::testing {
namespace {

// The first 19 characters of the ISO text end at the seconds, so a fraction would go unnoticed
// here and is checked on its own.
QString shown(const Timestamp& at) { return at.toLocalIso().left(19); }

TEST(DateRangeTest, EachFactoryOnItsEdgeDays) {
    struct Case {
        const char* name;
        Timestamp now;
        // A plain function pointer, so that one loop can run each factory that takes a clock.
        DateRange (*make)(const Clock&);
        const char* start;
        const char* end;
        DateRangePreset preset;
    };
    // Weeks run from Monday to Sunday and months to their last day, even when that lies ahead of
    // now. Three months is different: it ends today and starts on the first of the month three
    // back, so 31 January 2025 gives 1 October 2024 and 15 May gives 1 February.
    const std::vector<Case> cases{
        {"today late at night", Timestamp::fromLocal(2025, 3, 7, 23, 59, 59), &DateRange::today,
         "2025-03-07T00:00:00", "2025-03-07T23:59:59", DateRangePreset::today},
        {"a week asked on its Monday", Timestamp::fromLocal(2025, 3, 3, 0, 0, 1), &DateRange::thisWeek,
         "2025-03-03T00:00:00", "2025-03-09T23:59:59", DateRangePreset::thisWeek},
        {"a week asked on its Sunday", Timestamp::fromLocal(2025, 3, 9, 22), &DateRange::thisWeek,
         "2025-03-03T00:00:00", "2025-03-09T23:59:59", DateRangePreset::thisWeek},
        {"a week across the new year", Timestamp::fromLocal(2025, 1, 1, 12), &DateRange::thisWeek,
         "2024-12-30T00:00:00", "2025-01-05T23:59:59", DateRangePreset::thisWeek},
        {"February of a leap year", Timestamp::fromLocal(2024, 2, 10), &DateRange::thisMonth,
         "2024-02-01T00:00:00", "2024-02-29T23:59:59", DateRangePreset::thisMonth},
        {"April", Timestamp::fromLocal(2025, 4, 30, 18), &DateRange::thisMonth,
         "2025-04-01T00:00:00", "2025-04-30T23:59:59", DateRangePreset::thisMonth},
        {"three months from the end of January", Timestamp::fromLocal(2025, 1, 31, 9), &DateRange::last3Months,
         "2024-10-01T00:00:00", "2025-01-31T23:59:59", DateRangePreset::last3Months},
        {"three months from mid May", Timestamp::fromLocal(2025, 5, 15, 9), &DateRange::last3Months,
         "2025-02-01T00:00:00", "2025-05-15T23:59:59", DateRangePreset::last3Months},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ManualClock clock(c.now);
        const DateRange range = c.make(clock);
        EXPECT_EQ(shown(range.start), QString::fromLatin1(c.start));
        EXPECT_EQ(shown(range.end), QString::fromLatin1(c.end));
        EXPECT_EQ(range.end.microseconds() % 1'000'000, 0) << "no fraction of a second";
        EXPECT_EQ(range.preset, c.preset);
    }
}

TEST(DateRangeTest, CustomDaysIgnoreTheirTimesAndTheOrder) {
    const DateRange span = DateRange::custom(Timestamp::fromLocal(2025, 3, 10, 15, 45), Timestamp::fromLocal(2025, 3, 12, 8));
    EXPECT_EQ(shown(span.start), QStringLiteral("2025-03-10T00:00:00"));
    EXPECT_EQ(shown(span.end), QStringLiteral("2025-03-12T23:59:59"));
    // The days are not swapped: the range starts on the 12th at midnight and ends on the 10th at
    // 23:59:59, so no time lies within it. The report tests expect zeros for such a range.
    const DateRange backwards = DateRange::custom(QDate(2025, 3, 12), QDate(2025, 3, 10));
    EXPECT_GT(backwards.start, backwards.end);
    EXPECT_EQ(backwards.firstDay(), QDate(2025, 3, 12));
}

TEST(DateRangeTest, SameBoundsAreOneKeyWhateverThePreset) {
    const ManualClock clock(Timestamp::fromLocal(2025, 4, 16, 11));
    const DateRange month = DateRange::thisMonth(clock);
    const DateRange custom = DateRange::custom(QDate(2025, 4, 1), QDate(2025, 4, 30));
    EXPECT_EQ(month, custom);
    // Equality leaves the preset out, so the hash must too: QHash finds a key only if equal keys
    // hash alike, and figures stored under the month would otherwise be missed for the custom
    // range.
    EXPECT_EQ(qHash(month), qHash(custom));
    QHash<DateRange, int> figures;
    figures.insert(month, 1);
    EXPECT_EQ(figures.value(custom), 1);
    EXPECT_FALSE(month == DateRange::today(clock));
    EXPECT_EQ(dateRangePresetText(DateRangePreset::last3Months), QStringLiteral("DateRangePreset.last3Months"));
    // Being equal to a custom range does not change the preset that the month itself carries.
    EXPECT_EQ(dateRangePresetText(month.preset), QStringLiteral("DateRangePreset.thisMonth"));
}

}  // namespace
}  // namespace korvala::testing
