#pragma once

#include <QList>
#include <QString>
#include <map>
#include <optional>

#include "platform/json.h"
#include "support/fake_cloud/fake_cloud.h"

namespace korvala::testing {

// Shared printers on a FakeCloud, kept per company (the request's token):
//   PUT  /api/v4/sync/shared-hardware/presence {device_id, hardware} -> {ok}
//   POST /api/v4/sync/shared-hardware/list {device_id} -> {hardware: [...]}, every published
//        entry under the id "<owner device id>:<entry id>", online, is_local for the asker's
//   POST /api/v4/sync/hardware-jobs {device_id, hardware_id, operation, idempotency_key,
//        payload} -> {job: {id, state}}; the same Idempotency-Key answers the same job
//   POST /api/v4/sync/hardware-jobs/claim {device_id} -> {job} or {job: null}: the oldest
//        queued job whose hardware id starts with the asker's device id and ":", or one
//        offered to the asker
//   POST /api/v4/sync/hardware-jobs/<id>/start and /<id>/result {state, result,
//        error_code?, error_message?} -> {ok}
// Without a valid token every route answers 401.
class FakeSharedHardware {
public:
    struct Job {
        QString id;
        QString company;
        QString hardwareId;
        QString operation;
        QString idempotencyKey;
        Json payload;
        // "queued", "claimed", "executing", then the reported state.
        QString state = QStringLiteral("queued");
        std::optional<QString> offeredTo;
        Json reported;  // the last result body
    };

    explicit FakeSharedHardware(FakeCloud& cloud);

    // The entries a device published last, by company.
    Json presenceOf(const QString& deviceId, const QString& company = FakeCloud::kCompanyId) const;
    const QList<Job>& jobs() const { return jobs_; }
    const Job* job(const QString& id) const;
    // A job the cloud hands to `claimer` whatever its hardware id says.
    QString offer(const QString& claimer, const QString& hardwareId, Json payload,
                  const QString& company = FakeCloud::kCompanyId);

private:
    std::optional<ScriptedResponse> presence(const HttpRequestRecord& request);
    std::optional<ScriptedResponse> list(const HttpRequestRecord& request);
    std::optional<ScriptedResponse> create(const HttpRequestRecord& request);
    std::optional<ScriptedResponse> claim(const HttpRequestRecord& request);
    QString addJob(Job job);

    FakeCloud& cloud_;
    std::map<QString, std::map<QString, Json>> presence_;
    QList<Job> jobs_;
    int serial_ = 0;
};

}  // namespace korvala::testing
