#include <gtest/gtest.h>

#include "infrastructure/repositories/end_of_day_reading.h"

namespace korvala::testing {
namespace {

// The quick reader of the form the writers store agrees with the full reader on every text, to
// the millisecond, and leaves every other form to it.
TEST(EndOfDayStoredTimeTest, TheQuickReaderAgreesWithTheFullReader) {
    const char* texts[] = {
        "2025-03-10T09:30:05.123",      "2025-03-10 09:30:05",          "2025-03-10T09:30:05",
        "2025-03-10T09:30:05.123456",   "2025-03-10T09:30:05.1234567",  "2025-03-10T09:30:05.5Z",
        "2025-03-09T22:30:00Z",         "2025-03-10T09:30:05+03:00",    "2025-03-10",
        " 2025-03-10T09:30:05 ",        "2025-03-10T09:30:60",          "2025-13-10T09:30:05",
        "2025-02-30T12:00:00",          "2015-03-29T03:30:00",          "2015-10-25T03:30:00",
        "2025-03-10T09:30:05.",         "2025-03-10T09:30:05.123x",     "2025-03-10T9:30:05",
        "2025-03-10 öğlen",             "1741591805000",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        const QString value = QString::fromUtf8(text);
        std::optional<Timestamp> full;
        bool isNumber = false;
        const qlonglong ms = value.trimmed().toLongLong(&isNumber);
        if (isNumber) {
            full = Timestamp::fromMilliseconds(ms);
        } else if (const auto parsed = Timestamp::parse(value)) {
            full = Timestamp::fromMilliseconds(parsed->epochMilliseconds());
        }
        EXPECT_EQ(end_of_day::storedTime(SqliteValue(value)), full);
    }
}

}  // namespace
}  // namespace korvala::testing
