/*
 * Checks how an order becomes a TSPL label: text wrapping, size choice and page split come first
 * on bare numbers, then the finished command stream. Most label tests start from generatorOrder,
 * change a few fields, run the generator through generatorCommandsOf and compare command lines,
 * whole or picked by prefix with starting. Positions are exact dots, so a change to a font, margin
 * or line step shifts many expected values at once. The last test hands whole byte streams to a
 * golden comparison.
 */
#include <gtest/gtest.h>

#include "domain/services/tspl_label_order_generator.h"
#include "platform/errors.h"
#include "support/tspl_dump.h"
#include "support/test_paths.h"

namespace korvala {
namespace {

using testing::tsplCommands;

const QString goldenFolder = korvala::testing::testsPath(QStringLiteral("app/domain/services"));

// A price or total that is not given leaves its key out instead of storing null, which lets
// ItemDetailForms build items that lack one or both.
Json item(const char* name, double quantity, std::optional<double> unitPrice, std::optional<double> total = {}) {
    Json map = {{"product_name", name}, {"quantity", quantity}};
    if (unitPrice) map["unit_price"] = *unitPrice;
    if (total) map["total"] = *total;
    return map;
}

// Every item has a name line and a detail line, so all take the same height, 48 dots on the 50 mm
// label.
Json items(int count) {
    Json list = Json::array();
    for (int i = 1; i <= count; ++i) list.push_back(item(QStringLiteral("Urun %1").arg(i).toUtf8().constData(), 1, 10));
    return list;
}

// Turkish letters come out folded to ASCII: Ayşe Yılmaz prints as Ayse Yilmaz. totalAmount stays
// 40 when a test swaps the items, so it need not match their sum.
OrderLabelTextInput generatorOrder() {
    OrderLabelTextInput input;
    input.orderNo = QStringLiteral("A-17");
    input.customerName = QStringLiteral("Ayşe Yılmaz");
    input.timestamp = Timestamp::fromLocal(2026, 8, 4, 12, 34);
    input.paymentStatus = QStringLiteral("Ödendi");
    input.items = Json::array({item("Fındık", 2, 20)});
    input.totalAmount = 40;
    return input;
}

QStringList generatorCommandsOf(const OrderLabelTextInput& input) {
    return tsplCommands(TsplLabelOrderGenerator::generateOrderLabelBytes(input));
}

// Keeps print order and duplicates, so the tests can count commands. A prefix such as "TEXT 40,"
// needs its comma, or it would also match x 400.
QStringList starting(const QStringList& lines, const QString& start) {
    QStringList found;
    for (const QString& line : lines) {
        if (line.startsWith(start)) found << line;
    }
    return found;
}

TEST(TsplFontProfileTest, WrapRules) {
    // Each character advances 10 dots, so a width of 100 holds ten. The labels below use other
    // metrics: there font "2" advances 14 dots, as the date's eleven characters from x 192 to the
    // right edge at 346 show.
    const TsplFontProfile body{QStringLiteral("2"), 10, 20};
    // The mark is two dots that count toward the width: 50 dots hold five characters, so a cut
    // word keeps three letters, "abc..". A line may fill the width exactly, as eleven characters
    // do at 110.
    const struct {
        const char* text;
        int width, maxLines;
        QStringList lines;
    } cases[] = {
        {"kisa", 100, 2, {"kisa"}},
        {"tam on harf", 110, 2, {"tam on harf"}},
        // Once the line before the last is closed, the word that closed it is the last line.
        {"bir iki uc dort bes", 100, 2, {"bir iki uc", "dort"}},
        {"bir iki uc dort bes", 100, 3, {"bir iki uc", "dort bes"}},
        {"aaaa bbbb cccc dddd eeee ffff", 100, 3, {"aaaa bbbb", "cccc dddd", "eeee"}},
        {"aa bb cc dd abcdefghijklmn", 50, 3, {"aa bb", "cc dd", "abc.."}},
        // On the last allowed line words join until the line runs over, then it is marked.
        {"alpha beta gamma", 100, 1, {"alpha be.."}},
        {"abcdefghijklmnop qr st uvwxyzabcd", 100, 2, {"abcdefghij", "qr st uv.."}},
        // A long word on an empty line is cut into pieces.
        {"abcdefghijklmnopqrstuvwxyz", 100, 3, {"abcdefghij", "klmnopqrst"}},
        // A long word after a closed line starts the next one cut hard.
        {"ab abcdefghijklmno cd", 100, 3, {"ab", "abcdefghij", "cd"}},
        // The closed line was the one before the last: the long word alone ends the text, marked.
        {"ab cd ef gh ijklmnopqrstu vw", 50, 3, {"ab cd", "ef gh", "ijk.."}},
        {"  bosluklu    metin burada   ", 100, 3, {"bosluklu", "metin", "burada"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(body.wrap(QString::fromLatin1(c.text), c.width, c.maxLines), c.lines);
    }
    // Five dots hold no whole 10-dot character, but the count does not drop below one.
    EXPECT_EQ(body.maxChars(5), 1);
    EXPECT_EQ(body.measureWidth(QStringLiteral("abc")), 30);
}

// The first candidate that fits both limits wins, not the largest font. At 95 × 64, font "4" at
// double width needs 2 × 24 × 2 = 96 dots and fails, so font "2" at triple size is taken with 72 ×
// 60.
TEST(TsplFontProfileTest, WidestLayoutTriesCandidatesInOrder) {
    const struct {
        int characters, maxWidth, maxHeight;
        // Holds font, unscaled height, scaled width, then horizontal and vertical scale: {"4", 32,
        // 144, 3, 2} is 2 × 24 × 3 = 144 wide and 32 × 2 = 64 high. If nothing fits, font "1" at
        // scale one comes back even when too wide, as with 16 dots against a limit of 15.
        TsplTextLayout expected;
    } cases[] = {
        {2, 144, 64, {"4", 32, 144, 3, 2}},
        {2, 143, 64, {"4", 32, 96, 2, 2}},
        {2, 95, 64, {"2", 20, 72, 3, 3}},
        {2, 71, 60, {"3", 24, 64, 2, 2}},
        {2, 63, 64, {"4", 32, 48, 1, 2}},
        {2, 48, 48, {"2", 20, 48, 2, 2}},
        {2, 47, 48, {"3", 24, 32, 1, 2}},
        {2, 31, 40, {"2", 20, 24, 1, 2}},
        {2, 23, 24, {"1", 12, 16, 1, 2}},
        {2, 24, 23, {"2", 20, 24, 1, 1}},
        {2, 23, 12, {"1", 12, 16, 1, 1}},
        {2, 15, 100, {"1", 12, 16, 1, 1}},
        {0, 500, 500, {"1", 12, 0, 1, 1}},
    };
    for (const auto& c : cases) {
        // The leading :: is needed, because a plain testing inside korvala means korvala::testing.
        SCOPED_TRACE(::testing::Message() << c.characters << " chars in " << c.maxWidth << "x" << c.maxHeight);
        EXPECT_EQ(widestTextLayout(QString(c.characters, u'x'), c.maxWidth, c.maxHeight), c.expected);
    }
}

// first, middle and last are the item heights each kind of page can hold. Three items of 48 make
// 144 and would fit 146, yet the last one moves on to the footer page; a single item cannot move,
// so page two gets 0. Middle pages are filled while the rest exceeds last: seven items give 3,
// then 3 of the remaining four (192 > 96), then 1.
TEST(TsplOrderPaginationTest, PagesFromItemHeights) {
    const struct {
        const char* name;
        std::vector<int> heights;
        int first, middle, last;
        std::vector<int> pages;
    } cases[] = {
        {"one item and the footer does not fit", {48}, 146, 174, 96, {1, 0}},
        {"several fit page one, the last moves on", {48, 48, 48}, 146, 174, 96, {2, 1}},
        {"a long order", {48, 48, 48, 48, 48, 48, 48}, 146, 174, 96, {3, 3, 1}},
        {"the rest fits the last page at once", {48, 48, 48, 48, 48}, 146, 174, 96, {3, 2}},
        {"an item taller than any page still takes one", {300, 48}, 146, 174, 96, {1, 1}},
        {"middle pages until the rest fits with the footer", {60, 60, 60, 60, 60, 60}, 60, 120, 60, {1, 2, 2, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(paginateItems(c.heights, c.first, c.middle, c.last), c.pages);
    }
}

// Worked through by hand at 50 × 30 mm, 203 dpi: P 384, X0 27, Xr 346, Cw 319, fonts "2" and "3",
// Yt 10, Y1 32, T 2, QR cell 2 at x 270. The needed height is 226 dots, 29 mm, so the label keeps 30 mm.
TEST(TsplLabelOrderGeneratorTest, SingleLabelByHand) {
    OrderLabelTextInput input = generatorOrder();
    // With a gap of 0 the label may grow in height, and the order is not split into pages.
    input.gapMm = 0;
    input.previousDebt = 12.5;
    input.note = QStringLiteral("Kapıda ödeme");
    // A font "2" line steps 22 dots and the font "3" name 28, so y runs 10, 32, 60, 82. Items
    // start 5 dots below the bar; one item of 48 puts the next bar at 135 and the footer at 140.
    // The date starts at 169, after nine 14-dot characters and 16 dots of space. Name, note and
    // total are sent twice, one dot apart, which thickens them like bold type.
    EXPECT_EQ(generatorCommandsOf(input), (QStringList{
                                     "SIZE 50 mm,30 mm",
                                     "GAP 0 mm,0 mm",
                                     "DENSITY 8",
                                     "DIRECTION 0",
                                     "REFERENCE 0,0",
                                     "CLS",
                                     "TEXT 27,10,\"2\",0,1,1,\"Sip #A-17\"",
                                     "TEXT 169,10,\"2\",0,1,1,\"04.08 12:34\"",
                                     "TEXT 27,32,\"3\",0,1,1,\"Ayse Yilmaz\"",
                                     "TEXT 28,32,\"3\",0,1,1,\"Ayse Yilmaz\"",
                                     "TEXT 27,60,\"2\",0,1,1,\"Brc: TL 12.50\"",
                                     "BAR 27,82,319,2",
                                     "TEXT 27,87,\"2\",0,1,1,\"Findik\"",
                                     "TEXT 27,109,\"2\",0,1,1,\"2x 20.00 TL = 40.00 TL\"",
                                     "BAR 27,135,319,2",
                                     "QRCODE 270,140,L,2,A,0,\"A-17\"",
                                     "TEXT 27,140,\"2\",0,1,1,\"Odm: Odendi\"",
                                     "TEXT 27,162,\"2\",0,1,1,\"Not: Kapida odeme\"",
                                     "TEXT 28,162,\"2\",0,1,1,\"Not: Kapida odeme\"",
                                     "TEXT 27,186,\"1\",0,1,2,\"TOPLAM: TL 40.00\"",
                                     "TEXT 28,186,\"1\",0,1,2,\"TOPLAM: TL 40.00\"",
                                     "PRINT 1,1",
                                 }));
}

TEST(TsplLabelOrderGeneratorTest, ContinuousMediaGrowsToFit) {
    OrderLabelTextInput input = generatorOrder();
    input.gapMm = 0;
    // The QR column sets the height. Without a debt line the bar lies at 60, the items run from 65
    // to 401 and the code starts at 406. From there to the label's end it takes 86 dots, as from
    // 140 to 226 in the hand example: 492.
    input.items = items(7);
    // Header estimate 32 + 28 + 8 + 7 × 48 = 404; the text needs 460 dots, the QR column 492: 61.6 mm.
    EXPECT_EQ(generatorCommandsOf(input).first(), u"SIZE 50 mm,62 mm");
    EXPECT_EQ(starting(generatorCommandsOf(input), QStringLiteral("PRINT")).size(), 1);
    input.gapMm = 3;
    input.paginateOnOverflow = false;
    EXPECT_EQ(generatorCommandsOf(input).first(), u"SIZE 50 mm,62 mm");
    // The given height is a minimum: one item without a debt line needs less than 30 mm, but the
    // label does not shrink.
    input.items = items(1);
    EXPECT_EQ(generatorCommandsOf(input).first(), u"SIZE 50 mm,30 mm");
}

TEST(TsplLabelOrderGeneratorTest, PagesCarryCountersAndTheFooterLast) {
    OrderLabelTextInput input = generatorOrder();
    input.gapMm = 3;
    input.autoDetectGap = true;
    input.customerPhone = QStringLiteral("+905321234567");
    input.items = items(7);
    const QStringList lines = generatorCommandsOf(input);
    // Each page is a print job of its own that repeats the size, the gap detection and PRINT.
    EXPECT_EQ(starting(lines, QStringLiteral("SIZE")), QStringList(3, QStringLiteral("SIZE 50 mm,30 mm")));
    EXPECT_EQ(starting(lines, QStringLiteral("GAPDETECT")).size(), 3);
    EXPECT_EQ(starting(lines, QStringLiteral("PRINT")).size(), 3);
    // Page one right-aligns the number with its counter, then the phone in its display form.
    EXPECT_TRUE(lines.contains(QStringLiteral("TEXT 27,10,\"2\",0,1,1,\"Sip #A.. (1/3)   04.08 12:34\"")));
    // Nineteen characters of 14 dots are 266, so the phone starts at 346 - 266 = 80 and ends at
    // the right edge.
    EXPECT_TRUE(lines.contains(QStringLiteral("TEXT 80,32,\"2\",0,1,1,\"Tel: 0532 123 45 67\"")));
    EXPECT_TRUE(lines.contains(QStringLiteral("TEXT 27,10,\"2\",0,1,1,\"Sip #A.. (2/3)\"")));
    EXPECT_TRUE(lines.contains(QStringLiteral("TEXT 27,10,\"2\",0,1,1,\"Sip #A.. (3/3)\"")));
    const QStringList qr = starting(lines, QStringLiteral("QRCODE"));
    ASSERT_EQ(qr.size(), 1);
    // CLS opens each page's drawing, so a QR code after the last CLS belongs to page three.
    EXPECT_GT(lines.indexOf(qr.first()), lines.lastIndexOf(QStringLiteral("CLS")));
    // On later pages y 10 holds the header and the bar follows at 32, so the first item stands at
    // 37.
    EXPECT_EQ(starting(lines, QStringLiteral("TEXT 27,10,\"2\",0,1,1,\"Urun 7\"")).size(), 0);
    EXPECT_EQ(starting(lines, QStringLiteral("TEXT 27,37,\"2\",0,1,1,\"Urun 7\"")).size(), 1);

    // Without an order number the date moves to the left margin and takes over the counter.
    input.orderNo.clear();
    const QStringList undated = generatorCommandsOf(input);
    EXPECT_TRUE(undated.contains(QStringLiteral("TEXT 27,10,\"2\",0,1,1,\"04.08 12:34 (2/3)\"")));
}

// gapMm keeps its default here and the order is split, while with a gap of 0 the same order plus a
// note fits one label in SingleLabelByHand.
TEST(TsplLabelOrderGeneratorTest, OneItemThenAFooterOnlyPage) {
    OrderLabelTextInput input = generatorOrder();
    input.previousDebt = 12.5;
    const QStringList lines = generatorCommandsOf(input);
    ASSERT_EQ(starting(lines, QStringLiteral("PRINT")).size(), 2);
    const QStringList secondPage = lines.mid(lines.lastIndexOf(QStringLiteral("CLS")) + 1);
    // The bars at 32 and 37 close the header and open the footer with no item between them.
    // Customer name and debt are not repeated.
    EXPECT_EQ(secondPage, (QStringList{
                              "TEXT 27,10,\"2\",0,1,1,\"Sip #A.. (2/2)\"",
                              "TEXT 192,10,\"2\",0,1,1,\"04.08 12:34\"",
                              "BAR 27,32,319,2",
                              "BAR 27,37,319,2",
                              "QRCODE 270,42,L,2,A,0,\"A-17\"",
                              "TEXT 27,42,\"2\",0,1,1,\"Odm: Odendi\"",
                              "TEXT 27,66,\"1\",0,1,2,\"TOPLAM: TL 40.00\"",
                              "TEXT 28,66,\"1\",0,1,2,\"TOPLAM: TL 40.00\"",
                              "PRINT 1,1",
                          }));
}

TEST(TsplLabelOrderGeneratorTest, ItemDetailForms) {
    OrderLabelTextInput input = generatorOrder();
    input.widthMm = 80;
    input.heightMm = 60;
    // A missing quantity counts as 1, and a given line total wins over the product: D prints 9.00
    // although 1 × 4 is 4. D also uses the other accepted spellings of the keys.
    input.items = Json::array({item("A", 2, 3.5), item("B", 1.5, std::nullopt, 7.25), item("C", 3, std::nullopt),
                               Json{{"name", "D"}, {"unitPrice", 4}, {"line_total", 9}}});
    const QStringList lines = generatorCommandsOf(input);
    for (const char* detail : {"2x 3.50 TL = 7.00 TL", "1.5 adet = 7.25 TL", "3 adet", "1x 4.00 TL = 9.00 TL"}) {
        EXPECT_EQ(starting(lines, QStringLiteral("TEXT 40,")).filter(QString::fromLatin1(detail)).size(), 1) << detail;
    }
    // With no item list the product name stands in for it, and the detail line takes its amount
    // from totalAmount, 40. itemsCount adds the line with the number of pieces.
    input.items.reset();
    input.productName = QStringLiteral("3 Ürün / Paket");
    input.quantity = 1;
    input.itemsCount = 3;
    const QStringList fallback = generatorCommandsOf(input);
    EXPECT_EQ(fallback.filter(QStringLiteral("\"3 Urun / Paket\"")).size(), 1);
    EXPECT_EQ(fallback.filter(QStringLiteral("\"1 adet = 40.00 TL\"")).size(), 1);
    EXPECT_EQ(fallback.filter(QStringLiteral("\"- 3 Parca Urun / Paket\"")).size(), 1);
}

// A line break ends a TSPL command and a double quote ends its string, so either one inside an
// order text could start a new command.
TEST(TsplLabelOrderGeneratorTest, TextsCannotEndACommand) {
    OrderLabelTextInput input = generatorOrder();
    input.widthMm = 80;
    input.heightMm = 60;
    input.orderNo = QStringLiteral("A-17\r\nPRINT 9,9");
    input.customerName = QStringLiteral("Ali\nCLS");
    input.customerPhone = QStringLiteral("0532\r\n");
    input.paymentStatus = QStringLiteral("Ödendi\"\nSIZE 1 mm,1 mm");
    input.note = QStringLiteral("Birinci satır\nİkinci satır\r\nÜçüncü \"satır\"");
    input.items = Json::array({item("Fındık\r\nBAR 0,0,9,9", 1, 5)});
    const QByteArray bytes = TsplLabelOrderGenerator::generateOrderLabelBytes(input);
    const QStringList lines = QString::fromLatin1(bytes).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // Equal counts mean that every CR and LF belongs to a CR LF pair, so no single one from a text
    // got through.
    EXPECT_EQ(bytes.count('\n'), bytes.count("\r\n"));
    EXPECT_EQ(bytes.count('\r'), bytes.count("\r\n"));
    EXPECT_EQ(starting(lines, QStringLiteral("PRINT")), QStringList{QStringLiteral("PRINT 1,1")});
    EXPECT_EQ(starting(lines, QStringLiteral("SIZE")).size(), 1);
    EXPECT_EQ(starting(lines, QStringLiteral("CLS")).size(), 1);
    for (const QString& line : lines) {
        if (!line.startsWith(u"TEXT") && !line.startsWith(u"QRCODE")) continue;
        EXPECT_EQ(line.count(u'"') % 2, 0) << line.toStdString();
    }
    // Field 6 up to the end is the code's data, including the comma in "9,9". CR and LF each
    // become one space, hence two.
    EXPECT_EQ(lines.filter(QStringLiteral("QRCODE")).first().section(u',', 6), u"\"A-17  PRINT 9,9\"");
    // Two matches are one bold line sent twice. The double quotes around the last word have become
    // single ones.
    EXPECT_EQ(lines.filter(QStringLiteral("Not: ")).size(), 2);
    EXPECT_EQ(lines.filter(QStringLiteral("Ucuncu 'satir'")).size(), 2);
}

TEST(TsplLabelOrderGeneratorTest, RefusesWhatItCannotPrint) {
    OrderLabelTextInput input = generatorOrder();
    input.items = Json::array({Json{{"product_name", "A"}, {"quantity", "2"}}});
    EXPECT_THROW(TsplLabelOrderGenerator::generateOrderLabelBytes(input), ArgumentError);
    // The quantity is left out and counts as 1, so only the price text can cause the error.
    input.items = Json::array({Json{{"product_name", "A"}, {"unit_price", "5,00"}}});
    EXPECT_THROW(TsplLabelOrderGenerator::generateOrderLabelBytes(input), ArgumentError);
    // Valid items go back in first, so that only the order number can throw. Ж is refused, while
    // Turkish letters are folded.
    input.items = Json::array({item("A", 1, 5)});
    input.orderNo = QStringLiteral("Zakaz-Ж");
    EXPECT_THROW(TsplLabelOrderGenerator::generateOrderLabelBytes(input), ArgumentError);
}

TEST(TsplLabelOrderGeneratorTest, Goldens) {
    const struct {
        const char* name;
        int widthMm, heightMm, gapMm, items;
        bool autoDetectGap;
    } cases[] = {
        {"order_text_50x30_footer_page", 50, 30, 2, 1, false},
        {"order_text_50x30_continuous", 50, 30, 0, 5, false},
        {"order_text_50x30_pages", 50, 30, 3, 7, true},
        {"order_text_80x50_single", 80, 50, 2, 2, false},
        {"order_text_80x50_pages", 80, 50, 3, 12, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OrderLabelTextInput input = generatorOrder();
        input.widthMm = c.widthMm;
        input.heightMm = c.heightMm;
        input.gapMm = c.gapMm;
        input.autoDetectGap = c.autoDetectGap;
        input.customerPhone = QStringLiteral("+905321234567");
        input.items = items(c.items);
        // At 14 dots per character the 319-dot width of the 50 mm label holds at most 22, so this
        // note cannot fit on one line there.
        input.note = QStringLiteral("Kapıda ödeme, zili çalmayın lütfen; kapıcıya bırakılabilir");
        testing::expectTsplGolden(goldenFolder, QString::fromLatin1(c.name),
                                  TsplLabelOrderGenerator::generateOrderLabelBytes(input));
    }
}

}  // namespace
}  // namespace korvala
