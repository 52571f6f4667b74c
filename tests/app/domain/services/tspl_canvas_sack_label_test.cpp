/*
 * Checks sack labels through the bytes they produce, comparing either the command list, two whole
 * outputs or the raster itself. Since barcode and caption are drawn into a single bitmap, rowsOf
 * cuts that bitmap into rows and longestRunOfEqualInkedRows recognises bars by their repetition.
 * Every test starts from sack() and changes only the fields it is about.
 */
#include <gtest/gtest.h>

#include "domain/services/tspl_canvas_label_engine.h"
#include "domain/services/tspl_canvas_sack_label_generator.h"
#include "support/tspl_dump.h"

namespace korvala {
namespace {

using testing::tsplCommands;

SackLabelInput sack() {
    SackLabelInput input;
    input.businessName = QStringLiteral("Korvala Fındık");
    input.customerName = QStringLiteral("Mehmet Öztürk");
    input.receiptNo = QStringLiteral("EMN-2026-0042");
    input.sackIndex = 3;
    input.totalSacks = 12;
    input.rendiment = 52.3;
    input.netKg = 612.5;
    input.grossKg = 640;
    input.tareKg = 27.5;
    input.warehouseName = QStringLiteral("Ana Depo");
    input.timestamp = Timestamp::fromLocal(2025, 9, 5, 14, 30);
    return input;
}

// Inputs with a timestamp can take the default clock. An undated one needs a fixed clock to give
// repeatable bytes.
QByteArray bytesOf(const SackLabelInput& input, const Clock& clock = SystemClock::instance()) {
    return TsplCanvasSackLabelGenerator::generateHazelnutSackLabelBytes(input, TsplCanvasLabelEngine::ensureFontLoaded(),
                                                                        clock);
}

// The bitmap rows as written; the label has one BITMAP.
std::vector<QByteArray> rowsOf(const QByteArray& bytes) {
    // "BITMAP x,y,rowBytes,height,mode," and then the data.
    qsizetype data = bytes.indexOf("BITMAP ");
    // Each pass steps past one comma, so after five the index is at the first data byte. Splitting
    // the whole output would not work, because raster data may itself contain the byte of a comma.
    for (int comma = 0; comma < 5; ++comma) data = bytes.indexOf(',', data) + 1;
    // For "BITMAP 0,0,48,240,0," the pieces are 0, 0, 48, 240, 0 and an empty one, so index 2 is
    // the row size and index 3 the row count.
    const QList<QByteArray> header = bytes.mid(bytes.indexOf("BITMAP ") + 7, data - bytes.indexOf("BITMAP ") - 7).split(',');
    const int rowBytes = header[2].toInt();
    const int height = header[3].toInt();
    std::vector<QByteArray> rows;
    // Rows are cut by length, not by line ends, as the data can hold any byte value.
    for (int row = 0; row < height; ++row) rows.push_back(bytes.mid(data + row * rowBytes, rowBytes));
    return rows;
}

// Bars are the only drawing whose rows repeat unchanged for many dots.
int longestRunOfEqualInkedRows(const std::vector<QByteArray>& rows) {
    int best = 0;
    int run = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // A row made entirely of FF bytes is white. Blank rows also repeat, so without this test a
        // margin could count as bars.
        const bool inked = rows[i].count(char(0xFF)) != rows[i].size();
        // A blank row sets the run to 0, a new inked row starts it at 1 and a repeat adds 1. The
        // rows blank, A, A, B give 0, 1, 2, 1 and a result of 2.
        run = inked && i > 0 && rows[i] == rows[i - 1] ? run + 1 : (inked ? 1 : 0);
        best = std::max(best, run);
    }
    return best;
}

TEST(TsplCanvasSackLabelTest, MediaAndCommands) {
    // The bitmap header shows the width in bytes and the height in dots. 80 mm is 640 dots or 80
    // bytes, and a head of 300 dots pads to 304, or 38 bytes. A value of 384 acts as if unset,
    // since the 80 mm label keeps its full width. A height of 200 mm is held to 120 mm, which is
    // 959 rows.
    const struct {
        const char* name;
        int widthMm, heightMm;
        std::optional<int> printable;
        const char* size;
        const char* bitmap;
        int maximumBarHeight;
    } cases[] = {
        // The 48 mm head: 384 dots; low labels keep the bars at 42 dots.
        {"50 x 30", 50, 30, std::nullopt, "SIZE 50 mm,30 mm", "BITMAP 0,0,48,240,0,", 42},
        {"100 x 60, tall", 100, 60, std::nullopt, "SIZE 100 mm,60 mm", "BITMAP 0,0,100,480,0,", 130},
        {"height past its clamp", 100, 200, std::nullopt, "SIZE 100 mm,120 mm", "BITMAP 0,0,100,959,0,", 130},
        {"the default head width on wide media", 80, 40, 384, "SIZE 80 mm,40 mm", "BITMAP 0,0,80,320,0,", 65},
        {"the default head width on narrow media", 50, 30, 384, "SIZE 50 mm,30 mm", "BITMAP 0,0,48,240,0,", 42},
        {"a narrower head", 80, 40, 300, "SIZE 80 mm,40 mm", "BITMAP 0,0,38,320,0,", 65},
        {"100 dots is no head width", 50, 30, 100, "SIZE 50 mm,30 mm", "BITMAP 0,0,48,240,0,", 42},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SackLabelInput input = sack();
        input.widthMm = c.widthMm;
        input.heightMm = c.heightMm;
        input.printableWidthDots = c.printable;
        input.gapMm = 0;
        const QByteArray bytes = bytesOf(input);
        // The complete list is compared, so an additional, absent or reordered command fails the
        // case.
        EXPECT_EQ(tsplCommands(bytes), (QStringList{QString::fromLatin1(c.size), "GAP 0 mm,0 mm", "DENSITY 8",
                                                    "DIRECTION 1", "REFERENCE 0,0", "CLS",
                                                    QString::fromLatin1(c.bitmap), "PRINT 1,1"}));
        const int bars = longestRunOfEqualInkedRows(rowsOf(bytes));
        // Fewer than 18 equal rows would mean that no bars were drawn; CodeAndCaption relies on
        // the same limit.
        EXPECT_GE(bars, 18);
        EXPECT_LE(bars, c.maximumBarHeight);
    }
}

TEST(TsplCanvasSackLabelTest, CodeAndCaption) {
    SackLabelInput numbered = sack();
    numbered.receiptNo = QStringLiteral("EM-3");
    SackLabelInput unnumbered = sack();
    unnumbered.receiptNo = QStringLiteral("   ");
    // A blank receipt number falls back to EM- and the sack index, which is 3 in sack(). Comparing
    // all bytes covers both the bars and the caption.
    EXPECT_EQ(bytesOf(unnumbered), bytesOf(numbered));

    // A code outside Code 128 prints no bars, yet the caption still names it.
    SackLabelInput turkish = sack();
    turkish.receiptNo = QStringLiteral("ÇUVAL-Ş1");
    const std::vector<QByteArray> rows = rowsOf(bytesOf(turkish));
    EXPECT_LT(longestRunOfEqualInkedRows(rows), 18);
    SackLabelInput plain = sack();
    plain.receiptNo = QStringLiteral("CUVAL-S1");
    const std::vector<QByteArray> plainRows = rowsOf(bytesOf(plain));
    EXPECT_GE(longestRunOfEqualInkedRows(plainRows), 18);
    // Counting down from size() and reading row − 1 keeps the unsigned index from wrapping below
    // zero. An all-white bitmap gives 0.
    const auto lastInked = [](const std::vector<QByteArray>& all) {
        for (auto row = all.size(); row > 0; --row) {
            if (all[row - 1].count(char(0xFF)) != all[row - 1].size()) return row - 1;
        }
        return std::size_t{0};
    };
    // The caption is the lowest ink, so equal last rows show that it is still drawn, and at the
    // same place, when the bars are left out.
    EXPECT_EQ(lastInked(rows), lastInked(plainRows));
}

TEST(TsplCanvasSackLabelTest, UndatedLabelTakesTheClock) {
    ManualClock clock(Timestamp::fromLocal(2025, 9, 5, 14, 30));
    SackLabelInput undated = sack();
    undated.timestamp.reset();
    // The clock stands at the timestamp of sack(), so taking the time from it must reproduce the
    // dated label byte for byte.
    EXPECT_EQ(bytesOf(undated, clock), bytesOf(sack()));
    clock.set(Timestamp::fromLocal(2025, 9, 6, 9, 5));
    // Moving the clock has to change the label; otherwise the equality above would also hold for a
    // label that prints no time.
    EXPECT_NE(bytesOf(undated, clock), bytesOf(sack()));
}

// Narrower than the symbol's usual 180 dots: the bars still stay inside the margins.
TEST(TsplCanvasSackLabelTest, NarrowLabelKeepsBarsInside) {
    SackLabelInput input = sack();
    input.widthMm = 20;
    input.receiptNo = QStringLiteral("1");
    const std::vector<QByteArray> rows = rowsOf(bytesOf(input));
    // With no rows the loop below would pass without checking anything.
    ASSERT_FALSE(rows.empty());
    // 20 mm: 160 dots, side margin 20; the edge bytes hold only margin.
    for (const QByteArray& row : rows) {
        // Plain char may be signed, in which case FF would compare as −1 and never equal 0xFF.
        EXPECT_EQ(static_cast<unsigned char>(row.front()), 0xFF);
        EXPECT_EQ(static_cast<unsigned char>(row.back()), 0xFF);
    }
}

}  // namespace
}  // namespace korvala
