/*
 * Declares the two providers through which MyApp reaches the theme mode and the text size.
 */
#pragma once

#include "config/theme/font_scale_notifier.h"
#include "config/theme/theme_mode_notifier.h"
#include "platform/state/state_notifier_provider.h"
#include "providers/shared_preferences_providers.h"

namespace korvala {

// Both notifiers share one preferences object and stay apart by their storage keys. Being inline,
// the provider is a single object across all files that include it.
inline const StateNotifierProvider<ThemeModeNotifier> themeModeProvider{
    QStringLiteral("themeModeProvider"),
    [](Ref& ref) { return std::make_shared<ThemeModeNotifier>(ref.watch(sharedPreferencesProvider)); }};

inline const StateNotifierProvider<FontScaleNotifier> fontScaleProvider{
    QStringLiteral("fontScaleProvider"),
    [](Ref& ref) { return std::make_shared<FontScaleNotifier>(ref.watch(sharedPreferencesProvider)); }};

}  // namespace korvala
