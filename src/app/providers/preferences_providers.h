#pragma once

#include <memory>

#include "platform/state/provider.h"

namespace korvala {

class SharedPreferences;

namespace preferences_providers_detail {
std::shared_ptr<SharedPreferences> createSharedPreferences(Ref& ref);
}  // namespace preferences_providers_detail

// The one device-local "shared_preferences.json" of the process; start-up may override it.
// Every reader shares this instance so that no two copies in memory drift apart.
inline const Provider<SharedPreferences> sharedPreferencesProvider{
    QStringLiteral("sharedPreferencesProvider"), preferences_providers_detail::createSharedPreferences};

}  // namespace korvala
