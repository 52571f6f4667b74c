/*
 * Exercises order labels in stages: page geometry, QR cell size, item pagination and pixel
 * thresholding as pure functions first, then the complete TSPL output and the painter's elements.
 * The order and commandsOf helpers feed the output tests, which read the generated bytes back as
 * command lines. The painter tests start from pageParams and judge a page by its named boxes, not
 * its pixels. Both routes call ensureFontLoaded before drawing, since text widths depend on the
 * font.
 */
#include <gtest/gtest.h>

#include "domain/services/tspl_canvas_label_engine.h"
#include "domain/services/tspl_canvas_order_generator.h"
#include "domain/services/tspl_canvas_order_painter.h"
#include "support/tspl_dump.h"

namespace korvala {
namespace {

using testing::tsplCommands;

// The timestamp is fixed so that repeated runs draw the same text. The total stays at 40 whatever
// the item count, so tests using this order cannot treat it as the sum of the items.
CanvasOrderInput order(int itemCount) {
    CanvasOrderInput input;
    input.orderNo = QStringLiteral("A-17");
    input.customerName = QStringLiteral("Ayşe Yılmaz");
    input.customerPhone = QStringLiteral("+90 532 123 45 67");
    input.timestamp = Timestamp::fromLocal(2026, 8, 4, 12, 34);
    input.paymentStatus = QStringLiteral("Ödendi");
    input.qrData = QStringLiteral("order|o1|40.0");
    input.totalAmount = 40;
    Json items = Json::array();
    for (int i = 1; i <= itemCount; ++i) {
        items.push_back({{"product_name", QStringLiteral("Fındık %1").arg(i).toStdString()}, {"quantity", 1}, {"unit_price", 10}});
    }
    input.items = items;
    return input;
}

// Loads the font before generating and turns the bytes into one string per command, so tests can
// filter, count and order commands without parsing bitmap data.
QStringList commandsOf(const CanvasOrderInput& input) {
    return tsplCommands(TsplCanvasOrderGenerator::generateOrderLabelBytes(input, TsplCanvasLabelEngine::ensureFontLoaded()));
}

TEST(TsplCanvasOrderGeometryTest, PageGeometry) {
    // Widths round to dots and then up to whole bytes: 58 mm at 203 dpi is 463.5, so 464. The 50
    // and 54 mm rows are held to a 48 mm head, which at 300 dpi is 567 dots, padded to 568. A head
    // width of 100 is ignored while 101 counts and becomes 104. A dpi of 0 gives the 203 dpi
    // result. The usable width is right minus left but not below 60: the 101 row has 74 − 40 = 34
    // and still reports 60.
    const struct {
        int widthMm, heightMm, dpi;
        std::optional<int> printable;
        int pageWidth, pageHeight;
        double left, right, usable, top, available;
    } cases[] = {
        {58, 30, 203, std::nullopt, 464, 240, 40, 434, 394, 8, 218.02},
        {50, 30, 203, std::nullopt, 384, 240, 32, 338, 306, 8, 218.02},
        {54, 40, 300, std::nullopt, 568, 472, 47, 501, 454, 30, 472 - 2 * 300 / 25.4 - 2},
        {50, 40, 203, std::nullopt, 384, 320, 32, 338, 306, 20, 302.02},
        {50, 30, 0, std::nullopt, 384, 240, 32, 338, 306, 8, 218.02},
        {70, 40, 203, std::nullopt, 560, 320, 40, 530, 490, 20, 302.02},
        {80, 30, 203, 300, 304, 240, 40, 274, 234, 8, 218.02},
        {80, 30, 203, 100, 640, 240, 40, 610, 570, 8, 218.02},
        {80, 30, 203, 101, 104, 240, 40, 74, 60, 8, 218.02},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.widthMm << "x" << c.heightMm << " at " << c.dpi << " head "
                                          << c.printable.value_or(0));
        const CanvasOrderGeometry g = TsplCanvasOrderGenerator::geometryOf(c.widthMm, c.heightMm, c.dpi, c.printable);
        EXPECT_EQ(g.pageWidth, c.pageWidth);
        EXPECT_EQ(g.pageHeight, c.pageHeight);
        EXPECT_DOUBLE_EQ(g.left, c.left);
        EXPECT_DOUBLE_EQ(g.right, c.right);
        EXPECT_DOUBLE_EQ(g.usableWidth, c.usable);
        EXPECT_DOUBLE_EQ(g.top, c.top);
        // The table rounds most heights to two decimals: 240 − 2 × 203 / 25.4 − 6 is 218.016,
        // written as 218.02. An exact comparison would fail here.
        EXPECT_NEAR(g.availableHeight, c.available, 0.01);
    }
}

TEST(TsplCanvasOrderGeometryTest, QrCellSizes) {
    // Rows sit on both sides of the steps. At 203 dpi a large code grows from cell 2 at 30 mm to 3
    // at 31 mm, and a small one on 30 mm goes from 2 at 299 dpi to 3 at 300 dpi.
    const struct {
        bool large;
        int heightMm, dpi, cell;
    } cases[] = {
        {true, 41, 203, 4}, {true, 41, 300, 5}, {true, 35, 203, 3}, {true, 35, 300, 4}, {true, 31, 203, 3},
        {true, 30, 203, 2}, {true, 30, 300, 2}, {false, 60, 203, 2}, {false, 30, 300, 3}, {false, 30, 299, 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TsplCanvasOrderGenerator::qrCellSize(c.large, c.heightMm, c.dpi), c.cell)
            << c.large << " " << c.heightMm << " " << c.dpi;
    }
}

TEST(TsplCanvasOrderPaginationTest, PagesFromItemHeights) {
    // The pages vector holds the item count of each page, and 0 means a page with the footer
    // alone. In the third case 40 + 40 + 90 = 170 fits the first 200, but 170 + 60 does not, so
    // the last item moves on. There 90 + 60 exactly fills 150, which does not count as fitting, so
    // the footer gets its own page. A page's only item is not moved, as the first case shows.
    const struct {
        const char* name;
        std::vector<double> heights;
        double first, page, closing;
        std::vector<int> pages;
    } cases[] = {
        {"one item whose footer does not fit", {40}, 100, 150, 60, {1, 0}},
        {"three items, the third moves on with the footer", {40, 40, 20}, 100, 150, 60, {2, 1}},
        {"the moved item and the footer do not fit together", {40, 40, 90}, 200, 150, 60, {2, 1, 0}},
        {"a long order under both budgets", {30, 30, 30, 30, 30, 30, 30, 30}, 70, 100, 40, {2, 3, 2, 1}},
        {"an item taller than a page is still taken", {500, 10}, 100, 150, 60, {1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TsplCanvasOrderGenerator::paginate(c.heights, c.first, c.page, c.closing), c.pages);
    }
}

TEST(TsplCanvasOrderRasterTest, LuminanceThreshold) {
    // Sixteen pixels make two bytes a row, and a set bit means white. The leftmost pixel is the
    // highest bit, so inking pixel 0 turns FF into 7F and inking pixel 15 turns the last byte into
    // FE. Grey 159 prints and 160 stays white.
    QImage page(16, 2, QImage::Format_RGBA8888);
    page.fill(Qt::white);
    EXPECT_EQ(TsplCanvasOrderGenerator::rasterRows(page), QByteArray(4, char(0xFF)));
    page.setPixelColor(0, 0, QColor(159, 159, 159));
    page.setPixelColor(1, 0, QColor(160, 160, 160));
    page.setPixelColor(15, 1, QColor(0, 0, 0, 0));  // transparent black still prints
    EXPECT_EQ(TsplCanvasOrderGenerator::rasterRows(page), QByteArray::fromHex("7fffFFfe"));
}

TEST(TsplCanvasOrderTest, ContinuousMediaIsOnePageOfWholeMillimetres) {
    CanvasOrderInput input = order(1);
    // A gap of 0 selects continuous media, where the page height follows the content instead of
    // heightMm.
    input.gapMm = 0;
    input.dpi = 300;
    input.showCustomerName = input.showOrderNo = input.showDate = input.showQrCode = false;
    input.customerPhone.reset();
    input.totalAmount.reset();
    QStringList lines = commandsOf(input);
    EXPECT_EQ(lines.mid(0, 2), (QStringList{"SIZE 50 mm,15 mm", "GAP 0 mm,0 mm"}));
    // The bitmap is 71 bytes wide because 48 mm at 300 dpi pads to 568 dots, and 15 mm at that
    // resolution is 177 rows.
    EXPECT_EQ(lines.filter(QStringLiteral("BITMAP")), QStringList{QStringLiteral("BITMAP 0,0,71,177,0,")});

    input = order(120);
    input.gapMm = 0;
    lines = commandsOf(input);
    EXPECT_EQ(lines.mid(0, 2), (QStringList{"SIZE 50 mm,300 mm", "GAP 0 mm,0 mm"}));
    // Even 120 items must stay on one page, since continuous media has no label boundary to break
    // at. Its 300 mm are 2398 rows at 203 dpi.
    EXPECT_EQ(lines.filter(QStringLiteral("PRINT")).size(), 1);
    EXPECT_EQ(lines.filter(QStringLiteral("BITMAP")), QStringList{QStringLiteral("BITMAP 0,0,48,2398,0,")});
}

TEST(TsplCanvasOrderTest, PagesAndTheirQr) {
    CanvasOrderInput input = order(12);
    input.gapMm = 3;
    input.direction = 1;
    // The text carries outer spaces, a tab, a quote and an escape character to show the cleaning:
    // the ends are trimmed, control characters vanish and the quote becomes an apostrophe, since a
    // double quote would end the command's argument.
    input.qrData = QStringLiteral(" order|o1\t|4\"0\x1b ");
    const QStringList lines = commandsOf(input);
    const qsizetype pages = lines.filter(QStringLiteral("PRINT 1,1")).size();
    // With a single page the per-page counts below would prove nothing about repeated headers, so
    // the test stops here.
    ASSERT_GE(pages, 2);
    EXPECT_EQ(lines.filter(QStringLiteral("SIZE 50 mm,30 mm")).size(), pages);
    EXPECT_EQ(lines.filter(QStringLiteral("GAP 3 mm,0 mm")).size(), pages);
    EXPECT_EQ(lines.filter(QStringLiteral("DIRECTION 1")).size(), pages);
    const QStringList qr = lines.filter(QStringLiteral("QRCODE"));
    ASSERT_EQ(qr.size(), 1);
    // CLS clears the image buffer at the start of each page, so a QR command after the last CLS
    // belongs to the last page.
    EXPECT_GT(lines.indexOf(qr.first()), lines.lastIndexOf(QStringLiteral("CLS")));
    EXPECT_TRUE(qr.first().endsWith(QStringLiteral(",M,2,A,0,\"order|o1|4'0\""))) << qr.first().toStdString();

    input.showQrCode = false;
    EXPECT_TRUE(commandsOf(input).filter(QStringLiteral("QRCODE")).isEmpty());
    // The twelve items that needed several pages above now have to come out as one.
    input.paginateOnOverflow = false;
    EXPECT_EQ(commandsOf(input).filter(QStringLiteral("PRINT")).size(), 1);
}

TEST(TsplCanvasOrderTest, QrTextOutsideLatin1Fails) {
    CanvasOrderInput input = order(1);
    // The QR text travels in the command itself, not in the bitmap, so it must be representable in
    // Latin-1, unlike the drawn names.
    input.qrData = QStringLiteral("order|Ж");
    EXPECT_ANY_THROW(commandsOf(input));
}

TEST(TsplCanvasOrderTest, CompactPhone) {
    // Digits are kept and one prefix is removed. The ten-digit number starting with 90 stays
    // whole, because there 90 is part of the number, and 0090532 loses just one zero.
    const struct {
        const char* phone;
        const char* compact;
    } cases[] = {
        {"+90 532 123 45 67", "5321234567"}, {"0532 123 45 67", "5321234567"}, {"9012345678", "9012345678"},
        {"0090532", "090532"},                {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TsplCanvasLabelEngine::formatCompactPhone(QString::fromLatin1(c.phone)), QString::fromLatin1(c.compact))
            << c.phone;
    }
}

}  // namespace
}  // namespace korvala

