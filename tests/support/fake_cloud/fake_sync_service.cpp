/*
 * Keeps a change log per company and answers push, pull, bootstrap and reset requests from it.
 * Requests come in through answer(), which gives forced replies first and otherwise picks a
 * handler by method and path ending. append() numbers new changes, and pulls page through the log
 * by that number, so revisions must rise along each log. The switches a test sets bend single
 * steps, such as refusing a batch, leaving a mutation out or dropping the connection after the
 * changes are stored.
 */
#include "support/fake_cloud/fake_sync_service.h"

#include <QDateTime>
#include <algorithm>

namespace korvala::testing {

namespace {

// Reads a field as text whatever its type: a missing one is empty, a string comes as it is, and
// other values come as their JSON, so 7 gives "7" and null gives "null".
QString text(const Json& object, const char* key) {
    if (!object.is_object() || !object.contains(key)) return {};
    const Json& value = object[key];
    return value.is_string() ? fromStd(value.get<std::string>()) : fromStd(value.dump());
}

ScriptedResponse jsonAnswer(int status, const Json& body) { return ScriptedResponse::json(status, dumpJsonBytes(body)); }

// The sending device is not compared. A missing payload counts as an empty object, the same
// default push() stores, so a repeat without a payload still matches.
bool sameMutation(const FakeSyncService::Change& stored, const Json& mutation) {
    return stored.entityType == text(mutation, "entity_type") && stored.entityId == text(mutation, "entity_id") &&
           stored.operation == text(mutation, "operation") && stored.payload == mutation.value("payload", Json::object());
}

const FakeSyncService::Change* changeAt(const std::vector<FakeSyncService::Change>& log, std::int64_t revision) {
    // The binary search needs a log sorted by revision. It stops at the first revision not below
    // the wanted one, hence the equality check: in 1, 2, 5 a search for 3 stops at 5 and yields
    // null.
    const auto found = std::lower_bound(log.begin(), log.end(), revision,
                                        [](const FakeSyncService::Change& change, std::int64_t wanted) {
                                            return change.revision < wanted;
                                        });
    return found != log.end() && found->revision == revision ? &*found : nullptr;
}

}  // namespace

Json changeToJson(const FakeSyncService::Change& change, bool asInstallationId) {
    // The true origin moves to "installation_id", so a client that reads "device_id" here gets the
    // wrong device.
    if (asInstallationId) {
        return Json{{"revision", change.revision},        {"mutation_id", toStd(change.mutationId)},
                    {"installation_id", toStd(change.deviceId)}, {"device_id", "stale-device"},
                    {"entity_type", toStd(change.entityType)}, {"entity_id", toStd(change.entityId)},
                    {"operation", toStd(change.operation)},   {"payload", change.payload},
                    {"created_at", toStd(change.createdAt)}};
    }
    return Json{{"revision", change.revision},        {"mutation_id", toStd(change.mutationId)},
                {"device_id", toStd(change.deviceId)}, {"entity_type", toStd(change.entityType)},
                {"entity_id", toStd(change.entityId)}, {"operation", toStd(change.operation)},
                {"payload", change.payload},           {"created_at", toStd(change.createdAt)}};
}

std::int64_t FakeSyncService::append(const QString& company, Change change) {
    // Overwrites any revision the caller set. An empty log starts at 1, and after a restored
    // revision 40 the next is 41.
    change.revision = latestRevision(company) + 1;
    if (change.createdAt.isEmpty()) change.createdAt = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    logs_[company].push_back(change);
    return change.revision;
}

QStringList FakeSyncService::companies() const {
    QStringList names;
    for (const auto& [company, log] : logs_) names.append(company);
    return names;
}

void FakeSyncService::restore(const QString& company, Change change) {
    // Must come before the move below, which may empty the id. Recording it lets a push repeated
    // after a restart be recognized. Changes must be restored in rising order of revision.
    if (!change.mutationId.isEmpty()) storedMutations_[company][change.mutationId] = change.revision;
    logs_[company].push_back(std::move(change));
}

std::int64_t FakeSyncService::latestRevision(const QString& company) const {
    const auto found = logs_.find(company);
    // Zero for an empty log fits the cursors: a pull from 0 reads everything.
    return found == logs_.end() || found->second.empty() ? 0 : found->second.back().revision;
}

std::optional<ScriptedResponse> FakeSyncService::answer(const QString& company, const HttpRequestRecord& request) {
    const QString& path = request.path;
    if (!path.startsWith(QLatin1String("/api/v4/sync/"))) return std::nullopt;
    // The forced replies come before the body is read, so a push that meets one stores nothing.
    if (forcedStatus_) return finish(jsonAnswer(*forcedStatus_, Json{{"error", "forced"}}));
    if (nonJsonBody_) return finish(ScriptedResponse{200, {{"Content-Type", "text/html"}}, *nonJsonBody_});
    const Json body = tryParseJson(request.body).value_or(Json::object());
    // push() calls finish() itself, because a dropped connection goes out without the delay.
    if (request.method == "POST" && path.endsWith(QLatin1String("/push"))) return push(company, body);
    if (request.method == "GET" && path.endsWith(QLatin1String("/pull"))) return finish(pull(company, request));
    if (request.method == "GET" && path.endsWith(QLatin1String("/bootstrap"))) return finish(bootstrap(company));
    if (request.method == "POST" && path.endsWith(QLatin1String("/operational-reset")))
        return finish(reset(company, body, QStringLiteral("operational")));
    if (request.method == "POST" && path.endsWith(QLatin1String("/catalog-reset")))
        return finish(reset(company, body, QStringLiteral("catalog")));
    return std::nullopt;
}

ScriptedResponse FakeSyncService::push(const QString& company, const Json& body) {
    Json results = Json::array();
    Json conflicts = Json::array();
    Json rejected = Json::array();
    const QString deviceId = text(body, "device_id");
    const Json mutations = body.is_object() && body.contains("mutations") ? body["mutations"] : Json::array();
    // Refusals get a pass of their own before anything is stored, so a refused batch leaves the
    // log untouched.
    for (const Json& mutation : mutations) {
        const auto refusal = batchRefusals_.find(text(mutation, "entity_id"));
        if (refusal != batchRefusals_.end()) {
            return finish(jsonAnswer(refusal->second.first, Json{{"error", toStd(refusal->second.second)}}));
        }
    }
    for (const Json& mutation : mutations) {
        const QString mutationId = text(mutation, "mutation_id");
        const QString entityId = text(mutation, "entity_id");
        // remove() is true only if the id was in the set and takes it out, so the mutation is
        // skipped once and stored when it is sent again.
        if (leftOut_.contains(entityId) || leftOutOnce_.remove(mutationId)) continue;
        auto& stored = storedMutations_[company];
        // Known ids are checked before conflicts and rejections, so a stored mutation is still
        // acknowledged if its entity is set to conflict later.
        if (const auto known = stored.find(mutationId); known != stored.end()) {
            const Change* first = changeAt(logs_[company], known->second);
            if (refusesRepeats_ || (first && !sameMutation(*first, mutation))) {
                rejected.push_back(Json{{"mutation_id", toStd(mutationId)}, {"error", "mutation_id_reused"}});
                continue;
            }
            results.push_back(Json{{"mutation_id", toStd(mutationId)}, {"revision", known->second}});
        } else if (const auto conflict = conflicts_.find(entityId); conflict != conflicts_.end()) {
            conflicts.push_back(Json{{"mutation_id", toStd(mutationId)},
                                     {"entity_type", toStd(text(mutation, "entity_type"))},
                                     {"entity_id", toStd(entityId)},
                                     {"server_revision", conflict->second}});
        } else if (const auto refusal = rejections_.find(entityId); refusal != rejections_.end()) {
            rejected.push_back(Json{{"mutation_id", toStd(mutationId)}, {"error", toStd(refusal->second)}});
        } else {
            // The 0 and the empty time are placeholders that append() fills in.
            Change change{0, mutationId, deviceId, text(mutation, "entity_type"), entityId, text(mutation, "operation"),
                          mutation.value("payload", Json::object()), {}};
            const std::int64_t revision = append(company, change);
            // Recorded at once, so the same id twice in one batch already counts as a repeat.
            stored[mutationId] = revision;
            results.push_back(Json{{"mutation_id", toStd(mutationId)}, {"revision", revision}});
        }
    }
    // The engine's own output, not a distribution's: the same seed drops the same pushes anywhere.
    const bool isDrawn = dropRatePercent_ > 0 && int(dropDraws_() % 100) < dropRatePercent_;
    // Decided after the loop, so the changes are stored although no answer goes out. At a rate of
    // 25, remainders 0 to 24 drop the answer. A counted drop is used up even when the draw would
    // have dropped it too.
    if (pushesToDrop_ > 0 || isDrawn) {
        if (pushesToDrop_ > 0) --pushesToDrop_;
        ScriptedResponse dropped;
        dropped.dropConnection = true;
        return dropped;
    }
    return finish(jsonAnswer(200, Json{{"results", results}, {"conflicts", conflicts}, {"rejected", rejected}}));
}

ScriptedResponse FakeSyncService::pull(const QString& company, const HttpRequestRecord& request) {
    // A missing or unreadable cursor becomes 0 and reads from the start.
    std::int64_t cursor = request.query.queryItemValue(QStringLiteral("cursor")).toLongLong();
    if (replaysNextPull_) {
        replaysNextPull_ = false;
        cursor = 0;
    }
    const std::int64_t limit = request.query.queryItemValue(QStringLiteral("limit")).toLongLong();
    Json changes = Json::array();
    std::int64_t next = cursor;
    const auto found = logs_.find(company);
    if (found != logs_.end()) {
        for (const Change& change : found->second) {
            if (change.revision <= cursor) continue;
            // A limit of 0 or none means no limit. With revisions 1 to 5, cursor 2 and limit 2,
            // the answer holds 3 and 4 and next_cursor is 4. With nothing newer the cursor comes
            // back unchanged.
            if (limit > 0 && static_cast<std::int64_t>(changes.size()) >= limit) break;
            changes.push_back(changeToJson(change, sendsInstallationIds_));
            next = change.revision;
        }
    }
    return jsonAnswer(200, Json{{"changes", changes}, {"next_cursor", next}});
}

ScriptedResponse FakeSyncService::bootstrap(const QString& company) const {
    Json changes = Json::array();
    const auto found = logs_.find(company);
    if (found != logs_.end()) {
        for (const Change& change : found->second) changes.push_back(changeToJson(change, sendsInstallationIds_));
    }
    return jsonAnswer(200, Json{{"changes", changes}, {"next_cursor", latestRevision(company)}});
}

ScriptedResponse FakeSyncService::reset(const QString& company, const Json& body, const QString& scope) {
    // A reset deletes nothing: it appends a notice that other devices pull like any change. Its
    // empty mutation id keeps it out of the repeat check.
    Change notice{0, {}, text(body, "device_id"), QStringLiteral("system_reset"), scope, QStringLiteral("UPSERT"),
                  Json{{"scope", toStd(scope)}}, {}};
    const std::int64_t revision = append(company, notice);
    return jsonAnswer(200, Json{{"reset_revision", revision}});
}

ScriptedResponse FakeSyncService::finish(ScriptedResponse response) const {
    response.delay = delay_;
    return response;
}

}  // namespace korvala::testing
