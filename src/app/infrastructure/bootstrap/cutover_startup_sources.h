#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "infrastructure/bootstrap/windows_cutover_startup.h"
#include "platform/json.h"

namespace korvala {

class ApiClient;
class DatabaseManager;
class SharedPreferences;
class SqliteConnection;

// What the cut-over preparation reads of the rest of the start, built from its parts.
namespace cutover_startup_sources {

// A non-empty access token is stored.
bool hasStoredAccessToken(SharedPreferences& preferences);
// One bootstrap call over the core sync client (120 s), closed after the call.
BootstrapFetcher makeBootstrapFetcher(std::shared_ptr<ApiClient> apiClient, std::shared_ptr<SharedPreferences> preferences,
                                      QString deviceId);
using AccessTokenSource = std::function<std::optional<QString>()>;
// The legacy sync's push rounds over a client of its own that carries `accessToken`'s token
// (read when the drain starts) and has no refresh.
LegacyOutboxDrain makeLegacyOutboxDrain(QString apiBaseUrl, AccessTokenSource accessToken,
                                        std::shared_ptr<SharedPreferences> preferences, DatabaseManager& database);
// The same with the stored sign-in: the sign-in service hands the shared client its token
// only later in the start.
LegacyOutboxDrain makeLegacyOutboxDrain(const ApiClient& apiClient, std::shared_ptr<SharedPreferences> preferences,
                                        DatabaseManager& database);
// The shop's settings row as an object, without the columns that hold secrets.
Json readShopSettings(SqliteConnection& legacy);
// Key names that hold a secret (passwords, PINs, tokens, keys).
bool isSecretKeyName(const QString& key);

}  // namespace cutover_startup_sources

}  // namespace korvala
