/*
 * Looks the calculators' colours up in the palette of the widget passed in and returns copies, so
 * callers must ask again after a theme change.
 */
#include "presentation/widgets/calculators/calculator_colors.h"

#include "config/theme/pos_color_palette.h"

namespace korvala {

QColor calculatorRedText(const QWidget* context) { return posColors(context).danger.text; }

QColor calculatorAmberText(const QWidget* context) { return posColors(context).warning.text; }

QColor calculatorGreen(const QWidget* context) {
    return isDarkMode(context) ? posColors(context).accent : PosFixedColors::brandGreen;
}

}  // namespace korvala
