/*
 * Converts SMS log rows between JSON and SmsLogEntry, with one table pairing each status with its
 * wire text for both directions. Reading runs through textOf and retryCountOf, which absorb
 * missing or odd values, so one bad column does not cost the rest of the row. Writing emits all
 * nine columns, with null standing for an absent sent_at or error_message.
 */
#include "domain/models/sms_log_entry.h"

#include <cmath>

namespace korvala {

namespace {

struct StatusRow {
    SmsLogStatus status;
    const char* wire;
};

constexpr StatusRow kStatuses[] = {
    {SmsLogStatus::pending, "pending"},         {SmsLogStatus::queued, "queued"},
    {SmsLogStatus::sending, "sending"},         {SmsLogStatus::sent, "sent"},
    {SmsLogStatus::failed, "failed"},           {SmsLogStatus::cancelled, "cancelled"},
    {SmsLogStatus::interrupted, "interrupted"}, {SmsLogStatus::unknown, "unknown"},
};

std::optional<QString> textOf(const Json& row, const char* key) {
    const auto found = row.find(key);
    // Null counts as missing, so the nulls toMap writes for empty optionals come back as empty
    // optionals.
    if (found == row.end() || found->is_null()) return std::nullopt;
    if (found->is_string()) return fromStd(found->get<std::string>());
    // Any other type is kept as its JSON text: an id stored as the number 42 becomes "42".
    return fromStd(found->dump());
}

int retryCountOf(const Json& row) {
    const auto found = row.find("retry_count");
    if (found == row.end()) return 0;
    if (found->is_number()) {
        const double value = std::trunc(found->get<double>());
        // The check must precede the cast, since converting a double that does not fit an int is
        // undefined. 2.9 gives 2, while 2e9 gives 0.
        if (!std::isfinite(value) || std::abs(value) > 1e9) return 0;
        return static_cast<int>(value);
    }
    if (found->is_string()) {
        bool isNumber = false;
        // Text must be a whole integer once trimmed: " 3 " gives 3, but "2.9" gives 0.
        const int value = fromStd(found->get<std::string>()).trimmed().toInt(&isNumber);
        return isNumber ? value : 0;
    }
    return 0;
}

}  // namespace

QString wireValue(SmsLogStatus status) {
    for (const StatusRow& row : kStatuses) {
        if (row.status == status) return QString::fromLatin1(row.wire);
    }
    return QStringLiteral("pending");
}

SmsLogStatus smsLogStatusFromValue(const QString& text) {
    for (const StatusRow& row : kStatuses) {
        if (text == QLatin1String(row.wire)) return row.status;
    }
    return SmsLogStatus::pending;
}

Json SmsLogEntry::toMap() const {
    return Json{{"id", toStd(id)},
                {"phone", toStd(phone)},
                {"event_type", toStd(eventType)},
                {"message", toStd(message)},
                {"status", toStd(wireValue(status))},
                {"created_at", toStd(createdAt.toLocalIso())},
                {"sent_at", sentAt ? Json(toStd(sentAt->toLocalIso())) : Json(nullptr)},
                {"error_message", errorMessage ? Json(toStd(*errorMessage)) : Json(nullptr)},
                {"retry_count", retryCount}};
}

SmsLogEntry SmsLogEntry::fromMap(const Json& row, const Clock& clock) {
    SmsLogEntry entry;
    if (!row.is_object()) {
        entry.eventType = QStringLiteral("unknown");
        entry.createdAt = clock.now();
        return entry;
    }
    entry.id = textOf(row, "id").value_or(QString());
    entry.phone = textOf(row, "phone").value_or(QString());
    entry.eventType = textOf(row, "event_type").value_or(QStringLiteral("unknown"));
    entry.message = textOf(row, "message").value_or(QString());
    entry.status = smsLogStatusFromValue(textOf(row, "status").value_or(QStringLiteral("pending")));
    const std::optional<QString> created = textOf(row, "created_at");
    // A missing created_at and an unparseable one both take the clock's time, so reading such a
    // row twice can give unequal entries.
    entry.createdAt = (created ? Timestamp::parse(*created) : std::nullopt).value_or(clock.now());
    if (const std::optional<QString> sent = textOf(row, "sent_at")) entry.sentAt = Timestamp::parse(*sent);
    entry.errorMessage = textOf(row, "error_message");
    entry.retryCount = retryCountOf(row);
    return entry;
}

QString SmsLogEntry::toString() const {
    // Indexed by the enumerator's position, so the order must match SmsLogStatus: sent is 3 and
    // picks "sent". A new status needs an entry here and in kStatuses.
    static const char* const kNames[] = {"pending", "queued",    "sending",     "sent",
                                         "failed",  "cancelled", "interrupted", "unknown"};
    return QStringLiteral("SmsLogEntry(%1, %2, SmsLogStatus.%3)")
        .arg(id, eventType, QString::fromLatin1(kNames[static_cast<int>(status)]));
}

}  // namespace korvala
