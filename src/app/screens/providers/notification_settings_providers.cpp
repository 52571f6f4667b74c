#include "providers/notification_settings_providers.h"

#include "infrastructure/network/api_client.h"
#include "platform/state/provider_container.h"
#include "providers/network_providers.h"
#include "providers/settings_providers.h"

namespace korvala {

namespace {

QCoro::Task<QByteArray> fetchStatus(std::shared_ptr<ApiClient> client) {
    const ApiResponse answer = co_await client->get(QStringLiteral("/whatsapp/evolution/status"));
    co_return answer.body.toUtf8();
}

QCoro::Task<bool> storeSettings(std::shared_ptr<SettingsNotifier> notifier, Settings settings) {
    co_return co_await notifier->updateSettings(std::move(settings));
}

}  // namespace

std::function<QCoro::Task<QByteArray>()> whatsAppStatusFetcher(std::shared_ptr<ApiClient> client) {
    return [client = std::move(client)] { return fetchStatus(client); };
}

SmsSettingsController::Services smsSettingsServices(ProviderContainer& container) {
    SmsSettingsController::Services services;
    services.fetchStatus = [&container] { return fetchStatus(container.read(apiClientProvider)); };
    services.updateSettings = [&container](Settings settings) {
        return storeSettings(container.read(settingsNotifierProvider.notifier), std::move(settings));
    };
    return services;
}

}  // namespace korvala
