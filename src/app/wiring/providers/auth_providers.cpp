#include "providers/auth_providers.h"

#include <QDebug>

#include "core_next/domain/auth/actor_context.h"
#include "infrastructure/network/api_client.h"
#include "infrastructure/security/secret_key_source.h"
#include "infrastructure/security/secure_token_storage.h"
#include "infrastructure/services/auth_service.h"
#include "infrastructure/services/telemetry_service.h"
#include "platform/shared_preferences.h"
#include "platform/state/provider_container.h"
#include "presentation/controllers/session_cleanup_coordinator.h"
#include "providers/core_next_providers.h"
#include "providers/network_providers.h"
#include "providers/shared_preferences_providers.h"

namespace korvala {

namespace {

// Asks for the signed-in user at each call, so building it opens no session store.
class SessionActorSource final : public ActorContextSource {
public:
    explicit SessionActorSource(ProviderContainer& container) : container_(container) {}
    std::optional<ActorContext> currentActor() const override {
        const std::shared_ptr<const AuthUser> user = container_.read(currentUserProvider);
        if (!user) return std::nullopt;
        return ActorContext{user->id, appRoleFromName(userRoleName(user->role)).value_or(AppRole::staff), user->name};
    }

private:
    ProviderContainer& container_;
};

void logQuietCheckFailure(const std::exception& error) {
    qDebug().noquote() << "[AuthService] online check skipped:" << ApiException::textOf(error);
}

}  // namespace

namespace provider_detail {
std::shared_ptr<ActorContextSource> createSessionActorSource(Ref& ref) {
    return std::make_shared<SessionActorSource>(ref.container());
}
}  // namespace provider_detail

namespace auth_providers_detail {

std::shared_ptr<SecretKeySource> createSecretKeySource(Ref&) {
    return std::make_shared<KeyFileSecretKeySource>(KeyFileSecretKeySource::defaultFilePath());
}

std::shared_ptr<SecureTokenStorage> createSecureTokenStorage(Ref& ref) {
    struct Holder {
        std::shared_ptr<SharedPreferences> preferences;
        std::shared_ptr<SecretKeySource> keys;
        SecureTokenStorage storage;
    };
    auto preferences = ref.watch(sharedPreferencesProvider);
    auto keys = ref.watch(secretKeySourceProvider);
    auto holder = std::make_shared<Holder>(Holder{preferences, keys, SecureTokenStorage(*preferences, *keys)});
    return std::shared_ptr<SecureTokenStorage>(holder, &holder->storage);
}

std::shared_ptr<IUserRepository> createAuthUserRepository(Ref& ref) { return ref.watch(coreNextUserRepositoryProvider); }

std::shared_ptr<AuthService> createAuthService(Ref& ref) {
    struct Holder {
        std::shared_ptr<ApiClient> api;
        std::shared_ptr<SharedPreferences> preferences;
        std::shared_ptr<SecureTokenStorage> secrets;
        std::unique_ptr<AuthService> service;
    };
    auto holder = std::make_shared<Holder>();
    holder->api = ref.watch(apiClientProvider);
    holder->preferences = ref.watch(sharedPreferencesProvider);
    holder->secrets = ref.watch(secureTokenStorageProvider);
    ProviderContainer& container = ref.container();
    // A task may keep the service past the container (a check still waiting on the cloud):
    // from then on it finds no user store instead of a container that is gone.
    auto isLive = std::make_shared<bool>(true);
    holder->service = std::make_unique<AuthService>(
        *holder->api, *holder->preferences, *holder->secrets,
        [&container, isLive] { return *isLive ? container.read(authUserRepositoryProvider) : nullptr; },
        TelemetryService::instance());
    // The shared client must not call into a service that is gone.
    ref.onDispose([api = holder->api, isLive] {
        *isLive = false;
        api->setOnTokenRefresh({});
        api->setOnSessionExpired({});
    });
    return std::shared_ptr<AuthService>(holder, holder->service.get());
}

std::shared_ptr<AppAuthNotifier> createAuthNotifier(Ref& ref) {
    return std::make_shared<AppAuthNotifier>(ref.watch(authServiceProvider));
}

std::shared_ptr<const AuthUser> createCurrentUser(Ref& ref) {
    const std::shared_ptr<const AppState<AuthUser>> state = ref.watch(authNotifierProvider.state);
    if (!state) return nullptr;
    std::optional<AuthUser> user = state->value();
    return user ? std::make_shared<const AuthUser>(std::move(*user)) : nullptr;
}

std::shared_ptr<const bool> createIsAuthenticated(Ref& ref) {
    return std::make_shared<const bool>(ref.watch(currentUserProvider) != nullptr);
}

std::shared_ptr<const AuthState> createAuthState(Ref& ref) {
    ref.watch(currentUserProvider);
    const std::shared_ptr<ApiClient> api = ref.watch(apiClientProvider);
    std::optional<QString> token = api->jwtToken();
    if (token && token->isEmpty()) token.reset();
    return std::make_shared<const AuthState>(AuthState{token});
}

std::shared_ptr<SessionCleanupCoordinator> createSessionCleanupCoordinator(Ref& ref) {
    // The coordinator listens to this notifier, which must outlive it.
    struct Holder {
        std::shared_ptr<AppAuthNotifier> notifier;
        std::unique_ptr<SessionCleanupCoordinator> coordinator;
    };
    auto holder = std::make_shared<Holder>();
    holder->notifier = ref.watch(authNotifierProvider.notifier);
    holder->coordinator = std::make_unique<SessionCleanupCoordinator>(ref.container(), *holder->notifier);
    return std::shared_ptr<SessionCleanupCoordinator>(holder, holder->coordinator.get());
}

}  // namespace auth_providers_detail

namespace {

// Holds the service, never the container: the check may end after the container.
QCoro::Task<> checkStoredSessionOnline(std::shared_ptr<AuthService> auth) {
    try {
        co_await auth->checkCurrentUserSessionOnline();
    } catch (const std::exception& error) {
        logQuietCheckFailure(error);
    }
}

}  // namespace

QCoro::Task<> bootstrapAuthSession(ProviderContainer& container) {
    const std::shared_ptr<AuthService> auth = container.read(authServiceProvider);
    auth->initialize();
    container.read(sessionCleanupCoordinatorProvider);
    container.read(authNotifierProvider.notifier);
    return checkStoredSessionOnline(auth);
}

}  // namespace korvala
