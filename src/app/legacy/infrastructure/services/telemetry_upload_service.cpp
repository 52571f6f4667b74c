/*
 * Carries metrics from a memory queue into a database table and from there to the cloud.
 * recordMetric only queues a masked row and arranges a write from the event loop;
 * flushPendingWrites moves the queue into the table and caps it. An upload flushes first, sends
 * the oldest rows and deletes them only once the post has succeeded. Separate flags keep writes
 * and uploads from overlapping themselves, and canWrite is asked again after each wait because the
 * database may have closed.
 */
#include "infrastructure/services/telemetry_upload_service.h"

#include <QDebug>
#include <QScopeGuard>

#include "infrastructure/database/db_executor.h"
#include "infrastructure/network/api_client.h"
#include "infrastructure/services/telemetry_service.h"
#include "platform/guarded_task_runner.h"

namespace korvala {

namespace {

const QString kTable = QStringLiteral("client_telemetry_logs");
// Kept out of the coroutines: this compiler cannot copy a string literal into a coroutine frame.
const QString kOldestRows = QStringLiteral(
    "SELECT id, metric_name, metric_value, timestamp, metadata FROM client_telemetry_logs ORDER BY id LIMIT ?");
const QString kDeleteRange = QStringLiteral("DELETE FROM client_telemetry_logs WHERE id >= ? AND id <= ?");
const QString kTag = QStringLiteral("[TelemetryUpload]");

// Only a debug line: a telemetry record of warning level would return through the forwarder as one
// more metric to upload.
void logKept(const std::exception& error) {
    qDebug().noquote() << kTag << "upload failed, rows kept:" << ApiException::textOf(error);
}

// Ids 41 to 140 give "telemetry-41-140"; the same batch sent again after a failure carries the
// same key.
QString batchKey(std::int64_t firstId, std::int64_t lastId) {
    return QStringLiteral("telemetry-%1-%2").arg(firstId).arg(lastId);
}

std::int64_t idOf(const SqliteRow& row) { return row.int64Or(QStringLiteral("id"), 0); }

Json metricOf(const SqliteRow& row) {
    Json metadata = nullptr;
    if (const std::optional<QString> text = row.text(QStringLiteral("metadata"))) {
        // Stored text that does not parse as JSON is sent as a plain string instead of failing the
        // batch; a null column stays null.
        metadata = tryParseJson(text->toUtf8()).value_or(Json(toStd(*text)));
    }
    return Json{{"id", row.int64Or(QStringLiteral("id"), 0)},
                {"metric_name", toStd(row.textOr(QStringLiteral("metric_name")))},
                {"metric_value", row.realOr(QStringLiteral("metric_value"), 0)},
                {"timestamp", toStd(row.textOr(QStringLiteral("timestamp")))},
                {"metadata", metadata}};
}

}  // namespace

TelemetryUploadService::TelemetryUploadService(TelemetryUploadDependencies dependencies, const Clock& clock)
    : dependencies_(std::move(dependencies)), clock_(clock) {
    timer_.setInterval(uploadInterval);
    connect(&timer_, &QTimer::timeout, this, [this] {
        GuardedTaskRunner::start(this, uploadMetricsBatch(), QStringLiteral("[TelemetryUpload]"));
    });
}

TelemetryUploadService::~TelemetryUploadService() = default;

// The first upload comes one full interval after this call, not at once.
void TelemetryUploadService::start() { timer_.start(); }

// Ends only the periodic ticks: an upload under way continues, and recorded metrics are still
// written to the table.
void TelemetryUploadService::stop() { timer_.stop(); }

void TelemetryUploadService::recordMetric(const QString& metricName, const Json& metadata, double value) noexcept {
    try {
        // The time is taken here, so a row that waits long for the database keeps the moment it
        // was recorded.
        pending_.push_back(PendingRow{metricName, value, clock_.now().toUtcIso(), TelemetryService::maskSecrets(metadata)});
        // The memory queue obeys the same cap as the table while the database is away.
        while (pending_.size() > static_cast<size_t>(maxStoredRows)) pending_.pop_front();
        scheduleWrite();
    } catch (const std::exception& error) {
        qDebug().noquote() << "[TelemetryUpload] metric dropped:" << error.what();
    } catch (...) {
        qDebug().noquote() << "[TelemetryUpload] metric dropped";
    }
}

void TelemetryUploadService::scheduleWrite() {
    // After a failed write the next try waits for the timer: the failure itself is logged as
    // telemetry and comes back here, which must not turn into a busy loop.
    if (isWriteScheduled_ || isWriteDeferred_ || isWriting_) return;
    isWriteScheduled_ = true;
    // With this object as context, the callback is dropped if the service is destroyed first.
    QTimer::singleShot(0, this, [this] {
        isWriteScheduled_ = false;
        flushPendingWrites();
    });
}

bool TelemetryUploadService::canWrite() const {
    // Without an executor nothing can be written, whereas an unset open or maintenance check
    // counts as a yes.
    return dependencies_.executor && dependencies_.executor() &&
           (!dependencies_.isDatabaseOpen || dependencies_.isDatabaseOpen()) &&
           (!dependencies_.isMaintenanceIdle || dependencies_.isMaintenanceIdle());
}

void TelemetryUploadService::flushPendingWrites() noexcept {
    if (isWriting_) return;
    isWriteDeferred_ = false;
    isWriting_ = true;
    const auto finished = qScopeGuard([this] { isWriting_ = false; });
    try {
        // An unavailable database is not a failure: isWriteDeferred_ stays false, so the next
        // metric schedules another try.
        if (pending_.empty() || !canWrite()) return;
        DbExecutor& executor = *dependencies_.executor();
        while (!pending_.empty()) {
            const PendingRow row = pending_.front();
            executor.insert(kTable, {{QStringLiteral("metric_name"), row.metricName},
                                     {QStringLiteral("metric_value"), row.value},
                                     {QStringLiteral("timestamp"), row.timestamp},
                                     {QStringLiteral("metadata"), dumpJson(row.metadata)}});
            // Removed only after its insert returned. If the second of three rows throws, the
            // first is stored and the other two stay queued in order.
            pending_.pop_front();
        }
        capStoredRows(executor);
    } catch (const std::exception& error) {
        // Kept in memory; the next upload tries again.
        isWriteDeferred_ = true;
        qDebug().noquote() << "[TelemetryUpload] write deferred:" << error.what();
    } catch (...) {
        isWriteDeferred_ = true;
        qDebug().noquote() << "[TelemetryUpload] write deferred";
    }
}

// Keeps the rows with the highest ids: of 1030, the 30 lowest go. This may remove rows of an
// upload in flight, whose range delete then just finds fewer.
void TelemetryUploadService::capStoredRows(DbExecutor& executor) {
    executor.rawDelete(QStringLiteral("DELETE FROM client_telemetry_logs WHERE id NOT IN "
                                      "(SELECT id FROM client_telemetry_logs ORDER BY id DESC LIMIT ?)"),
                       {static_cast<std::int64_t>(maxStoredRows)});
}

QCoro::Task<> TelemetryUploadService::uploadMetricsBatch() {
    // Realtime connects and the timer may overlap; the second one has nothing to add.
    if (isUploading_) co_return;
    isUploading_ = true;
    try {
        co_await uploadNow();
    } catch (const StateError& stopped) {
        // The service is gone: touch nothing of it.
        if (stopped.errorCode() == AppErrorCode::cancelled) co_return;
        logKept(stopped);
    } catch (const std::exception& error) {
        logKept(error);
    } catch (...) {
        qDebug().noquote() << kTag << "upload failed";
    }
    // Reset by hand because a scope guard would also run on the cancelled path and write into a
    // destroyed service.
    isUploading_ = false;
}

QCoro::Task<> TelemetryUploadService::uploadNow() {
    if (!canWrite()) co_return;
    // This copy keeps the client alive while the coroutine is suspended, even if the service goes
    // away.
    const std::shared_ptr<ApiClient> client = dependencies_.client;
    if (!client || !client->jwtToken() || client->jwtToken()->isEmpty() || client->isSessionInvalidated()) co_return;
    // Brings waiting metrics into the table before the batch is read, and retries a write deferred
    // by an earlier failure.
    flushPendingWrites();

    const DbArguments limit{static_cast<std::int64_t>(batchSize)};
    const DbRows rows = dependencies_.executor()->rawQuery(kOldestRows, limit);
    if (rows.empty()) co_return;
    Json metrics = Json::array();
    for (const SqliteRow& row : rows) metrics.push_back(metricOf(row));
    const std::int64_t firstId = idOf(rows.front());
    const std::int64_t lastId = idOf(rows.back());
    const QString key = batchKey(firstId, lastId);
    Json body = Json::object();
    body["metrics"] = std::move(metrics);
    QCoro::Task<ApiResponse> post = client->post(kPath, std::move(body), key);
    // A failure or time-out throws out of this await, which skips the delete below and so keeps
    // the rows.
    co_await GuardedTaskRunner::guarded(this, std::move(post), uploadTimeLimit);
    // The database may have closed during the send; the rows then go with the next upload.
    if (!canWrite()) co_return;
    const DbArguments range{firstId, lastId};
    // The executor is fetched anew because the database may have been reopened during the send.
    // The bounds date from before it, so rows with higher ids added meanwhile stay.
    dependencies_.executor()->rawDelete(kDeleteRange, range);
}

}  // namespace korvala
