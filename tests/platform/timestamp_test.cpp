/*
 * Checks how moments are written, read and split into local day and time, mostly against fixed UTC
 * values. Text without an offset is taken in the process time zone, so the tests pin that zone
 * first and the same text can name different moments. Several tables are read in sequence within
 * one process and their order matters, since an answer remembered for one month or zone must not
 * leak into the next. Other cases cover malformed text and the edges of the 64-bit range.
 */
#include <gtest/gtest.h>
#include <limits>

#include <cstdlib>
#include <ctime>

#include "platform/local_calendar.h"
#include "platform/timestamp.h"

namespace korvala {
namespace {

// Pins the process time zone for one test and restores it afterwards.
class ZoneScope {
public:
    explicit ZoneScope(const char* zone) {
        const char* old = std::getenv("TZ");
        // Copied at once, because the setenv below may invalidate the pointer that getenv
        // returned.
        if (old) previous_ = old;
        setenv("TZ", zone, 1);
        // Makes the C library take up the new TZ value; the destructor does the same after putting
        // the old one back.
        tzset();
    }
    ~ZoneScope() {
        if (previous_.empty()) unsetenv("TZ"); else setenv("TZ", previous_.c_str(), 1);
        tzset();
    }

private:
    // Stays empty when TZ was not set, which tells the destructor to remove the variable.
    std::string previous_;
};

TEST(TimestampTest, BothTextsRoundTrip) {
    ZoneScope zone("Europe/Istanbul");
    struct Case {
        const char* name;
        Timestamp value;
        const char* local;
        const char* utc;
    };
    // Istanbul is three hours ahead of UTC on these dates. The fraction has three digits when the
    // microseconds are whole milliseconds, so 123000 becomes .123, and six otherwise, so 7 becomes
    // .000007. The local text carries no zone mark and the UTC text ends in Z.
    const Case cases[] = {
        {"whole millis", Timestamp::fromUtc(2025, 1, 31, 11, 30, 5, 123000), "2025-01-31T14:30:05.123",
         "2025-01-31T11:30:05.123Z"},
        {"micros", Timestamp::fromUtc(2025, 1, 31, 11, 30, 5, 123456), "2025-01-31T14:30:05.123456",
         "2025-01-31T11:30:05.123456Z"},
        {"zero", Timestamp::fromUtc(2024, 12, 31, 21, 0, 0, 0), "2025-01-01T00:00:00.000",
         "2024-12-31T21:00:00.000Z"},
        {"micros below a milli", Timestamp::fromUtc(2024, 2, 29, 0, 0, 0, 7), "2024-02-29T03:00:00.000007",
         "2024-02-29T00:00:00.000007Z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value.toLocalIso(), QString(c.local));
        EXPECT_EQ(c.value.toUtcIso(), QString(c.utc));
        // The local text leads back to the same moment only while the zone it was written in is
        // still set.
        EXPECT_EQ(Timestamp::parse(c.local), c.value);
        EXPECT_EQ(Timestamp::parse(c.utc), c.value);
    }
}

TEST(TimestampTest, LocalFormAcrossDaylightSavingChange) {
    ZoneScope zone("Europe/Berlin");
    // 2024-03-31 02:00 local clocks jumped to 03:00.
    const Timestamp before = Timestamp::fromUtc(2024, 3, 31, 0, 59, 59, 500000);
    // Only half a second after the moment above, yet the local clock reads an hour and half a
    // second later, as the offset goes from one hour to two.
    const Timestamp after = Timestamp::fromUtc(2024, 3, 31, 1, 0, 0, 0);
    EXPECT_EQ(before.toLocalIso(), "2024-03-31T01:59:59.500");
    EXPECT_EQ(after.toLocalIso(), "2024-03-31T03:00:00.000");
    EXPECT_EQ(Timestamp::parse(before.toLocalIso()), before);
    EXPECT_EQ(Timestamp::parse(after.toLocalIso()), after);
    // The clocks went back at 01:00 UTC that day, so the offset is one hour again and 02:30 UTC
    // reads 03:30. That local time occurs once, unlike those between 02:00 and 03:00.
    const Timestamp autumn = Timestamp::fromUtc(2024, 10, 27, 2, 30, 0, 0);
    EXPECT_EQ(autumn.toLocalIso(), "2024-10-27T03:30:00.000");
}

// Local stamps read one after another in one hour, around the spring change and after the
// zone itself changed: each reading is the moment that stamp names in the zone of the moment.
TEST(TimestampTest, LocalStampsInARowFollowTheHourAndTheZone) {
    struct Reading {
        const char* zone;
        const char* local;
        Timestamp utc;
    };
    // Keep the order of the rows: many of them test what the ones before may have left behind. The
    // stamp 04:05 is 02:05 UTC in Berlin and, directly afterwards, 01:05 UTC in Istanbul. Within
    // March the offset also differs by day and hour: noon on the 1st is 11:00 UTC, while 03:00 on
    // the 31st is 01:00 UTC.
    const Reading readings[] = {
        {"Europe/Berlin", "2024-03-31T01:10:00", Timestamp::fromUtc(2024, 3, 31, 0, 10, 0)},
        {"Europe/Berlin", "2024-03-31T01:59:59", Timestamp::fromUtc(2024, 3, 31, 0, 59, 59)},
        {"Europe/Berlin", "2024-03-31T01:00:00", Timestamp::fromUtc(2024, 3, 31, 0, 0, 0)},
        {"Europe/Berlin", "2024-03-31T03:00:00", Timestamp::fromUtc(2024, 3, 31, 1, 0, 0)},
        {"Europe/Berlin", "2024-03-31T03:45:30", Timestamp::fromUtc(2024, 3, 31, 1, 45, 30)},
        {"Europe/Berlin", "2024-03-31T04:05:00", Timestamp::fromUtc(2024, 3, 31, 2, 5, 0)},
        // The same hour again in another zone.
        {"Europe/Istanbul", "2024-03-31T04:05:00", Timestamp::fromUtc(2024, 3, 31, 1, 5, 0)},
        {"Europe/Istanbul", "2024-03-31T04:50:00", Timestamp::fromUtc(2024, 3, 31, 1, 50, 0)},
        {"Europe/Berlin", "2024-03-31T04:50:00", Timestamp::fromUtc(2024, 3, 31, 2, 50, 0)},
        // Across the days of a month without a change, and of the months with one.
        {"Europe/Berlin", "2024-05-02T10:00:00", Timestamp::fromUtc(2024, 5, 2, 8, 0, 0)},
        {"Europe/Berlin", "2024-05-31T23:59:59", Timestamp::fromUtc(2024, 5, 31, 21, 59, 59)},
        {"Europe/Berlin", "2024-05-01T00:00:00", Timestamp::fromUtc(2024, 4, 30, 22, 0, 0)},
        {"Europe/Berlin", "2024-03-30T23:30:00", Timestamp::fromUtc(2024, 3, 30, 22, 30, 0)},
        {"Europe/Berlin", "2024-03-31T23:30:00", Timestamp::fromUtc(2024, 3, 31, 21, 30, 0)},
        {"Europe/Berlin", "2024-03-01T12:00:00", Timestamp::fromUtc(2024, 3, 1, 11, 0, 0)},
        {"Europe/Berlin", "2024-10-26T12:00:00", Timestamp::fromUtc(2024, 10, 26, 10, 0, 0)},
        {"Europe/Berlin", "2024-10-27T12:00:00", Timestamp::fromUtc(2024, 10, 27, 11, 0, 0)},
        {"Europe/Berlin", "2024-10-27T00:30:00", Timestamp::fromUtc(2024, 10, 26, 22, 30, 0)},
        {"Europe/Istanbul", "2024-10-27T12:00:00", Timestamp::fromUtc(2024, 10, 27, 9, 0, 0)},
        // Months read in turn, more of them than are kept at once, one of them in two zones.
        {"Europe/Berlin", "2024-01-15T08:00:00", Timestamp::fromUtc(2024, 1, 15, 7, 0, 0)},
        {"Europe/Berlin", "2024-07-15T08:00:00", Timestamp::fromUtc(2024, 7, 15, 6, 0, 0)},
        {"Europe/Berlin", "2024-01-31T23:59:59", Timestamp::fromUtc(2024, 1, 31, 22, 59, 59)},
        {"Europe/Berlin", "2024-03-31T03:30:00", Timestamp::fromUtc(2024, 3, 31, 1, 30, 0)},
        {"Europe/Berlin", "2024-07-20T23:00:00", Timestamp::fromUtc(2024, 7, 20, 21, 0, 0)},
        {"Europe/Berlin", "2024-12-24T18:00:00", Timestamp::fromUtc(2024, 12, 24, 17, 0, 0)},
        {"Europe/Berlin", "2024-08-01T00:00:00", Timestamp::fromUtc(2024, 7, 31, 22, 0, 0)},
        {"Europe/Istanbul", "2024-07-15T08:00:00", Timestamp::fromUtc(2024, 7, 15, 5, 0, 0)},
        {"Europe/Berlin", "2024-03-31T01:30:00", Timestamp::fromUtc(2024, 3, 31, 0, 30, 0)},
        {"Europe/Berlin", "2024-07-15T09:15:00", Timestamp::fromUtc(2024, 7, 15, 7, 15, 0)},
        {"Europe/Berlin", "2024-01-15T09:30:00", Timestamp::fromUtc(2024, 1, 15, 8, 30, 0)},
    };
    for (const Reading& reading : readings) {
        SCOPED_TRACE(std::string(reading.zone) + " " + reading.local);
        // Set anew for each row, so the zone changes between readings just as the table says.
        ZoneScope zone(reading.zone);
        EXPECT_EQ(Timestamp::parse(QString::fromLatin1(reading.local)), reading.utc);
    }
    // In the stamp below, second 60 carries over to 05:00:00 local time, which at two hours ahead
    // is 03:00:00 UTC.
    ZoneScope zone("Europe/Berlin");
    // A leap second's stamp is left to the zone's own rules.
    EXPECT_EQ(Timestamp::parse(QStringLiteral("2024-03-31T04:59:60")), Timestamp::fromUtc(2024, 3, 31, 3, 0, 0));
}

// The local day and time of a moment, in the zone of the moment it is asked: the zone file is
// read once, yet a changed zone is taken up.
TEST(TimestampTest, LocalDayAndTimeFollowTheZone) {
    struct Reading {
        const char* zone;
        Timestamp at;
        QDate day;
        QTime time;
    };
    // The local day can differ from the UTC day and between zones: 21:30 UTC is 23:30 on the same
    // day in Berlin, but 00:30 on the next day in Istanbul. The last row lies one millisecond
    // before the epoch. Rounding towards zero would put it in the first second of 1970, so the
    // split has to round down.
    const Reading readings[] = {
        {"Europe/Berlin", Timestamp::fromUtc(2024, 3, 31, 21, 30, 0), QDate(2024, 3, 31), QTime(23, 30)},
        {"Europe/Berlin", Timestamp::fromUtc(2024, 3, 31, 22, 30, 0, 250000), QDate(2024, 4, 1), QTime(0, 30, 0, 250)},
        {"Europe/Istanbul", Timestamp::fromUtc(2024, 3, 31, 21, 30, 0), QDate(2024, 4, 1), QTime(0, 30)},
        {"Europe/Berlin", Timestamp::fromUtc(2024, 3, 31, 0, 59, 59), QDate(2024, 3, 31), QTime(1, 59, 59)},
        {"Europe/Berlin", Timestamp::fromUtc(2024, 3, 31, 1, 0, 0), QDate(2024, 3, 31), QTime(3, 0)},
        // Before the epoch the second is the one that has begun.
        {"UTC", Timestamp::fromUtc(1969, 12, 31, 23, 59, 59, 999000), QDate(1969, 12, 31), QTime(23, 59, 59, 999)},
    };
    for (const Reading& reading : readings) {
        // The trace shows the moment in UTC, which reads the same whatever zone is set.
        SCOPED_TRACE(std::string(reading.zone) + " " + reading.at.toUtcIso().toStdString());
        ZoneScope zone(reading.zone);
        const auto [day, time] = localDateAndTime(reading.at);
        EXPECT_EQ(day, reading.day);
        EXPECT_EQ(time, reading.time);
    }
}

TEST(TimestampTest, LenientParser) {
    ZoneScope zone("Europe/Istanbul");
    // Noon in Istanbul. The texts are written around this moment, in local time, in UTC or with an
    // offset of their own.
    const Timestamp noon = Timestamp::fromUtc(2025, 6, 1, 9, 0, 0);
    struct Case {
        const char* text;
        std::optional<Timestamp> expected;
    };
    // An offset in the text wins over the local zone: 11:00 at +02:00 and 04:00 at -0500 are both
    // 09:00 UTC. Digits past the sixth in the fraction are cut off, so .123456789 counts as 123456
    // microseconds. A date alone means local midnight, here 21:00 UTC of the day before. A space
    // before Z is accepted, which makes 12:00 a UTC time three hours after noon. A dot without
    // digits, hour 24, month 13 and trailing letters are refused.
    const Case cases[] = {
        {"2025-06-01 12:00", noon},
        {"2025-06-01T12:00:00", noon},
        {" 2025-06-01T09:00:00Z ", noon},
        {"2025-06-01T11:00:00+02:00", noon},
        {"2025-06-01T04:00:00-0500", noon},
        {"2025-06-01T12:00:00.1", noon.plusMilliseconds(100)},
        {"2025-06-01T12:00:00.123456789", noon.plusMicroseconds(123456)},
        {"2025-06-01", Timestamp::fromUtc(2025, 5, 31, 21, 0, 0)},
        {"2025-06-01T09:00:00.000Z", noon},
        {"2025-06-01T09:00:00.000z", noon},
        {"2025-06-01 12:00:00,250", noon.plusMilliseconds(250)},
        {"2025-06-01T12:00:00.000000", noon},
        {"2025-06-01T12:00:00.", std::nullopt},
        {"2025-06-01T12:00:00.000ZZ", std::nullopt},
        {"2025-06-01T24:00:00.000Z", std::nullopt},
        {"2025-06-01T12:00:00 Z", noon.plusMicroseconds(3LL * 3600 * 1000000)},
        {"2025-6-01T12:00:00", noon},
        {"2025-13-01", std::nullopt},
        {"2025-13-01T00:00:00", std::nullopt},
        {"yesterday", std::nullopt},
        {"", std::nullopt},
        {"2025-06-01T12:00:00ş", std::nullopt},
        {"2025-06-01T12:00:00.12ş", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Timestamp::parse(c.text), c.expected);
        // Both entry points must agree on every row. The letter ş tests this in particular, being
        // one unit in a QString but two bytes in UTF-8.
        EXPECT_EQ(Timestamp::parseUtf8(QByteArrayView(c.text)), c.expected);
    }
    // A plain run of digits is read as milliseconds since the epoch.
    EXPECT_EQ(Timestamp::parseFlexible("1700000000000"), Timestamp::fromMilliseconds(1700000000000));
}

// Microseconds are held in 64 bits: millisecond texts whose microseconds would not fit are
// refused instead of wrapping round to another moment.
TEST(TimestampTest, FlexibleMillisecondsAroundTheSixtyFourBitLimit) {
    // The division cuts off the remainder, so this is the last millisecond whose microseconds fit.
    // One more would need 9223372036854776000, which is above the maximum of 9223372036854775807.
    constexpr std::int64_t limit = std::numeric_limits<std::int64_t>::max() / 1000;  // 9223372036854775
    struct Case {
        const char* text;
        std::optional<Timestamp> expected;
    };
    // The refused rows fail at different points. 9223372036854776 is a valid 64-bit number whose
    // product with 1000 is too large, while 9223372036854775808 does not fit in the first place.
    // 18446744073709551617 is 2 to the power of 64 plus 1, so wrapping arithmetic would turn it
    // into a harmless-looking 1.
    const Case cases[] = {
        {"9223372036854775", Timestamp::fromMilliseconds(limit)},
        {"-9223372036854775", Timestamp::fromMilliseconds(-limit)},
        {" 0 ", Timestamp::fromMilliseconds(0)},
        {"9223372036854776", std::nullopt},
        {"-9223372036854776", std::nullopt},
        {"9223372036854775807", std::nullopt},
        {"-9223372036854775808", std::nullopt},
        {"9223372036854775808", std::nullopt},
        {"18446744073709551617", std::nullopt},
        {"99999999999999999999999999", std::nullopt},
        {"-99999999999999999999999999", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Timestamp::parseFlexible(QString::fromLatin1(c.text)), c.expected);
    }
    // Confirms that the largest accepted value is carried over exactly, not merely accepted.
    EXPECT_EQ(Timestamp::parseFlexible("9223372036854775")->microseconds(), limit * 1000);
}

TEST(TimestampTest, EpochMillisecondsRoundDown) {
    // Rounding goes down and not towards zero, which matters before the epoch: -1 microsecond
    // belongs to millisecond -1, and -1001 to -2. Cutting off the remainder would give 0 and -1.
    EXPECT_EQ(Timestamp::fromMicroseconds(1999).epochMilliseconds(), 1);
    EXPECT_EQ(Timestamp::fromMicroseconds(-1).epochMilliseconds(), -1);
    EXPECT_EQ(Timestamp::fromMicroseconds(-1000).epochMilliseconds(), -1);
    EXPECT_EQ(Timestamp::fromMicroseconds(-1001).epochMilliseconds(), -2);
    // The manual clock moves by what it is told, here from 5 to 15, so the result does not depend
    // on real time.
    ManualClock clock(Timestamp::fromMilliseconds(5));
    clock.advanceMilliseconds(10);
    EXPECT_EQ(clock.now().epochMilliseconds(), 15);
}

}  // namespace
}  // namespace korvala
