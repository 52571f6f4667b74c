/*
 * Table tests for turning scale text into readings: one covers the parser, which takes a whole
 * line, and the other covers the cutter, which makes lines out of raw byte chunks. The parser rows
 * fix how units, signs, rounding and status words decide grams, stable and overload. The cutter
 * rows fix where a line ends and what stays behind until finish is called.
 */
#include <gtest/gtest.h>

#include "domain/hardware/scale_frame_parser.h"
#include "platform/timestamp.h"

namespace korvala {
namespace {

TEST(ScaleFrameParserTest, LinesGiveGramsStableAndOverload) {
    struct Case {
        const char* line;
        const char* defaultUnit;
        std::optional<std::int64_t> grams;  // none: no reading
        bool stable;
        // For a row with no grams, neither this flag nor stable is compared, because the loop
        // moves on first.
        bool overload;
    };
    // Grams are rounded with halves away from zero: 0.0005kg is 0.5 g and gives 1, -0.0005kg gives
    // -1, 0.0004kg gives 0. A number with its own unit beats a later bare one, so "3 g 4.5" is 3 g
    // even with kg as the default. US marks motion only as a whole word, which is why USED and BUS
    // stay stable.
    const std::vector<Case> cases{
        {"ST,GS,+  1.250kg", "kg", 1250, true, false},
        {"US,GS,   0.730 kg", "kg", 730, false, false},
        {"MOTION 0.730kg", "kg", 730, false, false},
        {"UNSTABLE,0.730kg", "kg", 730, false, false},
        {"motion 0.730kg", "kg", 730, false, false},
        {"USED 0.730kg", "kg", 730, true, false},
        {"0.730kg US", "kg", 730, false, false},
        {"BUS 0.730kg", "kg", 730, true, false},
        {"500 g", "kg", 500, true, false},
        {"500G", "kg", 500, true, false},
        {"1.5 KG", "g", 1500, true, false},
        {"0,500", "kg", 500, true, false},
        {"500", "g", 500, true, false},
        {"500", "lb", 500, true, false},
        {"0.5", "KG", 500, true, false},
        {"N 001 0012.50", "kg", 12500, true, false},
        {"12 7", "kg", 7000, true, false},
        {"12 -7 3", "g", -7, true, false},
        {"3 g 4.5", "kg", 3, true, false},
        {"-0.005kg", "kg", -5, true, false},
        {"  +0.100kg  ", "kg", 100, true, false},
        {"0.0005kg", "kg", 1, true, false},
        {"-0.0005kg", "kg", -1, true, false},
        {"0.0004kg", "kg", 0, true, false},
        {"ST,OL,  0.000kg", "kg", 0, true, true},
        {"GOLD 1.000kg", "kg", 1000, true, true},
        {"OVERLOAD 9.999kg", "kg", 9999, true, true},
        {"1.250kgs", "kg", 1000, true, false},
        {"OL", "kg", std::nullopt, true, false},
        {"", "kg", std::nullopt, true, false},
        {"ST,GS,", "kg", std::nullopt, true, false},
    };
    ManualClock clock;
    for (const Case& item : cases) {
        SCOPED_TRACE(item.line);
        const std::optional<ScaleReading> reading =
            ScaleFrameParser::parse(QString::fromUtf8(item.line), QString::fromUtf8(item.defaultUnit), 42, clock);
        // Must be an assert: the checks below dereference item.grams, which is valid only when
        // both sides agree.
        ASSERT_EQ(reading.has_value(), item.grams.has_value());
        if (!reading) continue;
        EXPECT_EQ(reading->grams, *item.grams);
        EXPECT_EQ(reading->stable, item.stable);
        EXPECT_EQ(reading->overload, item.overload);
        EXPECT_EQ(reading->sequence, 42);
        EXPECT_EQ(reading->tareGrams, 0);
        EXPECT_EQ(reading->receivedAt, clock.now());
    }
}

TEST(ScaleLineCutterTest, CutsChunksIntoLinesAcrossPieces) {
    struct Case {
        const char* name;
        QList<QByteArray> chunks;
        QStringList lines;
        QStringList atEnd;
    };
    // CR and LF each end a line on their own, so a CR LF pair yields the line and then an empty
    // one. The literal "\xA7" "B" is split because a hex escape would otherwise take B as another
    // digit.
    const std::vector<Case> cases{
        {"split across chunks", {"ST,GS,+1.2", "50kg\nST,GS", ",+1.251kg\n"}, {"ST,GS,+1.250kg", "ST,GS,+1.251kg"}, {}},
        {"CR LF gives an empty line", {"1.000kg\r\n2.000kg\r\n"}, {"1.000kg", "", "2.000kg", ""}, {}},
        {"CR alone ends a line", {"1.000kg\r2.000kg\r"}, {"1.000kg", "2.000kg"}, {}},
        {"CR and LF in different chunks", {"1.000kg\r", "\n"}, {"1.000kg", ""}, {}},
        {"a character split across chunks", {"A\xC3", "\xA7" "B\n"}, {QStringLiteral("AçB")}, {}},
        {"malformed bytes replaced", {"1\xFF" ".000kg\n"}, {QStringLiteral("1\uFFFD.000kg")}, {}},
        {"unfinished last line", {"1.000kg\n2.0"}, {"1.000kg"}, {"2.0"}},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        // One cutter serves all chunks of a row, so a partial line or half a UTF-8 character
        // carries over to the next push.
        ScaleLineCutter cutter;
        QStringList lines;
        for (const QByteArray& chunk : item.chunks) lines += cutter.push(chunk);
        EXPECT_EQ(lines, item.lines);
        EXPECT_EQ(cutter.finish(), item.atEnd);
    }
}

}  // namespace
}  // namespace korvala
