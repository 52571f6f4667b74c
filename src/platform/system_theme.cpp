/*
 * Settles on light or dark by asking sources in turn, the first with an answer winning. Helpers
 * return nullopt for "no answer", so an absent or unreadable source falls through to the next.
 * current() gathers the live inputs and resolve() decides; the desktop scheme is the one input
 * resolve() fetches itself.
 */
#include "platform/system_theme.h"

#include <QGuiApplication>
#include <QPalette>
#include <QStyleHints>
#include <QtGlobal>

namespace korvala {

namespace {

std::optional<SystemThemeMode> fromText(const QString& text) {
    const QString normalised = text.trimmed().toLower();
    if (normalised == QLatin1String("dark")) return SystemThemeMode::dark;
    if (normalised == QLatin1String("light")) return SystemThemeMode::light;
    return std::nullopt;
}

std::optional<SystemThemeMode> fromDesktopScheme() {
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    if (auto* hints = QGuiApplication::styleHints()) {
        switch (hints->colorScheme()) {
            case Qt::ColorScheme::Dark:
                return SystemThemeMode::dark;
            case Qt::ColorScheme::Light:
                return SystemThemeMode::light;
            case Qt::ColorScheme::Unknown:
                // Unknown leaves the GTK theme name and the palette to decide.
                break;
        }
    }
#endif
    return std::nullopt;
}

}  // namespace

SystemThemeMode SystemTheme::resolve(const QString& overrideText, const QString& gtkTheme,
                                     const QPalette* palette) {
    if (const auto chosen = fromText(overrideText)) return *chosen;
    if (const auto desktop = fromDesktopScheme()) return *desktop;
    // "Adwaita:dark" and "Yaru-dark" both match; plain "Adwaita" decides nothing, and the palette
    // is asked.
    const QString gtk = gtkTheme.trimmed().toLower();
    if (gtk.endsWith(QLatin1String(":dark")) || gtk.endsWith(QLatin1String("-dark"))) return SystemThemeMode::dark;
    // Lightness runs from 0 to 255: a window colour of #202020 has 32, so dark. A null palette
    // skips this test.
    if (palette && palette->color(QPalette::Window).lightness() < 128) return SystemThemeMode::dark;
    return SystemThemeMode::light;
}

SystemThemeMode SystemTheme::current() {
    const QPalette palette = QGuiApplication::palette();
    return resolve(qEnvironmentVariable("KORVALA_THEME"), qEnvironmentVariable("GTK_THEME"), &palette);
}

QString SystemTheme::name(SystemThemeMode mode) {
    switch (mode) {
        case SystemThemeMode::light:
            return QStringLiteral("light");
        case SystemThemeMode::dark:
            return QStringLiteral("dark");
    }
    return QStringLiteral("light");
}

}  // namespace korvala
