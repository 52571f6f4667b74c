#include "presentation/widgets/korvala_surface.h"

#include <QImage>
#include <QPainter>
#include <QVBoxLayout>
#include <array>
#include <map>
#include <tuple>

#include "config/theme/pos_color_palette.h"

namespace korvala {

KorvalaSurface::KorvalaSurface(QWidget* child, int padding, QWidget* parent) : QFrame(parent), child_(child) {
    setObjectName(QStringLiteral("korvalaSurface"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding, padding, padding, padding);
    if (child) layout->addWidget(child);
}

void KorvalaSurface::setChild(QWidget* child) {
    if (child_) layout()->removeWidget(child_);
    child_ = child;
    if (child) layout()->addWidget(child);
}

namespace {

// The card's outline: the 1 px border on the half pixel, or without one the fill to the edge.
void drawOutline(QPainter& painter, const QRectF& box, const QColor& fill, const QColor& border, int radius) {
    if (border.isValid()) {
        painter.setPen(QPen(border, 1));
        painter.setBrush(fill);
        painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    } else {
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(box, radius, radius);
    }
}

// A small card of `radius` in these colours, drawn once: the cards of those colours take its
// four corners, and the straight middles of its edges and its centre give their edges' and
// inside's colours.
const QImage& smallCard(int radius, const QColor& fill, const QColor& border) {
    static std::map<std::tuple<int, QRgb, QRgb, bool>, QImage> drawn;
    const auto key = std::make_tuple(radius, fill.rgba(), border.rgba(), border.isValid());
    const auto found = drawn.find(key);
    if (found != drawn.end()) return found->second;
    // The theme's few colours; a long run of new ones starts the store again.
    if (drawn.size() > 512) drawn.clear();
    const int side = 2 * (radius + 1) + 2;
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    drawOutline(painter, QRectF(0, 0, side, side), fill, border, radius);
    painter.end();
    return drawn.emplace(key, std::move(image)).first->second;
}

// Between a card's corner squares: the inside, and the top, bottom, left and right edge lines.
void fillStraightParts(QPainter& painter, QSize size, int corner, const QColor& inside, const std::array<QColor, 4>& edges) {
    const int w = size.width();
    const int h = size.height();
    painter.fillRect(QRect(corner, 1, w - 2 * corner, h - 2), inside);
    painter.fillRect(QRect(1, corner, corner - 1, h - 2 * corner), inside);
    painter.fillRect(QRect(w - corner, corner, corner - 1, h - 2 * corner), inside);
    painter.fillRect(QRect(corner, 0, w - 2 * corner, 1), edges[0]);
    painter.fillRect(QRect(corner, h - 1, w - 2 * corner, 1), edges[1]);
    painter.fillRect(QRect(0, corner, 1, h - 2 * corner), edges[2]);
    painter.fillRect(QRect(w - 1, corner, 1, h - 2 * corner), edges[3]);
}

}  // namespace

void paintRoundedCard(QPainter& painter, const QRect& box, const QColor& fill, const QColor& border, int radius) {
    // A corner square: the curve and the pixel where it meets the straight edge.
    const int corner = radius + 1;
    const int w = box.width();
    const int h = box.height();
    painter.save();
    painter.translate(box.topLeft());
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    if (w < 2 * corner + 1 || h < 2 * corner + 1) {
        drawOutline(painter, QRectF(0, 0, w, h), fill, border, radius);
        painter.restore();
        return;
    }
    if (ratio != 1.0) {
        // On a scaled screen each corner is the same curve of a small card, clipped to its square.
        const QSizeF side(2 * corner + 2, 2 * corner + 2);
        const QPointF origins[] = {{0, 0}, {w - side.width(), 0}, {0, h - side.height()},
                                   {w - side.width(), h - side.height()}};
        const QRect squares[] = {{0, 0, corner, corner}, {w - corner, 0, corner, corner}, {0, h - corner, corner, corner},
                                 {w - corner, h - corner, corner, corner}};
        for (int i = 0; i < 4; ++i) {
            painter.save();
            painter.setClipRect(squares[i], Qt::IntersectClip);
            drawOutline(painter, QRectF(origins[i], side), fill, border, radius);
            painter.restore();
        }
        const QColor edge = border.isValid() ? border : fill;
        fillStraightParts(painter, QSize(w, h), corner, fill, {edge, edge, edge, edge});
        painter.restore();
        return;
    }
    // Only the corners are curves, copied from the small card; the edges and the inside are
    // plain rectangles of its colours, which a large card paints far faster.
    const QImage& small = smallCard(radius, fill, border);
    const int far = corner + 2;
    painter.drawImage(QRect(0, 0, corner, corner), small, QRect(0, 0, corner, corner));
    painter.drawImage(QRect(w - corner, 0, corner, corner), small, QRect(far, 0, corner, corner));
    painter.drawImage(QRect(0, h - corner, corner, corner), small, QRect(0, far, corner, corner));
    painter.drawImage(QRect(w - corner, h - corner, corner, corner), small, QRect(far, far, corner, corner));
    fillStraightParts(painter, QSize(w, h), corner, small.pixelColor(corner, corner),
                      {small.pixelColor(corner, 0), small.pixelColor(corner, small.height() - 1), small.pixelColor(0, corner),
                       small.pixelColor(small.width() - 1, corner)});
    painter.restore();
}

void KorvalaSurface::paintEvent(QPaintEvent*) {
    const PosColorPalette& colors = posColors(this);
    QPainter painter(this);
    paintRoundedCard(painter, rect(), colors.surface, colors.border, radius);
}

}  // namespace korvala
