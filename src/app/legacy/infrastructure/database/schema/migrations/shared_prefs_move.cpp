#include "infrastructure/database/schema/migrations/shared_prefs_move.h"

#include <QDebug>
#include <QRegularExpression>

#include "infrastructure/database/schema/migrations/legacy_preferences.h"
#include "platform/crypto.h"
#include "platform/errors.h"
#include "platform/json.h"
#include "platform/sqlite.h"
#include "platform/timestamp.h"
#include "platform/uuid.h"

namespace korvala {

namespace {

const char* const kAuditLogKey = "korvala_audit_logs";
const char* const kSettingKeys[] = {"sound_notification_enabled",        "sms_auto_debt_reminder_enabled",
                                    "sms_auto_debt_reminder_days",       "sms_auto_debt_reminder_min_amount",
                                    "label_printer_enabled",             "label_printer_ip",
                                    "label_printer_port",                "label_printer_copies",
                                    "admin_pin_code"};

// A present key of another kind is an error, not a missing key.
template <typename T, typename Read>
std::optional<T> read(const LegacyPreferences& preferences, const char* key, Read reader) {
    const QString name = QLatin1String(key);
    std::optional<T> value = reader(name);
    if (!value && preferences.contains(name)) throw StateError(QStringLiteral("preference_type:") + name);
    return value;
}

std::optional<bool> readBool(const LegacyPreferences& p, const char* key) {
    return read<bool>(p, key, [&](const QString& k) { return p.getBool(k); });
}
std::optional<std::int64_t> readInt(const LegacyPreferences& p, const char* key) {
    return read<std::int64_t>(p, key, [&](const QString& k) { return p.getInt(k); });
}
std::optional<double> readDouble(const LegacyPreferences& p, const char* key) {
    return read<double>(p, key, [&](const QString& k) { return p.getDouble(k); });
}
std::optional<QString> readString(const LegacyPreferences& p, const char* key) {
    return read<QString>(p, key, [&](const QString& k) { return p.getString(k); });
}

// The old file kept the administrator PIN as typed. It is stored in the salted form the
// sign-in checks; a value already in a hashed form stays as it is.
QString protectedPin(const QString& pin) {
    static const QRegularExpression oldHash(QStringLiteral("^[0-9a-f]{64}$"));
    if (pin.isEmpty() || pin.startsWith(QLatin1String("pbkdf2-sha256$")) || oldHash.match(pin).hasMatch()) return pin;
    constexpr int kIterations = 600000;
    const QByteArray salt = crypto::randomBytes(16);
    const QByteArray key = crypto::pbkdf2Sha256(pin.toUtf8(), salt, kIterations, 32);
    return QStringLiteral("pbkdf2-sha256$%1$%2$%3")
        .arg(kIterations)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(key.toBase64()));
}

void moveSettings(SqliteConnection& db, const LegacyPreferences& p, const SqliteValue& settingsId, const Clock& clock) {
    // Every key is read before anything is written, so a wrong kind leaves all as it was.
    const bool sound = readBool(p, "sound_notification_enabled").value_or(false);
    const bool reminder = readBool(p, "sms_auto_debt_reminder_enabled").value_or(false);
    const std::int64_t reminderDays = readInt(p, "sms_auto_debt_reminder_days").value_or(15);
    const double reminderMinimum = readDouble(p, "sms_auto_debt_reminder_min_amount").value_or(100.0);
    const bool labelEnabled = readBool(p, "label_printer_enabled").value_or(false);
    const QString labelIp = readString(p, "label_printer_ip").value_or(QString());
    const std::optional<QString> portText = readString(p, "label_printer_port");
    const std::int64_t labelCopies = readInt(p, "label_printer_copies").value_or(1);
    const std::optional<QString> pin = readString(p, "admin_pin_code");

    bool isPortNumber = false;
    const std::int64_t parsedPort = portText ? portText->toLongLong(&isPortNumber) : 0;
    db.execute(QStringLiteral("UPDATE settings SET sound_notification_enabled = ?, sms_auto_debt_reminder_enabled = ?, "
                              "sms_auto_debt_reminder_days = ?, sms_auto_debt_reminder_min_amount = ?, "
                              "label_printer_enabled = ?, label_printer_ip = ?, label_printer_port = ?, "
                              "label_printer_copies = ?, admin_pin_code = ?, updated_at = ? WHERE id = ?"),
               {std::int64_t{sound ? 1 : 0}, std::int64_t{reminder ? 1 : 0}, reminderDays, reminderMinimum,
                std::int64_t{labelEnabled ? 1 : 0}, labelIp, isPortNumber ? parsedPort : std::int64_t{9100},
                labelCopies, pin ? SqliteValue{protectedPin(*pin)} : SqliteValue{}, clock.now().toLocalIso(),
                settingsId});
}

// One logged action; false when the entry is no usable JSON object.
bool insertAuditEntry(SqliteConnection& db, const QString& entryText, const Clock& clock, UuidSource& uuids) {
    const std::optional<Json> entry = tryParseJson(entryText.toUtf8());
    if (!entry || !entry->is_object()) return false;
    const auto field = [&](const char* key) -> const Json* {
        const auto found = entry->find(key);
        return found == entry->end() || found->is_null() ? nullptr : &*found;
    };
    const Json* id = field("id");
    const Json* action = field("action");
    const Json* timestamp = field("timestamp");
    const Json* metadata = field("metadata");
    if ((id && !id->is_string()) || (action && !action->is_string()) || (timestamp && !timestamp->is_string()) ||
        (metadata && !metadata->is_object())) {
        return false;
    }
    Json details = Json::object();
    details["before"] = field("beforeState") ? *field("beforeState") : Json("");
    details["after"] = field("afterState") ? *field("afterState") : Json("");
    details["metadata"] = metadata ? *metadata : Json::object();
    db.execute(QStringLiteral("INSERT OR IGNORE INTO audit_logs (id, user_id, user_name, action, details, created_at) "
                              "VALUES (?, 'system', 'Migrated (SharedPrefs)', ?, ?, ?)"),
               {id ? fromStd(id->get<std::string>()) : uuids.next(),
                action ? fromStd(action->get<std::string>()) : QStringLiteral("unknown"), dumpJson(details),
                timestamp ? fromStd(timestamp->get<std::string>()) : clock.now().toLocalIso()});
    return true;
}

void removeAfterCommit(SqliteConnection& db, const std::shared_ptr<LegacyPreferences>& preferences, QStringList keys) {
    db.currentTransaction()->root().onCommit([preferences, keys] {
        for (const QString& key : keys) {
            if (!preferences->remove(key)) qDebug().noquote() << "[DB Migration v22] Could not remove key" << key;
        }
    });
}

void moveAll(SqliteConnection& db, const std::shared_ptr<LegacyPreferences>& shared, const Clock& clock,
             UuidSource& uuids) {
    const LegacyPreferences& preferences = *shared;
    if (const auto settings = db.queryOne(QStringLiteral("SELECT id FROM settings LIMIT 1"))) {
        moveSettings(db, preferences, settings->value(QStringLiteral("id")), clock);
        QStringList keys;
        for (const char* key : kSettingKeys) keys << QLatin1String(key);
        removeAfterCommit(db, shared, keys);
    }
    const std::optional<QStringList> entries = read<QStringList>(
        preferences, kAuditLogKey, [&](const QString& k) { return preferences.getStringList(k); });
    if (entries && !entries->isEmpty()) {
        for (const QString& entry : *entries) insertAuditEntry(db, entry, clock, uuids);
        removeAfterCommit(db, shared, {QLatin1String(kAuditLogKey)});
        qDebug().noquote() << QStringLiteral("[DB Migration v22] %1 action log entries moved from SharedPreferences "
                                             "to audit_logs.")
                                  .arg(entries->size());
    }
    qDebug().noquote() << "[DB Migration v22] SharedPreferences to SQLite migration complete.";
}

}  // namespace

void migrateSharedPrefsToSqlite(SqliteConnection& db, const std::shared_ptr<LegacyPreferences>& preferences,
                                const Clock& clock, UuidSource& uuids) {
    try {
        if (!db.currentTransaction()) throw StateError(QStringLiteral("migration_needs_transaction"));
        moveAll(db, preferences, clock, uuids);
    } catch (const std::exception& error) {
        const auto* appError = dynamic_cast<const AppError*>(&error);
        qDebug().noquote() << "[DB Migration v22] Migration failed (non-fatal): "
                           << (appError ? appError->message() : QString::fromUtf8(error.what()));
    }
}

}  // namespace korvala
