#pragma once

#include <QString>
#include <memory>

#include "platform/state/state_notifier.h"
#include "platform/system_theme.h"

namespace korvala {

class SharedPreferences;

enum class ThemeMode { system, light, dark };

// The chosen theme, kept under "korvala_theme_mode". Main thread.
class ThemeModeNotifier final : public StateNotifier<ThemeMode> {
public:
    static inline const QString storageKey = QStringLiteral("korvala_theme_mode");

    // Reads the stored choice: "dark", "system", anything else (or a value of another type) light.
    explicit ThemeModeNotifier(std::shared_ptr<SharedPreferences> preferences);

    // The state changes first; a failed write is logged and the new state stays.
    void setThemeMode(ThemeMode mode);
    QString currentLabel() const { return labelOf(state()); }

    static QString labelOf(ThemeMode mode);
    static QString storedNameOf(ThemeMode mode);
    static ThemeMode fromStored(const QString& text);
    static bool isDark(ThemeMode mode, SystemThemeMode system) {
        return mode == ThemeMode::dark || (mode == ThemeMode::system && system == SystemThemeMode::dark);
    }

private:
    const std::shared_ptr<SharedPreferences> preferences_;
};

}  // namespace korvala
