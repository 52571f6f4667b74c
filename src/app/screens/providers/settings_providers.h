#pragma once

#include <memory>

#include "domain/models/settings.h"
#include "platform/state/state_notifier_provider.h"
#include "presentation/controllers/settings_notifier.h"

namespace korvala {

namespace settings_providers_detail {
std::shared_ptr<SettingsNotifier> createSettingsNotifier(Ref& ref);
std::shared_ptr<const Settings> readSettings(Ref& ref);
}  // namespace settings_providers_detail

// The shop's settings as an async value; built loaded (or failed), re-read when invalidated
// or when its repository changes. Save through `notifier`'s updateSettings.
inline const StateNotifierProvider<SettingsNotifier> settingsNotifierProvider{
    QStringLiteral("settingsNotifierProvider"), settings_providers_detail::createSettingsNotifier};

// The stored record read once, for a print action and the like. A failed read throws from
// read() and leaves nothing built, so the next read tries again. Each save invalidates it.
inline const Provider<const Settings> settingsProvider{QStringLiteral("settingsProvider"),
                                                       settings_providers_detail::readSettings};

// After settings were written past the notifier (sign-up, onboarding): the notifier, when built,
// reads them again, and the one-off reader forgets its copy.
void settingsWrittenElsewhere(ProviderContainer& container);

}  // namespace korvala
