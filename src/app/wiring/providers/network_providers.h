#pragma once

#include <memory>

#include "platform/state/provider.h"
#include "providers/shared_preferences_providers.h"

namespace korvala {

class ApiClient;
class IAccountCloud;
class ICustomerPortalCloud;
class ICloudAnalyticsRepository;
class WhatsappNotificationOutbox;

namespace network_providers_detail {
std::shared_ptr<ApiClient> createApiClient(Ref& ref);
std::shared_ptr<IAccountCloud> createAccountCloud(Ref& ref);
std::shared_ptr<ICustomerPortalCloud> createCustomerPortalCloud(Ref& ref);
std::shared_ptr<ICloudAnalyticsRepository> createCloudAnalyticsRepository(Ref& ref);
std::shared_ptr<WhatsappNotificationOutbox> createWhatsappNotificationOutbox(Ref& ref);
void disposeWhatsappNotificationOutbox(WhatsappNotificationOutbox& outbox);
}  // namespace network_providers_detail

// The one cloud client of the process; sign-in installs its token and callbacks.
inline const Provider<ApiClient> apiClientProvider{QStringLiteral("apiClientProvider"),
                                                   network_providers_detail::createApiClient};

// The account screens' cloud operations, over the one client.
inline const Provider<IAccountCloud> accountCloudProvider{QStringLiteral("accountCloudProvider"),
                                                          network_providers_detail::createAccountCloud};

// The customer portal's statement links, over the one client.
inline const Provider<ICustomerPortalCloud> customerPortalCloudProvider{
    QStringLiteral("customerPortalCloudProvider"), network_providers_detail::createCustomerPortalCloud};

// The cloud's CSV reports, over the one client, saved into the private export folder.
inline const Provider<ICloudAnalyticsRepository> cloudAnalyticsRepositoryProvider{
    QStringLiteral("cloudAnalyticsRepositoryProvider"), network_providers_detail::createCloudAnalyticsRepository};

// One outbox on the shared client: flushed once at creation and every 15 s until disposed.
inline const Provider<WhatsappNotificationOutbox> whatsappNotificationOutboxProvider{
    QStringLiteral("whatsappNotificationOutboxProvider"), network_providers_detail::createWhatsappNotificationOutbox,
    network_providers_detail::disposeWhatsappNotificationOutbox};

}  // namespace korvala
