/*
 * Turns the WhatsApp link requests and the settings notifier into the callbacks used by the
 * settings page and the linking dialog. Each request is a small coroutine, wrapped in a closure by
 * the functions further down. The page's closures read the API client at every call, while the
 * dialog's keep the client they were built with.
 */
#include "providers/notification_settings_providers.h"

#include "infrastructure/network/api_client.h"
#include "platform/state/provider_container.h"
#include "providers/network_providers.h"
#include "providers/settings_providers.h"

namespace korvala {

namespace {

// The client is taken by value so that the coroutine's frame owns it while the request is
// suspended; a reference could dangle by then.
QCoro::Task<QByteArray> fetchStatus(std::shared_ptr<ApiClient> client) {
    const ApiResponse answer = co_await client->get(QStringLiteral("/whatsapp/evolution/status"));
    co_return answer.body.toUtf8();
}

QCoro::Task<EvolutionQrAnswer> fetchQr(std::shared_ptr<ApiClient> client) {
    const ApiResponse answer = co_await client->get(QStringLiteral("/whatsapp/evolution/qr"));
    EvolutionQrAnswer qr;
    // The status code travels with the body, so the dialog can tell answers apart by code;
    // fetchStatus hands over the body alone.
    qr.status = answer.statusCode;
    qr.body = answer.body.toUtf8();
    co_return qr;
}

QCoro::Task<> disconnect(std::shared_ptr<ApiClient> client) {
    co_await client->post(QStringLiteral("/whatsapp/evolution/disconnect"), Json::object());
}

// Holds the notifier until the update has finished, even if its provider is rebuilt in the
// meantime.
QCoro::Task<bool> storeSettings(std::shared_ptr<SettingsNotifier> notifier, Settings settings) {
    co_return co_await notifier->updateSettings(std::move(settings));
}

}  // namespace

std::function<QCoro::Task<QByteArray>()> whatsAppStatusFetcher(std::shared_ptr<ApiClient> client) {
    // This lambda is not a coroutine itself: it copies the client into fetchStatus, so the
    // function object may go away while the request runs.
    return [client = std::move(client)] { return fetchStatus(client); };
}

SmsSettingsController::Services smsSettingsServices(ProviderContainer& container) {
    SmsSettingsController::Services services;
    services.fetchStatus = [&container] { return fetchStatus(container.read(apiClientProvider)); };
    services.updateSettings = [&container](Settings settings) {
        return storeSettings(container.read(settingsNotifierProvider.notifier), std::move(settings));
    };
    services.disconnectWhatsApp = [&container] { return disconnect(container.read(apiClientProvider)); };
    services.linkChanged = [&container] { settingsWrittenElsewhere(container); };
    return services;
}

EvolutionQrServices evolutionQrServices(std::shared_ptr<ApiClient> client, std::function<void()> linkChanged) {
    EvolutionQrServices services;
    services.fetchQr = [client] { return fetchQr(client); };
    services.fetchStatus = [client] { return fetchStatus(client); };
    services.disconnect = [client] { return disconnect(client); };
    services.linkChanged = std::move(linkChanged);
    return services;
}

EvolutionQrServices evolutionQrServices(ProviderContainer& container) {
    return evolutionQrServices(container.read(apiClientProvider), [&container] { settingsWrittenElsewhere(container); });
}

}  // namespace korvala
