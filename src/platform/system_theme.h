#pragma once

#include <QString>

class QPalette;

namespace korvala {

enum class SystemThemeMode { light, dark };

// The desktop's light or dark choice. Order: the KORVALA_THEME override ("dark"/"light"),
// the desktop's colour scheme (Qt 6.5 and later), a GTK_THEME ending in ":dark" or "-dark",
// then the lightness of the desktop palette's window colour; light when nothing tells.
class SystemTheme {
public:
    // Reads the environment and the application palette; needs a QGuiApplication.
    static SystemThemeMode current();

    // The decision on given inputs, so it can be checked without a desktop.
    static SystemThemeMode resolve(const QString& overrideText, const QString& gtkTheme,
                                   const QPalette* palette);

    static QString name(SystemThemeMode mode);
};

}  // namespace korvala