namespace korvala {
namespace {

// The pages are resized but left without items, so the tests see only the header, the dividers and
// the footer.
OrderPageParams pageParams(int pageCount, const char* dateText) {
    OrderPageParams p;
    p.geometry = TsplCanvasOrderGenerator::geometryOf(58, 40, 203, std::nullopt);
    p.headerSize = 18;
    p.detailSize = 15;
    p.noteSize = 19.5;
    p.totalSize = 16.1;
    p.orderNo = QStringLiteral("A-17");
    p.customerName = QStringLiteral("Ayşe Yılmaz");
    p.dateText = QString::fromLatin1(dateText);
    p.paymentStatus = QStringLiteral("Ödendi");
    p.pages.resize(static_cast<std::size_t>(pageCount));
    return p;
}

// Returns a reference into the page. With a temporary page it is valid only until the end of the
// full expression, so callers read the width at once.
const ElementBoundingBox& elementNamed(const PaintedOrderPage& page, const char* name) {
    const auto found = std::find_if(page.elements.begin(), page.elements.end(),
                                    [&](const ElementBoundingBox& box) { return box.name == QLatin1String(name); });
    EXPECT_NE(found, page.elements.end()) << name;
    return *found;
}

QString nameList(const PaintedOrderPage& page) {
    QStringList names;
    for (const ElementBoundingBox& box : page.elements) names << box.name;
    return names.join(u' ');
}

// Page texts are judged by what they take on the page: a counter or " - Devam" widens its text.
TEST(TsplCanvasOrderPainterTest, CountersAndContinuation) {
    const TsplCanvasOrderPainter painter(TsplCanvasLabelEngine::ensureFontLoaded().value_or(QString()));
    const double single = elementNamed(painter.paintPage(pageParams(1, "04.08 12:34"), 0), "OrderNo").width;
    const double counted = elementNamed(painter.paintPage(pageParams(2, "04.08 12:34"), 0), "OrderNo").width;
    // The margin of 20 dots keeps a small measuring difference from passing as a page counter.
    EXPECT_GT(counted, single + 20);

    const PaintedOrderPage dated = painter.paintPage(pageParams(2, "04.08 12:34"), 1);
    const PaintedOrderPage undated = painter.paintPage(pageParams(2, ""), 1);
    // The continuation page replaces the order number and customer with one header, and being the
    // last page it carries the payment footer. The first of two pages has no footer.
    EXPECT_EQ(nameList(dated), u"ContinuationHeader Date HeaderDivider ItemsDivider FooterPayment");
    EXPECT_EQ(nameList(undated), u"ContinuationHeader HeaderDivider ItemsDivider FooterPayment");
    EXPECT_GT(elementNamed(undated, "ContinuationHeader").width, elementNamed(dated, "ContinuationHeader").width + 40);
    EXPECT_EQ(nameList(painter.paintPage(pageParams(2, ""), 0)),
              u"OrderNo CustomerName HeaderDivider ItemsDivider");
}

}  // namespace
}  // namespace korvala
