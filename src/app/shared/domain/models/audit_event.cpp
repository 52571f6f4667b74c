/*
 * Computes the hash that seals an audit event. computeRecordHash() feeds the event's fields
 * through hashInput() and hashOf(). The previous hash is part of the input, which ties each entry
 * to the one before it, while recordHash stays out, since a hash cannot cover itself.
 */
#include "domain/models/audit_event.h"

#include "platform/crypto.h"

namespace korvala {

namespace {
// None becomes an explicit null, so it hashes differently from an empty text.
Json orNull(const std::optional<QString>& value) { return value ? Json(toStd(*value)) : Json(nullptr); }
}  // namespace

QString AuditEvent::timestampText() const {
    // Going through whole milliseconds keeps finer digits out of the text, and so out of the hash.
    return Timestamp::fromMilliseconds(timestamp.epochMilliseconds()).toUtcIso();
}

Json AuditEvent::hashInput(const QString& id, const QString& eventType, const QString& entityType,
                           const std::optional<QString>& entityId, const std::optional<QString>& userId,
                           const std::optional<QString>& userName, const std::optional<QString>& oldValue,
                           const std::optional<QString>& newValue, const QString& timestampText,
                           const std::optional<QString>& deviceId, const std::optional<QString>& notes,
                           const std::optional<QString>& previousHash) {
    // Any change to a key name, or to how a value is written, gives existing events another hash
    // than the one stored with them.
    Json input = Json::object();
    input["id"] = toStd(id);
    input["event_type"] = toStd(eventType);
    input["entity_type"] = toStd(entityType);
    input["entity_id"] = orNull(entityId);
    input["user_id"] = orNull(userId);
    input["user_name"] = orNull(userName);
    input["old_value"] = orNull(oldValue);
    input["new_value"] = orNull(newValue);
    input["timestamp"] = toStd(timestampText);
    input["device_id"] = orNull(deviceId);
    input["notes"] = orNull(notes);
    input["previous_hash"] = orNull(previousHash);
    return input;
}

QString AuditEvent::hashOf(const Json& hashInput) { return crypto::sha256Hex(dumpJsonBytes(hashInput)); }

QString AuditEvent::computeRecordHash() const {
    return hashOf(hashInput(id, eventType, entityType, entityId, userId, userName, oldValue, newValue, timestampText(),
                            deviceId, notes, previousHash));
}

}  // namespace korvala
