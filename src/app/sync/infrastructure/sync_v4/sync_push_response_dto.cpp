/*
 * Reads the server's answer to a push into three lists: acknowledged, conflicting and rejected
 * mutations. SyncPushResponseDto::fromJson checks the outer object, and listOf then builds each
 * list through the record type's own fromJson. A conflict can also turn itself into a database
 * row.
 */
#include "infrastructure/sync_v4/sync_push_response_dto.h"

#include "infrastructure/sync_v4/sync_value_rules.h"

namespace korvala {

namespace {

// Entries that are not objects are skipped; a member that is present but no list fails.
template <class Record>
std::vector<Record> listOf(const Json& answer, const char* key) {
    std::vector<Record> records;
    const Json* list = SyncValueRules::member(answer, key);
    // A missing list is normal and counts as empty, so an answer of {} gives three empty lists.
    if (list == nullptr) return records;
    if (!list->is_array()) throw SyncFormatError(QStringLiteral("Sync push %1 must be a list.").arg(QLatin1String(key)));
    for (const Json& entry : *list) {
        if (entry.is_object()) records.push_back(Record::fromJson(entry));
    }
    return records;
}

}  // namespace

SyncPushAckResult SyncPushAckResult::fromJson(const Json& object) {
    return {SyncValueRules::syncText(object, "mutation_id"), SyncValueRules::cursorOf(object, "revision", 0)};
}

SyncPushConflict SyncPushConflict::fromJson(const Json& object) {
    return {SyncValueRules::syncText(object, "mutation_id"), SyncValueRules::syncText(object, "entity_type"),
            SyncValueRules::syncText(object, "entity_id"), SyncValueRules::cursorOf(object, "server_revision", 0)};
}

// The clock is a parameter so that detected_at can be fixed by the caller. The keys must match the
// table's column names.
DbValues SyncPushConflict::toDbRow(const Clock& clock) const {
    return {{QStringLiteral("mutation_id"), mutationId},
            {QStringLiteral("entity_type"), entityType},
            {QStringLiteral("entity_id"), entityId},
            {QStringLiteral("server_revision"), serverRevision},
            {QStringLiteral("detected_at"), clock.now().toUtcIso()}};
}

SyncPushRejected SyncPushRejected::fromJson(const Json& object) {
    SyncPushRejected rejected;
    // The id stays unset when the member is absent, which keeps "no id sent" apart from an empty
    // one. An entry of {} becomes no id with the error "rejected".
    if (SyncValueRules::member(object, "mutation_id")) rejected.mutationId = SyncValueRules::syncText(object, "mutation_id");
    rejected.error = SyncValueRules::syncText(object, "error", QStringLiteral("rejected"));
    return rejected;
}

SyncPushResponseDto SyncPushResponseDto::fromJson(const Json& answer) {
    if (!answer.is_object()) throw SyncFormatError(QStringLiteral("Sync push response must be an object."));
    // Braced initialisers run from left to right, so a malformed "results" throws before
    // "conflicts" is looked at, and no list is returned unless all three can be read.
    return {listOf<SyncPushAckResult>(answer, "results"), listOf<SyncPushConflict>(answer, "conflicts"),
            listOf<SyncPushRejected>(answer, "rejected")};
}

}  // namespace korvala
