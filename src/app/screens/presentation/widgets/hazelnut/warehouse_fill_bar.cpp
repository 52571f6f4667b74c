/*
 * Draws a thin rounded bar: setRatio() clamps the ratio, derives the colour from its level and
 * schedules a repaint, and paintEvent() lays the filled part over a muted track.
 */
#include "presentation/widgets/hazelnut/warehouse_fill_bar.h"

#include <QPainter>
#include <algorithm>

#include "config/theme/pos_color_palette.h"
#include "presentation/controllers/warehouse_screens_model.h"

namespace korvala {

WarehouseFillBar::WarehouseFillBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("warehouseFillBar"));
    setFixedHeight(5);
    setRatio(0.0);
}

void WarehouseFillBar::setRatio(double ratio) {
    ratio_ = std::clamp(ratio, 0.0, 1.0);
    colour_ = warehouse_screens::fillColour(warehouse_screens::fillLevelOf(ratio_));
    update();
}

void WarehouseFillBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(posColors(this).mutedSurface);
    painter.drawRoundedRect(rect(), 2.5, 2.5);
    if (ratio_ <= 0.0) return;
    QRect filled = rect();
    // A tiny stock still shows: 120 px at 0.004 gives 0.48, cut to 0 and raised to 1 px.
    filled.setWidth(std::max(1, static_cast<int>(rect().width() * ratio_)));
    painter.setBrush(colour_);
    painter.drawRoundedRect(filled, 2.5, 2.5);
}

}  // namespace korvala
