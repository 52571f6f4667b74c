#pragma once

#include <QString>

namespace korvala::file_name_rule {

// The longest name the rule gives: well inside Windows' 255 per name, with room left in a path.
inline constexpr qsizetype kMaxLength = 120;

// The one rule for a file named after outside text (product ids, picture names, export
// names): letters (Turkish ones too), digits, "-", "_" and "." stay, every other character
// (separators, ":", controls, blanks) becomes "_", leading dots go, a name Windows takes for a
// device (CON, PRN, AUX, NUL, COM0-9, LPT0-9, with any extension, any case) gets a leading "_",
// and a longer name is cut to kMaxLength keeping a short extension. Empty when nothing usable
// is left; a caller appending its own extension appends it to the result.
QString reduce(const QString& name);

// True for the names Windows opens as a device whatever follows the first dot.
bool isWindowsDeviceName(const QString& name);

}  // namespace korvala::file_name_rule
