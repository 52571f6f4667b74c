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

void KorvalaSurface::paintEvent(QPaintEvent*) {
    const PosColorPalette& colors = posColors(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colors.border, 1));
    painter.setBrush(colors.surface);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

}  // namespace korvala
