#pragma once

class QColor;
class QWidget;

namespace korvala {

// A sheet rising from the window's bottom edge: filled, bordered and rounded at the top only.
void paintBottomSheetFrame(QWidget& sheet, const QColor& fill);

}  // namespace korvala
