#pragma once

#include <QFont>
#include <QRect>
#include <QString>

class QPainter;

namespace korvala {

struct PosColorPalette;

// A day group's header row, painted: its box, "<title> (<count>)", the day's total on the
// right and a divider. Box and title are one target, off while the group has nothing to select.
class OrderDateGroupHeader {
public:
    static constexpr int height = 44;

    struct State {
        QString title;
        int count = 0;
        QString totalText;
        bool isAllSelected = false;
        bool isEnabled = true;
        bool hasFocus = false;
    };

    static void paint(QPainter& painter, const QRect& cell, const State& state, const PosColorPalette& colors,
                      const QFont& font);
    // The box and the title: the tap target.
    static QRect toggleRect(const QRect& cell, const State& state, const QFont& font);
    static QString label(const State& state) { return QStringLiteral("%1 (%2)").arg(state.title).arg(state.count); }
};

}  // namespace korvala
