#pragma once

#include <memory>

#include "presentation/controllers/sms_settings_controller.h"

namespace korvala {

class ApiClient;
class ProviderContainer;

// The link status request of the notification settings over one cloud client.
std::function<QCoro::Task<QByteArray>()> whatsAppStatusFetcher(std::shared_ptr<ApiClient> client);
// The page's collaborators: the status over the shared client, the save through the settings
// notifier. The container outlives the page.
SmsSettingsController::Services smsSettingsServices(ProviderContainer& container);

}  // namespace korvala
