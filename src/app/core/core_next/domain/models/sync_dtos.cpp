/*
 * Parses the sync server's pull, bootstrap and push answers into plain records. Pull and bootstrap
 * share readChanges() and are strict about revisions and cursors, while push answers read their
 * revisions leniently. In both, list entries that are not objects are dropped, but a list key
 * holding another kind of value throws. Descriptive fields fall back to defaults, so a sparse
 * entry is still kept.
 */
#include "core_next/domain/models/sync_dtos.h"

#include <cmath>

#include "domain/utils/pulled_value_rules.h"
#include "platform/errors.h"

namespace korvala::core_next {

namespace {

// Treats a non-object, a missing key and an explicit null alike, so callers need a single null
// check. The pointer refers into the given object and is valid only while that object lives
// unchanged.
const Json* memberOf(const Json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) return nullptr;
    return &*found;
}

QString textOr(const Json& object, const char* key, const QString& fallback = {}) {
    return syncTextOf(object, key).value_or(fallback);
}

// Entries that are not objects are skipped; a key holding no list cannot be read.
template <class Read>
void forEachObject(const Json& object, const char* key, Read read) {
    const Json* list = memberOf(object, key);
    if (!list) return;
    if (!list->is_array()) throw AppError(QStringLiteral("sync_answer_list_expected: ") + QString::fromLatin1(key));
    for (const Json& entry : *list) {
        if (entry.is_object()) read(entry);
    }
}

// The payload may come as an object or as a string holding JSON text, and both "{\"a\":1}" and the
// object itself give the same result. Anything else, including a list or broken JSON, becomes an
// empty object, so later code can rely on getting an object.
Json payloadOf(const Json* value) {
    if (!value) return Json::object();
    if (value->is_object()) return *value;
    if (value->is_string()) {
        const auto decoded = tryParseJson(QByteArray::fromStdString(value->get<std::string>()));
        if (decoded && decoded->is_object()) return *decoded;
    }
    return Json::object();
}

// Revisions and cursors decide what is applied and where the next page starts, so they are
// read strictly: a value no whole number of 0 or more refuses the whole answer.
std::int64_t revisionOf(const Json& object, const char* key, std::int64_t missing) {
    const Json* value = memberOf(object, key);
    // The missing value applies only to an absent or null key. A present value that cannot be read
    // throws instead of falling back, since a guessed cursor could skip or repeat changes.
    if (!value) return missing;
    const std::optional<std::int64_t> read = PulledValueRules::revisionOf(*value);
    if (!read) throw SyncAnswerFormatError(QStringLiteral("sync_revision_not_whole: ") + QString::fromLatin1(key));
    return *read;
}

// Works for any record with `changes` and `nextCursor`. An exception from one entry leaves the
// function before the answer is returned, so the caller never sees half a page.
template <class Answer>
Answer readChanges(const Json& object, std::int64_t missingCursor) {
    Answer answer;
    forEachObject(object, "changes", [&](const Json& entry) { answer.changes.push_back(SyncPullChange::fromJson(entry)); });
    answer.nextCursor = revisionOf(object, "next_cursor", missingCursor);
    return answer;
}

}  // namespace

std::int64_t lenientSyncInt(const Json* value) {
    if (!value || value->is_null()) return 0;
    if (value->is_number_integer()) return value->get<std::int64_t>();
    if (value->is_number()) {
        const double number = value->get<double>();
        // The finite check must come first, as casting infinity or NaN to an integer is undefined.
        return std::isfinite(number) ? static_cast<std::int64_t>(std::trunc(number)) : 0;
    }
    if (value->is_string()) {
        const QString text = QString::fromStdString(value->get<std::string>()).trimmed();
        bool isInteger = false;
        // Integers are tried before decimals because a double cannot hold every 64-bit value
        // exactly. "12.9" fails here and becomes 12 through the decimal path; "abc" ends as 0.
        const qlonglong whole = text.toLongLong(&isInteger);
        if (isInteger) return whole;
        bool isNumber = false;
        const double number = text.toDouble(&isNumber);
        if (isNumber && std::isfinite(number)) return static_cast<std::int64_t>(std::trunc(number));
    }
    return 0;
}

std::optional<QString> syncTextOf(const Json& object, const char* key) {
    const Json* value = memberOf(object, key);
    if (!value) return std::nullopt;
    // dump() gives a number or boolean its JSON spelling, so an id sent as 42 becomes "42".
    return value->is_string() ? fromStd(value->get<std::string>()) : fromStd(value->dump());
}

SyncPullChange SyncPullChange::fromJson(const Json& object) {
    SyncPullChange change;
    change.revision = revisionOf(object, "revision", 0);
    change.mutationId = textOr(object, "mutation_id");
    // `installation_id` wins whenever it is present and not null, even if empty; `device_id` is
    // the fallback, and the key toJson() writes.
    change.deviceId = memberOf(object, "installation_id") ? textOr(object, "installation_id") : textOr(object, "device_id");
    change.entityType = textOr(object, "entity_type");
    change.entityId = textOr(object, "entity_id");
    change.operation = textOr(object, "operation", QStringLiteral("UPSERT"));
    change.payload = payloadOf(memberOf(object, "payload"));
    change.createdAt = textOr(object, "created_at");
    return change;
}

// Keys must match those fromJson() reads, or a parked change would come back with defaults in
// place of its values.
Json SyncPullChange::toJson() const {
    return Json{{"revision", revision},          {"mutation_id", toStd(mutationId)}, {"device_id", toStd(deviceId)},
                {"entity_type", toStd(entityType)}, {"entity_id", toStd(entityId)},   {"operation", toStd(operation)},
                {"payload", payload},             {"created_at", toStd(createdAt)}};
}

// The caller can pass its current cursor as `missingCursor`, so an answer without one does not
// send it back to 0.
SyncPullResponseDto SyncPullResponseDto::fromJson(const Json& object, std::int64_t missingCursor) {
    return readChanges<SyncPullResponseDto>(object, missingCursor);
}

SyncBootstrapResponseDto SyncBootstrapResponseDto::fromJson(const Json& object) {
    return readChanges<SyncBootstrapResponseDto>(object, 0);
}

SyncPushResponseDto SyncPushResponseDto::fromJson(const Json& object) {
    SyncPushResponseDto answer;
    forEachObject(object, "results", [&](const Json& entry) {
        answer.results.push_back({textOr(entry, "mutation_id"), lenientSyncInt(memberOf(entry, "revision"))});
    });
    forEachObject(object, "conflicts", [&](const Json& entry) {
        answer.conflicts.push_back({textOr(entry, "mutation_id"), lenientSyncInt(memberOf(entry, "server_revision"))});
    });
    forEachObject(object, "rejected", [&](const Json& entry) {
        // The id stays optional here, unlike in the two lists above, where a missing one becomes
        // an empty string.
        answer.rejected.push_back({syncTextOf(entry, "mutation_id"), textOr(entry, "error", QStringLiteral("rejected"))});
    });
    return answer;
}

}  // namespace korvala::core_next
