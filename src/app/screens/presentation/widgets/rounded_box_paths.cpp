#include "presentation/widgets/rounded_box_paths.h"

#include <QImage>
#include <QPainter>
#include <QtMath>
#include <array>

namespace korvala::rounded_box {

namespace {

struct Entry {
    QSizeF size;
    qreal radius = -1;
    qreal width = -1;
    QPainterPath path;
};

// A page paints a few shapes many times over: a handful of entries, the oldest replaced.
template <std::size_t N>
struct Cache {
    std::array<Entry, N> entries;
    std::size_t next = 0;

    template <class Build>
    const QPainterPath& find(const QSizeF& size, qreal radius, qreal width, Build&& build) {
        for (const Entry& entry : entries) {
            if (entry.size == size && entry.radius == radius && entry.width == width) return entry.path;
        }
        Entry& slot = entries[next];
        next = (next + 1) % N;
        slot = {size, radius, width, build()};
        return slot.path;
    }
};

thread_local Cache<8> shapes;
thread_local Cache<8> rings;
thread_local Cache<4> bands;

}  // namespace

const QPainterPath& shapeOf(const QSizeF& size, qreal radius) {
    return shapes.find(size, radius, 0, [&] {
        QPainterPath path;
        path.addRoundedRect(QRectF(QPointF(0, 0), size), radius, radius);
        return path;
    });
}

const QPainterPath& leftBandOf(const QSizeF& size, qreal radius, qreal width) {
    return bands.find(size, radius, width, [&] {
        QPainterPath band;
        band.addRect(QRectF(0, 0, width, size.height()));
        return shapeOf(size, radius).intersected(band);
    });
}

namespace {

const QPainterPath& ringOf(const QSizeF& size, qreal radius, qreal borderWidth) {
    return rings.find(size, radius, borderWidth, [&] {
        // A pen's outline of a rounded rectangle: the same rectangle grown and shrunk by half
        // the width, its corners' radii with it.
        const qreal half = borderWidth / 2;
        const QRectF body(QPointF(0, 0), size);
        QPainterPath path;
        path.setFillRule(Qt::OddEvenFill);
        path.addRoundedRect(body.adjusted(-half, -half, half, half), radius + half, radius + half);
        path.addRoundedRect(body.adjusted(half, half, -half, -half), std::max<qreal>(0, radius - half),
                            std::max<qreal>(0, radius - half));
        return path;
    });
}

void paintPaths(QPainter& painter, const QPointF& origin, const QSizeF& size, qreal radius, const QBrush& fill,
                const QColor& border, qreal borderWidth) {
    painter.translate(origin);
    if (fill.style() != Qt::NoBrush) painter.fillPath(shapeOf(size, radius), fill);
    if (border.isValid() && borderWidth > 0) painter.fillPath(ringOf(size, radius, borderWidth), border);
    painter.translate(-origin);
}

// A box drawn once into a picture whose pixels lie as the device's do (the same fraction of a
// pixel in), with the integral pixel where its picture begins.
struct KeptBox {
    QSizeF size;
    qreal radius = -1;
    QRgb fill = 0;
    QRgb border = 0;
    qreal borderWidth = -1;
    QPointF fraction;
    QImage picture;
    QPoint offset;
};

thread_local std::array<KeptBox, 8> keptBoxes;
thread_local std::size_t nextKeptBox = 0;

const KeptBox& keptBoxOf(const QSizeF& size, qreal radius, const QColor& fill, const QColor& border, qreal borderWidth,
                         const QPointF& fraction) {
    const QRgb fillRgb = fill.rgba();
    const QRgb borderRgb = border.isValid() ? border.rgba() : 0;
    for (const KeptBox& box : keptBoxes) {
        if (box.size == size && box.radius == radius && box.fill == fillRgb && box.border == borderRgb &&
            box.borderWidth == borderWidth && box.fraction == fraction) {
            return box;
        }
    }
    KeptBox& box = keptBoxes[nextKeptBox];
    nextKeptBox = (nextKeptBox + 1) % keptBoxes.size();
    const qreal reach = (border.isValid() ? borderWidth / 2 : 0) + 1;
    const QPoint first(qFloor(fraction.x() - reach), qFloor(fraction.y() - reach));
    const QPoint last(qCeil(fraction.x() + size.width() + reach), qCeil(fraction.y() + size.height() + reach));
    box = {size, radius, fillRgb, borderRgb, borderWidth, fraction, QImage(last.x() - first.x(), last.y() - first.y(),
                                                                             QImage::Format_ARGB32_Premultiplied),
           first};
    box.picture.fill(Qt::transparent);
    QPainter painter(&box.picture);
    painter.setRenderHint(QPainter::Antialiasing);
    paintPaths(painter, fraction - QPointF(first), size, radius, QBrush(fill), border, borderWidth);
    return box;
}

}  // namespace

void paint(QPainter& painter, const QRectF& rect, qreal radius, const QBrush& fill, const QColor& border,
           qreal borderWidth) {
    const QTransform& device = painter.deviceTransform();
    const bool isKept = fill.style() == Qt::SolidPattern && device.type() <= QTransform::TxTranslate &&
                        device.dx() == qFloor(device.dx()) && device.dy() == qFloor(device.dy()) &&
                        painter.opacity() == 1.0 && painter.compositionMode() == QPainter::CompositionMode_SourceOver &&
                        painter.testRenderHint(QPainter::Antialiasing) && painter.device() &&
                        painter.device()->devicePixelRatio() == 1.0;
    if (!isKept) {
        paintPaths(painter, rect.topLeft(), rect.size(), radius, fill, border, borderWidth);
        return;
    }
    // A list paints dozens of equal boxes: each is its kept picture's rounded corners and edges
    // copied, and its inside filled flat, instead of every outline rasterised again.
    const QPointF at = rect.topLeft();
    const QPointF whole(qFloor(at.x()), qFloor(at.y()));
    const KeptBox& box = keptBoxOf(rect.size(), radius, fill.color(), border.isValid() && borderWidth > 0 ? border : QColor(),
                                   borderWidth, at - whole);
    const QPoint origin = whole.toPoint() + box.offset;
    const int width = box.picture.width();
    const int height = box.picture.height();
    const int corner = qCeil(radius + borderWidth) + 3;
    if (width <= 2 * corner || height <= 2 * corner) {
        painter.drawImage(origin, box.picture);
        return;
    }
    // Qt hands a copy or a fill of about a hundred rows or more to its thread pool; for pieces
    // this small the hand-over costs more than the work, so they go in shorter runs.
    constexpr int kRun = 64;
    const bool isOpaque = fill.color().alpha() == 255;
    const auto copy = [&](int x, int y, int w, int h) {
        for (int top = y; top < y + h; top += kRun) {
            const QRect piece(x, top, w, std::min(kRun, y + h - top));
            painter.drawImage(origin + piece.topLeft(), box.picture, piece);
        }
    };
    copy(0, 0, width, corner);
    copy(0, height - corner, width, corner);
    copy(0, corner, corner, height - 2 * corner);
    copy(width - corner, corner, corner, height - 2 * corner);
    const QRect inside(corner, corner, width - 2 * corner, height - 2 * corner);
    if (!isOpaque) {
        copy(inside.x(), inside.y(), inside.width(), inside.height());
        return;
    }
    for (int top = inside.top(); top <= inside.bottom(); top += kRun) {
        painter.fillRect(QRect(inside.left(), top, inside.width(), std::min(kRun, inside.bottom() + 1 - top)).translated(origin),
                         fill.color());
    }
}

}  // namespace korvala::rounded_box
