/*
 * Checks shelf labels drawn as an image and sent to the printer as TSPL commands around one
 * bitmap. The tests follow the path of a label: input is limited and turned into a canvas
 * geometry, a layout places the parts, drawing fills the canvas, and rasterising packs the pixels
 * into the BITMAP data. Some tests read the finished bytes, others stop at the layout or the
 * image. Layout arithmetic runs on fixed text metrics, so its expected numbers do not depend on a
 * font.
 */
#include <gtest/gtest.h>

#include "domain/services/tspl_canvas_label_engine.h"
#include "domain/services/tspl_canvas_shelf_label_generator.h"
#include "fixed_text_measurer.h"
#include "label_fixtures.h"
#include "platform/errors.h"
#include "support/tspl_dump.h"

namespace korvala {
namespace {

using testing::sampleInput;
using testing::tsplCommands;

QByteArray render(const TsplLabelInput& input) {
    return TsplCanvasShelfLabelGenerator::generateShelfLabelBytes(input, TsplCanvasLabelEngine::ensureFontLoaded());
}

// Takes the generator's steps one by one, so a test gets the image together with the layout that
// says where to look in it. The same font family goes to measuring and to drawing; otherwise text
// could overrun the space reserved for it.
QImage canvasOf(const TsplLabelInput& input, ShelfLabelLayout* placed = nullptr) {
    const QString family = TsplCanvasLabelEngine::ensureFontLoaded().value_or(QString());
    const ShelfLabelLayout layout = TsplCanvasShelfLabelGenerator::layout(input, std::nullopt, QtLabelTextMeasurer(family));
    if (placed) *placed = layout;
    return TsplCanvasShelfLabelGenerator::draw(layout, std::nullopt, family);
}

int darkPixels(const QImage& image, const QRectF& area) {
    int count = 0;
    // The area is widened to whole pixels and then cut to the image, so pixel() is never asked for
    // a point outside. An empty intersection skips the loops and gives 0.
    const QRect inner = area.toAlignedRect().intersected(image.rect());
    // QRect's bottom() and right() are the last row and column inside the rectangle, hence <=.
    for (int y = inner.top(); y <= inner.bottom(); ++y) {
        for (int x = inner.left(); x <= inner.right(); ++x) count += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
    }
    return count;
}

TEST(TsplCanvasLabelTest, CommandLinesAroundTheBitmap) {
    struct Case {
        int widthMm, heightMm, gapMm, direction;
        bool autoDetectGap;
        QStringList expected;
    };
    // The second and third rows go past the limits: width 10 becomes 20 and 160 becomes 150,
    // height 200 becomes 120, gap -3 becomes 0 and direction 2 becomes 0. The bitmap follows the
    // limited size: 120 mm at 203 dpi is 120 × 203 / 25.4 = 959 dots.
    const Case cases[] = {
        {50, 30, 2, 0, true,
         {"SIZE 50 mm,30 mm", "GAP 2 mm,0 mm", "DENSITY 8", "DIRECTION 0", "REFERENCE 0,0", "CLS", "BITMAP 0,0,48,240,0,",
          "PRINT 1,1"}},
        {10, 200, -3, 1, false,
         {"SIZE 20 mm,120 mm", "GAP 0 mm,0 mm", "DENSITY 8", "DIRECTION 1", "REFERENCE 0,0", "CLS", "BITMAP 0,0,20,959,0,",
          "PRINT 1,1"}},
        {160, 15, 15, 2, false,
         {"SIZE 150 mm,15 mm", "GAP 15 mm,0 mm", "DENSITY 8", "DIRECTION 0", "REFERENCE 0,0", "CLS",
          "BITMAP 0,0,150,120,0,", "PRINT 1,1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.widthMm);
        TsplLabelInput input = sampleInput();
        input.widthMm = c.widthMm;
        input.heightMm = c.heightMm;
        input.gapMm = c.gapMm;
        input.direction = c.direction;
        input.autoDetectGap = c.autoDetectGap;
        const QByteArray bytes = render(input);
        EXPECT_EQ(tsplCommands(bytes), c.expected);
        const QByteArray head = "SIZE " + QByteArray::number(std::clamp(c.widthMm, 20, 150)) + " mm,";
        // The stream has to open with SIZE, with no byte before it.
        EXPECT_TRUE(bytes.startsWith(head));
        EXPECT_TRUE(bytes.endsWith("\r\nPRINT 1,1\r\n"));
    }
}

// Media of 54 mm or less prints at most 48 mm; a printable width over 100 dots narrows further.
TEST(TsplCanvasLabelTest, BitmapSizeFollowsTheHeadAndPrintableWidth) {
    struct Case {
        int widthMm, heightMm, dpi;
        std::optional<int> printable;
        int rowBytes, height;
    };
    // Row bytes are dots divided by 8. At 300 dpi, 50 mm media prints 48 mm, or 567 dots, which
    // takes 71 bytes; 30 mm of height is 354 dots. A dpi of 50 gives the same size as 203. A
    // printable width of 101 dots needs 13 bytes, while 100 leaves the 60 bytes of the media
    // width.
    const Case cases[] = {
        {40, 20, 203, std::nullopt, 40, 160}, {48, 30, 203, std::nullopt, 48, 240}, {50, 30, 203, std::nullopt, 48, 240},
        {54, 30, 203, std::nullopt, 48, 240}, {55, 30, 203, std::nullopt, 55, 240}, {60, 40, 203, std::nullopt, 60, 320},
        {60, 40, 203, 448, 56, 320},          {60, 40, 203, 100, 60, 320},          {60, 40, 203, 101, 13, 320},
        {50, 30, 300, std::nullopt, 71, 354}, {50, 30, 50, std::nullopt, 48, 240},  {50, 30, 203, 384, 48, 240},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.widthMm) + " mm " + std::to_string(c.printable.value_or(-1)));
        const CanvasLabelGeometry g = TsplCanvasLabelEngine::geometryOf(c.widthMm, c.heightMm, c.dpi, c.printable);
        EXPECT_EQ(g.rowBytes, c.rowBytes);
        // The canvas is a whole number of bytes wide, so a raster row of it needs no padding.
        EXPECT_EQ(g.width, 8 * c.rowBytes);
        EXPECT_EQ(g.height, c.height);
        TsplLabelInput input = sampleInput();
        input.widthMm = c.widthMm;
        input.heightMm = c.heightMm;
        input.dpi = c.dpi;
        input.printableWidthDots = c.printable;
        const QByteArray bytes = render(input);
        const QByteArray bitmap = QStringLiteral("BITMAP 0,0,%1,%2,0,").arg(c.rowBytes).arg(c.height).toLatin1();
        const qsizetype start = bytes.indexOf(bitmap);
        ASSERT_GE(start, 0);
        // Raster data may contain any byte value, line breaks included, so its end is computed
        // from the size and not searched for. For 48 × 240 that is 11520 bytes after the header,
        // and what follows must be exactly the print command.
        const qsizetype rowsEnd = start + bitmap.size() + static_cast<qsizetype>(c.rowBytes) * c.height;
        EXPECT_EQ(bytes.mid(rowsEnd), QByteArray("\r\nPRINT 1,1\r\n"));
    }
    const CanvasLabelGeometry wide = TsplCanvasLabelEngine::geometryOf(60, 40, 203, std::nullopt);
    EXPECT_EQ(wide.sideMargin, 32);
    const CanvasLabelGeometry narrow = TsplCanvasLabelEngine::geometryOf(50, 30, 203, std::nullopt);
    // Content width is the canvas less both side margins: 384 - 2 × 24 = 336. The layout tests
    // below build on these four numbers.
    EXPECT_EQ((std::array{narrow.sideMargin, narrow.topMargin, narrow.bottomMargin, narrow.contentWidth()}),
              (std::array{24, 12, 20, 336}));
}

TEST(TsplCanvasLabelTest, RasterThresholds) {
    struct Case {
        const char* name;
        QColor colour;
        bool isDot;
    };
    // The rows come in pairs on either side of a limit: grey 199 prints and 200 does not, alpha 51
    // prints and 50 does not. Alpha has a limit of its own: black at alpha 51 blended over white
    // would be grey 204, too light to print by the grey limit.
    const Case cases[] = {
        {"white", Qt::white, false},
        {"black", Qt::black, true},
        {"grey 200", QColor(200, 200, 200), false},
        {"grey 199", QColor(199, 199, 199), true},
        {"black at alpha 50", QColor(0, 0, 0, 50), false},
        {"black at alpha 51", QColor(0, 0, 0, 51), true},
        {"pure blue", QColor(0, 0, 255), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QImage image(12, 2, QImage::Format_RGBA8888);
        image.fill(c.colour);
        const QByteArray rows = TsplCanvasLabelEngine::rasterRows(image);
        // 12 dots pad to two bytes a row; the padding stays white.
        EXPECT_EQ(rows.toHex(), c.isDot ? "000f000f" : "ffffffff");
    }
    const QImage blank = TsplCanvasLabelEngine::blankCanvas(TsplCanvasLabelEngine::geometryOf(50, 30, 203, std::nullopt));
    EXPECT_EQ(TsplCanvasLabelEngine::rasterRows(blank), QByteArray(48 * 240, '\xFF'));
    // An image without pixels is an error, not an empty raster.
    EXPECT_THROW(TsplCanvasLabelEngine::rasterRows(QImage()), StateError);
    QImage corner(16, 1, QImage::Format_RGBA8888);
    corner.fill(Qt::white);
    corner.setPixelColor(0, 0, Qt::black);
    corner.setPixelColor(9, 0, Qt::black);
    // The leftmost pixel is the highest bit. Pixel 0 clears the top bit of the first byte,
    // 01111111 = 7f; pixel 9 clears the second bit of the next byte, 10111111 = bf.
    EXPECT_EQ(TsplCanvasLabelEngine::rasterRows(corner).toHex(), "7fbf");
}

TEST(TsplCanvasLabelTest, BarcodeBandIsDarkOnlyWhenTheSymbolEncodes) {
    struct Case {
        const char* name;
        std::optional<QString> barcode;
        std::optional<QString> shelfCode;
        bool showBarcode;
        bool isDark;
    };
    // Code 128 has no code for the dotless ı, so that value cannot be encoded. The label is still
    // drawn, just with an empty band.
    const Case cases[] = {
        {"barcode", QStringLiteral("8690000000012"), std::nullopt, true, true},
        {"shelf code in place of a barcode", QString(), QStringLiteral("A-12"), true, true},
        {"switched off", QStringLiteral("8690000000012"), std::nullopt, false, false},
        {"refused by Code 128", QStringLiteral("Fındık"), std::nullopt, true, false},
        {"nothing to encode", std::nullopt, std::nullopt, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TsplLabelInput input = sampleInput();
        input.model.barcode = c.barcode;
        input.model.shelfCode = c.shelfCode;
        input.showBarcode = c.showBarcode;
        ShelfLabelLayout layout;
        const QImage canvas = canvasOf(input, &layout);
        // The layout reserves the band even when no symbol is drawn, so the same area can be
        // checked for being fully blank.
        const int dark = darkPixels(canvas, layout.barcodeBand);
        const double area = layout.barcodeBand.width() * layout.barcodeBand.height();
        // Bars cover a good share of the band, so 30 percent dark tells a real symbol from a few
        // stray pixels.
        if (c.isDark) EXPECT_GT(dark, area * 0.3);
        else EXPECT_EQ(dark, 0);
    }
    EXPECT_FALSE(TsplCanvasLabelEngine::code128Modules(QStringLiteral("ğ")));
    const auto modules = TsplCanvasLabelEngine::code128Modules(QStringLiteral("A"));
    ASSERT_TRUE(modules);
    // Start, one symbol, check symbol: 11 modules each, and the 13-module stop.
    EXPECT_EQ(modules->size(), 46u);
    EXPECT_TRUE(modules->front());
}

TEST(TsplCanvasLabelTest, VatNoteOnlyWithAPrice) {
    struct Case {
        bool showPrice, showVat, hasNote;
    };
    // The third case asks for the VAT note without a price and must get none, as the note belongs
    // to the price.
    for (const Case c : {Case{true, true, true}, Case{true, false, false}, Case{false, true, false}}) {
        SCOPED_TRACE(std::to_string(c.showPrice) + std::to_string(c.showVat));
        TsplLabelInput input = sampleInput();
        input.showPrice = c.showPrice;
        input.showVat = c.showVat;
        ShelfLabelLayout layout;
        const QImage canvas = canvasOf(input, &layout);
        EXPECT_EQ(layout.vatNote.has_value(), c.hasNote);
        // The price block stands at the right edge above the unit price line.
        const QRectF priceArea(layout.currency.x, layout.lira.y, layout.geometry.right() - layout.currency.x,
                               layout.lira.block.height);
        EXPECT_EQ(darkPixels(canvas, priceArea) > 0, c.showPrice);
    }
}

TEST(TsplCanvasLabelTest, TurkishLettersDrawAsThemselves) {
    TsplLabelInput turkish = sampleInput();
    turkish.model.productName = QStringLiteral("Işık Çiğdem Şeker");
    TsplLabelInput folded = turkish;
    folded.model.productName = QStringLiteral("Isik Cigdem Seker");
    // The inputs differ only in the product name, so equal bytes would mean that the Turkish
    // letters were replaced by their plain forms.
    EXPECT_NE(render(turkish), render(folded));
    // Characters the text engine cannot carry are no failure here.
    turkish.model.productName = QStringLiteral("Kahve € ₺");
    EXPECT_NO_THROW(render(turkish));
}

// Sizing rules on fixed metrics: a character is half the size wide, a line the size high.
TEST(TsplCanvasLabelTest, LayoutOnFixedMetrics) {
    const testing::FixedTextMeasurer measurer;
    TsplLabelInput input = sampleInput();
    input.showBusinessName = false;
    // Spaces and capitals are there on purpose: the printed unit must come out as "kg".
    input.model.unit = QStringLiteral(" KG ");
    input.model.price = 1234.5;
    const ShelfLabelLayout layout = TsplCanvasShelfLabelGenerator::layout(input, std::nullopt, measurer);
    // 50 × 30 mm at 203 dpi: canvas 384 × 240, margins 24, 12 and 20, content 336 wide.
    EXPECT_EQ(layout.middleTop, 12);
    // The lines are joined with nothing between them, so wrapping must keep every character,
    // spaces included. This text has no thousands separator, unlike the large price, which reads
    // 1.234.
    EXPECT_EQ(layout.unitPrice.block.lines.join(QString()), QStringLiteral("Birim Fiyatı: 1234.50 TL / kg"));
    EXPECT_DOUBLE_EQ(layout.unitPrice.style.size, 12);
    // 30 characters of 6 wide in at most 161.28: two lines of 24 dots.
    EXPECT_DOUBLE_EQ(layout.unitPrice.y, 240 - 20 - 24);
    // The layout stacks upwards from the bottom margin: the unit price starts at 196, and the
    // 27.6-high band ends 2.5 above it, so its top is 165.9.
    EXPECT_DOUBLE_EQ(layout.barcodeBand.top(), 196 - 2.5 - 27.6);
    EXPECT_DOUBLE_EQ(layout.barcodeBand.width(), 147.84);
    EXPECT_EQ(layout.lira.block.lines, QStringList{"1.234"});
    EXPECT_EQ(layout.kurus.block.lines, QStringList{"50"});
    // 56.4 dots to start; the block must fit 164.64 dots, so the size falls until it does.
    const double total = layout.kurus.x + layout.kurus.block.width - layout.currency.x;
    EXPECT_LE(total, 0.49 * 336);
    // The price is aligned to the right: its last part ends at the content edge, 384 - 24 = 360,
    // whatever size the text shrank to.
    EXPECT_NEAR(layout.kurus.x + layout.kurus.block.width, 360, 1e-9);
    EXPECT_LT(layout.lira.style.size, 56.4);
    // The separator clears whichever of the two starts higher, the origin text or the price.
    EXPECT_DOUBLE_EQ(layout.separatorY, std::min(layout.origin.y - 2.5, layout.lira.y - 3));

    input.model.unit = QStringLiteral("Adet");
    EXPECT_EQ(TsplCanvasShelfLabelGenerator::layout(input, std::nullopt, measurer).unitPrice.block.lines.join(QString()),
              QStringLiteral("Birim Fiyatı: 1234.50 TL / Ad."));
    input.model.unit = QString();
    input.model.productName = QString(200, u'W');
    const ShelfLabelLayout crowded = TsplCanvasShelfLabelGenerator::layout(input, std::nullopt, measurer);
    // A name that cannot fit is limited from both sides: the size stops falling at 13 and the
    // lines stop at two, so the rest is cut and marked with three dots.
    EXPECT_EQ(crowded.name.block.lines.size(), 2);
    EXPECT_TRUE(crowded.name.block.lines.last().endsWith(QStringLiteral("...")));
    EXPECT_GE(crowded.name.style.size, 13);
    // The unit was emptied above, and the line falls back to the same text as for "Adet".
    EXPECT_TRUE(crowded.unitPrice.block.lines.join(QString()).endsWith(QStringLiteral("/ Ad.")));
}

TEST(TsplCanvasLabelTest, HeaderBandOnFixedMetrics) {
    const testing::FixedTextMeasurer measurer;
    const TsplLabelInput input = sampleInput();
    // 50 × 30 mm at 203 dpi: band 55.2 high below the 12-dot top margin.
    const auto headerOf = [&](const std::optional<QImage>& logo) {
        return TsplCanvasShelfLabelGenerator::layout(input, logo, measurer);
    };
    const ShelfLabelLayout framed = headerOf(QImage(400, 128, QImage::Format_ARGB32));
    // Only this part of the 400 × 128 image is used, and the expected target keeps its 368 : 90
    // proportions.
    EXPECT_EQ(framed.logoSource, QRect(19, 19, 368, 90));
    ASSERT_TRUE(framed.logoTarget);
    // Here the band height is the limit: 55.2 × 368 / 90 is about 225.7 wide, still under the
    // width limit of 0.72 × 336 = 241.92.
    EXPECT_DOUBLE_EQ(framed.logoTarget->width(), 55.2 * 368 / 90);
    EXPECT_DOUBLE_EQ(framed.logoTarget->height(), 55.2);
    EXPECT_DOUBLE_EQ(framed.logoTarget->left(), (384 - 55.2 * 368 / 90) / 2);
    EXPECT_DOUBLE_EQ(framed.middleTop, 12 + 55.2 + 2);
    // A logo takes the place of the business name; the header never shows both.
    EXPECT_FALSE(framed.businessName);

    // A wide logo is held to 0.72 of the content width and centred in the band.
    const ShelfLabelLayout wide = headerOf(QImage(1000, 100, QImage::Format_ARGB32));
    EXPECT_DOUBLE_EQ(wide.logoTarget->width(), 0.72 * 336);
    // At full band height this 10 : 1 logo would be 552 wide. Held to 241.92 it is 24.192 high,
    // and half of the remaining height goes above it, which puts the top at 27.504.
    EXPECT_DOUBLE_EQ(wide.logoTarget->top(), 12 + (55.2 - 0.72 * 336 / 10) / 2);

    const ShelfLabelLayout named = headerOf(std::nullopt);
    ASSERT_TRUE(named.businessName);
    EXPECT_DOUBLE_EQ(named.businessName->style.size, 0.75 * 55.2);
    EXPECT_EQ(named.businessName->style.weight, 700);
    EXPECT_DOUBLE_EQ(named.businessName->x, (384 - named.businessName->block.width) / 2);

    TsplLabelInput branded = input;
    branded.showBrand = true;
    branded.model.brand = QString(80, u'B');
    const ShelfLabelLayout cut = TsplCanvasShelfLabelGenerator::layout(branded, std::nullopt, measurer);
    ASSERT_TRUE(cut.brand);
    // A brand gets a single line and ends in the one-character ellipsis, whereas the product name
    // may take two lines and ends in three dots.
    EXPECT_EQ(cut.brand->block.lines.size(), 1);
    EXPECT_TRUE(cut.brand->block.lines[0].endsWith(u'…'));
    EXPECT_DOUBLE_EQ(cut.name.y - cut.brand->y, cut.brand->block.height + 2);
}

TEST(TsplCanvasLabelTest, PriceParts) {
    struct Case {
        double price;
        const char* lira;
        const char* kurus;
    };
    // Rounding to two decimals comes before the split, so 1.999 carries over into 2 and 00 instead
    // of leaving 1 with an overflowing second part. The second part always has two digits, as in
    // 05 for 0.05, and the first is grouped by dots.
    const Case cases[] = {{1234.5, "1.234", "50"}, {7, "7", "00"}, {0.05, "0", "05"}, {1234567.891, "1.234.567", "89"},
                          {1.999, "2", "00"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.price);
        const auto [lira, kurus] = TsplCanvasShelfLabelGenerator::priceParts(c.price);
        EXPECT_EQ(lira, QLatin1String(c.lira));
        EXPECT_EQ(kurus, QLatin1String(c.kurus));
    }
}

}  // namespace
}  // namespace korvala
