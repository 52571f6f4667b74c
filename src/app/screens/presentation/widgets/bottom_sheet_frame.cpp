#include "presentation/widgets/bottom_sheet_frame.h"

#include <QPainter>
#include <QPainterPath>
#include <QWidget>

#include "config/theme/pos_color_palette.h"

namespace korvala {

void paintBottomSheetFrame(QWidget& sheet, const QColor& fill) {
    QPainter painter(&sheet);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The bottom edge meets the window's, so only the top is rounded.
    path.addRoundedRect(QRectF(sheet.rect()).adjusted(0, 0, 0, 20), 18, 18);
    painter.setClipRect(sheet.rect());
    painter.fillPath(path, fill);
    painter.setPen(QPen(posColors(&sheet).border, 1));
    painter.drawPath(path);
}

}  // namespace korvala
