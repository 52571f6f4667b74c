#pragma once

#include <QString>
#include <QWidget>

namespace korvala {

// Sets a widget's own style sheet only when it differs: every set re-polishes the widget and
// its children under the application's sheet, which the counter's per-keystroke redraws
// cannot afford.
inline void setStyleSheetIfChanged(QWidget& widget, const QString& sheet) {
    if (widget.styleSheet() != sheet) widget.setStyleSheet(sheet);
}

}  // namespace korvala
