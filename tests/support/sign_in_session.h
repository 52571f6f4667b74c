/*
 * Builds a chain of real objects for sign-in tests, from a key file up to the clean-up
 * coordinator, each link taking the ones before it. The container, preferences and gateway belong
 * to the test and are passed in by reference, so keep them alive as long as the session.
 */
#pragma once

#include <QString>
#include <chrono>
#include <functional>
#include <memory>

#include "infrastructure/database/db_gateway.h"
#include "infrastructure/network/api_client.h"
#include "infrastructure/repositories/sqlite_user_repository.h"
#include "infrastructure/security/secret_key_source.h"
#include "infrastructure/security/secure_token_storage.h"
#include "infrastructure/services/auth_service.h"
#include "infrastructure/services/telemetry_service.h"
#include "platform/shared_preferences.h"
#include "platform/state/provider_container.h"
#include "presentation/controllers/app_auth_notifier.h"
#include "presentation/controllers/session_cleanup_coordinator.h"

namespace korvala::testing {

// The real sign-in notifier and clean-up coordinator over a shop's users; the cloud is never
// asked (a closed port). `folder` holds the key and telemetry files.
struct SignInSession {
    // Members are built in the order they are declared, not as listed here, so the declarations
    // below must keep each object after those it dereferences. The lambda given to AuthService
    // holds `this` and reads `users` when called: keep a session at one address and don't move it.
    SignInSession(ProviderContainer& container, SharedPreferences& preferences, DbGateway& gateway,
                  const QString& folder)
        : keys(std::make_unique<KeyFileSecretKeySource>(folder + QStringLiteral("/secure_storage.key"))),
          secrets(std::make_unique<SecureTokenStorage>(preferences, *keys)),
          telemetry(std::make_unique<TelemetryService>(folder + QStringLiteral("/auth_telemetry.jsonl"))),
          users(std::make_shared<SqliteUserRepository>(gateway)),
          api(std::make_unique<ApiClient>(QStringLiteral("http://127.0.0.1:9/api/v1"), std::chrono::milliseconds(500))),
          auth(std::make_shared<AuthService>(*api, preferences, *secrets, [this] { return users; }, *telemetry,
                                             SystemClock::instance(), 1000)),
          notifier(std::make_shared<AppAuthNotifier>(auth)),
          coordinator(std::make_unique<SessionCleanupCoordinator>(container, *notifier)) {}

    // Fills in only id, name and company; the rest of AuthUser keeps its defaults. userOf("7",
    // "c1") gives the name "Kasa 7".
    static AuthUser userOf(const QString& id, const QString& company) {
        AuthUser user;
        user.id = id;
        user.name = QStringLiteral("Kasa ") + id;
        user.companyId = company;
        return user;
    }

    // Destruction runs from the bottom up: the coordinator goes first and the keys last.
    std::unique_ptr<KeyFileSecretKeySource> keys;
    std::unique_ptr<SecureTokenStorage> secrets;
    std::unique_ptr<TelemetryService> telemetry;
    std::shared_ptr<SqliteUserRepository> users;
    std::unique_ptr<ApiClient> api;
    std::shared_ptr<AuthService> auth;
    std::shared_ptr<AppAuthNotifier> notifier;
    std::unique_ptr<SessionCleanupCoordinator> coordinator;
};

}  // namespace korvala::testing
