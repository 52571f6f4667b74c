/*
 * Answers the shared printer routes from two stores: published hardware by company and device, and
 * one list of jobs for all companies. A job comes in through the create route or offer(), and both
 * hand it to addJob(), which numbers it and installs its own start and result routes. Requests
 * then move its state along: a claim takes it out of the queue, start marks it executing, and the
 * result body names the last state. The handlers take the company from the request, so a token
 * neither sees nor moves another company's jobs.
 */
#include "support/fake_cloud/fake_shared_hardware.h"

namespace korvala::testing {

namespace {

ScriptedResponse answer(int status, const Json& body) { return ScriptedResponse::json(status, dumpJsonBytes(body)); }
ScriptedResponse unauthorized() { return answer(401, Json{{"error", "unauthorized"}}); }

Json bodyOf(const HttpRequestRecord& request) {
    // A body that does not parse reads as an empty object, so the handlers carry on as if its
    // fields were absent.
    return tryParseJson(request.body).value_or(Json::object());
}

}  // namespace

FakeSharedHardware::FakeSharedHardware(FakeCloud& cloud) : cloud_(cloud) {
    // The handlers keep a pointer to this object, so it must live as long as the cloud can serve
    // these routes.
    cloud_.route("PUT", QStringLiteral("/api/v4/sync/shared-hardware/presence"),
                 [this](const HttpRequestRecord& request) { return presence(request); });
    cloud_.route("POST", QStringLiteral("/api/v4/sync/shared-hardware/list"),
                 [this](const HttpRequestRecord& request) { return list(request); });
    cloud_.route("POST", QStringLiteral("/api/v4/sync/hardware-jobs"),
                 [this](const HttpRequestRecord& request) { return create(request); });
    cloud_.route("POST", QStringLiteral("/api/v4/sync/hardware-jobs/claim"),
                 [this](const HttpRequestRecord& request) { return claim(request); });
}

Json FakeSharedHardware::presenceOf(const QString& deviceId, const QString& company) const {
    const auto byCompany = presence_.find(company);
    // Null means nothing was ever published, which differs from the empty array of a device that
    // published no hardware.
    if (byCompany == presence_.end()) return nullptr;
    const auto found = byCompany->second.find(deviceId);
    return found == byCompany->second.end() ? Json(nullptr) : found->second;
}

const FakeSharedHardware::Job* FakeSharedHardware::job(const QString& id) const {
    for (const Job& job : jobs_) {
        // The pointer leads into jobs_ and holds only until the next job is added, since appending
        // may move the elements.
        if (job.id == id) return &job;
    }
    return nullptr;
}

QString FakeSharedHardware::offer(const QString& claimer, const QString& hardwareId, Json payload,
                                  const QString& company) {
    Job job;
    job.company = company;
    job.hardwareId = hardwareId;
    job.operation = QStringLiteral("printReceipt");
    job.payload = std::move(payload);
    // With this set, claim() ignores the hardware id: a job offered to "till-2" for "till-1:p1"
    // goes to till-2 and not to till-1.
    job.offeredTo = claimer;
    return addJob(std::move(job));
}

QString FakeSharedHardware::addJob(Job job) {
    // One serial serves all companies, so ids and the routes built from them do not collide. The
    // first job is "hwjob-1".
    job.id = QStringLiteral("hwjob-%1").arg(++serial_);
    const QString id = job.id;
    const QString base = QStringLiteral("/api/v4/sync/hardware-jobs/") + id;
    // The handler keeps the id and searches again on each request, because a reference to the job
    // would not survive growth of jobs_.
    cloud_.route("POST", base + QStringLiteral("/start"), [this, id](const HttpRequestRecord& request) {
        const std::optional<QString> company = cloud_.companyOf(request);
        for (Job& job : jobs_) {
            // An absent company equals no job's company, so a request without a token falls
            // through to the 401 below, and one from another company gets 404.
            if (job.id == id && company == job.company) {
                job.state = QStringLiteral("executing");
                return std::optional(answer(200, Json{{"ok", true}}));
            }
        }
        return std::optional(company ? answer(404, Json{{"error", "not_found"}}) : unauthorized());
    });
    cloud_.route("POST", base + QStringLiteral("/result"), [this, id](const HttpRequestRecord& request) {
        const std::optional<QString> company = cloud_.companyOf(request);
        for (Job& job : jobs_) {
            if (job.id == id && company == job.company) {
                job.reported = bodyOf(request);
                // The state is whatever word the body reports, and a later result replaces an
                // earlier one.
                job.state = jsonString(job.reported, "state");
                return std::optional(answer(200, Json{{"ok", true}}));
            }
        }
        return std::optional(company ? answer(404, Json{{"error", "not_found"}}) : unauthorized());
    });
    jobs_.append(std::move(job));
    return id;
}

std::optional<ScriptedResponse> FakeSharedHardware::presence(const HttpRequestRecord& request) {
    const std::optional<QString> company = cloud_.companyOf(request);
    if (!company) return unauthorized();
    const Json body = bodyOf(request);
    // Replaces the device's whole list, so an entry missing from the new one is no longer shared.
    presence_[*company][jsonString(body, "device_id")] = body.value("hardware", Json::array());
    return answer(200, Json{{"ok", true}});
}

std::optional<ScriptedResponse> FakeSharedHardware::list(const HttpRequestRecord& request) {
    const std::optional<QString> company = cloud_.companyOf(request);
    if (!company) return unauthorized();
    const QString asker = jsonString(bodyOf(request), "device_id");
    Json hardware = Json::array();
    for (const auto& [owner, entries] : presence_[*company]) {
        for (const Json& entry : entries) {
            // Entry "p1" of device "till-1" is listed as "till-1:p1". claim() depends on this form
            // to find the owner of a job's printer.
            hardware.push_back(Json{{"id", toStd(owner + QLatin1Char(':') + jsonString(entry, "id"))},
                                    {"name", entry.value("name", Json(""))},
                                    {"type", entry.value("type", Json(""))},
                                    {"connection_type", entry.value("connection_type", Json(""))},
                                    {"language", entry.value("language", Json(nullptr))},
                                    {"capabilities", entry.value("capabilities", Json::object())},
                                    {"online", true},
                                    {"is_local", owner == asker},
                                    {"last_seen_at", "2026-08-04T12:34:00.000Z"}});
        }
    }
    return answer(200, Json{{"hardware", hardware}});
}

std::optional<ScriptedResponse> FakeSharedHardware::create(const HttpRequestRecord& request) {
    const std::optional<QString> company = cloud_.companyOf(request);
    if (!company) return unauthorized();
    const QString key = QString::fromUtf8(request.header("idempotency-key"));
    for (const Job& job : jobs_) {
        // Jobs without a key never count as repeats, and two companies may use the same key. A
        // repeat answers 200 with the job's present state, where a new job answers 201.
        if (!key.isEmpty() && job.idempotencyKey == key && job.company == *company) {
            return answer(200, Json{{"job", {{"id", toStd(job.id)}, {"state", toStd(job.state)}}}});
        }
    }
    const Json body = bodyOf(request);
    Job job;
    job.company = *company;
    job.hardwareId = jsonString(body, "hardware_id");
    job.operation = jsonString(body, "operation");
    job.idempotencyKey = key;
    job.payload = body.value("payload", Json::object());
    const QString id = addJob(std::move(job));
    return answer(201, Json{{"job", {{"id", toStd(id)}, {"state", "queued"}}}});
}

std::optional<ScriptedResponse> FakeSharedHardware::claim(const HttpRequestRecord& request) {
    const std::optional<QString> company = cloud_.companyOf(request);
    if (!company) return unauthorized();
    const QString asker = jsonString(bodyOf(request), "device_id");
    // Jobs are appended as they arrive, so the first match is the oldest.
    for (Job& job : jobs_) {
        // The colon belongs to the comparison: without it "till-1" would also claim jobs for
        // "till-10:p1".
        const bool forAsker = job.offeredTo ? *job.offeredTo == asker : job.hardwareId.startsWith(asker + QLatin1Char(':'));
        if (job.company == *company && job.state == QLatin1String("queued") && forAsker) {
            // Leaving "queued" here is what keeps the next claim from handing out the same job.
            job.state = QStringLiteral("claimed");
            return answer(200, Json{{"job",
                                     {{"id", toStd(job.id)},
                                      {"hardware_id", toStd(job.hardwareId)},
                                      {"operation", toStd(job.operation)},
                                      {"payload", job.payload}}}});
        }
    }
    return answer(200, Json{{"job", nullptr}});
}

}  // namespace korvala::testing
