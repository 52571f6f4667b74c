#include "providers/shared_preferences_providers.h"

#include "platform/shared_preferences.h"

namespace korvala::shared_preferences_provider_detail {

std::shared_ptr<SharedPreferences> createSharedPreferences(Ref&) {
    return std::make_shared<SharedPreferences>(SharedPreferences::defaultFilePath());
}

}  // namespace korvala::shared_preferences_provider_detail
