/*
 * Draws small pictures with QPainter, each into a fresh transparent pixmap that is returned by
 * value, so no state is shared between calls. The square icons are laid out on a 24 by 24 grid:
 * `unit` is the size of one grid step, and coordinates, radii and pen widths are multiplied by it,
 * so the proportions stay the same at every size. The flag instead measures in fractions of its
 * height.
 */
#include "presentation/widgets/drawn_icons.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace korvala {

namespace {

// Clamps both sides to at least 1, because a pixmap with a zero side is null and QPainter cannot
// paint on it. The fill is needed since a new pixmap's content is undefined.
QPixmap blank(int width, int height) {
    QPixmap picture(std::max(width, 1), std::max(height, 1));
    picture.fill(Qt::transparent);
    return picture;
}

// Walks ten corners 36 degrees apart, even ones on the outer circle and odd ones on the inner. At
// 0.382 of the outer radius the inner corners give nearly the straight edges of a regular
// five-pointed star. Corner 0 is at 180 degrees, the leftmost point; as y grows downwards, corner
// 1 at 216 degrees lies up and to the left.
void drawStar(QPainter& painter, QPointF centre, double outer) {
    QPainterPath star;
    const double inner = outer * 0.382;
    for (int i = 0; i < 10; ++i) {
        // The first point faces the crescent's opening, as on the flag.
        const double angle = qDegreesToRadians(180.0 + 36.0 * i);
        const double radius = i % 2 == 0 ? outer : inner;
        const QPointF point(centre.x() + radius * std::cos(angle), centre.y() + radius * std::sin(angle));
        // The first corner must move, not draw, or the outline would start with a line from the
        // origin.
        i == 0 ? star.moveTo(point) : star.lineTo(point);
    }
    star.closeSubpath();
    painter.drawPath(star);
}

}  // namespace

QPixmap peopleIcon(const QColor& colour, int size) {
    QPixmap picture = blank(size, size);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const double unit = size / 24.0;
    QColor behind = colour;
    // Replaces the alpha on the copy only; the front person keeps the caller's colour and is
    // painted last, over the overlap.
    behind.setAlphaF(0.55);
    // The second person a step behind and to the right of the first.
    painter.setBrush(behind);
    painter.drawEllipse(QPointF(16 * unit, 8 * unit), 3.2 * unit, 3.2 * unit);
    // Angles are in sixteenths of a degree, so 180 * 16 is the upper half of the ellipse:
    // shoulders from 12.5 down to 19.5 units, closed by a flat edge.
    painter.drawChord(QRectF(10.5 * unit, 12.5 * unit, 11 * unit, 14 * unit), 0, 180 * 16);
    painter.setBrush(colour);
    painter.drawEllipse(QPointF(9 * unit, 8.5 * unit), 3.8 * unit, 3.8 * unit);
    painter.drawChord(QRectF(2 * unit, 13.5 * unit, 14 * unit, 15 * unit), 0, 180 * 16);
    return picture;
}

QPixmap filterIcon(const QColor& colour, int size) {
    QPixmap picture = blank(size, size);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    const double unit = size / 24.0;
    painter.setPen(QPen(colour, 2 * unit, Qt::SolidLine, Qt::RoundCap));
    // The bars are 16, 10 and 4 units long, all centred on x = 12.
    painter.drawLine(QPointF(4 * unit, 7 * unit), QPointF(20 * unit, 7 * unit));
    painter.drawLine(QPointF(7 * unit, 12 * unit), QPointF(17 * unit, 12 * unit));
    painter.drawLine(QPointF(10 * unit, 17 * unit), QPointF(14 * unit, 17 * unit));
    return picture;
}

