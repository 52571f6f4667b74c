#pragma once

#include <QString>

class QWidget;

namespace korvala {

struct PosColorPalette;

// The order page's look in one style sheet set on its body: its parts pick their colours by the
// property "odRole" (and "odTone"), so the page follows the theme and no row parses a sheet of
// its own.
namespace order_details_look {

QString styleSheet(const PosColorPalette& colors);
// Sets the role, and the tone where there is one ("success", "danger", "muted", ...).
void mark(QWidget* widget, const char* role, const char* tone = nullptr);

}  // namespace order_details_look

}  // namespace korvala
