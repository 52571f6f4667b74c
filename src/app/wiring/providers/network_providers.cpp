/*
 * Creates the cloud client and the services that talk through it. The services watch the one
 * client provider, so they share its sign-in state and are remade if it is replaced.
 */
#include "providers/network_providers.h"

#include "infrastructure/network/api_account_cloud.h"
#include "infrastructure/network/api_client.h"
#include "infrastructure/network/api_customer_portal_cloud.h"
#include "infrastructure/network/cloud_analytics_repository.h"
#include "infrastructure/network/whatsapp_notification_outbox.h"
#include "platform/shared_preferences.h"
#include "platform/state/provider_container.h"

namespace korvala::network_providers_detail {

// Watches nothing, so no other provider's change can replace the client and lose the token
// installed on it.
std::shared_ptr<ApiClient> createApiClient(Ref&) { return std::make_shared<ApiClient>(); }

std::shared_ptr<IAccountCloud> createAccountCloud(Ref& ref) {
    return std::make_shared<ApiAccountCloud>(ref.watch(apiClientProvider));
}

std::shared_ptr<ICustomerPortalCloud> createCustomerPortalCloud(Ref& ref) {
    return std::make_shared<ApiCustomerPortalCloud>(ref.watch(apiClientProvider));
}

std::shared_ptr<ICloudAnalyticsRepository> createCloudAnalyticsRepository(Ref& ref) {
    return std::make_shared<CloudAnalyticsRepository>(ref.watch(apiClientProvider));
}

std::shared_ptr<WhatsappNotificationOutbox> createWhatsappNotificationOutbox(Ref& ref) {
    auto outbox = std::make_shared<WhatsappNotificationOutbox>(ref.watch(apiClientProvider),
                                                               ref.watch(sharedPreferencesProvider));
    // The first flush does not wait for the periodic one to come round.
    outbox->startFlush();
    outbox->startPeriodicFlush();
    return outbox;
}

// Counterpart of startPeriodicFlush above, run when the provider lets go of the outbox.
void disposeWhatsappNotificationOutbox(WhatsappNotificationOutbox& outbox) { outbox.stopPeriodicFlush(); }

}  // namespace korvala::network_providers_detail
