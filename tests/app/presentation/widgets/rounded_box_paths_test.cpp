#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cstdlib>

#include "presentation/widgets/rounded_box_paths.h"

namespace korvala::testing {
namespace {

// The box as a pen-less fill and a ring of paths, the way it looks when nothing is kept.
void paintReferenceBox(QPainter& painter, const QRectF& rect, qreal radius, const QColor& fill, const QColor& border,
                       qreal width) {
    QPainterPath body;
    body.addRoundedRect(rect, radius, radius);
    painter.fillPath(body, fill);
    if (!border.isValid() || width <= 0) return;
    const qreal half = width / 2;
    QPainterPath ring;
    ring.setFillRule(Qt::OddEvenFill);
    ring.addRoundedRect(rect.adjusted(-half, -half, half, half), radius + half, radius + half);
    ring.addRoundedRect(rect.adjusted(half, half, -half, -half), std::max<qreal>(0, radius - half),
                        std::max<qreal>(0, radius - half));
    painter.fillPath(ring, border);
}

// The largest difference of one colour channel between two pictures of the same size.
int largestChannelDifference(const QImage& left, const QImage& right) {
    int largest = 0;
    for (int y = 0; y < left.height(); ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(left.constScanLine(y));
        const auto* b = reinterpret_cast<const QRgb*>(right.constScanLine(y));
        for (int x = 0; x < left.width(); ++x) {
            largest = std::max({largest, std::abs(qRed(a[x]) - qRed(b[x])), std::abs(qGreen(a[x]) - qGreen(b[x])),
                                std::abs(qBlue(a[x]) - qBlue(b[x])), std::abs(qAlpha(a[x]) - qAlpha(b[x]))});
        }
    }
    return largest;
}

QImage canvas() {
    QImage image(420, 320, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(0x30, 0x60, 0x90));
    return image;
}

// Boxes repeated across a list, drawn from what is kept, look as their outlines filled anew:
// at whole and part pixels, under a shifted painter, thin and thick borders, a see-through
// fill, none, and boxes smaller than their corners.
TEST(RoundedBoxPaths, KeptBoxesLookAsTheirOutlinesFilled) {
    struct Case {
        const char* name;
        QRectF rect;
        qreal radius;
        QColor fill;
        QColor border;
        qreal width;
        QPoint shift;
    };
    const Case cases[] = {
        {"half pixels, thin border", {11.5, 7.5, 197, 232}, 12, Qt::white, QColor(0xdd, 0xdd, 0xdd), 1, {}},
        {"whole pixels, thick border", {20, 30, 160, 120}, 12, QColor(0xfe, 0xf3, 0xc7), QColor(0x12, 0x80, 0x50), 2, {}},
        {"quarter pixels, shifted painter", {3.25, 4.75, 150, 90}, 10, Qt::white, Qt::black, 1, {37, 21}},
        {"see-through fill", {40.5, 40.5, 200, 150}, 12, QColor(255, 0, 0, 90), QColor(0, 0, 0, 160), 1, {}},
        {"no border", {60.5, 10.5, 180, 200}, 12, QColor(0x22, 0x22, 0x22), QColor(), 0, {}},
        {"smaller than its corners", {100.5, 100.5, 30, 24}, 12, Qt::white, Qt::black, 1, {}},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        QImage kept = canvas();
        QImage reference = canvas();
        {
            QPainter painter(&kept);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.translate(item.shift);
            // Twice: the second comes from the kept picture, whatever the first did.
            for (int round = 0; round < 2; ++round) {
                rounded_box::paint(painter, item.rect.translated(0, round * 60.0), item.radius, item.fill, item.border,
                                   item.width);
            }
        }
        {
            QPainter painter(&reference);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.translate(item.shift);
            for (int round = 0; round < 2; ++round) {
                paintReferenceBox(painter, item.rect.translated(0, round * 60.0), item.radius, item.fill, item.border,
                                  item.width);
            }
        }
        // Blending in another order rounds a channel at the edges by one at most.
        EXPECT_LE(largestChannelDifference(kept, reference), 1);
    }
}

// Under a painter that cannot take a kept picture as it is (scaled, see-through), the box is
// its outlines filled.
TEST(RoundedBoxPaths, ScaledOrFadedPaintersFillTheOutlines) {
    for (const bool isScaled : {true, false}) {
        SCOPED_TRACE(isScaled ? "scaled" : "faded");
        QImage kept = canvas();
        QImage reference = canvas();
        const auto prepare = [isScaled](QPainter& painter) {
            painter.setRenderHint(QPainter::Antialiasing);
            if (isScaled) {
                painter.scale(1.5, 1.5);
            } else {
                painter.setOpacity(0.85);
            }
        };
        {
            QPainter painter(&kept);
            prepare(painter);
            rounded_box::paint(painter, QRectF(10.5, 10.5, 180, 150), 12, Qt::white, Qt::black, 1);
        }
        {
            QPainter painter(&reference);
            prepare(painter);
            paintReferenceBox(painter, QRectF(10.5, 10.5, 180, 150), 12, Qt::white, Qt::black, 1);
        }
        EXPECT_LE(largestChannelDifference(kept, reference), 1);
    }
}

}  // namespace
}  // namespace korvala::testing
