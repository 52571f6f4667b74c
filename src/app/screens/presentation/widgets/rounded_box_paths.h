#pragma once

#include <QBrush>
#include <QColor>
#include <QPainterPath>
#include <QRectF>

class QPainter;

namespace korvala::rounded_box {

// A rounded rectangle of `size` at the origin, kept for the next box of the same shape.
const QPainterPath& shapeOf(const QSizeF& size, qreal radius);

// The left `width` of that shape: a stripe along a rounded box's edge, kept with its corners.
const QPainterPath& leftBandOf(const QSizeF& size, qreal radius, qreal width);

// Fills `rect` rounded by `radius` and draws its `borderWidth` border centred on the edge, as
// a pen of that width would. The border is a filled ring: a list paints dozens of these boxes
// at once, and an antialiased stroke costs about twice the whole fill. None when `border` is
// invalid or `borderWidth` is 0.
void paint(QPainter& painter, const QRectF& rect, qreal radius, const QBrush& fill, const QColor& border,
           qreal borderWidth);

}  // namespace korvala::rounded_box
