/*
 * Stores SMS log rows and answers when a phone number last got a debt reminder. Writes share a
 * guard that waits for the write lock and logs failures, so a caller learns nothing of a failed
 * write. Reads also catch errors and then return an empty result. Reminder lookups compare numbers
 * by their last ten digits, in SQL for one phone and in C++ for all phones.
 */
#include "infrastructure/repositories/sms_log_repository.h"

#include <QDebug>

#include "infrastructure/database/database_manager.h"
#include "platform/sqlite.h"

namespace korvala {

namespace {

SqliteValue textOrNull(const std::optional<QString>& text) {
    if (!text) return std::monostate{};
    return *text;
}

// The wait is inside the try, so a failure to get the lock is logged like a failed statement, and
// the write is then skipped.
template <typename Write>
void guardedWrite(const char* operation, Write&& write) {
    try {
        DatabaseManager::waitForWriteLock(QStringLiteral("SmsLogRepository.") + QLatin1String(operation));
        write();
    } catch (const std::exception& error) {
        qWarning().noquote() << QStringLiteral("⚠️ SmsLogRepository.%1 error: %2")
                                    .arg(QLatin1String(operation), QString::fromUtf8(error.what()));
    }
}

// The row as the entry reads it, column by column.
Json rowJson(const SqliteRow& row) {
    Json object = Json::object();
    for (int i = 0; i < row.size(); ++i) {
        const std::string name = row.name(i).toStdString();
        // Integers and reals keep their own JSON type; values that are neither numbers nor text
        // become null.
        std::visit(
            [&](const auto& value) {
                using V = std::decay_t<decltype(value)>;
                if constexpr (std::is_same_v<V, std::int64_t> || std::is_same_v<V, double>) {
                    object[name] = value;
                } else if constexpr (std::is_same_v<V, QString>) {
                    object[name] = value.toStdString();
                } else {
                    object[name] = nullptr;
                }
            },
            row.at(i));
    }
    return object;
}

}  // namespace

// OR REPLACE lets an entry be logged again under its id, which rewrites the whole row. The values
// are bound by position and must follow the column list.
void SmsLogRepository::insertLog(const SmsLogEntry& entry) {
    guardedWrite("insertLog", [&] {
        manager_.getDatabase().executeCached(
            QStringLiteral("INSERT OR REPLACE INTO sms_logs (id, phone, event_type, message, status, created_at, "
                           "sent_at, error_message, retry_count) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {entry.id, entry.phone, entry.eventType, entry.message, wireValue(entry.status),
             entry.createdAt.toLocalIso(), entry.sentAt ? SqliteValue(entry.sentAt->toLocalIso()) : SqliteValue(),
             textOrNull(entry.errorMessage), std::int64_t{entry.retryCount}});
    });
}

// COALESCE cannot set a column back to NULL: a row that has an error message keeps it when a later
// update passes none.
void SmsLogRepository::updateStatus(const QString& id, SmsLogStatus status, const std::optional<QString>& errorMessage,
                                    const std::optional<Timestamp>& sentAt) {
    guardedWrite("updateStatus", [&] {
        // One statement whatever is given: a missing value keeps the column as it is.
        manager_.getDatabase().executeCached(
            QStringLiteral("UPDATE sms_logs SET status = ?, sent_at = COALESCE(?, sent_at), "
                           "error_message = COALESCE(?, error_message) WHERE id = ?"),
            {wireValue(status), sentAt ? SqliteValue(sentAt->toLocalIso()) : SqliteValue(), textOrNull(errorMessage),
             id});
    });
}

// Touches each row marked 'sending', whoever set it, so it must run while no message is being
// sent.
void SmsLogRepository::resetStuckJobs() {
    guardedWrite("resetStuckJobs", [&] {
        manager_.getDatabase().executeCached(
            QStringLiteral("UPDATE sms_logs SET status = 'interrupted' WHERE status = 'sending'"));
    });
}

// "+90 555 000 00 00" has twelve digits and becomes "5550000000"; the same number written with a
// leading 0 gives the same key. Ten digits or fewer stay whole.
QString SmsLogRepository::reminderDigits(const QString& phone) {
    QString digits;
    for (const QChar character : phone) {
        if (character >= u'0' && character <= u'9') digits += character;
    }
    return digits.size() > 10 ? digits.right(10) : digits;
}

// The query strips separators and takes the last ten characters on its own, so its result has to
// agree with reminderDigits; a change to one needs the same change in the other.
std::optional<Timestamp> SmsLogRepository::getLastReminderDate(const QString& phone) {
    const QString digits = reminderDigits(phone);
    // An empty key would equal stored rows whose phone is blank, so a number without digits ends
    // here.
    if (digits.isEmpty()) return std::nullopt;
    try {
        // The stored number's last ten digits must equal the asked ones: a short number no
        // longer matches every longer number that merely contains it.
        const std::vector<SqliteRow> rows = manager_.getDatabase().query(
            QStringLiteral(
                "SELECT sent_at, created_at FROM sms_logs "
                "WHERE event_type IN ('balance_reminder', 'bulk_debt_reminder') AND status IN ('sent', 'queued') "
                "AND substr(replace(replace(replace(replace(replace(replace(phone, ' ', ''), '-', ''), '(', ''), "
                "')', ''), '+', ''), '.', ''), -10) = ? "
                "ORDER BY COALESCE(sent_at, created_at) DESC LIMIT 1"),
            {digits});
        if (rows.empty()) return std::nullopt;
        const QString sentAt = rows.front().textOr(QStringLiteral("sent_at"));
        // A queued message may have no sending time yet; its creation time then stands in,
        // matching the COALESCE in the sort.
        return Timestamp::parse(sentAt.isEmpty() ? rows.front().textOr(QStringLiteral("created_at")) : sentAt);
    } catch (const std::exception& error) {
        qDebug().noquote() << QStringLiteral("⚠️ SmsLogRepository.getLastReminderDate error: ") +
                                  QString::fromUtf8(error.what());
        return std::nullopt;
    }
}

// Answers for all phones with one query. The keys are reminderDigits forms, so a lookup in the map
// must pass its number through the same function.
std::map<QString, Timestamp> SmsLogRepository::getLastReminderDates() {
    std::map<QString, Timestamp> latest;
    try {
        for (const SqliteRow& row : manager_.getDatabase().query(
                 QStringLiteral("SELECT phone, sent_at, created_at FROM sms_logs "
                                "WHERE event_type IN ('balance_reminder', 'bulk_debt_reminder') "
                                "AND status IN ('sent', 'queued')"))) {
            const QString digits = reminderDigits(row.textOr(QStringLiteral("phone")));
            const QString sentAt = row.textOr(QStringLiteral("sent_at"));
            const std::optional<Timestamp> at =
                Timestamp::parse(sentAt.isEmpty() ? row.textOr(QStringLiteral("created_at")) : sentAt);
            // Rows without digits or without a readable time are skipped, and the others still
            // count.
            if (digits.isEmpty() || !at) continue;
            auto [place, isNew] = latest.try_emplace(digits, *at);
            // The rows come in no set order, so the later time is kept: 10:00, 12:00, 11:00 for
            // one number ends at 12:00.
            if (!isNew && place->second < *at) place->second = *at;
        }
    } catch (const std::exception& error) {
        qDebug().noquote() << QStringLiteral("⚠️ SmsLogRepository.getLastReminderDates error: ") +
                                  QString::fromUtf8(error.what());
        // A failure halfway gives an empty map rather than one that lacks some numbers without
        // saying so.
        latest.clear();
    }
    return latest;
}

// Takes reminders of any status, unlike the date lookups, and stops at the newest 200 by creation
// time.
std::vector<SmsLogEntry> SmsLogRepository::getReminderLogs() {
    std::vector<SmsLogEntry> entries;
    try {
        for (const SqliteRow& row : manager_.getDatabase().query(
                 QStringLiteral("SELECT id, phone, event_type, message, status, created_at, sent_at, error_message, "
                                "retry_count FROM sms_logs WHERE event_type IN ('balance_reminder', 'bulk_debt_reminder') "
                                "ORDER BY created_at DESC LIMIT 200"))) {
            entries.push_back(SmsLogEntry::fromMap(rowJson(row)));
        }
    } catch (const std::exception& error) {
        qDebug().noquote() << QStringLiteral("⚠️ SmsLogRepository.getReminderLogs error: ") + QString::fromUtf8(error.what());
        // An exception from a single entry also ends here, so the result is the full list or
        // nothing.
        entries.clear();
    }
    return entries;
}

}  // namespace korvala