QPixmap noteIcon(const QColor& colour, int size) {
    QPixmap picture = blank(size, size);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    const double unit = size / 24.0;
    painter.setPen(QPen(colour, 1.8 * unit, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawRoundedRect(QRectF(5 * unit, 3 * unit, 14 * unit, 18 * unit), 2 * unit, 2 * unit);
    for (const double y : {8.0, 12.0, 16.0}) {
        // The line at y = 16 stops at 12.5 instead of 15.5, like the short last line of a
        // paragraph.
        painter.drawLine(QPointF(8.5 * unit, y * unit), QPointF((y > 15 ? 12.5 : 15.5) * unit, y * unit));
    }
    return picture;
}

QPixmap lockIcon(const QColor& colour, int size) {
    QPixmap picture = blank(size, size);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    const double unit = size / 24.0;
    painter.setPen(QPen(colour, 2 * unit, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    painter.drawArc(QRectF(7.5 * unit, 3 * unit, 9 * unit, 10 * unit), 0, 180 * 16);
    // The arc ends at half the height of its box, y = 8; these two legs carry it down to the
    // body's top edge at y = 11.
    painter.drawLine(QPointF(7.5 * unit, 8 * unit), QPointF(7.5 * unit, 11 * unit));
    painter.drawLine(QPointF(16.5 * unit, 8 * unit), QPointF(16.5 * unit, 11 * unit));
    // Without a pen the body keeps its exact size; an outline would widen it by half the pen on
    // each side.
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawRoundedRect(QRectF(5 * unit, 11 * unit, 14 * unit, 10 * unit), 2 * unit, 2 * unit);
    return picture;
}

QPixmap addPhotoIcon(const QColor& colour, int size) {
    QPixmap picture = blank(size, size);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    const double unit = size / 24.0;
    painter.setPen(QPen(colour, 1.8 * unit, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // The hills are an open path, which a brush would close and fill.
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(2.5 * unit, 5 * unit, 15 * unit, 13 * unit), 2 * unit, 2 * unit);
    QPainterPath hills;
    hills.moveTo(3.5 * unit, 16.5 * unit);
    hills.lineTo(8 * unit, 11 * unit);
    hills.lineTo(11 * unit, 14 * unit);
    hills.lineTo(13 * unit, 12 * unit);
    hills.lineTo(16.5 * unit, 16.5 * unit);
    painter.drawPath(hills);
    painter.drawEllipse(QPointF(13 * unit, 8.5 * unit), 1.3 * unit, 1.3 * unit);
    painter.drawLine(QPointF(20 * unit, 2.5 * unit), QPointF(20 * unit, 8.5 * unit));
    painter.drawLine(QPointF(17 * unit, 5.5 * unit), QPointF(23 * unit, 5.5 * unit));
    return picture;
}

QPixmap bluetoothIcon(const QColor& colour, int size) {
    QPixmap picture = blank(size, size);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    const double unit = size / 24.0;
    painter.setPen(QPen(colour, 2 * unit, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // One unbroken stroke: down across the spine, round the lower right, up the spine, round the
    // upper right and back across. The two diagonals cross at about the middle of the spine.
    QPainterPath rune;
    rune.moveTo(6.5 * unit, 7 * unit);
    rune.lineTo(17.5 * unit, 16.5 * unit);
    rune.lineTo(12 * unit, 21.5 * unit);
    rune.lineTo(12 * unit, 2.5 * unit);
    rune.lineTo(17.5 * unit, 7.5 * unit);
    rune.lineTo(6.5 * unit, 17 * unit);
    painter.drawPath(rune);
    return picture;
}

QPixmap countryFlag(const CountryCode& country, int height) {
    // Integer division rounds down: a height of 20 gives 30, a height of 15 gives 22.
    const int width = height * 3 / 2;
    QPixmap picture = blank(width, height);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area(0, 0, width, height);
    if (country.isoCode == QLatin1String("TR")) {
        const QColor red(0xE3, 0x0A, 0x17);
        painter.setPen(Qt::NoPen);
        painter.setBrush(red);
        painter.drawRoundedRect(area, 2, 2);
        const double g = height;
        painter.setBrush(Qt::white);
        painter.drawEllipse(QPointF(0.5 * g, 0.5 * g), 0.25 * g, 0.25 * g);
        painter.setBrush(red);
        // The red disc bites the crescent out of the white one, so the order matters. At height 20
        // the white disc has radius 5 at x = 10 and the red one radius 4 at x = 11.25, reaching
        // 15.25. The star's tip is at 14.5, inside the red disc, so the star has to come last.
        painter.drawEllipse(QPointF(0.5625 * g, 0.5 * g), 0.2 * g, 0.2 * g);
        painter.setBrush(Qt::white);
        drawStar(painter, QPointF(0.85 * g, 0.5 * g), 0.125 * g);
        return picture;
    }
    painter.setPen(QPen(QColor(0x9C, 0xA3, 0xAF), 1));
    painter.setBrush(QColor(0xF3, 0xF4, 0xF6));
    // Half a pixel inwards, the 1-pixel outline falls on whole pixels and is not cut at the edge.
    painter.drawRoundedRect(area.adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
    QFont font = painter.font();
    // 11/20 of the height, never below 6 pixels: height 20 gives 11, height 10 would give 5 and
    // gets 6.
    font.setPixelSize(std::max(6, height * 11 / 20));
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(QColor(0x37, 0x41, 0x51));
    painter.drawText(area, Qt::AlignCenter, country.isoCode);
    return picture;
}

}  // namespace korvala
