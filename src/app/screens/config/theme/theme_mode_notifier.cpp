/*
 * Holds the chosen theme mode as state, read from the preferences at construction and saved on
 * each change. The state is the user's choice, not the result: system stays system here, and MyApp
 * combines it with the desktop's mode to get light or dark. Stored names and display labels are
 * separate, so a label can be reworded without touching saved choices.
 */
#include "config/theme/theme_mode_notifier.h"

#include <QDebug>

#include "platform/shared_preferences.h"

namespace korvala {

namespace {

ThemeMode storedMode(const SharedPreferences* preferences) {
    if (!preferences) return ThemeMode::light;
    // A missing entry becomes an empty string and so reads as light, which means a first start
    // doesn't follow the desktop.
    return ThemeModeNotifier::fromStored(preferences->getString(ThemeModeNotifier::storageKey).value_or(QString()));
}

}  // namespace

// The base is initialised first, so the stored mode is read before the pointer is moved into
// preferences_.
ThemeModeNotifier::ThemeModeNotifier(std::shared_ptr<SharedPreferences> preferences)
    : StateNotifier(storedMode(preferences.get())), preferences_(std::move(preferences)) {}

void ThemeModeNotifier::setThemeMode(ThemeMode mode) {
    setState(mode);
    if (!preferences_ || !preferences_->setString(storageKey, storedNameOf(mode))) {
        qDebug().noquote() << "[ThemeModeNotifier] theme choice not stored";
    }
}

// Has to recognise what storedNameOf writes; a mode added there but not here would come back as
// light after a restart.
ThemeMode ThemeModeNotifier::fromStored(const QString& text) {
    if (text == QLatin1String("dark")) return ThemeMode::dark;
    if (text == QLatin1String("system")) return ThemeMode::system;
    return ThemeMode::light;
}

QString ThemeModeNotifier::storedNameOf(ThemeMode mode) {
    switch (mode) {
        case ThemeMode::system:
            return QStringLiteral("system");
        case ThemeMode::light:
            return QStringLiteral("light");
        case ThemeMode::dark:
            return QStringLiteral("dark");
    }
    // Only for values outside the enumerators; it agrees with the fallback of fromStored.
    return QStringLiteral("light");
}

QString ThemeModeNotifier::labelOf(ThemeMode mode) {
    switch (mode) {
        case ThemeMode::system:
            return QStringLiteral("Sistemle Uyumlu (Otomatik)");
        case ThemeMode::light:
            return QStringLiteral("Aydınlık Tema");
        case ThemeMode::dark:
            return QStringLiteral("Koyu Tema");
    }
    return QStringLiteral("Aydınlık Tema");
}

}  // namespace korvala
