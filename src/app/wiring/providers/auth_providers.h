#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <memory>
#include <optional>

#include "config/app_state.h"
#include "domain/models/auth_user.h"
#include "platform/state/provider.h"
#include "platform/state/state_notifier_provider.h"
#include "presentation/controllers/app_auth_notifier.h"
#include "providers/core_next_active_database_notifier.h"

namespace korvala {

class AuthService;
class IUserRepository;
class SecretKeySource;
class SecureTokenStorage;
class SessionCleanupCoordinator;

// The cloud access token when the provider was built; none when not signed in to the cloud.
struct AuthState {
    std::optional<QString> accessToken;
};

namespace auth_providers_detail {
std::shared_ptr<SecretKeySource> createSecretKeySource(Ref& ref);
std::shared_ptr<SecureTokenStorage> createSecureTokenStorage(Ref& ref);
std::shared_ptr<IUserRepository> createAuthUserRepository(Ref& ref);
std::shared_ptr<AuthService> createAuthService(Ref& ref);
std::shared_ptr<AppAuthNotifier> createAuthNotifier(Ref& ref);
std::shared_ptr<const AuthUser> createCurrentUser(Ref& ref);
std::shared_ptr<const bool> createIsAuthenticated(Ref& ref);
std::shared_ptr<const AuthState> createAuthState(Ref& ref);
std::shared_ptr<SessionCleanupCoordinator> createSessionCleanupCoordinator(Ref& ref);
}  // namespace auth_providers_detail

// The key of the secure token storage: the key file in the application-support folder.
inline const Provider<SecretKeySource> secretKeySourceProvider{QStringLiteral("secretKeySourceProvider"),
                                                               auth_providers_detail::createSecretKeySource};
// The one secret store (tokens, the remembered password) inside the shared preferences.
inline const Provider<SecureTokenStorage> secureTokenStorageProvider{QStringLiteral("secureTokenStorageProvider"),
                                                                     auth_providers_detail::createSecureTokenStorage};
// The local users of the sign-in fall-back: the core store when the routing set one. The
// start-up overrides it with the store it routed to; none while no database is open.
inline const Provider<IUserRepository> authUserRepositoryProvider{QStringLiteral("authUserRepositoryProvider"),
                                                                  auth_providers_detail::createAuthUserRepository};
// The one AuthService; it reads the user store at each use, so a re-routed store serves at once.
inline const Provider<AuthService> authServiceProvider{QStringLiteral("authServiceProvider"),
                                                       auth_providers_detail::createAuthService};
inline const StateNotifierProvider<AppAuthNotifier> authNotifierProvider{QStringLiteral("authNotifierProvider"),
                                                                         auth_providers_detail::createAuthNotifier};
// The signed-in user; null while nobody is.
inline const Provider<const AuthUser> currentUserProvider{QStringLiteral("currentUserProvider"),
                                                          auth_providers_detail::createCurrentUser};
inline const Provider<const bool> isAuthenticatedProvider{QStringLiteral("isAuthenticatedProvider"),
                                                          auth_providers_detail::createIsAuthenticated};
// While true, a signed-in user may stay on the registration and onboarding pages.
inline const StateNotifierProvider<BoolStateNotifier> pendingAuthPostFlowGateProvider{
    QStringLiteral("pendingAuthPostFlowGateProvider"), [](Ref&) { return std::make_shared<BoolStateNotifier>(false); }};
inline const Provider<const AuthState> authProvider{QStringLiteral("authProvider"),
                                                    auth_providers_detail::createAuthState};
// Built by the start-up so that it sees every change of session from the first one.
inline const Provider<SessionCleanupCoordinator> sessionCleanupCoordinatorProvider{
    QStringLiteral("sessionCleanupCoordinatorProvider"), auth_providers_detail::createSessionCleanupCoordinator};

// The start-up's step: hooks the client and starts the clean-up coordinator at once, then
// returns the online check of a stored sign-in, which bothers nobody when the cloud cannot be
// reached. The check keeps only the service, so it may outlive the container.
QCoro::Task<> bootstrapAuthSession(ProviderContainer& container);

}  // namespace korvala
