#include "presentation/widgets/rounded_box_paths.h"

#include <QPainter>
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

void paint(QPainter& painter, const QRectF& rect, qreal radius, const QBrush& fill, const QColor& border,
           qreal borderWidth) {
    const QPointF origin = rect.topLeft();
    painter.translate(origin);
    if (fill.style() != Qt::NoBrush) painter.fillPath(shapeOf(rect.size(), radius), fill);
    if (border.isValid() && borderWidth > 0) {
        const QPainterPath& ring = rings.find(rect.size(), radius, borderWidth, [&] {
            // A pen's outline of a rounded rectangle: the same rectangle grown and shrunk by
            // half the width, its corners' radii with it.
            const qreal half = borderWidth / 2;
            const QRectF body(QPointF(0, 0), rect.size());
            QPainterPath path;
            path.setFillRule(Qt::OddEvenFill);
            path.addRoundedRect(body.adjusted(-half, -half, half, half), radius + half, radius + half);
            path.addRoundedRect(body.adjusted(half, half, -half, -half), std::max<qreal>(0, radius - half),
                                std::max<qreal>(0, radius - half));
            return path;
        });
        painter.fillPath(ring, border);
    }
    painter.translate(-origin);
}

}  // namespace korvala::rounded_box
