#include <gtest/gtest.h>

#include "platform/turkish_locale.h"

namespace korvala {
namespace {

TEST(TurkishLocaleTest, CaseMappingKeepsDottedAndDotlessI) {
    struct Case {
        QString input;
        QString upper;
        QString lower;
    };
    const Case cases[] = {
        {"istanbul", "İSTANBUL", "istanbul"},
        {"ırmak", "IRMAK", "ırmak"},
        {"IŞIK", "IŞIK", "ışık"},
        {"İNCİ", "İNCİ", "inci"},
        {"çğöşü", "ÇĞÖŞÜ", "çğöşü"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input.toStdString());
        EXPECT_EQ(turkishUpper(c.input), c.upper);
        EXPECT_EQ(turkishLower(c.input), c.lower);
    }
}

TEST(TurkishLocaleTest, NumbersUseTurkishSeparators) {
    EXPECT_EQ(formatTurkishNumber(1234.5, 2), "1.234,50");
    EXPECT_EQ(formatTurkishNumber(-0.001, 2), "0,00");
    EXPECT_EQ(formatTurkishNumber(-12, 2), "-12,00");
    EXPECT_EQ(parseTurkishNumber("1.234,50"), 1234.5);
    EXPECT_EQ(parseTurkishNumber("1234.5"), 1234.5);
    EXPECT_EQ(parseTurkishNumber(" 12,5 "), 12.5);
    EXPECT_FALSE(parseTurkishNumber("on iki").has_value());
    EXPECT_FALSE(parseTurkishNumber("").has_value());
}

}  // namespace
}  // namespace korvala
