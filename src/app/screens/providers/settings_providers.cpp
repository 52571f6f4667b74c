#include "providers/settings_providers.h"

#include <QDebug>

#include "domain/repositories/i_settings_repository.h"
#include "infrastructure/database/db_gateway.h"
#include "infrastructure/network/api_client.h"
#include "infrastructure/sync_v4/company_profile_sync.h"
#include "platform/state/provider_container.h"
#include "providers/database_providers.h"
#include "providers/network_providers.h"
#include "providers/settings_repository_providers.h"
#include "providers/shared_preferences_providers.h"

namespace korvala::settings_providers_detail {

namespace {

bool hasBearerToken(const ApiClient& client) {
    const std::optional<QString>& token = client.jwtToken();
    return token && !token->isEmpty();
}

// Both run on the legacy row through the gateway the provider was built with.
QCoro::Task<bool> pushCompany(std::shared_ptr<ApiClient> client, std::shared_ptr<SharedPreferences> preferences,
                              std::shared_ptr<DbGateway> gateway) {
    if (!client || !gateway || !hasBearerToken(*client)) co_return false;
    CompanyProfileSync sync(client, preferences, [gateway]() -> DbExecutor& { return *gateway; });
    co_return co_await sync.pushCompanyProfile();
}

QCoro::Task<bool> syncCompany(std::shared_ptr<ApiClient> client, std::shared_ptr<SharedPreferences> preferences,
                              std::shared_ptr<DbGateway> gateway) {
    if (!client || !gateway || !hasBearerToken(*client)) co_return false;
    CompanyProfileSync sync(client, preferences, [gateway]() -> DbExecutor& { return *gateway; });
    co_return co_await sync.syncCompanyProfile();
}

}  // namespace

std::shared_ptr<SettingsNotifier> createSettingsNotifier(Ref& ref) {
    const std::shared_ptr<ApiClient> client = ref.read(apiClientProvider);
    const std::shared_ptr<SharedPreferences> preferences = ref.watch(sharedPreferencesProvider);
    const std::shared_ptr<DbGateway> gateway = ref.watch(dbGatewayProvider);
    SettingsNotifier::Options options;
    options.settings = ref.watch(settingsRepositoryProvider);
    options.profiles = ref.watch(businessProfileRepositoryProvider);
    options.preferences = preferences;
    options.pushCompany = [client, preferences, gateway] { return pushCompany(client, preferences, gateway); };
    options.syncCompany = [client, preferences, gateway] { return syncCompany(client, preferences, gateway); };
    ProviderContainer& container = ref.container();
    options.afterSave = [&container] { container.invalidate(settingsProvider); };
    auto notifier = std::make_shared<SettingsNotifier>(std::move(options));
    notifier->loadSettings();
    return notifier;
}

std::shared_ptr<const Settings> readSettings(Ref& ref) {
    return std::make_shared<const Settings>(ref.watch(settingsRepositoryProvider)->getSettings());
}

}  // namespace korvala::settings_providers_detail

namespace korvala {

void settingsWrittenElsewhere(ProviderContainer& container) {
    if (container.exists(settingsNotifierProvider.notifier)) container.read(settingsNotifierProvider.notifier)->readBack();
    container.invalidate(settingsProvider);
}

}  // namespace korvala
