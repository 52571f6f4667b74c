#pragma once

#include <memory>

#include "platform/state/provider.h"

namespace korvala {

class SharedPreferences;

namespace shared_preferences_provider_detail {
std::shared_ptr<SharedPreferences> createSharedPreferences(Ref& ref);
}  // namespace shared_preferences_provider_detail

// The device-local "shared_preferences.json" in the application-support folder; the start-up
// overrides it with the store it loaded.
inline const Provider<SharedPreferences> sharedPreferencesProvider{
    QStringLiteral("sharedPreferencesProvider"), shared_preferences_provider_detail::createSharedPreferences};

}  // namespace korvala
