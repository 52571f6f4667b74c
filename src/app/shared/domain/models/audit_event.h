#pragma once

#include <QString>
#include <optional>

#include "platform/json.h"
#include "platform/timestamp.h"

namespace korvala {

// One entry of the hash-chained audit trail (`audit_events`).
struct AuditEvent {
    QString id;
    QString eventType;
    QString entityType;
    std::optional<QString> entityId;
    std::optional<QString> userId;
    std::optional<QString> userName;
    std::optional<QString> oldValue;
    std::optional<QString> newValue;
    Timestamp timestamp;
    std::optional<QString> deviceId;
    std::optional<QString> notes;
    std::optional<QString> previousHash;
    std::optional<QString> recordHash;

    // The stored form of `timestamp`: UTC ISO-8601 with exactly three fraction digits, so
    // stored stamps sort as text in time order.
    QString timestampText() const;

    // The object whose SHA-256 is the record hash, keys in this order: id, event_type,
    // entity_type, entity_id, user_id, user_name, old_value, new_value, timestamp, device_id,
    // notes, previous_hash (none as null).
    static Json hashInput(const QString& id, const QString& eventType, const QString& entityType,
                          const std::optional<QString>& entityId, const std::optional<QString>& userId,
                          const std::optional<QString>& userName, const std::optional<QString>& oldValue,
                          const std::optional<QString>& newValue, const QString& timestampText,
                          const std::optional<QString>& deviceId, const std::optional<QString>& notes,
                          const std::optional<QString>& previousHash);
    // Lower-case hex SHA-256 of the UTF-8 JSON of hashInput.
    static QString hashOf(const Json& hashInput);
    QString computeRecordHash() const;

    bool operator==(const AuditEvent&) const = default;
};

}  // namespace korvala
