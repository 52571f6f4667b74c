#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <QCoro/QCoroTask>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>

#include "platform/json.h"
#include "platform/timestamp.h"

namespace korvala {

class ApiClient;
class DbExecutor;

// What the upload service reaches; each function is read at every use, so a reopened
// database or a newly published maintenance lock counts at once.
struct TelemetryUploadDependencies {
    // The legacy database's statements; null while there is none.
    std::function<DbExecutor*()> executor;
    std::function<bool()> isDatabaseOpen;
    // False while the maintenance lock is anything but idle.
    std::function<bool()> isMaintenanceIdle;
    std::shared_ptr<ApiClient> client;
};

// Metrics queued in the legacy table `client_telemetry_logs` and uploaded to the cloud:
//   POST "/api/v1/telemetry/metrics" {"metrics": [{"id", "metric_name", "metric_value",
//        "timestamp", "metadata"}, ...]} with the oldest `batchSize` rows, under the
//        idempotency key "telemetry-<first id>-<last id>"; a 2xx answer deletes exactly them.
//
// Contract: `recordMetric` never fails its caller and never writes inside the caller's
// stretch (it may be inside a transaction): rows wait in memory and are written one after
// another from the event loop. The table keeps its newest `maxStoredRows` rows. An upload is
// skipped without a request while the database is closed, the maintenance lock is held or no
// one is signed in; any failure keeps the rows. Main thread only.
class TelemetryUploadService : public QObject {
public:
    static inline const QString kPath = QStringLiteral("/api/v1/telemetry/metrics");
    static constexpr int batchSize = 100;
    static constexpr int maxStoredRows = 1000;
    static constexpr std::chrono::seconds uploadInterval{60};
    static constexpr std::chrono::seconds uploadTimeLimit{15};

    // `clock` must outlive the service.
    explicit TelemetryUploadService(TelemetryUploadDependencies dependencies,
                                    const Clock& clock = SystemClock::instance());
    ~TelemetryUploadService() override;

    // Secret-named metadata fields are stored as "***".
    void recordMetric(const QString& metricName, const Json& metadata = Json::object(), double value = 1.0) noexcept;
    // Never throws; its outcome shows in the table.
    QCoro::Task<> uploadMetricsBatch();
    bool isUploading() const { return isUploading_; }

    // Writes whatever waits in memory now; rows that cannot be written stay queued, and after
    // such a failure only this call or the next upload writes again.
    void flushPendingWrites() noexcept;
    int pendingWriteCount() const { return static_cast<int>(pending_.size()); }

    // The periodic upload every `uploadInterval`.
    void start();
    void stop();
    bool isStarted() const { return timer_.isActive(); }

private:
    struct PendingRow {
        QString metricName;
        double value = 0;
        QString timestamp;
        Json metadata;
    };
    void scheduleWrite();
    bool canWrite() const;
    void capStoredRows(DbExecutor& executor);
    QCoro::Task<> uploadNow();

    const TelemetryUploadDependencies dependencies_;
    const Clock& clock_;
    std::deque<PendingRow> pending_;
    bool isWriteScheduled_ = false;
    bool isWriteDeferred_ = false;
    bool isWriting_ = false;
    bool isUploading_ = false;
    QTimer timer_;
};

}  // namespace korvala
