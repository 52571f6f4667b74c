/*
 * Creates the shared preferences on the default file path, for the provider that hands them out.
 */
#include "providers/preferences_providers.h"

#include "platform/shared_preferences.h"

namespace korvala::preferences_providers_detail {

std::shared_ptr<SharedPreferences> createSharedPreferences(Ref&) {
    return std::make_shared<SharedPreferences>(SharedPreferences::defaultFilePath());
}

}  // namespace korvala::preferences_providers_detail
