#pragma once

#include <QString>
#include <memory>

#include "infrastructure/bootstrap/windows_cutover_startup.h"
#include "platform/json.h"

namespace korvala {

class ApiClient;
class SharedPreferences;
class SqliteConnection;

// What the cut-over preparation reads of the rest of the start, built from its parts.
namespace cutover_startup_sources {

// A non-empty access token is stored.
bool hasStoredAccessToken(SharedPreferences& preferences);
// One bootstrap call over the core sync client (120 s), closed after the call.
BootstrapFetcher makeBootstrapFetcher(std::shared_ptr<ApiClient> apiClient, std::shared_ptr<SharedPreferences> preferences,
                                      QString deviceId);
// The shop's settings row as an object, without the columns that hold secrets.
Json readShopSettings(SqliteConnection& legacy);
// Key names that hold a secret (passwords, PINs, tokens, keys).
bool isSecretKeyName(const QString& key);

}  // namespace cutover_startup_sources

}  // namespace korvala
