#pragma once

#include "domain/repositories/i_settings_repository.h"
#include "platform/timestamp.h"

#include <functional>

namespace korvala {

class DbGateway;
class SecureTokenStorage;

// The first row (by id) of the legacy `settings` table. The gateway, the clock and the secure
// storage (when given) must outlive the repository.
//
// The row's `sms_api_key` column is never written from the record. When a secure storage is
// given, a key that an older version left there in clear is moved into it under
// "sms_api_key" and the column is emptied on the next read; `afterSecretMoved` then runs, so
// the composition root can clear the key from the file's copies too.
class SqliteSettingsRepository final : public ISettingsRepository {
public:
    static constexpr const char* smsApiKeySecret = "sms_api_key";

    explicit SqliteSettingsRepository(DbGateway& db, const Clock& clock = SystemClock::instance(),
                                      SecureTokenStorage* secrets = nullptr,
                                      std::function<void()> afterSecretMoved = {},
                                      std::function<void()> beforeSecretMoves = {})
        : db_(db), clock_(clock), secrets_(secrets), afterSecretMoved_(std::move(afterSecretMoved)),
          beforeSecretMoves_(std::move(beforeSecretMoves)) {}

    // The stored record; a table without rows gives the record's defaults (nothing written).
    Settings getSettings() override;
    // Inserts when the table is empty, else updates the first row with every column and
    // "updated_at" = now (UTC ISO-8601); both in one transaction.
    void updateSettings(const Settings& settings) override;

private:
    void moveClearSmsKey(std::int64_t rowId, const QString& key);

    DbGateway& db_;
    const Clock& clock_;
    SecureTokenStorage* const secrets_;
    const std::function<void()> afterSecretMoved_;
    const std::function<void()> beforeSecretMoves_;
};

}  // namespace korvala
