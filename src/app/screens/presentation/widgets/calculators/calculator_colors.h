#pragma once

#include <QColor>

class QWidget;

namespace korvala {

// The palette's red and amber text colours of the theme `context` is drawn with.
QColor calculatorRedText(const QWidget* context);
QColor calculatorAmberText(const QWidget* context);
// The calculators' green: the brand green in light, the palette's lighter accent in dark.
QColor calculatorGreen(const QWidget* context);

}  // namespace korvala
