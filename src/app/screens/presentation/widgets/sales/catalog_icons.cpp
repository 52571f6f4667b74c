/*
 * Paints one icon as strokes of a single colour onto a transparent square pixmap. The shapes are
 * laid out on a 24 by 24 grid and scaled by the unit u, so the same drawing serves any side.
 */
#include "presentation/widgets/sales/catalog_icons.h"

#include <QPainter>

namespace korvala {

QPixmap catalogIcon(CatalogIcon kind, const QColor& colour, int side) {
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The stroke grows with the icon: 64 px gives a pen of about 4.6 px.
    painter.setPen(QPen(colour, side / 14.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const double u = side / 24.0;
    switch (kind) {
        case CatalogIcon::inventoryBox:
            painter.drawRect(QRectF(4 * u, 8 * u, 16 * u, 12 * u));
            painter.drawPolyline(QPolygonF({QPointF(3 * u, 8 * u), QPointF(5 * u, 4 * u), QPointF(19 * u, 4 * u),
                                            QPointF(21 * u, 8 * u), QPointF(3 * u, 8 * u)}));
            painter.drawLine(QPointF(10 * u, 12 * u), QPointF(14 * u, 12 * u));
            break;
        case CatalogIcon::plus:
            painter.drawLine(QPointF(5 * u, 12 * u), QPointF(19 * u, 12 * u));
            painter.drawLine(QPointF(12 * u, 5 * u), QPointF(12 * u, 19 * u));
            break;
        case CatalogIcon::search:
            painter.drawEllipse(QRectF(4 * u, 4 * u, 12 * u, 12 * u));
            // The lens has its centre at 10 and radius 6, so its edge on the diagonal is near
            // 14.24; the handle starts just outside it.
            painter.drawLine(QPointF(14.5 * u, 14.5 * u), QPointF(20 * u, 20 * u));
            break;
        case CatalogIcon::offline:
            for (const double radius : {9.0, 6.0, 3.0}) {
                const QRectF arc(12 * u - radius * u, 16 * u - radius * u, 2 * radius * u, 2 * radius * u);
                // Qt counts arc angles in sixteenths of a degree: from 45° through 90°, a fan
                // opening upwards.
                painter.drawArc(arc, 45 * 16, 90 * 16);
            }
            painter.drawPoint(QPointF(12 * u, 17.5 * u));
            painter.drawLine(QPointF(4 * u, 4 * u), QPointF(20 * u, 20 * u));
            break;
    }
    return pixmap;
}

}  // namespace korvala
