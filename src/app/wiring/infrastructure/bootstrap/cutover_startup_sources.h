#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "domain/models/settings.h"
#include "infrastructure/bootstrap/windows_cutover_startup.h"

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
// The shop's settings as the legacy engine reads them, without the fields that hold secrets.
// A row that reader refuses throws a "cloud_cutover_settings_unreadable: ..." state error.
Settings readShopSettings(SqliteConnection& legacy);
// Key names that hold a secret (passwords, PINs, tokens, keys).
bool isSecretKeyName(const QString& key);

}  // namespace cutover_startup_sources

}  // namespace korvala
