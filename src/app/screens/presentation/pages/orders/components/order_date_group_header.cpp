#include "presentation/pages/orders/components/order_date_group_header.h"

#include <QFontMetrics>
#include <QPainter>

#include "config/theme/pos_color_palette.h"

namespace korvala {

namespace {

constexpr int kBox = 22;

QFont titleFont(const QFont& font) {
    QFont bold = font;
    bold.setBold(true);
    return bold;
}

}  // namespace

QRect OrderDateGroupHeader::toggleRect(const QRect& cell, const State& state, const QFont& font) {
    const int textWidth = QFontMetrics(titleFont(font)).horizontalAdvance(label(state));
    return {cell.left() + 4, cell.top(), kBox + 8 + textWidth + 4, cell.height()};
}

void OrderDateGroupHeader::paint(QPainter& painter, const QRect& cell, const State& state, const PosColorPalette& colors,
                                 const QFont& font) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect box(cell.left() + 4, cell.center().y() - kBox / 2, kBox, kBox);
    const QColor boxColour = !state.isEnabled ? colors.textMuted
                             : state.isAllSelected ? PosFixedColors::brandGreen
                                                   : colors.textSecondary;
    painter.setOpacity(state.isEnabled ? 1.0 : 0.5);
    painter.setPen(QPen(boxColour, 2));
    painter.setBrush(state.isAllSelected ? boxColour : QColor(Qt::transparent));
    painter.drawRoundedRect(QRectF(box).adjusted(2, 2, -2, -2), 4, 4);
    if (state.isAllSelected) {
        painter.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QPointF tick[] = {{box.left() + 6.0, box.top() + 11.5}, {box.left() + 9.5, box.top() + 15.0},
                                {box.left() + 16.0, box.top() + 7.5}};
        painter.drawPolyline(tick, 3);
    }
    const QFont bold = titleFont(font);
    painter.setFont(bold);
    painter.setPen(colors.textPrimary);
    const QFontMetrics metrics(bold);
    const QString total = state.totalText;
    const int totalWidth = metrics.horizontalAdvance(total);
    const int textLeft = box.right() + 9;
    const int textWidth = std::max(20, cell.right() - 8 - totalWidth - 12 - textLeft);
    painter.drawText(QRect(textLeft, cell.top(), textWidth, cell.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     metrics.elidedText(label(state), Qt::ElideRight, textWidth));
    painter.setOpacity(1.0);
    painter.setPen(colors.textPrimary);
    painter.drawText(QRect(cell.right() - 8 - totalWidth, cell.top(), totalWidth, cell.height()), Qt::AlignRight | Qt::AlignVCenter,
                     total);
    if (state.hasFocus) {
        painter.setPen(QPen(PosFixedColors::brandGreen, 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(toggleRect(cell, state, font)).adjusted(0.5, 6.5, -0.5, -6.5), 6, 6);
    }
    painter.setPen(QPen(colors.divider, 1));
    painter.drawLine(cell.left(), cell.bottom(), cell.right(), cell.bottom());
    painter.restore();
}

}  // namespace korvala
