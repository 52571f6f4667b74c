/*
 * Paints one order card into a list cell, using nothing but the arguments passed in. cardRect()
 * and selectionBoxRect() fix the geometry that paint() builds on. The painting goes from the
 * card's surface to the selection box and status bar, then the right column with number, phone and
 * amount, and last the main column, which gets the width left between them.
 */
#include "presentation/pages/orders/components/order_card.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include "config/theme/pos_color_palette.h"

namespace korvala {

namespace {

constexpr int kGap = 12;
// The padlock and tick below use fixed offsets made for this size, so changing it means redrawing
// both.
constexpr int kBoxSize = 20;

// Replaces the colour's alpha rather than multiplying it.
QColor withAlpha(QColor colour, double alpha) {
    colour.setAlphaF(float(alpha));
    return colour;
}

// Draws a padlock for an order that cannot be selected, otherwise an empty or ticked box. Leaves
// its pen and brush set on the painter, so the caller must choose its own afterwards.
void paintSelectionBox(QPainter& painter, const QRect& box, bool isSelectable, bool isSelected,
                       const PosColorPalette& colors) {
    if (!isSelectable) {
        // A padlock: shackle over a body.
        painter.setPen(QPen(colors.textMuted, 2));
        painter.setBrush(Qt::NoBrush);
        // Qt counts arc angles in sixteenths of a degree: from 0 over 180 * 16 gives the upper
        // half of the ellipse.
        painter.drawArc(QRect(box.left() + 5, box.top() + 1, 10, 12), 0, 180 * 16);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colors.textMuted);
        painter.drawRoundedRect(QRect(box.left() + 3, box.top() + 8, 14, 11), 2, 2);
        return;
    }
    painter.setPen(QPen(isSelected ? PosFixedColors::brandGreen : colors.textSecondary, 2));
    painter.setBrush(isSelected ? PosFixedColors::brandGreen : Qt::transparent);
    // A pen 2 wide reaches 1 to each side of the path, so the inset keeps the stroke inside the
    // box.
    painter.drawRoundedRect(QRectF(box).adjusted(1, 1, -1, -1), 4, 4);
    if (isSelected) {
        painter.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QPointF tick[] = {{box.left() + 5.0, box.top() + 10.5}, {box.left() + 8.5, box.top() + 14.0},
                                {box.left() + 15.0, box.top() + 6.5}};
        painter.drawPolyline(tick, 3);
    }
}

}  // namespace

// A flush card fills its cell; otherwise the gap to the next card is taken from the bottom, so a
// cell 100 high holds a card 88 high.
QRect OrderCard::cardRect(const QRect& cell, bool isFlush) { return isFlush ? cell : cell.adjusted(0, 0, 0, -kGap); }

// Centred on the card, not on the cell. For a cell at 0,0 that is 100 high and not flush, the
// card's centre is at 43 and the box starts at 12,33.
QRect OrderCard::selectionBoxRect(const QRect& cell, bool isFlush) {
    const QRect card = cardRect(cell, isFlush);
    return {card.left() + 12, card.center().y() - kBoxSize / 2, kBoxSize, kBoxSize};
}

QString OrderCard::glyphOf(OrderStatusIcon icon) {
    switch (icon) {
    case OrderStatusIcon::newBadge: return QStringLiteral("✦");
    case OrderStatusIcon::kitchenPot: return QStringLiteral("♨");
    case OrderStatusIcon::checkCircle: return QStringLiteral("✔");
    case OrderStatusIcon::deliveryMoped: return QStringLiteral("➜");
    case OrderStatusIcon::taskDone: return QStringLiteral("✓");
    case OrderStatusIcon::paidCoin: return QStringLiteral("¤");
    case OrderStatusIcon::cancelCircle: return QStringLiteral("✕");
    case OrderStatusIcon::returnBack: return QStringLiteral("↩");
    case OrderStatusIcon::errorOutline: return QStringLiteral("!");
    case OrderStatusIcon::helpOutline: return QStringLiteral("?");
    }
    // Reached only by a value outside the listed cases; with no default above, compilers can warn
    // when a new enumerator is not handled.
    return QStringLiteral("?");
}

