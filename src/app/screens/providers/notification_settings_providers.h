#pragma once

#include <memory>

#include "presentation/controllers/evolution_qr_flow.h"
#include "presentation/controllers/sms_settings_controller.h"

namespace korvala {

class ApiClient;
class ProviderContainer;

// The link status request of the notification settings over one cloud client.
std::function<QCoro::Task<QByteArray>()> whatsAppStatusFetcher(std::shared_ptr<ApiClient> client);
// The page's collaborators: the status over the shared client, the save through the settings
// notifier. The container outlives the page.
SmsSettingsController::Services smsSettingsServices(ProviderContainer& container);
// The linking dialog's three requests over the shared client, and the settings read again
// after every change of the link.
EvolutionQrServices evolutionQrServices(ProviderContainer& container);
EvolutionQrServices evolutionQrServices(std::shared_ptr<ApiClient> client, std::function<void()> linkChanged);

}  // namespace korvala
