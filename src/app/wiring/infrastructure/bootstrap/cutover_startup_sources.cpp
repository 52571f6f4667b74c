/*
 * Builds the callables and values the cut-over preparation works with: a bootstrap fetch, a drain
 * of the legacy outbox, a stored-token test and the shop's settings. The two factories do no
 * network work themselves; they return closures that start a coroutine when called. Token lookups
 * from the preferences go through one helper, so the fetch, the drain and the test agree on which
 * sign-in is meant. Settings take a separate path, from the legacy connection through a map where
 * secrets are blanked.
 */
#include "infrastructure/bootstrap/cutover_startup_sources.h"

#include <QDebug>

#include "core_next/infrastructure/sync/core_next_sync_executor.h"
#include "core_next/infrastructure/sync/sync_v4_http_client.h"
#include "domain/events/event_publisher.h"
#include "infrastructure/bootstrap/error_boundary.h"
#include "infrastructure/database/db_gateway_impl.h"
#include "infrastructure/network/api_client.h"
#include "infrastructure/repositories/sqlite_settings_repository.h"
#include "infrastructure/security/secret_key_source.h"
#include "infrastructure/security/secure_token_storage.h"
#include "infrastructure/services/auth_service.h"
#include "infrastructure/sync_v4/sync_v4_service.h"
#include "platform/errors.h"
#include "platform/shared_preferences.h"
#include "platform/sqlite.h"

namespace korvala::cutover_startup_sources {

namespace {

constexpr std::chrono::seconds kBootstrapTimeLimit{120};

std::optional<QString> storedAccessToken(SharedPreferences& preferences) {
    KeyFileSecretKeySource keys(KeyFileSecretKeySource::defaultFilePath());
    SecureTokenStorage secrets(preferences, keys);
    return secrets.readSecretSync(AuthService::accessTokenKey);
}

// The parameters are taken by value because a coroutine keeps its own copies in its frame;
// references could dangle once the call is suspended.
QCoro::Task<core_next::SyncBootstrapResponseDto> fetchOnce(std::shared_ptr<ApiClient> apiClient,
                                                           std::shared_ptr<SharedPreferences> preferences,
                                                           QString deviceId) {
    core_next::SyncV4HttpClient::TokenProvider token = [apiClient, preferences]() -> QCoro::Task<std::optional<QString>> {
        // The client's own token wins when it is non-empty; the stored one serves the time before
        // the client has been given any.
        if (apiClient->jwtToken() && !apiClient->jwtToken()->isEmpty()) co_return apiClient->jwtToken();
        co_return storedAccessToken(*preferences);
    };
    core_next::SyncV4HttpClient::UnauthorizedHandler refresh = [apiClient]() -> QCoro::Task<bool> {
        const ApiClient::TokenRefresh callback = apiClient->onTokenRefresh();
        // Without a refresh callback the answer is false, meaning that no new token was obtained.
        if (!callback) co_return false;
        co_return co_await callback();
    };
    core_next::SyncV4HttpClient client(CoreNextSyncExecutor::syncBaseUrl(apiClient->baseUrl()), deviceId,
                                       std::move(refresh), std::move(token), kBootstrapTimeLimit);
    // The error is held back so that close() runs on success and failure alike before the caller
    // sees the outcome.
    std::exception_ptr failure;
    core_next::SyncBootstrapResponseDto reply;
    try {
        reply = co_await client.bootstrap();
    } catch (...) {
        failure = std::current_exception();
    }
    client.close();
    if (failure) std::rethrow_exception(failure);
    co_return reply;
}

QCoro::Task<> drainOnce(QString apiBaseUrl, AccessTokenSource accessToken, std::shared_ptr<SharedPreferences> preferences,
                        DatabaseManager* database) {
    auto client = std::make_shared<ApiClient>(apiBaseUrl);
    // An empty accessToken function gives no token instead of a bad_function_call.
    client->setJwtToken(accessToken ? accessToken() : std::nullopt);
    SyncV4Service::Options options;
    options.client = client;
    options.preferences = std::move(preferences);
    options.database = database;
    SyncV4Service service(std::move(options));
    const SyncV4Result result = co_await service.pushOutbox();
    qDebug().noquote() << "[CloudCutover] Legacy outbox pushed:" << result.synced << "acknowledged," << result.failed
                       << "refused";
}

}  // namespace

LegacyOutboxDrain makeLegacyOutboxDrain(QString apiBaseUrl, AccessTokenSource accessToken,
                                        std::shared_ptr<SharedPreferences> preferences, DatabaseManager& database) {
    // The database is held as a plain pointer, so the manager must outlive the closure and any
    // drain still running. The other values are copied into each drain, which lets the closure be
    // called more than once.
    return [apiBaseUrl = std::move(apiBaseUrl), accessToken = std::move(accessToken), preferences = std::move(preferences),
            database = &database] { return drainOnce(apiBaseUrl, accessToken, preferences, database); };
}

LegacyOutboxDrain makeLegacyOutboxDrain(const ApiClient& apiClient, std::shared_ptr<SharedPreferences> preferences,
                                        DatabaseManager& database) {
    // The lambda takes its copy of the pointer before the next line moves preferences away.
    // Swapping the two steps would leave it with a null pointer.
    AccessTokenSource token = [preferences]() -> std::optional<QString> { return storedAccessToken(*preferences); };
    return makeLegacyOutboxDrain(apiClient.baseUrl(), std::move(token), std::move(preferences), database);
}

bool hasStoredAccessToken(SharedPreferences& preferences) {
    const std::optional<QString> token = storedAccessToken(preferences);
    return token && !token->trimmed().isEmpty();
}

BootstrapFetcher makeBootstrapFetcher(std::shared_ptr<ApiClient> apiClient, std::shared_ptr<SharedPreferences> preferences,
                                      QString deviceId) {
    // This lambda is not a coroutine itself: fetchOnce copies the captures into its own frame, so
    // a fetch under way does not depend on the closure staying alive.
    return [apiClient = std::move(apiClient), preferences = std::move(preferences), deviceId = std::move(deviceId)] {
        return fetchOnce(apiClient, preferences, deviceId);
    };
}

bool isSecretKeyName(const QString& key) {
    // Case is folded and the words match anywhere in the name, so "Admin_PIN" counts as secret,
    // and so does "shipping", which contains "pin". A new settings key containing one of these
    // words will be blanked in the copy.
    const QString folded = key.toLower();
    for (const char* word : {"password", "passwd", "pin", "token", "secret", "api_key", "apikey", "private_key", "sec_"}) {
        if (folded.contains(QLatin1String(word))) return true;
    }
    return false;
}

Settings readShopSettings(SqliteConnection& legacy) {
    // A file that never had the table carries the record's defaults, as the legacy engine reads it.
    if (!legacy.tableExists(QStringLiteral("settings"))) return Settings{};
    EventPublisher events;
    DbGatewayImpl gateway(legacy, events);
    Json map;
    try {
        // No secure storage: reading for the copy moves nothing in the legacy file.
        map = SqliteSettingsRepository(gateway).getSettings().toMap();
    } catch (const std::exception&) {
        throw StateError(QStringLiteral("cloud_cutover_settings_unreadable: ") + ErrorBoundary::errorText(std::current_exception()));
    }
    // Secret fields keep their key but get a JSON null, before the record is rebuilt, so their
    // values never enter the returned Settings.
    for (auto& item : map.items()) {
        if (isSecretKeyName(fromStd(item.key()))) item.value() = nullptr;
    }
    return Settings::fromMap(map);
}

}  // namespace korvala::cutover_startup_sources
