#include "providers/cloud_token.h"

#include "infrastructure/network/api_client.h"
#include "platform/state/provider_container.h"
#include "providers/network_providers.h"

namespace korvala {

bool hasCloudBearerToken(ProviderContainer& container) {
    const std::optional<QString>& token = container.read(apiClientProvider)->jwtToken();
    return token && !token->isEmpty();
}

}  // namespace korvala
