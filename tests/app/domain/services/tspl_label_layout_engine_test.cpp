/*
 * Checks the text-command label layout down to exact coordinates, from page header and product
 * name to barcode, price and logo. Cases start from sampleInput(), change a few fields and compare
 * the commands that generateLabelBytes yields, while the preset sizes are held against stored
 * goldens. Moving one element shifts those below it, so a change in font choice or spacing shows
 * up in several tests. Logo cropping and bitmap conversion are also called directly, where single
 * bits can be compared.
 */
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QRegularExpression>

#include "domain/services/tspl_label_layout_engine.h"
#include "label_fixtures.h"
#include "platform/errors.h"
#include "support/tspl_dump.h"
#include "support/test_paths.h"

namespace korvala {
namespace {

using testing::crossImage;
using testing::pngOf;
using testing::sampleInput;
using testing::tsplCommands;

QStringList engineCommandsOf(const TsplLabelInput& input) {
    return tsplCommands(TsplLabelLayoutEngine::generateLabelBytes(input));
}

// Matches the plain start of a line, so the caller has to make it distinct: "BAR " with its space
// leaves out BARCODE lines.
QStringList linesStarting(const QStringList& lines, const QString& start) {
    QStringList found;
    for (const QString& line : lines) {
        if (line.startsWith(start)) found << line;
    }
    return found;
}

// Worked through by hand: W 400, P 400, H 240, M 16, C 368, start y 12, bar at y 60.
TEST(TsplLabelLayoutEngineTest, FiftyByThirtyAt203Dpi) {
    // Texts are centred by their fixed character width. The business name has 17 characters of 12
    // dots in font 2, 204 in all, so x is (400 − 204) / 2 = 98. The product name in font 3 takes
    // 17 × 16 = 272 and starts at 64. Bold lines appear twice, one dot apart. Downwards, 12 + 20 +
    // 2 gives 34 for the product name, 34 + 24 + 2 gives 60 for the bar, and the barcode follows 4
    // dots lower.
    EXPECT_EQ(engineCommandsOf(sampleInput()), (QStringList{
                                             "SIZE 50 mm,30 mm",
                                             "GAP 2 mm,0 mm",
                                             "DENSITY 8",
                                             "DIRECTION 0",
                                             "REFERENCE 0,0",
                                             "CLS",
                                             "TEXT 98,12,\"2\",0,1,1,\"Korvala Kuruyemis\"",
                                             "TEXT 99,12,\"2\",0,1,1,\"Korvala Kuruyemis\"",
                                             "TEXT 64,34,\"3\",0,1,1,\"Findik Ici 500 gr\"",
                                             "TEXT 65,34,\"3\",0,1,1,\"Findik Ici 500 gr\"",
                                             "BAR 16,60,368,2",
                                             "BARCODE 16,64,\"128\",48,0,0,1,2,\"8690000000012\"",
                                             "TEXT 226,72,\"2\",0,1,1,\"TL\"",
                                             "TEXT 242,66,\"4\",0,1,1,\"24,50\"",
                                             "TEXT 243,66,\"4\",0,1,1,\"24,50\"",
                                             "TEXT 226,218,\"1\",0,1,1,\"(KDV Dahil)\"",
                                             "PRINT 1,1",
                                         }));
}

// The label editor's sizes at both resolutions, with the switches varied across them.
TEST(TsplLabelLayoutEngineTest, PresetGoldens) {
    // The name is handed to expectTsplGolden to identify the expected output, so renaming a case
    // also means renaming its golden.
    struct Case {
        const char* name;
        int widthMm, heightMm, dpi;
        bool showBarcode, showPrice, showVat, showBrand, hasLogo;
        const char* fontSize;
    };
    const Case cases[] = {
        {"text_40x20_203_all", 40, 20, 203, true, true, true, true, false, "Orta"},
        {"text_40x20_300_bare", 40, 20, 300, false, false, false, false, false, "Küçük"},
        {"text_50x30_203_logo", 50, 30, 203, true, true, true, false, true, "Orta"},
        {"text_50x30_300_no_barcode", 50, 30, 300, false, true, true, true, false, "Büyük"},
        {"text_58x40_203_no_vat", 58, 40, 203, true, true, false, true, false, "Orta"},
        {"text_58x40_300_logo_brand", 58, 40, 300, true, true, true, true, true, "Büyük"},
        {"text_60x40_203_no_price", 60, 40, 203, true, false, true, true, false, "Küçük"},
        {"text_60x40_300_logo", 60, 40, 300, false, true, false, false, true, "Orta"},
        {"text_100x50_203_all", 100, 50, 203, true, true, true, true, true, "Orta"},
        {"text_100x50_300_price_only", 100, 50, 300, false, true, true, false, false, "Orta"},
    };
    const QByteArray logo = pngOf(crossImage(Qt::white, Qt::black));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TsplLabelInput input = sampleInput();
        input.widthMm = c.widthMm;
        input.heightMm = c.heightMm;
        input.dpi = c.dpi;
        input.showBarcode = c.showBarcode;
        input.showPrice = c.showPrice;
        input.showVat = c.showVat;
        input.showBrand = c.showBrand;
        // The size is a Turkish word with letters such as ü, so it must be read as UTF-8. Reading
        // it as Latin-1 would give a different string that matches no size.
        input.fontSize = QString::fromUtf8(c.fontSize);
        if (c.hasLogo) input.logoBytes = logo;
        testing::expectTsplGolden(korvala::testing::testsPath(QStringLiteral("app/domain/services")), QString::fromLatin1(c.name),
                                  TsplLabelLayoutEngine::generateLabelBytes(input));
    }
}

// At 50 × 30 mm and 203 dpi the short limit is 23 characters and the long one 30.
TEST(TsplLabelLayoutEngineTest, NameFontAtBothLimits) {
    struct Case {
        int length;
        const char* font;
        int lines;
    };
    // The limits come from the content width: 368 / 16 = 23 characters in font 3 and 368 / 12 = 30
    // in font 2. One character more moves to the smaller font, and beyond 30 the name takes two
    // lines.
    const Case cases[] = {{23, "3", 1}, {24, "2", 1}, {30, "2", 1}, {31, "2", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        TsplLabelInput input = sampleInput();
        input.showBusinessName = false;
        // Four characters go to the space and yyy, so the total is exactly the case's length. The
        // space gives the 31-character name a place to break.
        input.model.productName = QString(c.length - 4, u'x') + QStringLiteral(" yyy");
        const QStringList nameLines =
            linesStarting(engineCommandsOf(input), QStringLiteral("TEXT")).filter(QRegularExpression(QStringLiteral("xx|yyy")));
        // Each line of the name is written twice for bold. Stopping here on a mismatch also
        // protects the access to the first element below.
        ASSERT_EQ(nameLines.size(), 2 * c.lines);
        EXPECT_TRUE(nameLines[0].contains(QStringLiteral(",\"%1\",").arg(QLatin1String(c.font)))) << nameLines[0].toStdString();
    }
}

TEST(TsplLabelLayoutEngineTest, LongNameWrapsIntoTwoLinesAndDropsTheRest) {
    TsplLabelInput input = sampleInput();
    input.showBusinessName = false;
    input.model.productName = QStringLiteral("Kavrulmuş Tuzlu Fındık İçi Ekstra Büyük Boy Aile Paketi Yüksek Kalite");
    const QStringList text = linesStarting(engineCommandsOf(input), QStringLiteral("TEXT"));
    // 30 characters a line: the third line of words is dropped.
    EXPECT_EQ(text.mid(0, 4), (QStringList{"TEXT 44,12,\"2\",0,1,1,\"Kavrulmus Tuzlu Findik Ici\"",
                                           "TEXT 45,12,\"2\",0,1,1,\"Kavrulmus Tuzlu Findik Ici\"",
                                           "TEXT 32,33,\"2\",0,1,1,\"Ekstra Buyuk Boy Aile Paketi\"",
                                           "TEXT 33,33,\"2\",0,1,1,\"Ekstra Buyuk Boy Aile Paketi\""}));
    EXPECT_TRUE(linesStarting(engineCommandsOf(input), QStringLiteral("TEXT")).filter(QStringLiteral("Kalite")).isEmpty());
}

TEST(TsplLabelLayoutEngineTest, BarcodeDataAndPriceBesideIt) {
    struct Case {
        const char* barcode;
        double price;
        QStringList expected;
    };
    // Beside a barcode the price is split into a small TL and an amount with a comma. Without one
    // it is a single centred text with a point: "TL 7.00" is 7 × 24 = 168 dots wide, so x is 116.
    // The 21-digit code is too long and becomes empty, so it is laid out like a missing barcode.
    const Case cases[] = {
        {"869 000?12", 7, {"BARCODE 16,42,\"128\",48,0,0,1,2,\"86900012\"", "TEXT 220,50,\"2\",0,1,1,\"TL\"",
                           "TEXT 236,44,\"4\",0,1,1,\"7,00\"", "TEXT 237,44,\"4\",0,1,1,\"7,00\""}},
        {"123456789012345678901", 7, {"TEXT 116,44,\"4\",0,1,1,\"TL 7.00\"", "TEXT 117,44,\"4\",0,1,1,\"TL 7.00\""}},
        {"", 1234.5, {"TEXT 80,44,\"4\",0,1,1,\"TL 1234.50\"", "TEXT 81,44,\"4\",0,1,1,\"TL 1234.50\""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.barcode);
        TsplLabelInput input = sampleInput();
        input.showBusinessName = false;
        input.showVat = false;
        input.model.barcode = QString::fromLatin1(c.barcode);
        input.model.price = c.price;
        const QStringList commands = engineCommandsOf(input);
        // The expression has to match the entire line, hence the trailing .* part, and the space
        // after BAR keeps BARCODE out.
        const qsizetype bar = commands.indexOf(QRegularExpression(QStringLiteral("BAR .*")));
        // A missing bar gives −1, and the slice below would then start at the page header.
        ASSERT_GE(bar, 0);
        EXPECT_EQ(commands.mid(bar + 1, c.expected.size()), c.expected);
        EXPECT_EQ(commands.last(), QStringLiteral("PRINT 1,1"));
    }
}

// The BAR line shows the printable width: x is the margin, the length P − 2 × margin.
TEST(TsplLabelLayoutEngineTest, PrintableWidthRules) {
    struct Case {
        int widthMm, dpi;
        std::optional<int> printable;
        const char* bar;
    };
    // The margin is 4 percent of P, kept between 12 and 24: 384 gives 15 and a length of 354,
    // while 959 gives 24 and 911. A head of 384 is used on 50 mm but ignored on 58 mm, where P
    // stays 464. A head of 100 is raised to 140, giving 140 − 24 = 116, and 1000 is held to the
    // label's 400. The label width still wins over that minimum: 30 mm at 110 dpi is 130 dots,
    // leaving 106. A dpi of 50 is treated as 203.
    const Case cases[] = {
        {50, 203, std::nullopt, "BAR 16,38,368,2"},
        {50, 203, 384, "BAR 15,38,354,2"},
        {58, 203, 384, "BAR 19,42,426,3"},
        {58, 203, 300, "BAR 12,42,276,3"},
        {50, 203, 100, "BAR 12,38,116,2"},
        {50, 203, 1000, "BAR 16,38,368,2"},
        {200, 203, std::nullopt, "BAR 24,38,911,2"},
        {50, 50, std::nullopt, "BAR 16,38,368,2"},
        {30, 110, 384, "BAR 12,36,106,1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.widthMm) + " mm, " + std::to_string(c.printable.value_or(-1)));
        TsplLabelInput input = sampleInput();
        input.showBusinessName = false;
        input.model.productName = QStringLiteral("Ceviz");
        input.widthMm = c.widthMm;
        input.heightMm = c.widthMm == 58 ? 40 : 30;
        input.dpi = c.dpi;
        input.printableWidthDots = c.printable;
        EXPECT_EQ(linesStarting(engineCommandsOf(input), QStringLiteral("BAR ")), QStringList{QString::fromLatin1(c.bar)});
    }
}

TEST(TsplLabelLayoutEngineTest, HeaderSwitchesDirectionGapAndClamps) {
    struct Case {
        int direction;
        bool autoDetectGap;
        int widthMm, heightMm, gapMm;
        QStringList header;
    };
    // Widths are held to 20 to 120 mm, heights to 15 to 120 mm and gaps to 0 to 10 mm. Only
    // direction 1 is passed on; 2 and −1 both become 0. GAPDETECT comes directly after GAP.
    const Case cases[] = {
        {1, false, 50, 30, 2, {"SIZE 50 mm,30 mm", "GAP 2 mm,0 mm", "DENSITY 8", "DIRECTION 1"}},
        {2, true, 50, 30, 3, {"SIZE 50 mm,30 mm", "GAP 3 mm,0 mm", "GAPDETECT", "DENSITY 8", "DIRECTION 0"}},
        {-1, false, 10, 500, -4, {"SIZE 20 mm,120 mm", "GAP 0 mm,0 mm", "DENSITY 8", "DIRECTION 0"}},
        {0, false, 121, 14, 11, {"SIZE 120 mm,15 mm", "GAP 10 mm,0 mm", "DENSITY 8", "DIRECTION 0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.direction);
        TsplLabelInput input = sampleInput();
        input.direction = c.direction;
        input.autoDetectGap = c.autoDetectGap;
        input.widthMm = c.widthMm;
        input.heightMm = c.heightMm;
        input.gapMm = c.gapMm;
        const QStringList commands = engineCommandsOf(input);
        EXPECT_EQ(commands.mid(0, c.header.size()), c.header);
        // Checking the two commands after the expected header shows that nothing else was slipped
        // in between.
        EXPECT_EQ(commands.mid(c.header.size(), 2), (QStringList{"REFERENCE 0,0", "CLS"}));
        EXPECT_EQ(commands.count(QStringLiteral("GAPDETECT")), c.autoDetectGap ? 1 : 0);
    }
}

// A character the printer's Latin-1 cannot carry fails the label instead of printing garbage.
TEST(TsplLabelLayoutEngineTest, TextOutsideLatin1FailsTheLabel) {
    TsplLabelInput input = sampleInput();
    // The € is neither folded nor part of Latin-1. The second name passes because ₺ becomes TL and
    // é has a Latin-1 code.
    input.model.productName = QStringLiteral("Kahve €");
    EXPECT_THROW(TsplLabelLayoutEngine::generateLabelBytes(input), ArgumentError);
    input.model.productName = QStringLiteral("Çay ₺ é");
    EXPECT_NO_THROW(TsplLabelLayoutEngine::generateLabelBytes(input));
}

TEST(TsplLabelLayoutEngineTest, ControlCharactersAndQuotesStayInsideTheirTextCommands) {
    // Replaces one character by one character, so the tidy text keeps its length and therefore its
    // font, line breaks and centring. That is what makes the two command lists comparable.
    const auto clean = [](QString text) {
        for (QChar& character : text) {
            if (character.unicode() < 32) character = u' ';
            if (character == u'"') character = u'\'';
        }
        return text;
    };
    struct Case {
        const char* name;
        const char* productName;
    };
    // The three lengths send the name through different font and wrapping choices, and each one
    // carries text that would read as a command if a line break survived.
    const Case cases[] = {
        {"short name", "Ceviz\r\nPRINT 9"},
        {"single line name", "Fındık \"özel\"\tkavrulmuş\r\nCLS"},
        {"wrapped name", "Fındık\r\nBARCODE 0,0,\"128\",9,0,0,1,2,\"X\" çok uzun ad"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TsplLabelInput dirty = sampleInput();
        dirty.showBrand = true;
        dirty.model.productName = QString::fromUtf8(c.productName);
        dirty.model.brand = QStringLiteral("Mar\"ka\r\nCLS");
        dirty.model.businessName = QStringLiteral("Dükkan\nPRINT 5\t\"x\"");
        TsplLabelInput tidy = dirty;
        tidy.model.productName = clean(dirty.model.productName);
        tidy.model.brand = clean(*dirty.model.brand);
        tidy.model.businessName = clean(*dirty.model.businessName);
        const QStringList commands = engineCommandsOf(dirty);
        EXPECT_EQ(commands, engineCommandsOf(tidy));
        EXPECT_EQ(commands.count(QStringLiteral("PRINT 1,1")), 1);
        // The two matches are the label's own CLS and PRINT. Its real barcode starts at the margin
        // and not at x 0, so a third match could only come from the injected text.
        EXPECT_EQ(commands.filter(QRegularExpression(QStringLiteral("^(CLS|PRINT|BARCODE 0)"))).size(), 2);
    }
}

TEST(TsplLabelLayoutEngineTest, LogoCropScaleAndThresholds) {
    const QImage cropped = TsplLabelLayoutEngine::cropLogoWhitespace(crossImage(Qt::white, Qt::black));
    EXPECT_EQ(cropped.size(), QSize(40, 40));
    const QImage plain(30, 20, QImage::Format_ARGB32);
    QImage red = plain;
    red.fill(Qt::red);
    // An image of one colour has no ink to crop to, so it keeps its full size instead of shrinking
    // to nothing.
    EXPECT_EQ(TsplLabelLayoutEngine::cropLogoWhitespace(red).size(), QSize(30, 20));

    // 40 × 40 after cropping; at most 200 wide and 36 high gives 36 × 36, rows of 40 dots.
    const auto cross = TsplLabelLayoutEngine::generateTsplBitmap(pngOf(crossImage(Qt::white, Qt::black)), 400, 12, 36);
    ASSERT_TRUE(cross);
    EXPECT_EQ(cross->height, 36);
    // The 36 dots of width round up to 40, or 5 bytes a row, and the padded width is what gets
    // centred: (400 − 40) / 2 = 180.
    const QByteArray header = "BITMAP 180,12,5,36,0,";
    ASSERT_EQ(cross->command.left(header.size()), header);
    // The header is followed by 5 bytes for each of 36 rows and then CR LF. The rows are read only
    // once this size is certain.
    ASSERT_EQ(cross->command.size(), header.size() + 5 * 36 + 2);
    const QByteArray rows = cross->command.mid(header.size(), 5 * 36);
    // A cleared bit prints. The row has 15 white dots, 10 printed ones and 15 white ones.
    EXPECT_EQ(rows.mid(0, 5).toHex(), "fffe007fff");    // the upright bar only
    EXPECT_EQ(rows.mid(18 * 5, 5).toHex(), "0000000000");  // the crossing bar
    EXPECT_TRUE(cross->command.endsWith("\r\n"));

    struct Case {
        const char* name;
        QColor background, ink;
        bool hasDots;
    };
    // On an opaque background the channel differences from the corners are added up: 240 is 3 × 15
    // = 45 away from white and prints, 241 is 3 × 14 = 42 and does not. On a transparent
    // background opacity decides, so even white ink prints at alpha 32, while black at 31 does
    // not.
    const Case cases[] = {
        {"opaque ink 45 away from the corners", Qt::white, QColor(240, 240, 240), true},
        {"opaque ink 42 away from the corners", Qt::white, QColor(241, 241, 241), false},
        {"half transparent ink on white", Qt::white, QColor(0, 0, 0, 127), false},
        {"faint ink on a transparent background", QColor(0, 0, 0, 0), QColor(255, 255, 255, 32), true},
        {"fainter ink on a transparent background", QColor(0, 0, 0, 0), QColor(0, 0, 0, 31), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto bitmap = TsplLabelLayoutEngine::generateTsplBitmap(pngOf(crossImage(c.background, c.ink)), 400, 12, 36);
        ASSERT_TRUE(bitmap);
        // The mode is the first field that reads ",0,", so the data starts 3 bytes after that
        // match.
        const QByteArray data = bitmap->command.mid(bitmap->command.indexOf(",0,") + 3, 5 * 36);
        EXPECT_EQ(data.count('\xFF') != data.size(), c.hasDots);
    }
}

TEST(TsplLabelLayoutEngineTest, SingleColourLogoPrintsNothingAndBadLogoGivesTheName) {
    QImage red(30, 20, QImage::Format_ARGB32);
    red.fill(Qt::red);
    const auto bitmap = TsplLabelLayoutEngine::generateTsplBitmap(pngOf(red), 400, 12, 36);
    ASSERT_TRUE(bitmap);
    // The logo is scaled up from 30 × 20 to 54 × 36. Its width pads to 56 dots, which is 7 bytes,
    // and x is (400 − 56) / 2 = 172.
    const QByteArray header = "BITMAP 172,12,7,36,0,";
    // The corners define the background, so a logo of one colour is all background and each byte
    // stays white.
    EXPECT_EQ(bitmap->command, header + QByteArray(7 * 36, '\xFF') + "\r\n");

    // Bytes that cannot be decoded and empty bytes both have to fall back to the business name as
    // text.
    for (const QByteArray& bad : {QByteArray("not an image"), QByteArray()}) {
        TsplLabelInput input = sampleInput();
        input.logoBytes = bad;
        const QStringList commands = engineCommandsOf(input);
        // Six header commands, SIZE to CLS, come first, so index 6 is the first thing drawn.
        EXPECT_EQ(commands[6], QStringLiteral("TEXT 98,12,\"2\",0,1,1,\"Korvala Kuruyemis\""));
    }
    TsplLabelInput input = sampleInput();
    input.logoBytes = pngOf(red);
    const QStringList commands = engineCommandsOf(input);
    EXPECT_EQ(commands[6], QStringLiteral("BITMAP 172,12,7,36,0,"));
    // The name starts below the logo: 12 + 36 + 3.
    EXPECT_TRUE(commands[7].startsWith(QStringLiteral("TEXT 64,51,"))) << commands[7].toStdString();
}

}  // namespace
}  // namespace korvala