QColor OrderCard::background(const PosColorPalette& colors, bool isSelected) {
    return isSelected ? colors.success.tint : colors.card;
}

QColor OrderCard::border(const PosColorPalette& colors, bool isSelected) {
    return isSelected ? PosFixedColors::brandGreen : colors.border;
}

// The font must have its size in points, because the smaller and larger fonts are scaled from
// pointSizeF(), which is -1 for a font sized in pixels.
void OrderCard::paint(QPainter& painter, const QRect& cell, const State& state, const PosColorPalette& colors,
                      const QFont& font) {
    const orders_page::CardView& view = state.view;
    const OrderStatusStyle style = OrderStatusStyle::resolve(colors, colors.isDark, view.status);
    const QColor foreground = QColor::fromRgba(style.foreground);
    const QRect card = cardRect(cell, state.isFlush);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The opacity applies to all that follows, padlock and texts included, until restore().
    if (state.isSelectionMode && !view.isSelectable) painter.setOpacity(0.6);

    QPainterPath outline;
    outline.addRoundedRect(QRectF(card).adjusted(1, 1, -1, -1), 12, 12);
    // Selection wins over hover for the fill, and over focus for the border colour; focus still
    // adds its faint tint on top.
    painter.fillPath(outline, state.isHovered && !state.isSelected ? colors.hover : background(colors, state.isSelected));
    if (state.hasFocus) painter.fillPath(outline, withAlpha(foreground, 0.08));
    const bool isBold = state.isSelected || state.hasFocus;
    painter.setPen(QPen(state.hasFocus && !state.isSelected ? foreground : border(colors, state.isSelected), isBold ? 2 : 1));
    painter.drawPath(outline);

    // Runs along as the left edge of free space: the main column starts 12 + 14 = 26 from the
    // card's edge, or 56 in selection mode, where box and gap add 30.
    int left = card.left() + 12;
    if (state.isSelectionMode) {
        paintSelectionBox(painter, selectionBoxRect(cell, state.isFlush), view.isSelectable, state.isSelected, colors);
        left += kBoxSize + 10;
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(foreground);
    painter.drawRoundedRect(QRect(left, card.center().y() - 22, 4, 44), 2, 2);
    left += 14;

    // Right column, at most 45 % of the card.
    const int rightWidth = int(card.width() * 0.45);
    // For a card at 0 that is 400 wide, the column is 180 wide and starts at 399 - 12 - 180 = 207.
    const QRect right(card.right() - 12 - rightWidth, card.top() + 10, rightWidth, card.height() - 20);
    QFont small = font;
    small.setPointSizeF(font.pointSizeF() * 0.88);
    const QFontMetrics smallMetrics(small);
    painter.setFont(small);
    painter.setPen(colors.textSecondary);
    // Moves down past each line drawn, so without a phone number the amount box can sit higher.
    int y = right.top();
    // Cut at the left, so the end of the number stays readable; the phone below is cut at the
    // right.
    painter.drawText(QRect(right.left(), y, right.width(), smallMetrics.height()), Qt::AlignRight | Qt::AlignVCenter,
                     smallMetrics.elidedText(view.numberLine, Qt::ElideLeft, right.width()));
    y += smallMetrics.height() + 2;
    if (!view.phone.isEmpty()) {
        painter.drawText(QRect(right.left(), y, right.width(), smallMetrics.height()), Qt::AlignRight | Qt::AlignVCenter,
                         smallMetrics.elidedText(QStringLiteral("☎ ") + view.phone, Qt::ElideRight, right.width()));
        y += smallMetrics.height() + 2;
    }
    // The amount line scales down to fit the column.
    QFont amountFont = font;
    amountFont.setBold(true);
    const QString gross = view.grossText;
    // Shrinks the amount and the gross text together by a tenth at a time until both fit. Six
    // steps or a size below 7 points end it: 12 points can fall to about 6.4. What is still too
    // wide is elided when drawn.
    for (int step = 0; step < 6; ++step) {
        const QFontMetrics metrics(amountFont);
        const int needed = metrics.horizontalAdvance(view.amountText) + 20 +
                           (gross.isEmpty() ? 0 : QFontMetrics(small).horizontalAdvance(gross) + 8);
        if (needed <= right.width() || amountFont.pointSizeF() < 7) break;
        amountFont.setPointSizeF(amountFont.pointSizeF() * 0.9);
        small.setPointSizeF(small.pointSizeF() * 0.9);
    }
    const QFontMetrics amountMetrics(amountFont);
    const int boxHeight = amountMetrics.height() + 8;
    const int boxWidth = std::min(right.width(), amountMetrics.horizontalAdvance(view.amountText) + 20);
    // Sits 4 below the last line, but is moved up if it would otherwise come closer than 10 to the
    // card's bottom edge.
    const QRect amountBox(right.right() - boxWidth, std::min(y + 4, card.bottom() - 10 - boxHeight), boxWidth, boxHeight);
    painter.setPen(QPen(colors.border, 1));
    painter.setBrush(colors.mutedSurface);
    painter.drawRoundedRect(QRectF(amountBox).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    painter.setFont(amountFont);
    painter.setPen(colors.textPrimary);
    painter.drawText(amountBox, Qt::AlignCenter, amountMetrics.elidedText(view.amountText, Qt::ElideLeft, boxWidth - 8));
    if (!gross.isEmpty()) {
        QFont struck = small;
        struck.setStrikeOut(true);
        painter.setFont(struck);
        painter.setPen(colors.textMuted);
        const int grossRight = amountBox.left() - 8;
        // The struck-out gross amount ends 8 left of the box; max() keeps the width from going
        // negative when the box fills the column.
        painter.drawText(QRect(right.left(), amountBox.top(), std::max(0, grossRight - right.left()), boxHeight),
                         Qt::AlignRight | Qt::AlignVCenter, gross);
    }

    // Main column.
    const int mainWidth = std::max(40, right.left() - 10 - left);
    QFont nameFont = font;
    nameFont.setBold(true);
    nameFont.setPointSizeF(font.pointSizeF() * 1.08);
    const QFontMetrics nameMetrics(nameFont);
    // Name and badge row are centred as one block, with the row's height taken as a line of small
    // text plus 8.
    const int blockHeight = nameMetrics.height() + 6 + smallMetrics.height() + 8;
    int top = card.center().y() - blockHeight / 2;
    painter.setFont(nameFont);
    painter.setPen(colors.textPrimary);
    painter.drawText(QRect(left, top, mainWidth, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     nameMetrics.elidedText(view.name, Qt::ElideRight, mainWidth));
    top += nameMetrics.height() + 6;
    QFont badgeFont = font;
    badgeFont.setPointSizeF(font.pointSizeF() * 0.85);
    badgeFont.setBold(true);
    const QFontMetrics badgeMetrics(badgeFont);
    const QString badgeText = style.label;
    // Capped at the main column's width; a longer label is elided inside the badge.
    const int badgeWidth = std::min(mainWidth, badgeMetrics.horizontalAdvance(badgeText) + 16);
    const QRect badge(left, top, badgeWidth, badgeMetrics.height() + 6);
    painter.setPen(QPen(withAlpha(QColor::fromRgba(style.border), 0.6), 1));
    painter.setBrush(QColor::fromRgba(style.background));
    painter.drawRoundedRect(QRectF(badge).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    painter.setFont(badgeFont);
    painter.setPen(foreground);
    painter.drawText(badge, Qt::AlignCenter, badgeMetrics.elidedText(badgeText, Qt::ElideRight, badgeWidth - 8));
    painter.setFont(small);
    painter.setPen(colors.textSecondary);
    const int itemsLeft = badge.right() + 10;
    // The items text gets what the badge leaves. With left 26, a column of 171 and a badge of 70,
    // it starts at 105 and has 92; if nothing is left, it is not drawn.
    if (itemsLeft < left + mainWidth) {
        painter.drawText(QRect(itemsLeft, top, left + mainWidth - itemsLeft, badge.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         smallMetrics.elidedText(view.itemsText, Qt::ElideRight, left + mainWidth - itemsLeft));
    }
    painter.restore();
}

}  // namespace korvala
