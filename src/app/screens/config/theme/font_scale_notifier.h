#pragma once

#include <QString>
#include <array>
#include <memory>

#include "platform/state/state_notifier.h"

namespace korvala {

class SharedPreferences;

// The application's text size, a linear factor over the base size.
enum class AppFontScale { normal, large, extraLarge };

struct AppFontScaleInfo {
    static double factorOf(AppFontScale scale);
    // "Normal (%100)", "Büyük (%115)", "Çok Büyük (%130)".
    static QString labelOf(AppFontScale scale);
    static QString storedNameOf(AppFontScale scale);
    static AppFontScale fromStored(const QString& text);
    static constexpr std::array<AppFontScale, 3> all{AppFontScale::normal, AppFontScale::large,
                                                     AppFontScale::extraLarge};
};

// The chosen text size, kept under "korvala_font_scale". Main thread.
class FontScaleNotifier final : public StateNotifier<AppFontScale> {
public:
    static inline const QString storageKey = QStringLiteral("korvala_font_scale");

    // Reads the stored name: "large", "extraLarge", anything else (or another type) normal.
    explicit FontScaleNotifier(std::shared_ptr<SharedPreferences> preferences);

    // The state changes first; a failed write is logged and the new state stays.
    void setScale(AppFontScale scale);
    double factor() const { return AppFontScaleInfo::factorOf(state()); }

private:
    const std::shared_ptr<SharedPreferences> preferences_;
};

}  // namespace korvala
