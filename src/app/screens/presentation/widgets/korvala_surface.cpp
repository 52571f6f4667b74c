#include "presentation/widgets/korvala_surface.h"

#include <QPainter>
#include <QVBoxLayout>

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

void paintRoundedCard(QPainter& painter, const QRect& box, const QColor& fill, const QColor& border, int radius) {
    // A corner square: the curve and the pixel where it meets the straight edge.
    const int corner = radius + 1;
    const int w = box.width();
    const int h = box.height();
    painter.save();
    painter.translate(box.topLeft());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(border, 1));
    painter.setBrush(fill);
    if (w < 2 * corner + 1 || h < 2 * corner + 1 || fill.alpha() != 255 || border.alpha() != 255) {
        painter.drawRoundedRect(QRectF(0, 0, w, h).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
        painter.restore();
        return;
    }
    // Each corner as the same curve of a small card, clipped to its square.
    const QSizeF small(2 * corner + 1, 2 * corner + 1);
    const QPointF origins[] = {{0.5, 0.5}, {w - 0.5 - small.width(), 0.5}, {0.5, h - 0.5 - small.height()},
                               {w - 0.5 - small.width(), h - 0.5 - small.height()}};
    const QRect squares[] = {{0, 0, corner, corner}, {w - corner, 0, corner, corner}, {0, h - corner, corner, corner},
                             {w - corner, h - corner, corner, corner}};
    for (int i = 0; i < 4; ++i) {
        painter.save();
        painter.setClipRect(squares[i], Qt::IntersectClip);
        painter.drawRoundedRect(QRectF(origins[i], small), radius, radius);
        painter.restore();
    }
    painter.fillRect(QRect(corner, 1, w - 2 * corner, h - 2), fill);
    painter.fillRect(QRect(1, corner, corner - 1, h - 2 * corner), fill);
    painter.fillRect(QRect(w - corner, corner, corner - 1, h - 2 * corner), fill);
    painter.fillRect(QRect(corner, 0, w - 2 * corner, 1), border);
    painter.fillRect(QRect(corner, h - 1, w - 2 * corner, 1), border);
    painter.fillRect(QRect(0, corner, 1, h - 2 * corner), border);
    painter.fillRect(QRect(w - 1, corner, 1, h - 2 * corner), border);
    painter.restore();
}

void KorvalaSurface::paintEvent(QPaintEvent*) {
    const PosColorPalette& colors = posColors(this);
    QPainter painter(this);
    paintRoundedCard(painter, rect(), colors.surface, colors.border, radius);
}

}  // namespace korvala
