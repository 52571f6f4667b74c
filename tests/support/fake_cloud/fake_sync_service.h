#pragma once

#include <QSet>
#include <algorithm>
#include <QStringList>
#include <QString>
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <vector>

#include "platform/json.h"
#include "support/fake_http_server.h"

namespace korvala::testing {

// The cloud's sync service: one revisioned change log per company. A push is deduplicated
// by `mutation_id` (a repeat is acknowledged with its first revision and stored once); a
// known id carrying another entity, operation or payload is rejected "mutation_id_reused".
class FakeSyncService {
public:
    struct Change {
        std::int64_t revision = 0;
        QString mutationId;
        QString deviceId;
        QString entityType;
        QString entityId;
        QString operation;
        Json payload = Json::object();
        QString createdAt;
    };

    // Pushes of this entity meet a newer server revision.
    void conflictOn(const QString& entityId, std::int64_t serverRevision) { conflicts_[entityId] = serverRevision; }
    // Pushes of this entity are refused with `error`.
    void rejectOn(const QString& entityId, const QString& error) { rejections_[entityId] = error; }
    // The next `count` pushes are stored, then their connections close unanswered. Qt's HTTP
    // stack sends a request again when a connection closes before any answer, so a client
    // sees the failure only once its resends are dropped too.
    void dropNextPushesUnanswered(int count = 1) { pushesToDrop_ = count; }
    // From now on every push is stored and its answer dropped with a chance of `percent` in
    // 100, drawn from a sequence that `seed` starts: the same seed drops the same pushes.
    void dropPushAnswersAtRate(int percent, std::uint32_t seed) {
        dropRatePercent_ = std::clamp(percent, 0, 100);
        dropDraws_.seed(seed);
    }
    // Every sync request is answered with this status (426 asks for a newer protocol).
    void forceStatus(std::optional<int> status) { forcedStatus_ = status; }
    // Pushes holding this entity are refused whole with this status and error code.
    void refuseBatchesWith(const QString& entityId, int status, const QString& error) {
        batchRefusals_[entityId] = {status, error};
    }
    // This mutation is neither stored nor named in the next push answer that holds it.
    void leaveOutOfNextAnswer(const QString& mutationId) { leftOutOnce_.insert(mutationId); }
    // Mutations of this entity are neither stored nor named in the push answer.
    void leaveOutOfAnswers(const QString& entityId) { leftOut_.insert(entityId); }
    // A repeat of a stored mutation id is refused "mutation_id_reused" even with the same
    // payload, as a cloud that keeps no answer for repeats would.
    void refuseRepeats(bool isOn) { refusesRepeats_ = isOn; }
    // Every sync answer is this body, not JSON, with status 200.
    void answerNonJson(std::optional<QByteArray> body) { nonJsonBody_ = std::move(body); }
    // Pulled changes name their origin under "installation_id" (with a stale "device_id").
    void sendInstallationIds(bool isOn) { sendsInstallationIds_ = isOn; }
    // The next pull answers from revision 0 again, as a server that lost its place would.
    void replayNextPull() { replaysNextPull_ = true; }
    // Every sync answer waits this long.
    void delayAnswers(std::chrono::milliseconds delay) { delay_ = delay; }

    // A change made by another device, appended with the next revision.
    std::int64_t append(const QString& company, Change change);
    const std::vector<Change>& changes(const QString& company) { return logs_[company]; }
    QStringList companies() const;
    // A change read back from a keeper's file, with its own revision (after the ones before).
    void restore(const QString& company, Change change);
    std::int64_t latestRevision(const QString& company) const;

    std::optional<ScriptedResponse> answer(const QString& company, const HttpRequestRecord& request);

private:
    ScriptedResponse push(const QString& company, const Json& body);
    ScriptedResponse pull(const QString& company, const HttpRequestRecord& request);
    ScriptedResponse bootstrap(const QString& company) const;
    ScriptedResponse reset(const QString& company, const Json& body, const QString& scope);
    ScriptedResponse finish(ScriptedResponse response) const;

    std::map<QString, std::vector<Change>> logs_;
    std::map<QString, std::map<QString, std::int64_t>> storedMutations_;
    std::map<QString, std::int64_t> conflicts_;
    std::map<QString, QString> rejections_;
    std::optional<int> forcedStatus_;
    std::chrono::milliseconds delay_{0};
    int pushesToDrop_ = 0;
    int dropRatePercent_ = 0;
    std::mt19937 dropDraws_;
    std::map<QString, std::pair<int, QString>> batchRefusals_;
    QSet<QString> leftOut_;
    QSet<QString> leftOutOnce_;
    std::optional<QByteArray> nonJsonBody_;
    bool sendsInstallationIds_ = false;
    bool replaysNextPull_ = false;
    bool refusesRepeats_ = false;
};

Json changeToJson(const FakeSyncService::Change& change, bool asInstallationId = false);

}  // namespace korvala::testing
