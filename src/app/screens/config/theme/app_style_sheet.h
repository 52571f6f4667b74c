#pragma once

#include <QPalette>
#include <QString>

namespace korvala {

struct PosColorPalette;

// The one style sheet and palette of the application. Shared elements pick their look by the
// dynamic property "posRole" (and "destructive", "tone"); text sizes are the base size of the
// role times the text factor, so the sheet is rebuilt when either changes.
struct AppStyleSheet {
    static QString build(const PosColorPalette& colors, double textFactor);
    static QPalette palette(const PosColorPalette& colors);
};

}  // namespace korvala
