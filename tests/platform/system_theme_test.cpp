/*
 * Checks how the light or dark theme is chosen: a known override decides first, then a desktop
 * theme that names a dark variant, then the palette's window colour, and light when nothing is
 * known.
 */
#include <gtest/gtest.h>

#include <QPalette>
#include <QtGlobal>

#include "platform/system_theme.h"

namespace korvala {
namespace {

TEST(SystemThemeTest, ResolvesFromOverrideDesktopAndPalette) {
    QPalette lightPalette;
    lightPalette.setColor(QPalette::Window, QColor(240, 240, 240));
    QPalette darkPalette;
    darkPalette.setColor(QPalette::Window, QColor(32, 32, 32));
    struct Case {
        const char* name;
        QString overrideText;
        QString gtkTheme;
        // A pointer, so that null can stand for having no palette.
        const QPalette* palette;
        SystemThemeMode expected;
    };
    // Rows set the sources against each other to fix their order. " Light " also shows that spaces
    // and case in the override do not matter, and "blue" falls through to the dark palette.
    const Case cases[] = {
        {"override dark beats a light palette", "dark", "", &lightPalette, SystemThemeMode::dark},
        {"override light beats a dark palette", " Light ", "Adwaita:dark", &darkPalette, SystemThemeMode::light},
        {"unknown override is ignored", "blue", "", &darkPalette, SystemThemeMode::dark},
        {"gtk dark variant", "", "Adwaita:dark", &lightPalette, SystemThemeMode::dark},
        {"gtk dark theme name", "", "Yaru-dark", &lightPalette, SystemThemeMode::dark},
        {"gtk light theme", "", "Adwaita", &lightPalette, SystemThemeMode::light},
        {"dark palette", "", "", &darkPalette, SystemThemeMode::dark},
        {"light palette", "", "", &lightPalette, SystemThemeMode::light},
        {"nothing known is light", "", "", nullptr, SystemThemeMode::light},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(SystemTheme::resolve(row.overrideText, row.gtkTheme, row.palette), row.expected);
    }
}

TEST(SystemThemeTest, CurrentFollowsTheOverride) {
    // The variable belongs to the whole process, so its value is put back for later tests.
    const QByteArray saved = qgetenv("KORVALA_THEME");
    qputenv("KORVALA_THEME", "dark");
    EXPECT_EQ(SystemTheme::current(), SystemThemeMode::dark);
    qputenv("KORVALA_THEME", "light");
    EXPECT_EQ(SystemTheme::current(), SystemThemeMode::light);
    // A null array means the variable was not set, which differs from set but empty, so it is
    // removed again.
    if (saved.isNull()) {
        qunsetenv("KORVALA_THEME");
    } else {
        qputenv("KORVALA_THEME", saved);
    }
}

}  // namespace
}  // namespace korvala
