/*
 * Keeps printers, routes, design profiles and print jobs in SQLite tables and drives each job
 * through its states with guarded updates. A job is stored with snapshots of the capabilities and
 * design it was created with; claimNext then moves it to rendering, markRendered to sending, and
 * markDelivered, markDeliveryUncertain or markAttemptFailed records how the attempt ended. Each
 * mark call expects the state left by the step before it, so a call out of order throws instead of
 * overwriting. Attempts have their own rows, opened by claimNext and closed in the transaction
 * that settles the job. recoverInterruptedJobs settles what a stopped process left in rendering or
 * sending.
 */
#include "infrastructure/repositories/sqlite_printing_repository.h"

#include <QDebug>
#include <QUuid>
#include <algorithm>
#include <limits>

#include "domain/repositories/base_repository.h"
#include "infrastructure/repositories/repository_sql.h"

namespace korvala {

namespace {

// The map helpers take the table name from here while the raw SQL below spells it out, so a
// renamed table has to change in both places.
const QString jobsTable = QStringLiteral("print_jobs");
const QString attemptsTable = QStringLiteral("print_job_attempts");

// Times are stored as text, and claimNext and markedJobSince compare them as text, so every stored
// time has to share the toLocalIso format.
QString nowText(Timestamp now) { return now.toLocalIso(); }

// Keeps the order of the rows, so a query's ORDER BY is the order the caller sees; no rows give an
// empty vector.
template <typename Record>
std::vector<Record> recordsOf(const std::vector<Json>& rows) {
    std::vector<Record> records;
    records.reserve(rows.size());
    for (const Json& row : rows) records.push_back(Record::fromMap(row));
    return records;
}

// A missing row is an empty optional, not an error. Just the front row is converted, so the
// queries passed in carry LIMIT 1.
template <typename Record>
std::optional<Record> firstRecord(DbGateway& db, const QString& sql, const std::vector<SqliteValue>& args) {
    const auto rows = queryMaps(db, sql, args);
    if (rows.empty()) return std::nullopt;
    return Record::fromMap(rows.front());
}

QString randomJobId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

}  // namespace

// An empty `newJobId` falls back to randomJobId, so newJobId_ can be called later without a check.
SqlitePrintingRepository::SqlitePrintingRepository(DbGateway& db, const Clock& clock,
                                                   PrintingAutoProvisioner provisioner,
                                                   std::function<QString()> newJobId)
    : db_(db), clock_(clock), provisioner_(std::move(provisioner)), newJobId_(newJobId ? std::move(newJobId) : randomJobId) {}

// Doubles with each attempt inside fixed limits: attempt 3 gives 1 << 3 = 8 seconds, attempt 0
// gives 1 and is raised to 2, attempt 9 gives 512 and is cut to 300. Clamping the exponent first
// keeps the shift defined for negative or very large counts.
int SqlitePrintingRepository::retryDelaySeconds(int attemptCount) {
    const int exponent = std::clamp(attemptCount, 0, 9);
    return std::clamp(1 << exponent, 2, 300);
}

// Enabled printers come first, then by name. NOCASE folds just the ASCII letters, so names that
// start with other letters sort by their bytes.
std::vector<PrinterDeviceProfile> SqlitePrintingRepository::getDevices() {
    return recordsOf<PrinterDeviceProfile>(
        queryMaps(db_, QStringLiteral("SELECT * FROM printer_devices ORDER BY enabled DESC, name COLLATE NOCASE")));
}

std::optional<PrinterDeviceProfile> SqlitePrintingRepository::getDevice(const QString& deviceId) {
    return firstRecord<PrinterDeviceProfile>(db_, QStringLiteral("SELECT * FROM printer_devices WHERE id = ? LIMIT 1"),
                                             {deviceId});
}

// REPLACE deletes the conflicting row and inserts a new one, so a column that toMap leaves out
// falls back to its default instead of keeping its old value.
void SqlitePrintingRepository::saveDevice(const PrinterDeviceProfile& device) {
    insertMap(db_, QStringLiteral("printer_devices"), device.toMap(), QStringLiteral("INSERT OR REPLACE"));
}

// A device that any route points to is refused, whether or not the device is enabled. The check
// and the delete share a transaction so that no route can appear between them. An unknown id
// deletes nothing and raises no error.
void SqlitePrintingRepository::deleteDevice(const QString& deviceId) {
    db_.transaction([&] {
        if (queryCount(db_, QStringLiteral("SELECT COUNT(*) FROM (SELECT kind FROM printer_routes WHERE device_id = ? LIMIT 1)"),
                       {deviceId}) > 0) {
            throw PrintingConfigurationException(QStringLiteral("Aktif bir yazdırma rotasında kullanılan cihaz silinemez."));
        }
        db_.rawDelete(QStringLiteral("DELETE FROM printer_devices WHERE id = ?"), {deviceId});
    });
}

std::optional<PrinterRoute> SqlitePrintingRepository::getRoute(PrintDocumentKind kind) {
    return firstRecord<PrinterRoute>(db_, QStringLiteral("SELECT * FROM printer_routes WHERE kind = ? LIMIT 1"),
                                     {printingName(kind)});
}

// A route is stored only after three checks: the device exists and is enabled, it speaks the
// language the kind requires, and the design profile is of the same kind. They run in the
// transaction of the write, so the rows they looked at cannot change before the route is stored.
void SqlitePrintingRepository::saveRoute(const PrinterRoute& route) {
    db_.transaction([&] {
        const auto device = firstRecord<PrinterDeviceProfile>(
            db_, QStringLiteral("SELECT * FROM printer_devices WHERE id = ? AND enabled = 1 LIMIT 1"), {route.deviceId});
        if (!device) throw PrintingConfigurationException(QStringLiteral("Rota için etkin bir yazıcı seçilmelidir."));
        if (device->language != requiredLanguage(route.kind)) {
            throw PrintingConfigurationException(QStringLiteral("%1 işi %2 cihazına yönlendirilemez.")
                                                     .arg(printingName(route.kind), printingName(device->language)));
        }
        // Matching on the kind as well as the id refuses a profile that exists but belongs to
        // another kind of document.
        if (queryCount(db_, QStringLiteral("SELECT COUNT(*) FROM (SELECT id FROM print_design_profiles "
                                           "WHERE id = ? AND kind = ? LIMIT 1)"),
                       {route.designProfileId, printingName(route.kind)}) == 0) {
            throw PrintingConfigurationException(QStringLiteral("Rota ile aynı türde bir tasarım profili seçilmelidir."));
        }
        insertMap(db_, QStringLiteral("printer_routes"), route.toMap(), QStringLiteral("INSERT OR REPLACE"));
    });
}

std::vector<PrintDesignProfile> SqlitePrintingRepository::getDesignProfiles(PrintDocumentKind kind) {
    return recordsOf<PrintDesignProfile>(queryMaps(
        db_, QStringLiteral("SELECT * FROM print_design_profiles WHERE kind = ? ORDER BY is_default DESC, name COLLATE NOCASE"),
        {printingName(kind)}));
}

// Keeps at most one default per kind: the other profiles lose the flag in the same transaction
// that stores the new default. Saving the current default with the flag off appoints no successor,
// and enqueueForDevice throws for that kind until another profile is made default.
void SqlitePrintingRepository::saveDesignProfile(const PrintDesignProfile& profile) {
    db_.transaction([&] {
        if (profile.isDefault) {
            db_.rawUpdate(QStringLiteral("UPDATE print_design_profiles SET is_default = 0 WHERE kind = ? AND id <> ?"),
                          {printingName(profile.kind), profile.id});
        }
        insertMap(db_, QStringLiteral("print_design_profiles"), profile.toMap(), QStringLiteral("INSERT OR REPLACE"));
    });
}

// The copy count is checked before the transaction opens, so 0 or 21 is refused without touching
// the database.
PrintJobRecord SqlitePrintingRepository::enqueue(int copies, PrintDocumentKind kind, const QString& payloadJson) {
    if (copies < 1 || copies > 20) {
        throw PrintingConfigurationException(QStringLiteral("Kopya sayısı 1 ile 20 arasında olmalıdır."));
    }
    return db_.transaction([&] {
        // Resolving inside the transaction ties the route and profile found here to the inserted
        // job; if resolving throws, no job is stored.
        const PrintRouteResolution resolved = provisioner_.resolveRouteAndProfiles(db_, kind);
        const PrintJobRecord job = PrintingAutoProvisioner::createJobRecord(
            resolved.capabilitySnapshotJson, copies, resolved.designSnapshotJson, resolved.device, newJobId_(), kind,
            clock_.now(), payloadJson, resolved.profile);
        insertMap(db_, jobsTable, job.toMap());
        return job;
    });
}

// The second value tells whether a new job was made: false comes with the earlier job, true with a
// fresh one. Search and insert share one transaction, so two callers with the same mark cannot
// both find nothing and both insert. The search ignores the job's state, so a failed or cancelled
// job still counts as the earlier one.
std::pair<PrintJobRecord, bool> SqlitePrintingRepository::enqueueOnce(int copies, PrintDocumentKind kind,
                                                                      const QString& payloadJson, const QString& mark,
                                                                      const Timestamp& since) {
    return db_.transaction([&]() -> std::pair<PrintJobRecord, bool> {
        if (const std::optional<QString> earlier = markedJobSince(kind, mark, since)) {
            if (std::optional<PrintJobRecord> job = getJob(*earlier)) return {*job, false};
        }
        // enqueue opens its own transaction inside this one, and its copy check applies here too,
        // though just when no earlier job was found.
        return {enqueue(copies, kind, payloadJson), true};
    });
}

// Newest first, in pages, reading back only as far as `since`: the jobs table keeps every
// job, and payloads may carry a logo.
std::optional<QString> SqlitePrintingRepository::markedJobSince(PrintDocumentKind kind, const QString& mark,
                                                                const Timestamp& since) {
    constexpr int kPage = 64;
    const QString sinceText = nowText(since);
    // Starts above any rowid in use, so the first page begins at the newest job.
    std::int64_t before = std::numeric_limits<std::int64_t>::max();
    while (true) {
        // instr runs inside SQLite and returns a position, 0 when the mark is absent, so the
        // payload text itself is not loaded for each row.
        const std::vector<Json> rows = queryMaps(
            db_,
            QStringLiteral("SELECT rowid AS position, id, created_at, instr(payload_json, ?) AS hit FROM print_jobs "
                           "WHERE kind = ? AND rowid < ? ORDER BY rowid DESC LIMIT %1")
                .arg(kPage),
            {mark, printingName(kind), before});
        for (const Json& row : rows) {
            if (row.value("hit", std::int64_t{0}) > 0) return map_read::text(row, "id");
            if (map_read::text(row, "created_at") < sinceText) return std::nullopt;
            // The lowest rowid seen becomes the bound of the next page. Unlike an OFFSET, this
            // does not walk again over rows already read.
            before = row.value("position", std::int64_t{0});
        }
        // A page that is not full was the last one. With 150 jobs of the kind and no early stop,
        // the pages hold 64, 64 and 22 rows, and the third ends the search.
        if (rows.size() < std::size_t(kPage)) return std::nullopt;
    }
}

// Sends one copy straight to the given printer without consulting its route, so a printer can be
// tried before any route names it. The device must be enabled and match the kind's language, and
// the kind needs a default design profile; otherwise it throws and stores nothing.
PrintJobRecord SqlitePrintingRepository::enqueueForDevice(const QString& deviceId, PrintDocumentKind kind,
                                                          const QString& payloadJson) {
    return db_.transaction([&] {
        const auto deviceRows = queryMaps(
            db_, QStringLiteral("SELECT * FROM printer_devices WHERE id = ? AND enabled = 1 LIMIT 1"), {deviceId});
        if (deviceRows.empty()) throw PrintingConfigurationException(QStringLiteral("Test edilecek etkin yazıcı bulunamadı."));
        const PrinterDeviceProfile device = PrinterDeviceProfile::fromMap(deviceRows.front());
        if (device.language != requiredLanguage(kind)) {
            throw PrintingConfigurationException(QStringLiteral("Test türü seçilen yazıcının diliyle uyumlu değil."));
        }
        const auto profileRows = queryMaps(
            db_, QStringLiteral("SELECT * FROM print_design_profiles WHERE kind = ? AND is_default = 1 LIMIT 1"),
            {printingName(kind)});
        if (profileRows.empty()) {
            throw PrintingConfigurationException(QStringLiteral("Test için varsayılan tasarım profili bulunamadı."));
        }
        // The capability and design texts are taken from the raw rows and stored with the job, so
        // later edits to the device or profile do not alter what was queued.
        const PrintJobRecord job = PrintingAutoProvisioner::createJobRecord(
            map_read::text(deviceRows.front(), "capabilities_json"), 1,
            map_read::text(profileRows.front(), "definition_json"), device, newJobId_(), kind, clock_.now(),
            payloadJson, PrintDesignProfile::fromMap(profileRows.front()));
        insertMap(db_, jobsTable, job.toMap());
        return job;
    });
}

// Hands out one due job for the device, or nothing when none is waiting. Selecting, moving to
// rendering and opening the attempt row form one transaction, so a claimed job has its attempt on
// record.
std::optional<PrintJobRecord> SqlitePrintingRepository::claimNext(const QString& deviceId) {
    return db_.transaction([&]() -> std::optional<PrintJobRecord> {
        const QString now = nowText(clock_.now());
        // A job without next_attempt_at is due at once; one in retryWait has to reach its time.
        // Ordering by attempt_count first lets fresh jobs pass those that have already been tried,
        // so a job that keeps failing does not hold up the queue.
        const auto rows = db_.rawQuery(
            QStringLiteral("SELECT id, state, attempt_count FROM print_jobs WHERE device_id = ? AND state IN (?, ?) "
                           "AND (next_attempt_at IS NULL OR next_attempt_at <= ?) "
                           "ORDER BY attempt_count ASC, created_at ASC LIMIT 1"),
            {deviceId, printingName(PrintJobState::queued), printingName(PrintJobState::retryWait), now});
        if (rows.empty()) return std::nullopt;
        const QString jobId = rows.front().textOr(QStringLiteral("id"));
        const QString state = rows.front().textOr(QStringLiteral("state"));
        // Attempts are numbered from 1: a job with a stored count of 0 becomes attempt 1, and the
        // same number goes into its attempt row.
        const std::int64_t attempt = rows.front().int64Or(QStringLiteral("attempt_count"), 0) + 1;
        // The old state in the WHERE clause makes this a compare-and-set: if the job has left the
        // state that was read, no row changes and the claim is given up quietly. Clearing the
        // error fields keeps an earlier failure from showing on the running attempt.
        const int changed = db_.rawUpdate(
            QStringLiteral("UPDATE print_jobs SET state = ?, attempt_count = ?, updated_at = ?, next_attempt_at = NULL, "
                           "error_code = NULL, error_message = NULL WHERE id = ? AND state = ?"),
            {printingName(PrintJobState::rendering), attempt, now, jobId, state});
        if (changed != 1) return std::nullopt;
        db_.rawInsert(QStringLiteral("INSERT INTO print_job_attempts (job_id, attempt_no, started_at) VALUES (?, ?, ?)"),
                      {jobId, attempt, now});
        // Read again so that the caller gets the job as it stands after the claim, with the new
        // state and count.
        return getJob(jobId);
    });
}

// The single gate for a guarded state change: the update matches just while the job is still in
// `from`. An unknown id and a job in another state both end in the same exception, which also
// stops the caller's transaction before its later steps run.
void SqlitePrintingRepository::moveJob(const QString& jobId, PrintJobState from, PrintJobState to, Json changes) {
    // `changes` is the function's own copy, so adding the state does not reach the caller's
    // object.
    changes["state"] = toStd(printingName(to));
    if (updateMap(db_, jobsTable, changes, QStringLiteral("id = ? AND state = ?"), {jobId, printingName(from)}) != 1) {
        throw PrintingConfigurationException(QStringLiteral("%1 işi %2 durumundan %3 durumuna geçirilemedi.")
                                                 .arg(jobId, printingName(from), printingName(to)));
    }
}

// Closes every open attempt of the job and accepts finding none. Rows that already have a
// completion time keep their recorded outcome.
void SqlitePrintingRepository::closeOpenAttempts(const QString& jobId, Json changes) {
    updateMap(db_, attemptsTable, changes, QStringLiteral("job_id = ? AND completed_at IS NULL"), {jobId});
}

// Has to be called before the first byte goes to the printer: recoverInterruptedJobs requeues a
// job in rendering but treats one in sending as possibly printed.
void SqlitePrintingRepository::markRendered(const QString& jobId, const QString& checksum) {
    moveJob(jobId, PrintJobState::rendering, PrintJobState::sending,
            {{"rendered_checksum", toStd(checksum)}, {"updated_at", toStd(nowText(clock_.now()))}});
}

// Works just from sending, so markRendered has to come first. Job and attempt get the same time
// and change together.
void SqlitePrintingRepository::markDelivered(const QString& jobId, const QString& observationJson) {
    db_.transaction([&] {
        const std::string now = toStd(nowText(clock_.now()));
        moveJob(jobId, PrintJobState::sending, PrintJobState::delivered,
                {{"delivery_observation_json", toStd(observationJson)}, {"updated_at", now}});
        closeOpenAttempts(jobId, {{"completed_at", now}, {"outcome", "delivered"}});
    });
}

// For a send whose result is unknown. The job waits for a person rather than for a retry, because
// claimNext does not pick up awaitingUserCheck and so cannot print it a second time.
void SqlitePrintingRepository::markDeliveryUncertain(const QString& jobId, const QString& message) {
    db_.transaction([&] {
        const std::string now = toStd(nowText(clock_.now()));
        moveJob(jobId, PrintJobState::sending, PrintJobState::awaitingUserCheck,
                {{"error_code", "delivery_uncertain"}, {"error_message", toStd(message)}, {"updated_at", now}});
        closeOpenAttempts(jobId, {{"completed_at", now},
                                  {"outcome", "deliveryUncertain"},
                                  {"error_code", "delivery_uncertain"},
                                  {"error_message", toStd(message)}});
    });
}

// Settles a failure from rendering or sending: the job either waits for another claim or ends as
// failed. With maxAttempts at 5, a retryable failure of attempt 3 waits 8 seconds, while one of
// attempt 5 is final; a failure that is not retryable is final at once.
void SqlitePrintingRepository::markAttemptFailed(const QString& jobId, const QString& errorCode,
                                                 const QString& errorMessage, bool retryable) {
    db_.transaction([&] {
        const Timestamp now = clock_.now();
        // Reads the count and checks the state together; a job that is in neither state, or does
        // not exist, throws before anything is written.
        const auto rows = db_.rawQuery(
            QStringLiteral("SELECT attempt_count FROM print_jobs WHERE id = ? AND state IN (?, ?) LIMIT 1"),
            {jobId, printingName(PrintJobState::rendering), printingName(PrintJobState::sending)});
        if (rows.empty()) throw PrintingConfigurationException(jobId + QStringLiteral(" işi başarısız duruma geçirilemez."));
        const int attempts = static_cast<int>(rows.front().int64Or(QStringLiteral("attempt_count"), 0));
        const bool retry = retryable && attempts < maxAttempts;
        // A final failure stores null here, so no retry time is left on a job that will not be
        // claimed again.
        const Json nextAttempt =
            retry ? Json(toStd(now.plusMilliseconds(std::int64_t{retryDelaySeconds(attempts)} * 1000).toLocalIso()))
                  : Json(nullptr);
        const PrintJobState state = retry ? PrintJobState::retryWait : PrintJobState::failed;
        // The id alone is enough in the condition, because the state was checked above in the same
        // transaction.
        updateMap(db_, jobsTable,
                  {{"state", toStd(printingName(state))},
                   {"next_attempt_at", nextAttempt},
                   {"error_code", toStd(errorCode)},
                   {"error_message", toStd(errorMessage)},
                   {"updated_at", toStd(nowText(now))}},
                  QStringLiteral("id = ?"), {jobId});
        closeOpenAttempts(jobId, {{"completed_at", toStd(nowText(now))},
                                  {"outcome", retry ? "retryWait" : "failed"},
                                  {"error_code", toStd(errorCode)},
                                  {"error_message", toStd(errorMessage)}});
    });
}

// Belongs at startup, before any worker claims: it touches every job in rendering or sending,
// including one that is being printed right now.
PrintRecoverySummary SqlitePrintingRepository::recoverInterruptedJobs() {
    return db_.transaction([&] {
        const QString now = nowText(clock_.now());
        PrintRecoverySummary summary;
        // Nothing was sent for these yet, so they can run again. claimNext cleared
        // next_attempt_at, which makes them due at once, and attempt_count stays: a job
        // interrupted in attempt 2 comes back as attempt 3.
        summary.safelyRequeued = db_.rawUpdate(QStringLiteral("UPDATE print_jobs SET state = ?, updated_at = ? WHERE state = ?"),
                                               {printingName(PrintJobState::queued), now,
                                                printingName(PrintJobState::rendering)});
        // These may have reached the paper, wholly or in part, so they go to a person instead of
        // back to the queue, where they could print twice.
        summary.awaitingUserCheck = db_.rawUpdate(
            QStringLiteral("UPDATE print_jobs SET state = ?, error_code = ?, error_message = ?, updated_at = ? WHERE state = ?"),
            {printingName(PrintJobState::awaitingUserCheck), QStringLiteral("delivery_unknown_after_restart"),
             QStringLiteral("Uygulama gönderim sırasında kapandı; fiziksel çıktı doğrulanmalı."), now,
             printingName(PrintJobState::sending)});
        return summary;
    });
}

// Reopens a delivered job for a look at the paper. No error code is set, which sets it apart from
// the jobs that markDeliveryUncertain put in the same state.
void SqlitePrintingRepository::requestPhysicalConfirmation(const QString& jobId) {
    moveJob(jobId, PrintJobState::delivered, PrintJobState::awaitingUserCheck,
            {{"updated_at", toStd(nowText(clock_.now()))}});
}

// Ends the wait in awaitingUserCheck, whichever way the job got there. No method here moves a job
// on from confirmed or rejected, so a second answer throws.
void SqlitePrintingRepository::resolvePhysicalConfirmation(const QString& jobId, bool confirmed) {
    const std::string now = toStd(nowText(clock_.now()));
    if (confirmed) {
        // The error fields may still describe an uncertain delivery, which the confirmation has
        // just disproved.
        moveJob(jobId, PrintJobState::awaitingUserCheck, PrintJobState::confirmed,
                {{"error_code", nullptr}, {"error_message", nullptr}, {"updated_at", now}});
    } else {
        moveJob(jobId, PrintJobState::awaitingUserCheck, PrintJobState::rejected,
                {{"error_code", "physical_output_rejected"},
                 {"error_message", "Kullanıcı fiziksel test çıktısını reddetti."},
                 {"updated_at", now}});
    }
}

std::optional<PrintJobRecord> SqlitePrintingRepository::getJob(const QString& jobId) {
    return firstRecord<PrintJobRecord>(db_, QStringLiteral("SELECT * FROM print_jobs WHERE id = ? LIMIT 1"), {jobId});
}

// Oldest first, with the id as tie-break so that jobs created at the same time keep a stable
// order.
std::vector<PrintJobRecord> SqlitePrintingRepository::getJobsAwaitingUserCheck() {
    return recordsOf<PrintJobRecord>(
        queryMaps(db_, QStringLiteral("SELECT * FROM print_jobs WHERE state = ? ORDER BY created_at ASC, id ASC"),
                  {printingName(PrintJobState::awaitingUserCheck)}));
}

// Replaces a failed job with a new one that keeps its copies, kind and payload but takes the
// route, device and design valid today. An unknown job or one in any other state is refused.
PrintJobRecord SqlitePrintingRepository::resendFailedJob(const QString& jobId) {
    return db_.transaction([&] {
        const std::optional<PrintJobRecord> failed = getJob(jobId);
        if (!failed || failed->state != PrintJobState::failed) {
            throw PrintingConfigurationException(
                QStringLiteral("Yalnızca yazıcıya hiç gönderilmemiş başarısız işler yeniden gönderilebilir."));
        }
        // A new job on today's route; the old one stays as the record of what went wrong.
        const PrintRouteResolution resolved = provisioner_.resolveRouteAndProfiles(db_, failed->kind);
        const PrintJobRecord job = PrintingAutoProvisioner::createJobRecord(
            resolved.capabilitySnapshotJson, failed->copies, resolved.designSnapshotJson, resolved.device, newJobId_(),
            failed->kind, clock_.now(), failed->payloadJson, resolved.profile);
        // Moving the old job to cancelled takes it out of getFailedJobs and makes a second resend
        // of it throw. The route was resolved before this, so when resolving throws the job is
        // still failed and can be tried again.
        moveJob(jobId, PrintJobState::failed, PrintJobState::cancelled,
                {{"updated_at", toStd(nowText(clock_.now()))}});
        insertMap(db_, jobsTable, job.toMap());
        return job;
    });
}

// Gives the 20 newest failures; older ones stay in the table. rowid settles equal creation times
// in favour of the later insert.
std::vector<PrintJobRecord> SqlitePrintingRepository::getFailedJobs() {
    return recordsOf<PrintJobRecord>(queryMaps(
        db_, QStringLiteral("SELECT * FROM print_jobs WHERE state = ? ORDER BY created_at DESC, rowid DESC LIMIT 20"),
        {printingName(PrintJobState::failed)}));
}

// A question without side effects on the caller: a database error is logged and answered with
// false, so false can also mean that the check itself failed.
bool SqlitePrintingRepository::hasUsableDevice(PrintDocumentKind kind) {
    try {
        return hasUsableDeviceOrThrow(kind);
    } catch (const std::exception& error) {
        qDebug().noquote() << "[SqlitePrintingRepository]" << "usable device check failed:" << error.what();
        return false;
    }
}

// Looks in three places and stops at the first hit: an enabled device on the kind's route, any
// enabled device with the right language, then the printer fields in the settings row.
bool SqlitePrintingRepository::hasUsableDeviceOrThrow(PrintDocumentKind kind) {
    const QString language = printingName(requiredLanguage(kind));
    // The language is not compared here, since saveRoute checked it when the route was stored.
    if (queryCount(db_, QStringLiteral("SELECT COUNT(*) FROM printer_routes r JOIN printer_devices d ON d.id = r.device_id "
                                       "WHERE r.kind = ? AND d.enabled = 1"),
                   {printingName(kind)}) > 0) {
        return true;
    }
    if (queryCount(db_, QStringLiteral("SELECT COUNT(*) FROM printer_devices WHERE enabled = 1 AND language = ?"),
                   {language}) > 0) {
        return true;
    }
    // Reached when printer_devices offers nothing usable, so a printer known just from the
    // settings still counts. Without a settings row the answer is no.
    const auto rows = queryMaps(db_, QStringLiteral("SELECT * FROM settings LIMIT 1"));
    if (rows.empty()) return false;
    const Json& settings = rows.front();
    // A column holding nothing but spaces counts as empty.
    const auto filled = [&settings](const char* column) { return !map_read::text(settings, column).trimmed().isEmpty(); };
    // For receipts a name or an address is enough; the other kinds also need label_printer_enabled
    // to be 1, so a filled label printer that is switched off does not count.
    if (kind == PrintDocumentKind::receipt) return filled("printer_name") || filled("printer_ip");
    return map_read::integer(settings, "label_printer_enabled") == 1 &&
           (filled("label_printer_name") || filled("label_printer_ip"));
}

}  // namespace korvala
