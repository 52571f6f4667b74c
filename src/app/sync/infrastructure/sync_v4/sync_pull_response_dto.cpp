/*
 * Turns the server's pull and bootstrap answers into typed changes plus the cursor to continue
 * from. Both readers pass through changeList for the outer shape and SyncPullChangeDto::fromJson
 * for each entry, and differ in how strictly they treat odd entries and in the cursor they fall
 * back to. A format error is thrown before anything is returned, so callers never receive half an
 * answer.
 */
#include "infrastructure/sync_v4/sync_pull_response_dto.h"

#include "infrastructure/sync_v4/sync_value_rules.h"

namespace korvala {

namespace {

// The payload may arrive as an object or as JSON text holding one: the string {"a":1} is parsed
// into that object, while the string [1] parses but is no object and gives {}.
Json payloadOf(const Json& object) {
    const Json* value = SyncValueRules::member(object, "payload");
    if (value == nullptr) return Json::object();
    if (value->is_object()) return *value;
    if (value->is_string()) {
        std::optional<Json> parsed = tryParseJson(QByteArray::fromStdString(value->get<std::string>()));
        if (parsed && parsed->is_object()) return *parsed;
    }
    return Json::object();
}

// A null result means the member is absent, which both callers read as no changes. The caller
// supplies the message so that the error names its own endpoint.
const Json* changeList(const Json& answer, const QString& notAList) {
    if (!answer.is_object()) throw SyncFormatError(QStringLiteral("Sync response must be an object."));
    const Json* list = SyncValueRules::member(answer, "changes");
    if (list != nullptr && !list->is_array()) throw SyncFormatError(notAList);
    return list;
}

}  // namespace

SyncPullChangeDto SyncPullChangeDto::fromJson(const Json& object) {
    // Positional initialisation: the order must follow the struct's declaration, and swapping two
    // text fields would still compile.
    return {SyncValueRules::revisionOf(object, "revision", 0),
            SyncValueRules::syncText(object, "mutation_id"),
            SyncValueRules::syncText(object, "device_id"),
            SyncValueRules::syncText(object, "entity_type"),
            SyncValueRules::syncText(object, "entity_id"),
            SyncValueRules::syncText(object, "operation", QStringLiteral("UPSERT")),
            payloadOf(object),
            SyncValueRules::syncText(object, "created_at")};
}

// Uses the same keys that fromJson reads, with the payload as an object and not as text.
Json SyncPullChangeDto::toMap() const {
    return Json{{"revision", revision},          {"mutation_id", toStd(mutationId)}, {"device_id", toStd(deviceId)},
                {"entity_type", toStd(entityType)}, {"entity_id", toStd(entityId)},   {"operation", toStd(operation)},
                {"payload", payload},            {"created_at", toStd(createdAt)}};
}

SyncPullResponseDto SyncPullResponseDto::fromJson(const Json& answer, std::int64_t requestCursor) {
    SyncPullResponseDto response;
    if (const Json* list = changeList(answer, QStringLiteral("Sync pull changes must be a list."))) {
        for (const Json& entry : *list) {
            if (entry.is_object()) response.changes.push_back(SyncPullChangeDto::fromJson(entry));
        }
    }
    // If 120 was requested and the answer has no next_cursor, the result is 120, so the position
    // neither moves on nor falls back to the start.
    response.nextCursor = SyncValueRules::revisionOf(answer, "next_cursor", requestCursor);
    return response;
}

SyncBootstrapResponseDto SyncBootstrapResponseDto::fromJson(const Json& answer) {
    SyncBootstrapResponseDto response;
    if (const Json* list = changeList(answer, QStringLiteral("Sync bootstrap changes must be a list."))) {
        for (const Json& entry : *list) {
            if (!entry.is_object()) throw SyncFormatError(QStringLiteral("Sync bootstrap change must be an object."));
            response.changes.push_back(SyncPullChangeDto::fromJson(entry));
        }
    }
    // A bootstrap request has no cursor of its own to keep, hence 0.
    response.nextCursor = SyncValueRules::revisionOf(answer, "next_cursor", 0);
    return response;
}

}  // namespace korvala
