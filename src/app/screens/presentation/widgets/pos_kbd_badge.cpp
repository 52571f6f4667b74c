/*
 * Paints a key's label in a small rounded box, using one reduced bold font both to measure the
 * text and to draw it, so the fixed size fits.
 */
#include "presentation/widgets/pos_kbd_badge.h"

#include <QPainter>

#include "config/theme/pos_color_palette.h"

namespace korvala {

PosKbdBadge::PosKbdBadge(QString text, std::optional<QColor> background, std::optional<QColor> textColor,
                         QWidget* parent)
    : QWidget(parent), text_(std::move(text)), background_(background), textColor_(textColor) {
    setObjectName(QStringLiteral("posKbdBadge"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text_);
}

QFont PosKbdBadge::badgeFont() const {
    QFont small = font();
    small.setPointSizeF(font().pointSizeF() * 0.8);
    small.setBold(true);
    return small;
}

QSize PosKbdBadge::sizeHint() const {
    const QFontMetrics metrics(badgeFont());
    // Leaves 6 pixels on either side of the text, but never goes below 22: a label 8 wide would
    // give 20 and becomes 22.
    return {std::max(metrics.horizontalAdvance(text_) + 12, 22), metrics.height() + 6};
}

void PosKbdBadge::paintEvent(QPaintEvent*) {
    const PosColorPalette& colors = posColors(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colors.border, 1));
    painter.setBrush(background_.value_or(colors.mutedSurface));
    // The half-pixel inset centres the 1-pixel outline on whole pixels. The bottom gives up one
    // pixel more, and the text rectangle below does the same.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -1.5), 4, 4);
    painter.setFont(badgeFont());
    painter.setPen(textColor_.value_or(colors.textSecondary));
    painter.drawText(rect().adjusted(0, 0, 0, -1), Qt::AlignCenter, text_);
}

}  // namespace korvala
