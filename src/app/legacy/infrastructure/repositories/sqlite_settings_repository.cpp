/*
 * Reads and writes one settings row, the one with the lowest id, through the gateway. A read turns
 * the row into a record and, on the way, moves a non-empty SMS key into the secure storage when
 * one was given. A write looks for that same row first and inserts or updates accordingly.
 */
#include "infrastructure/repositories/sqlite_settings_repository.h"

#include <QDebug>

#include "infrastructure/database/db_gateway.h"
#include "infrastructure/repositories/sql_text.h"
#include "infrastructure/security/secure_token_storage.h"

namespace korvala {

namespace {

DbValues rowValues(const Json& map) {
    DbValues values;
    values.reserve(map.size());
    for (const auto& [key, value] : map.items()) values.emplace_back(fromStd(key), sql_text::toSqlValue(value));
    return values;
}

}  // namespace

Settings SqliteSettingsRepository::getSettings() {
    const DbRows rows = db_.rawQuery(QStringLiteral("SELECT * FROM settings ORDER BY id LIMIT 1"));
    if (rows.empty()) {
        // An empty table is answered from memory: the defaults get the clock's time as their
        // creation time, and the next read builds them anew until a record is saved.
        Settings defaults;
        defaults.createdAt = clock_.now();
        return defaults;
    }
    const SqliteRow& row = rows.front();
    if (secrets_ && row.contains(QStringLiteral("sms_api_key"))) {
        const QString key = row.textOr(QStringLiteral("sms_api_key"));
        if (!key.isEmpty()) moveClearSmsKey(row.int64Or(QStringLiteral("id"), 0), key);
    }
    return Settings::fromMap(sql_text::rowToJson(row), clock_);
}

void SqliteSettingsRepository::updateSettings(const Settings& settings) {
    Json map = settings.toMap();
    db_.transaction([&] {
        const DbRows first = db_.rawQuery(QStringLiteral("SELECT id FROM settings ORDER BY id LIMIT 1"));
        if (first.empty()) {
            db_.insert(QStringLiteral("settings"), rowValues(map));
            return;
        }
        // Set after the row is known to exist, so an insert stores the record's own map unchanged
        // while an update stamps the current time over it.
        map["updated_at"] = toStd(clock_.now().toUtcIso());
        db_.update(QStringLiteral("settings"), rowValues(map), QStringLiteral("id = ?"),
                   {first.front().int64Or(QStringLiteral("id"), 0)});
    });
}

void SqliteSettingsRepository::moveClearSmsKey(std::int64_t rowId, const QString& key) {
    try {
        // The order matters: the storage must hold the key before the column is emptied. If the
        // hook, the lookup or the save throws, the UPDATE is never reached and the next read tries
        // again.
        if (beforeSecretMoves_) beforeSecretMoves_();
        // Only an older value: one the secure storage already holds is newer.
        if (!secrets_->readSecretSync(QString::fromLatin1(smsApiKeySecret))) {
            secrets_->saveToken(QString::fromLatin1(smsApiKeySecret), key);
        }
        db_.rawUpdate(QStringLiteral("UPDATE settings SET sms_api_key = NULL WHERE id = ?"), {rowId});
        if (afterSecretMoved_) afterSecretMoved_();
    } catch (const std::exception& error) {
        // The key stays where it was; the settings still load.
        qDebug().noquote() << "[SqliteSettingsRepository] SMS key not moved:" << QString::fromUtf8(error.what());
    }
}

}  // namespace korvala
