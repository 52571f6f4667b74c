/*
 * Checks how label sizes are worked out, from the dots a medium can print to the page count or
 * length a content needs. MediaProfile gives the usable width, measureOrderContent() the size of
 * an order's content, and determineTargetSize() combines a content size with a profile or throws
 * PrintLayoutException. validatePageLayout() compares placed boxes with the printable area. Text
 * is measured by FixedTextMeasurer, so expected heights and widths can be added up by hand. The
 * text forms are pinned too, including where they round and where they cut.
 */
#include <gtest/gtest.h>

#include "../services/fixed_text_measurer.h"
#include "domain/printing/dynamic_label_size_engine.h"

namespace korvala {
namespace {

// The mode follows the gap: above zero is gap media, zero is continuous. A profile in gap mode
// with no gap has to be built by hand, as one row further down does.
MediaProfile media(double widthMm, double heightMm, double gapMm = 2, int dpi = 203,
                   std::optional<int> printable = std::nullopt) {
    return {widthMm, heightMm, gapMm, dpi, printable, gapMm > 0 ? MediaMode::gap : MediaMode::continuous};
}

TEST(LabelMediaTest, DerivedWidths) {
    struct Case {
        MediaProfile profile;
        int physical, printable;
    };
    // At 203 dpi a millimetre is about 7.99 dots, so 58 mm gives 463.5, rounded to 464. Media of
    // 50 and 54 mm get the dots of 48 mm instead: 383.6 becomes 384 at 203 dpi, 566.9 becomes 567
    // at 300. A printable width given by the caller counts from 101 dots up, while 90 and 100 are
    // ignored, and it can't exceed the physical width: 500 ends as 384.
    const Case cases[] = {
        {media(58, 40), 464, 464},
        {media(50, 30), 384, 384},
        {media(50, 30, 2, 203, 90), 384, 384},
        {media(50, 30, 2, 203, 300), 384, 300},
        {media(50, 30, 2, 203, 500), 384, 384},
        {media(50, 30, 2, 0), 384, 384},
        {media(54, 30, 2, 300), 567, 567},
        {media(80, 50, 2, 300, 101), 945, 101},
        {media(80, 50, 2, 300, 100), 945, 945},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.profile.toString().toStdString());
        EXPECT_EQ(c.profile.maxPhysicalDots(), c.physical);
        EXPECT_EQ(c.profile.effectivePrintableDots(), c.printable);
        // A dpi below 100 is treated as 203, so the zero dpi row neither divides by zero nor gives
        // an infinite width.
        EXPECT_DOUBLE_EQ(c.profile.printableWidthMm(), c.printable / ((c.profile.dpi >= 100 ? c.profile.dpi : 203) / 25.4));
    }
}

TEST(LabelMediaTest, TextForms) {
    // Media sizes are cut to whole millimetres, 58.9 to 58, while the gap keeps one decimal.
    EXPECT_EQ(media(58.9, 40.2, 2).toString(), QStringLiteral("MediaProfile(58×40 mm, gap: 2.0mm, dpi: 203, mode: MediaMode.gap)"));
    EXPECT_EQ(media(50, 30, 0, 300).toString(),
              QStringLiteral("MediaProfile(50×30 mm, gap: 0.0mm, dpi: 300, mode: MediaMode.continuous)"));
    EXPECT_EQ(media(50, 30, 2.5).toString(), QStringLiteral("MediaProfile(50×30 mm, gap: 2.5mm, dpi: 203, mode: MediaMode.gap)"));
    EXPECT_EQ((TargetPageSize{50, 42.1, 1, MediaMode::continuous}).toString(),
              QStringLiteral("TargetPageSize(50.0×42.1 mm, pages: 1, mode: MediaMode.continuous)"));
    // Millimetres are rounded to one decimal, 40.56 to 40.6, but dots are cut: 323.9 becomes 323.
    EXPECT_EQ((ContentSize{40.56, 12.04, 323.9, 96.2}).toString(), QStringLiteral("ContentSize(40.6×12.0 mm, dots: 323×96)"));
    // Right and bottom are derived from position and size: 32 + 100.26 = 132.26, shown as 132.3,
    // and 8 + 20 = 28.
    EXPECT_EQ((ElementBoundingBox{"OrderNo", 32, 8, 100.26, 20}).toString(), QStringLiteral("OrderNo(L:32.0, T:8.0, R:132.3, B:28.0)"));
    const LayoutValidationReport report{false, {{"A", 0, 0, 1, 1}, {"B", 0, 0, 1, 1}}, {"x"}};
    EXPECT_EQ(report.toString(), QStringLiteral("LayoutValidationReport(valid: false, elements: 2, errors: 1)"));
    const PrintLayoutException error = PrintLayoutException::contentExceedsPrintableWidth(60.04, 48.0);
    EXPECT_EQ(error.code(), QStringLiteral("content_exceeds_printable_width"));
    EXPECT_EQ(error.message(), QStringLiteral("PrintLayoutException(content_exceeds_printable_width): Content width "
                                              "(60.0mm) exceeds printable media width (48.0mm)."));
    EXPECT_EQ(PrintLayoutException::invalidMediaWidth().message(),
              QStringLiteral("PrintLayoutException(invalid_media_width): Media width must be greater than 0 mm."));
}

TEST(LabelMediaTest, TargetSizeOnGapAndContinuousMedia) {
    // Dots per millimetre at 203 dpi, used to write continuous heights in millimetres and convert
    // them to dots.
    const double k = 203 / 25.4;
    struct Case {
        const char* name;
        MediaProfile profile;
        double contentHeightDots;
        TargetPageSize expected;
    };
    // A 40 mm page is 319.7 dots and takes 314, leaving 5.7. A 30 mm page is 239.8 and takes 230
    // but not 231, although 8.8 would be left, so its reserve is larger. 5000 dots would fill 15.6
    // whole pages, so 20 shows that a page carries less than its full height. Continuous length is
    // content plus 2 mm, rounded up to a tenth and kept within 15 and 300: 40.01 gives 42.01, then
    // 42.1, while 40.1 must stay 42.1 despite floating-point noise.
    const Case cases[] = {
        {"fits one page", media(50, 40), 314, {50, 40, 1, MediaMode::gap}},
        {"just over the reserve", media(50, 40), 320, {50, 40, 2, MediaMode::gap}},
        {"twenty pages at most", media(50, 40), 5000, {50, 40, 20, MediaMode::gap}},
        {"short label with the larger reserve", media(50, 30), 230, {50, 30, 1, MediaMode::gap}},
        {"short label over", media(50, 30), 231, {50, 30, 2, MediaMode::gap}},
        {"continuous at least 15 mm", media(50, 30, 0), 8.04 * k, {50, 15, 1, MediaMode::continuous}},
        {"continuous up to a tenth", media(50, 30, 0), 40.01 * k, {50, 42.1, 1, MediaMode::continuous}},
        {"continuous exact tenth", media(50, 30, 0), 40.1 * k, {50, 42.1, 1, MediaMode::continuous}},
        {"continuous at most 300 mm", media(50, 30, 0), 400 * k, {50, 300, 1, MediaMode::continuous}},
        {"gap mode with no gap", {50, 30, 0, 203, std::nullopt, MediaMode::gap}, 100, {50, 15, 1, MediaMode::continuous}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The content is 30 mm wide throughout, narrow enough for these media, so the rows differ
        // in height handling alone.
        const ContentSize content{30, c.contentHeightDots / k, 30 * k, c.contentHeightDots};
        const TargetPageSize& expected = c.expected;
        const TargetPageSize target = DynamicLabelSizeEngine::determineTargetSize(content, c.profile);
        EXPECT_EQ(target.pages, expected.pages);
        EXPECT_EQ(target.mode, expected.mode);
        EXPECT_DOUBLE_EQ(target.widthMm, expected.widthMm);
        EXPECT_NEAR(target.lengthMm, expected.lengthMm, 1e-9);
    }
}

TEST(LabelMediaTest, TargetSizeRefusals) {
    struct Case {
        const char* name;
        MediaProfile profile;
        double contentWidthMm;
        const char* code;
    };
    // An empty code means the size is accepted. Content wider than 54 mm is refused on media up to
    // 54 mm: 55 on 50 and 54.5 on 54. 60 mm on 58 mm media passes, and so does exactly 54 on 40,
    // so content wider than the medium is not refused as such.
    const Case cases[] = {
        {"no width", media(0, 30), 10, "invalid_media_width"},
        {"negative width", media(-5, 30), 10, "invalid_media_width"},
        {"wide content on narrow media", media(50, 30), 55, "content_exceeds_printable_width"},
        {"54 mm media", media(54, 30), 54.5, "content_exceeds_printable_width"},
        {"wide media takes it", media(58, 40), 60, ""},
        {"content not over 54 mm", media(40, 30, 2, 203, 200), 54, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ContentSize content{c.contentWidthMm, 10, c.contentWidthMm * 8, 80};
        try {
            DynamicLabelSizeEngine::determineTargetSize(content, c.profile);
            // Getting here means nothing was thrown, which is right just for rows with an empty
            // code. A throw in such a row fails in the handler instead, because its code is not
            // empty.
            EXPECT_STREQ(c.code, "");
        } catch (const PrintLayoutException& error) {
            EXPECT_EQ(error.code(), QLatin1String(c.code));
        }
    }
}

TEST(LabelMediaTest, PageLayoutToleranceAndOverflowText) {
    // The area is given as left, top, right and bottom edges, but a box as left, top, width and
    // height. A box at 10 that is 290 wide therefore ends exactly on the right edge, 300.
    const UsablePrintArea area{10, 5, 300, 200};
    struct Case {
        ElementBoundingBox box;
        bool exceeds;
    };
    // Rounding noise is tolerated: 0.005 dots outside an edge passes, 0.02 does not. In the second
    // row the right side is 9.995 + 290.01 = 300.005.
    const Case cases[] = {
        {{"edges", 10, 5, 290, 195}, false},
        {{"within tolerance", 9.995, 4.995, 290.01, 195.01}, false},
        {{"left beyond", 9.98, 5, 10, 10}, true},
        {{"top beyond", 10, 4.98, 10, 10}, true},
        {{"right beyond", 10, 5, 290.02, 10}, true},
        {{"bottom beyond", 10, 5, 10, 195.02}, true},
    };
    std::vector<ElementBoundingBox> boxes;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box.name.toStdString());
        EXPECT_EQ(c.box.exceedsBounds(area), c.exceeds);
        boxes.push_back(c.box);
    }
    // The report returns all boxes in the order given, but holds an error just for the four that
    // stick out.
    const LayoutValidationReport report = DynamicLabelSizeEngine::validatePageLayout(boxes, 0, area);
    EXPECT_FALSE(report.valid);
    EXPECT_EQ(report.elements, boxes);
    // Stops the test here on a wrong count, since the next line reads the first error.
    ASSERT_EQ(report.errors.size(), 4);
    EXPECT_TRUE(report.errors[0].startsWith(QStringLiteral("OVERFLOW DETECTED: [left beyond]")));
    EXPECT_TRUE(DynamicLabelSizeEngine::validatePageLayout({boxes[0], boxes[1]}, 1, area).valid);

    // The right side is 4 + 320 = 324, which is 24 past 300. The left side is also 6 outside, but
    // the right overflow is the one reported. At the top 3 - 5 gives -2: a minus sign means beyond
    // the left or top edge.
    EXPECT_EQ((ElementBoundingBox{"ItemName_2", 4, 3, 320, 20}).formatOverflow(area),
              QStringLiteral("OVERFLOW DETECTED: [ItemName_2]\n"
                             "  Left:   4.0 (usableLeft: 10.0)\n"
                             "  Top:    3.0 (usableTop: 5.0)\n"
                             "  Right:  324.0 (usableRight: 300.0)\n"
                             "  Bottom: 23.0 (usableBottom: 200.0)\n"
                             "  OverflowX: +24.0\n"
                             "  OverflowY: -2.0"));
    EXPECT_TRUE((ElementBoundingBox{"Inside", 20, 20, 10, 10}).formatOverflow(area).endsWith(
        QStringLiteral("  OverflowX: 0.0\n  OverflowY: 0.0")));
}

// QR code and date are switched off, so a test can add one part at a time and see what it does to
// the height.
OrderContentInput smallOrder() {
    OrderContentInput input;
    input.media = media(50, 30);
    input.customerName = QStringLiteral("Ayşe Yılmaz");
    input.orderNo = QStringLiteral("1042");
    input.paymentStatus = QStringLiteral("Ödendi");
    input.totalAmount = 80;
    input.showQrCode = false;
    input.showDate = false;
    return input;
}

double heightOf(const OrderContentInput& input) {
    return DynamicLabelSizeEngine::measureOrderContent(input, testing::FixedTextMeasurer()).heightDots;
}

TEST(LabelMediaTest, CustomerNameRule) {
    struct Case {
        const char* name;
        const char* shown;
    };
    // Names are trimmed, and an empty one or one that is really an id gives way to the general
    // customer label. The match is strict: 19 hex digits without dashes stay as a name, and so
    // does a UUID-like text whose last character is g, which is not a hex digit.
    const Case cases[] = {
        {"  Ayşe Yılmaz ", "Ayşe Yılmaz"},
        {"", "Genel Müşteri"},
        {"cust-77", "Genel Müşteri"},
        {"3f2a9c1e-0b7d-4c55-9e21-7d1f0a6b2c9e", "Genel Müşteri"},
        {"3f2a9c1e0b7d4c559e2", "3f2a9c1e0b7d4c559e2"},
        {"3f2a9c1e-0b7d-4c55-9e21-7d1f0a6b2c9g", "3f2a9c1e-0b7d-4c55-9e21-7d1f0a6b2c9g"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DynamicLabelSizeEngine::displayCustomerName(QString::fromUtf8(c.name)), QString::fromUtf8(c.shown));
    }
}

TEST(LabelMediaTest, ItemDetailForms) {
    struct Case {
        const char* item;
        const char* detail;
    };
    // The form depends on which numbers are present. Quantity and unit price give the total
    // themselves, 3 x 4 = 12; a total alone is shown without a unit price. A missing quantity
    // counts as 1, which has its own wording. Numbers given as text are ignored, so the last row
    // falls back to 1 with no price.
    const Case cases[] = {
        {R"({"quantity": 2.5})", "2.5 x"},
        {R"({"quantity": 3.0, "total": 12})", "3 x 12.00 TL"},
        {R"({"quantity": 3, "unit_price": 4, "total": 12})", "3 x 4.00 = 12.00 TL"},
        {R"({"quantity": 3, "unitPrice": 4})", "3 x 4.00 = 12.00 TL"},
        {R"({"quantity": 1, "unit_price": 4, "line_total": 4})", "1 Adet  4.00 TL"},
        {R"({"unit_price": 4.5})", "1 Adet  4.50 TL"},
        {R"({"quantity": "2", "unit_price": "4"})", "1 x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        EXPECT_EQ(DynamicLabelSizeEngine::itemDetailText(Json::parse(c.item)), QString::fromUtf8(c.detail));
    }
}

// On fixed metrics a line is as high as its font size, so the height adds up by hand.
TEST(LabelMediaTest, MeasureOrderContentOnFixedMetrics) {
    OrderContentInput input = smallOrder();
    input.productName = QStringLiteral("Fındık");
    // 50 × 30 mm at 203 dpi: margins 32 and 44, usable right 338, top 8.
    // Order line 18 + 2; customer 18 + 1; divider, then 4.5; one item: name 18 + 0.5, detail 15 + 2;
    // footer from y + 4: payment 18 + 1.5, total 19 + 1.5.
    const double itemsEnd = 8 + 20 + 19 + 4.5 + 18.5 + 17;
    const ContentSize plain = DynamicLabelSizeEngine::measureOrderContent(input, testing::FixedTextMeasurer());
    // 87 + 4 + 19.5 + 20.5 = 131 dots.
    EXPECT_DOUBLE_EQ(plain.heightDots, itemsEnd + 4 + 19.5 + 20.5);
    // Widest row: "Fındık" at 18 is 54 wide, "1 x 80.00 TL" at 15 is 90.
    EXPECT_DOUBLE_EQ(plain.widthDots, 32 + 90 + 44);
    EXPECT_DOUBLE_EQ(plain.widthMm, plain.widthDots / (203 / 25.4));

    // A QR of 29 cells of 2 dots stands in the footer: 58 dots from the footer's top.
    input.showQrCode = true;
    // The code stands beside the footer text, so the taller of the two counts: 58 against 19.5 +
    // 20.5 = 40.
    EXPECT_DOUBLE_EQ(heightOf(input), itemsEnd + 4 + 58);
    input.showQrCode = false;

    input.note = QStringLiteral("Kapıda ödeme");
    // A note adds one more footer line, 19.5 dots plus a space of 1.5, which makes 152 in all.
    EXPECT_DOUBLE_EQ(heightOf(input), itemsEnd + 4 + 19.5 + 1.5 + 19.5 + 20.5);
    input.note.reset();

    // With the total hidden, the discount adds no height of its own, and just the payment line is
    // left in the footer.
    input.discountAmount = 5;
    input.showTotalAmount = false;
    EXPECT_DOUBLE_EQ(heightOf(input), itemsEnd + 4 + 19.5);

    input.showTotalAmount = true;
    // The discount is still 5 here, as it is not reset like the QR code and the note. The 16 extra
    // dots come before the footer: 87 + 16 + 4 + 40 = 147.
    input.previousDebt = 12.5;
    EXPECT_DOUBLE_EQ(heightOf(input), itemsEnd + 16 + 4 + 19.5 + 20.5);
}

}  // namespace
}  // namespace korvala
