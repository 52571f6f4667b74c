/*
 * Checks how catalogue pictures become square 320 × 320 JPEG cards and which bytes already count
 * as such a card. Test pictures are drawn and encoded in memory, passed through
 * optimizeCardImage() and decoded again by cardOf(), so the checks look at the pixels of the
 * finished card. JPEG is lossy, so colours are compared with a margin and away from edges. The
 * last two tests cover isReadyCardJpeg(), the shortcut for finished cards, and the refusal of
 * bytes that hold no picture.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "app/catalogue_data/catalogue_fixtures.h"
#include "domain/services/dataset_import_native_ops.h"
#include "platform/errors.h"

namespace korvala::testing {
namespace {

// The margins in both colour checks absorb JPEG losses; an exact comparison with 255 or 0 could
// fail on a correct card.
bool isWhite(const QColor& colour) { return colour.red() > 235 && colour.green() > 235 && colour.blue() > 235; }
bool isBlack(const QColor& colour) { return colour.red() < 60 && colour.green() < 60 && colour.blue() < 60; }

// Verifies the form every card must have before a test looks at its pixels. The checks are
// non-fatal because gtest's ASSERT macros cannot be used in a function that returns a value.
QImage cardOf(const QByteArray& picture) {
    const QByteArray card = DatasetImportNativeOps::optimizeCardImage(picture);
    EXPECT_TRUE(card.startsWith("\xFF\xD8"));
    QImage image;
    EXPECT_TRUE(image.loadFromData(card, "JPEG"));
    EXPECT_EQ(image.size(), QSize(320, 320));
    return image;
}

TEST(CardImageTest, PicturesAreShrunkToFitCentredOnWhiteAndNeverEnlarged) {
    struct Placement {
        const char* title;
        QSize source;
        QRect drawn;  // where the picture lands on the card
    };
    // The longer side is scaled to 320 and the other rounded: 300 × 900 gives 106.67, so 107 wide,
    // and the spare 213 pixels put its left edge at 106. A picture of 1 × 5000 would shrink to
    // 0.064 pixels and is held at 1.
    const std::vector<Placement> cases{
        {"wide", {640, 320}, {0, 80, 320, 160}},
        {"tall", {300, 900}, {(320 - 107) / 2, 0, 107, 320}},
        {"tiny stays its size", {100, 50}, {110, 135, 100, 50}},
        {"thin never drops below a pixel", {1, 5000}, {159, 0, 1, 320}},
        {"odd rounding", {333, 1000}, {(320 - 107) / 2, 0, 107, 320}},
    };
    for (const Placement& entry : cases) {
        SCOPED_TRACE(entry.title);
        const QImage card = cardOf(encodedPicture(filledImage(entry.source.width(), entry.source.height(), Qt::black), "PNG"));
        const QRect drawn = entry.drawn;
        // Inside and outside by a few pixels: JPEG blurs the edge itself.
        if (drawn.width() > 8) {
            EXPECT_TRUE(isBlack(card.pixelColor(drawn.center())));
            EXPECT_TRUE(isBlack(card.pixelColor(drawn.left() + 3, drawn.top() + 3)));
            EXPECT_TRUE(isBlack(card.pixelColor(drawn.right() - 3, drawn.bottom() - 3)));
        } else {
            // A line one pixel wide has no inside to probe and is blurred into the white around
            // it, so it need only be clearly darker than white.
            EXPECT_LT(card.pixelColor(drawn.center()).red(), 200);
        }
        // One point five pixels beyond each edge, paired with whether it still lies on the card.
        // The wide picture touches the left and right borders, so only the points above and below
        // it are read.
        const std::vector<std::pair<bool, QPoint>> outside{
            {drawn.left() >= 5, {drawn.left() - 5, drawn.center().y()}},
            {drawn.right() <= 314, {drawn.right() + 5, drawn.center().y()}},
            {drawn.top() >= 5, {drawn.center().x(), drawn.top() - 5}},
            {drawn.bottom() <= 314, {drawn.center().x(), drawn.bottom() + 5}},
        };
        for (const auto& [isOnCard, point] : outside) {
            if (isOnCard) {
                EXPECT_TRUE(isWhite(card.pixelColor(point))) << point.x() << "," << point.y();
            }
        }
    }
}

TEST(CardImageTest, AShrunkPictureIsAveragedNotSampled) {
    // One-pixel stripes of black and white: averaged they are grey, sampled they would be one colour.
    QImage stripes(640, 640, QImage::Format_RGB32);
    for (int y = 0; y < 640; ++y) {
        for (int x = 0; x < 640; ++x) stripes.setPixelColor(x, y, x % 2 == 0 ? Qt::black : Qt::white);
    }
    // Halving 640 to 320 brings one black and one white column into each card pixel, a mean near
    // 127. The bounds leave room for the scaling filter and JPEG.
    const QColor centre = cardOf(encodedPicture(stripes, "PNG")).pixelColor(160, 160);
    EXPECT_GT(centre.red(), 90);
    EXPECT_LT(centre.red(), 170);
}

TEST(CardImageTest, TransparentPicturesLieOnWhite) {
    QImage clear(200, 200, QImage::Format_ARGB32);
    // Transparent pixels hold black as their colour and JPEG has no alpha, so without a white
    // ground this card would come out black. The 200 pixel picture covers the point probed at the
    // centre.
    clear.fill(Qt::transparent);
    EXPECT_TRUE(isWhite(cardOf(encodedPicture(clear, "PNG")).pixelColor(160, 160)));
}

TEST(CardImageTest, OnlyAFinishedSquareJpegIsAReadyCard) {
    const QByteArray ready = encodedPicture(filledImage(320, 320, Qt::red), "JPEG", 70);
    const QByteArray progressive = encodedPicture(filledImage(320, 320, Qt::red), "JPEG", 70, true);
    // Both the structure and the size of the data count. Ten zero bytes after the end are
    // tolerated, forty other bytes are not, and the malformed inputs must give false without
    // reading past their end.
    const std::vector<std::tuple<const char*, QByteArray, bool>> cases{
        {"a 320 × 320 baseline JPEG", ready, true},
        {"a progressive one", progressive, true},
        {"trailing data after the end", ready + QByteArray(40, 'x'), false},
        {"a few trailing bytes", ready + QByteArray(10, '\0'), true},
        {"another size", encodedPicture(filledImage(320, 240, Qt::red), "JPEG", 70), false},
        {"cut short", ready.left(ready.size() / 2), false},
        {"a PNG", encodedPicture(filledImage(320, 320, Qt::red), "PNG"), false},
        {"too short", QByteArray("\xFF\xD8\xFF\xD9", 4), false},
        {"markers only", QByteArray("\xFF\xD8") + QByteArray(30, '\xFF') + QByteArray("\xFF\xD9"), false},
        {"a segment running past the end", QByteArray("\xFF\xD8\xFF\xC0\x7F\xFF", 6) + QByteArray(20, '\0') + QByteArray("\xFF\xD9"),
         false},
    };
    for (const auto& [title, bytes, expected] : cases) {
        SCOPED_TRACE(title);
        EXPECT_EQ(DatasetImportNativeOps::isReadyCardJpeg(bytes), expected);
    }
    // A ready card comes back byte for byte, so it is never decoded again.
    EXPECT_EQ(DatasetImportNativeOps::optimizeCardImage(progressive), progressive);
}

TEST(CardImageTest, OtherFormatsAreReEncodedAndNonPicturesRefused) {
    for (const char* format : {"PNG", "WEBP", "JPEG"}) {
        SCOPED_TRACE(format);
        const QByteArray source = encodedPicture(filledImage(320, 320, Qt::blue), format);
        const QByteArray card = DatasetImportNativeOps::optimizeCardImage(source);
        EXPECT_TRUE(card.startsWith("\xFF\xD8"));
        EXPECT_TRUE(DatasetImportNativeOps::isReadyCardJpeg(card));
        // The 320 × 320 JPEG may already be a ready card and come back unchanged, so only the
        // other formats must differ from their source.
        if (QByteArray(format) != "JPEG") {
            EXPECT_NE(card, source);
        }
    }
    // The last input still begins like a PNG but ends after 40 bytes, so recognising the format is
    // not enough to accept it.
    for (const QByteArray& bytes : {QByteArray(), QByteArray("not a picture"), pictureOf(Qt::red).left(40)}) {
        try {
            DatasetImportNativeOps::optimizeCardImage(bytes);
            ADD_FAILURE() << "made a card of " << bytes.size() << " bytes";
        } catch (const AppError& error) {
            EXPECT_EQ(error.message(), QStringLiteral("Görsel dosyası çözümlenemedi."));
        }
    }
}

}  // namespace
}  // namespace korvala::testing
