#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

#include "presentation/pages/orders_page_model.h"
#include "presentation/widgets/order_status_style.h"

class QPainter;

namespace korvala {

struct PosColorPalette;

// One order card, painted by the list's delegate as it scrolls into view rather than built as
// widgets, so a long list costs only what is on screen.
class OrderCard {
public:
    struct State {
        orders_page::CardView view;
        bool isSelectionMode = false;
        bool isSelected = false;
        bool hasFocus = false;
        bool isHovered = false;
        // Grid tiles have no gap below; list cards keep 12.
        bool isFlush = false;
    };

    static void paint(QPainter& painter, const QRect& cell, const State& state, const PosColorPalette& colors,
                      const QFont& font);
    // The card inside its cell (the cell less the list's gap).
    static QRect cardRect(const QRect& cell, bool isFlush);
    // Where the selection box (or the lock) sits in selection mode.
    static QRect selectionBoxRect(const QRect& cell, bool isFlush);
    // A symbol the bundled fonts carry, for a status icon.
    static QString glyphOf(OrderStatusIcon icon);
    // The selected card's tint and border, else the palette's card and border.
    static QColor background(const PosColorPalette& colors, bool isSelected);
    static QColor border(const PosColorPalette& colors, bool isSelected);
};

}  // namespace korvala
