/*
 * Holds the application's text size as state, seeded once from stored preferences and written back
 * on each change. The constructor turns the stored name into an enum value through fromStored, and
 * setScale sends it back through storedNameOf, so those two functions have to stay inverses of
 * each other. MyApp listens to the state and multiplies its base font size by factorOf.
 */
#include "config/theme/font_scale_notifier.h"

#include <QDebug>

#include "platform/shared_preferences.h"

namespace korvala {

namespace {

// No preferences object, no stored entry and an unknown name all end up as normal: a missing entry
// becomes an empty string, which fromStored doesn't recognise.
AppFontScale storedScale(const SharedPreferences* preferences) {
    if (!preferences) return AppFontScale::normal;
    return AppFontScaleInfo::fromStored(preferences->getString(FontScaleNotifier::storageKey).value_or(QString()));
}

}  // namespace

double AppFontScaleInfo::factorOf(AppFontScale scale) {
    switch (scale) {
        case AppFontScale::normal:
            return 1.0;
        case AppFontScale::large:
            return 1.15;
        case AppFontScale::extraLarge:
            return 1.3;
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer. Without a
    // default case, the compiler can warn when a new size is added but not handled here.
    return 1.0;
}

QString AppFontScaleInfo::labelOf(AppFontScale scale) {
    switch (scale) {
        case AppFontScale::normal:
            return QStringLiteral("Normal (%100)");
        case AppFontScale::large:
            return QStringLiteral("Büyük (%115)");
        case AppFontScale::extraLarge:
            return QStringLiteral("Çok Büyük (%130)");
    }
    return QStringLiteral("Normal (%100)");
}

QString AppFontScaleInfo::storedNameOf(AppFontScale scale) {
    switch (scale) {
        case AppFontScale::normal:
            return QStringLiteral("normal");
        case AppFontScale::large:
            return QStringLiteral("large");
        case AppFontScale::extraLarge:
            return QStringLiteral("extraLarge");
    }
    return QStringLiteral("normal");
}

// The match is exact and case-sensitive, so "Large" reads as normal. Renaming a string here or in
// storedNameOf makes choices that were saved earlier fall back to normal.
AppFontScale AppFontScaleInfo::fromStored(const QString& text) {
    if (text == QLatin1String("large")) return AppFontScale::large;
    if (text == QLatin1String("extraLarge")) return AppFontScale::extraLarge;
    return AppFontScale::normal;
}

// The base class is initialised before preferences_, so the pointer is read here before it is
// moved from.
FontScaleNotifier::FontScaleNotifier(std::shared_ptr<SharedPreferences> preferences)
    : StateNotifier(storedScale(preferences.get())), preferences_(std::move(preferences)) {}

void FontScaleNotifier::setScale(AppFontScale scale) {
    setState(scale);
    // With no preferences the choice still works, but lasts only as long as this object.
    if (!preferences_ || !preferences_->setString(storageKey, AppFontScaleInfo::storedNameOf(scale))) {
        qDebug().noquote() << "[FontScaleNotifier] text size not stored";
    }
}

}  // namespace korvala
